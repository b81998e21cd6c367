/*
 * CIELAB conversions for XYZ on the Y = 100 scale. forwardD50 and forwardWhite map each component
 * through the piecewise cube-root function, and fromF combines the three results; inverse undoes
 * this with inverseF. The public overloads differ only in the white they pass and in whether
 * storeLimited clamps the results.
 */
#include "colour/maths/conversions/LabConversions.h"

#include <cmath>

namespace {

constexpr float kEpsilon = 0.008856f;
constexpr double kKappaSlope = 7.787;
constexpr double kOffset = 0.13793103396892548;     // 16 / 116 as a float
constexpr float kInverseKnee = 0.2068965584039688f; // 6 / 29 as a float

// The cube-root branch works on the float ratio; the linear branch is formed in double from the
// component and the white, so the D50 forms and the white forms give the same bits for D50.
float labF(float component, float white)
{
    const float t = component / white;
    if (t > kEpsilon)
        return std::pow(t, 0.33333334f);
    return static_cast<float>(static_cast<double>(component) * kKappaSlope / white + kOffset);
}

float labFWhite(float component, float white)
{
    const float t = component / white;
    // Above kEpsilon the cube root is taken; at t = 1, a component equal to its white, f = 1 and
    // L* = 116 - 16 = 100.
    if (t > kEpsilon)
        return std::pow(t, 0.33333334f);
    return static_cast<float>(static_cast<double>(t) * kKappaSlope + kOffset);
}

struct Lab
{
    float L, a, b;
};

Lab fromF(float fx, float fy, float fz)
{
    // L* is formed in double; for Y = 0 the linear branch gives fy = 16 / 116, and L* comes to 0.
    return {static_cast<float>(static_cast<double>(fy) * 116.0 - 16.0), (fx - fy) * 500.0f,
            (fy - fz) * 200.0f};
}

Lab forwardD50(float X, float Y, float Z)
{
    return fromF(labF(X, kD50X), labF(Y, kD50Y), labF(Z, kD50Z));
}

Lab forwardWhite(float X, float Y, float Z, const XYZCol* white)
{
    return fromF(labFWhite(X, white->X), labFWhite(Y, white->Y), labFWhite(Z, white->Z));
}

float limitL(float L)
{
    if (!(L <= 100.0f)) // NaN too
        return 100.0f;
    return L < 0.0f ? 0.0f : L;
}

float limitAB(float v)
{
    // A NaN a* or b* passes unchanged, since both comparisons are false for it.
    if (static_cast<double>(v) > 127.996)
        return 127.996f;
    return v < -128.0f ? -128.0f : v;
}

void storeLimited(const Lab& r, LABCol* lab)
{
    lab->L = limitL(r.L);
    lab->a = limitAB(r.a);
    lab->b = limitAB(r.b);
}

float inverseF(float f)
{
    if (f >= kInverseKnee)
        return f * f * f;
    // Undoes the linear segment f = 7.787 t + 16 / 116 by subtracting the offset and multiplying
    // by roughly 1 / 7.787.
    return (f - 0.13793103f) * 0.12841855f;
}

struct XYZ
{
    float X, Y, Z;
};

XYZ inverse(float L, float a, float b, float Xn, float Yn, float Zn)
{
    // L = 100 with a = b = 0 gives fx = fy = fz = 1, so the result is the white itself.
    const float fy = static_cast<float>((static_cast<double>(L) + 16.0) / 116.0);
    const float fx = a / 500.0f + fy;
    const float fz = static_cast<float>(static_cast<double>(b) / -200.0 + fy);
    return {inverseF(fx) * Xn, inverseF(fy) * Yn, inverseF(fz) * Zn};
}

float limitXYZ(float v)
{
    // NaN also passes through here, since both comparisons are false for it.
    if (v > 200.0f)
        return 200.0f;
    return v < 0.0f ? 0.0f : v;
}

void storeLimited(const XYZ& r, XYZCol* xyz)
{
    xyz->X = limitXYZ(r.X);
    xyz->Y = limitXYZ(r.Y);
    xyz->Z = limitXYZ(r.Z);
}

} // namespace

void XYZ2Lab(const XYZCol* xyz, LABCol* lab)
{
    // The limited D50 form; the float overload further down returns the same values unclamped.
    storeLimited(forwardD50(xyz->X, xyz->Y, xyz->Z), lab);
}

void XYZ2Lab(const XYZCol* xyz, LABCol* lab, const XYZCol* white)
{
    storeLimited(forwardWhite(xyz->X, xyz->Y, xyz->Z, white), lab);
}

void XYZ2LabNoLimit(const XYZCol* xyz, LABCol* lab)
{
    const Lab r = forwardD50(xyz->X, xyz->Y, xyz->Z);
    *lab = {r.L, r.a, r.b};
}

void XYZ2LabNoLimit(const XYZCol* xyz, LABCol* lab, const XYZCol* white)
{
    const Lab r = forwardWhite(xyz->X, xyz->Y, xyz->Z, white);
    *lab = {limitL(r.L), r.a, r.b};
}

void XYZ2Lab(float X, float Y, float Z, float* L, float* a, float* b)
{
    const Lab r = forwardD50(X, Y, Z);
    *L = r.L;
    *a = r.a;
    *b = r.b;
}

void Lab2XYZ(const LABCol* lab, XYZCol* xyz)
{
    storeLimited(inverse(lab->L, lab->a, lab->b, kD50X, kD50Y, kD50Z), xyz);
}

void Lab2XYZ(const LABCol* lab, XYZCol* xyz, const XYZCol* white)
{
    storeLimited(inverse(lab->L, lab->a, lab->b, white->X, white->Y, white->Z), xyz);
}

void Lab2XYZ(float L, float a, float b, float* X, float* Y, float* Z)
{
    const XYZ r = inverse(L, a, b, kD50X, kD50Y, kD50Z);
    *X = r.X;
    *Y = r.Y;
    *Z = r.Z;
}
