/*
 * Implements the CIECAM02 forward and inverse transforms for one set of viewing conditions held in
 * the object. Each setter except setDiscountingIlluminant clamps its input and calls
 * calculateDerived, which recomputes D, FL, n, Nbb, Ncb, z and the white's CAT02 response, then
 * updateWhiteResponse for Aw; setDiscountingIlluminant refreshes only Aw, so its D holds until the
 * next other setter. xyz2jch goes through XYZ2RGBaprime (adaptation, cone space, compression) to
 * a, b and A, and from them to J, C and h. jch2xyz recovers a, b and the achromatic term, rebuilds
 * the compressed responses and hands them to RGBaprime2XYZ, which undoes each step in reverse
 * order. The inverse matrices are constants derived at compile time from the forward ones.
 */
#include "colour/framework/appearance/Qv_CIECAM02.h"

#include <algorithm>
#include <cmath>

namespace {

struct Mat3 {
    double m[3][3];
};

// Adjugate divided by the determinant, evaluated at compile time for the two fixed matrices below;
// r.m[i][j] is the cofactor of a.m[j][i] over d.
constexpr Mat3 inverse(const Mat3& a)
{
    const double d = a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1])
                   - a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0])
                   + a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
    Mat3 r{};
    r.m[0][0] = (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) / d;
    r.m[0][1] = (a.m[0][2] * a.m[2][1] - a.m[0][1] * a.m[2][2]) / d;
    r.m[0][2] = (a.m[0][1] * a.m[1][2] - a.m[0][2] * a.m[1][1]) / d;
    r.m[1][0] = (a.m[1][2] * a.m[2][0] - a.m[1][0] * a.m[2][2]) / d;
    r.m[1][1] = (a.m[0][0] * a.m[2][2] - a.m[0][2] * a.m[2][0]) / d;
    r.m[1][2] = (a.m[0][2] * a.m[1][0] - a.m[0][0] * a.m[1][2]) / d;
    r.m[2][0] = (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]) / d;
    r.m[2][1] = (a.m[0][1] * a.m[2][0] - a.m[0][0] * a.m[2][1]) / d;
    r.m[2][2] = (a.m[0][0] * a.m[1][1] - a.m[0][1] * a.m[1][0]) / d;
    return r;
}

using M = Qv_CIECAM02;
// Rows hold the same constants that cat02 and hpe use, so kInvCAT02 and kInvHPE invert exactly
// those functions, up to rounding.
constexpr Mat3 kCAT02{{{M::mrx, M::mry, M::mrz}, {M::mgx, M::mgy, M::mgz}, {M::mbx, M::mby, M::mbz}}};
constexpr Mat3 kHPE{{{M::mlx, M::mly, M::mlz}, {M::mmx, M::mmy, M::mmz}, {M::msx, M::msy, M::msz}}};
// Computed by the compiler, so every object reads the same constants and no constructor ever
// writes shared state.
constexpr Mat3 kInvCAT02 = inverse(kCAT02);
constexpr Mat3 kInvHPE = inverse(kHPE);

constexpr double kPi = 3.14159265358979;

void cat02(double X, double Y, double Z, double* out)
{
    out[0] = M::mrx * X + M::mry * Y + M::mrz * Z;
    out[1] = M::mgx * X + M::mgy * Y + M::mgz * Z;
    out[2] = M::mbx * X + M::mby * Y + M::mbz * Z;
}

// Multiplies by kInvCAT02 through the imx* members, undoing cat02.
void inverseCat02(double R, double G, double B, double* out)
{
    out[0] = M::imxr * R + M::imxg * G + M::imxb * B;
    out[1] = M::imyr * R + M::imyg * G + M::imyb * B;
    out[2] = M::imzr * R + M::imzg * G + M::imzb * B;
}

void hpe(double X, double Y, double Z, double* out)
{
    out[0] = M::mlx * X + M::mly * Y + M::mlz * Z;
    out[1] = M::mmx * X + M::mmy * Y + M::mmz * Z;
    out[2] = M::msx * X + M::msy * Y + M::msz * Z;
}

void inverseHpe(double L, double Mm, double S, double* out)
{
    out[0] = M::imxl * L + M::imxm * Mm + M::imxs * S;
    out[1] = M::imyl * L + M::imym * Mm + M::imys * S;
    out[2] = M::imzl * L + M::imzm * Mm + M::imzs * S;
}

// NaN compares false and so also yields 0, as does -0.0.
double nonNegative(double v)
{
    return v > 0.0 ? v : 0.0;
}

// The achromatic response; a sample without light comes out at 0 within rounding, and the
// power law of J must not see it below 0.
double achromatic(double Ra, double Ga, double Ba, double Nbb)
{
    return std::max(0.0, (2.0 * Ra + Ga + Ba / 20.0 - 0.305) * Nbb);
}

} // namespace

// Initialised from constant expressions, so these are constant-initialised before any dynamic
// initialisation runs, including that of a static Qv_CIECAM02 elsewhere.
const double M::imxr = kInvCAT02.m[0][0], M::imxg = kInvCAT02.m[0][1], M::imxb = kInvCAT02.m[0][2];
const double M::imyr = kInvCAT02.m[1][0], M::imyg = kInvCAT02.m[1][1], M::imyb = kInvCAT02.m[1][2];
const double M::imzr = kInvCAT02.m[2][0], M::imzg = kInvCAT02.m[2][1], M::imzb = kInvCAT02.m[2][2];
const double M::imxl = kInvHPE.m[0][0], M::imxm = kInvHPE.m[0][1], M::imxs = kInvHPE.m[0][2];
const double M::imyl = kInvHPE.m[1][0], M::imym = kInvHPE.m[1][1], M::imys = kInvHPE.m[1][2];
const double M::imzl = kInvHPE.m[2][0], M::imzm = kInvHPE.m[2][1], M::imzs = kInvHPE.m[2][2];

// The derived members in this list (D, Rw, Gw, Bw, Aw, FL, n, Nbb, Ncb, z) are all overwritten by
// calculateDerived in the body; surround, c, Nc and F start at the average surround.
Qv_CIECAM02::Qv_CIECAM02()
    : LA(100.0), Xw(95.047), Yw(100.0), Zw(108.883), Yb(20.0), surround(2.0), c(0.69), Nc(1.0), F(1.0),
      D(1.0), Rw(100.0f), Gw(100.0f), Bw(100.0f), Aw(0.0), FL(1.0), n(0.2), Nbb(1.0), Ncb(1.0), z(1.48)
{
    // Until a caller sets its own, the white is D65.
    calculateDerived();
}

Qv_CIECAM02::~Qv_CIECAM02() = default;

void Qv_CIECAM02::initInverses()
{
}

void Qv_CIECAM02::setAdaptingLuminance(double la)
{
    LA = nonNegative(la);
    calculateDerived();
}

void Qv_CIECAM02::setWhite(double X, double Y, double Z)
{
    Xw = nonNegative(X);
    Yw = nonNegative(Y);
    Zw = nonNegative(Z);
    calculateDerived();
}

void Qv_CIECAM02::setRelativeLuminanceBackground(double yb)
{
    Yb = nonNegative(yb);
    calculateDerived();
}

// Any value other than Dark or Dim, including an out-of-range cast, selects the average surround.
void Qv_CIECAM02::setRelativeLuminanceSurround(LuminanceSurround s)
{
    switch (s) {
    case Dark:
        surround = 0.0;
        c = 0.525;
        Nc = F = 0.8;
        break;
    case Dim:
        surround = 1.0;
        c = 0.59;
        Nc = F = 0.9;
        break;
    default:
        surround = 2.0;
        c = 0.69;
        Nc = F = 1.0;
        break;
    }
    calculateDerived();
}

void Qv_CIECAM02::setRelativeLuminanceSurround(double s)
{
    // NaN counts as dark.
    s = s > 0.0 ? std::min(s, 2.0) : 0.0;
    surround = s;
    // Two linear pieces meeting at the dim values: s = 1.5 gives c = 0.69·0.5 + 0.59·0.5 = 0.64
    // and Nc = F = 0.5 + 0.45 = 0.95, while s = 0 and s = 2 reproduce Dark and Average exactly.
    if (s < 1.0) {
        c = 0.59 * s + 0.525 * (1.0 - s);
        Nc = F = 0.9 * s + 0.8 * (1.0 - s);
    } else {
        c = 0.69 * (s - 1.0) + 0.59 * (2.0 - s);
        Nc = F = (s - 1.0) + 0.9 * (2.0 - s);
    }
    calculateDerived();
}

void Qv_CIECAM02::setDiscountingIlluminant(double d)
{
    D = d > 0.0 ? std::min(d, 1.0) : 0.0;
    // The white's achromatic response depends on D; left as it was, the white itself would no
    // longer have J = 100.
    updateWhiteResponse();
}

void Qv_CIECAM02::calculateDerived()
{
    // Recomputed from F and LA on every call, so it replaces any D set by
    // setDiscountingIlluminant; LA = 100 and F = 1 give 1 − e^(−1.543)/3.6 ≈ 0.941.
    D = F * (1.0 - std::exp(-(LA + 42.0) / 92.0) / 3.6);
    // With LA = 100, k = 1/501, so k⁴ ≈ 1.6e-11 and FL ≈ 0.1·∛500 ≈ 0.794.
    const double k = 1.0 / (5.0 * LA + 1.0);
    const double k4 = k * k * k * k;
    FL = 0.2 * k4 * (5.0 * LA) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * LA);
    // Yb = 20 and Yw = 100 give n = 0.2, Nbb = Ncb = 0.725·5^0.2 ≈ 1.0003 and z ≈ 1.927.
    n = Yb / Yw;
    Nbb = Ncb = 0.725 * std::pow(1.0 / n, 0.2);
    z = 1.48 + std::sqrt(n);
    double rgb[3];
    cat02(Xw, Yw, Zw, rgb);
    // The white's unadapted CAT02 response, kept in single precision, is the divisor of the
    // per-channel adaptation factor in both directions.
    Rw = float(rgb[0]);
    Gw = float(rgb[1]);
    Bw = float(rgb[2]);
    updateWhiteResponse();
}

// Runs the white through the same path as a sample with the current D, so xyz2jch gives the white
// A = Aw and hence J = 100; unlike achromatic() the result is not clamped, and xyz2jch reports J =
// 0 whenever Aw is not positive.
void Qv_CIECAM02::updateWhiteResponse()
{
    float Raw, Gaw, Baw;
    XYZ2RGBaprime(float(Xw), float(Yw), float(Zw), Raw, Gaw, Baw);
    Aw = (2.0 * Raw + Gaw + Baw / 20.0 - 0.305) * Nbb;
}

void Qv_CIECAM02::XYZ2RGBaprime(float X, float Y, float Z, float& Ra, float& Ga, float& Ba) const
{
    double rgb[3];
    cat02(X, Y, Z, rgb);
    // The white's own luminance factor: with it the white adapts to equal responses whatever
    // its scale, as the published model has it.
    rgb[0] *= Yw * D / Rw + (1.0 - D);
    rgb[1] *= Yw * D / Gw + (1.0 - D);
    rgb[2] *= Yw * D / Bw + (1.0 - D);
    double xyz[3], lms[3];
    // Back to XYZ with the inverse CAT02, then into Hunt-Pointer-Estevez cone space for the
    // compression.
    inverseCat02(rgb[0], rgb[1], rgb[2], xyz);
    hpe(xyz[0], xyz[1], xyz[2], lms);
    float out[3];
    for (int i = 0; i < 3; ++i) {
        // A response of 100 at FL = 1 gives q = 1 and 400/28.13 + 0.1 ≈ 14.32; zero or negative
        // responses take the floor 0.1 that q = 0 would give, so every output is at least 0.1.
        if (lms[i] > 0.0) {
            const double q = std::pow(FL * lms[i] / 100.0, 0.42);
            out[i] = float(400.0 * q / (q + 27.13) + 0.1);
        } else {
            out[i] = 0.1f;
        }
    }
    Ra = out[0];
    Ga = out[1];
    Ba = out[2];
}

// Undoes XYZ2RGBaprime step by step in reverse order, with the same FL, D, Yw and Rw, Gw, Bw.
void Qv_CIECAM02::RGBaprime2XYZ(float Ra, float Ga, float Ba, float& X, float& Y, float& Z) const
{
    const double in[3] = {Ra, Ga, Ba};
    double lms[3];
    for (int i = 0; i < 3; ++i) {
        const double v = in[i] - 0.1;
        // Inverse of the compression: v = 14.22 gives u = 27.13·14.22/385.78 ≈ 1 and, at FL = 1, a
        // cone response of 100; inputs below 0.1 give u < 0 and a mirrored negative response.
        const double u = 27.13 * v / (400.0 - v);
        const double mag = (100.0 / FL) * std::pow(std::fabs(u), 1.0 / 0.42);
        lms[i] = u < 0.0 ? -mag : mag;
    }
    double xyz[3], rgb[3];
    inverseHpe(lms[0], lms[1], lms[2], xyz);
    cat02(xyz[0], xyz[1], xyz[2], rgb);
    rgb[0] /= Yw * D / Rw + (1.0 - D);
    rgb[1] /= Yw * D / Gw + (1.0 - D);
    rgb[2] /= Yw * D / Bw + (1.0 - D);
    double out[3];
    inverseCat02(rgb[0], rgb[1], rgb[2], out);
    X = float(out[0]);
    Y = float(out[1]);
    Z = float(out[2]);
}

void Qv_CIECAM02::xyz2jch(float X, float Y, float Z, float& J, float& C, float& h) const
{
    float fRa, fGa, fBa;
    XYZ2RGBaprime(X, Y, Z, fRa, fGa, fBa);
    const double Ra = fRa, Ga = fGa, Ba = fBa;
    // Grouped so that equal responses give exactly a = 0: a grey has no hue to pick up from
    // rounding.
    const double a = Ra - (12.0 * Ga - Ba) / 11.0;
    const double b = (Ra + Ga - 2.0 * Ba) / 9.0;
    const double hRad = std::atan2(b, a);
    // Eccentricity factor; at h = 0 it is (cos 2 + 3.8)/4 ≈ 0.846.
    const double et = (std::cos(hRad + 2.0) + 3.8) / 4.0;
    const double A = achromatic(Ra, Ga, Ba, Nbb);
    // A equal to Aw gives J = 100; the exponent c·z is 0.69·1.927 ≈ 1.33 under average surround
    // with n = 0.2.
    J = float(Aw > 0.0 ? 100.0 * std::pow(A / Aw, c * z) : 0.0);
    // The denominator is at least 0.1 + 0.1 + 0.105, because every response from XYZ2RGBaprime is
    // at least 0.1; a grey has a = b = 0, so t and C come out 0.
    const double t = (50000.0 / 13.0) * Nc * Ncb * et * std::sqrt(a * a + b * b) / (Ra + Ga + 1.05 * Ba);
    C = float(std::pow(t, 0.9) * std::sqrt(double(J) / 100.0) * std::pow(1.64 - std::pow(0.29, n), 0.73));
    float deg = float(hRad * 180.0 / kPi);
    if (deg < 0.0f)
        deg += 360.0f;
    // A hue just below 0 may round up to 360 in single precision.
    h = deg < 360.0f ? deg : 0.0f;
}

void Qv_CIECAM02::jch2xyz(float J, float C, float h, float& X, float& Y, float& Z) const
{
    const double j = J;
    const double t = j > 0.0 ? std::pow(C / std::sqrt(j / 100.0) / std::pow(1.64 - std::pow(0.29, n), 0.73), 1.0 / 0.9)
                             : 0.0;
    const double hRad = h / 180.0 * kPi;
    const double et = (std::cos(hRad + 2.0) + 3.8) / 4.0;
    // J = 0 forces A = 0 and t = 0, so a = b = 0 and all three responses come from p2 alone.
    const double A = j > 0.0 ? Aw * std::pow(j / 100.0, 1.0 / (c * z)) : 0.0;
    const double p2 = A / Nbb + 0.305;
    double a = 0.0, b = 0.0;
    if (t > 0.0) {
        const double p1 = (50000.0 / 13.0) * Nc * Ncb * et / t;
        const double p3 = 1.05;
        const double sh = std::sin(hRad), ch = std::cos(hRad);
        // Solves for whichever of a and b lies along the larger of |sin h| and |cos h|, so the
        // division never uses the smaller, possibly zero, term; at h = 90° the cosine is 0 and
        // this first branch is taken.
        if (std::fabs(sh) >= std::fabs(ch)) {
            b = p2 * (2.0 + p3) * (460.0 / 1403.0)
              / (p1 / sh + (2.0 + p3) * (220.0 / 1403.0) * (ch / sh) - 27.0 / 1403.0 + p3 * 6300.0 / 1403.0);
            a = b * ch / sh;
        } else {
            a = p2 * (2.0 + p3) * (460.0 / 1403.0)
              / (p1 / ch + (2.0 + p3) * (220.0 / 1403.0) + (p3 * 6300.0 / 1403.0 - 27.0 / 1403.0) * (sh / ch));
            b = a * sh / ch;
        }
    }
    // Inverts the definitions of a, b and A: with a = b = 0 each response is 460·p2/1403 =
    // p2/3.05, and 2Ra + Ga + Ba/20 then returns p2.
    const float Ra = float((460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0);
    const float Ga = float((460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0);
    const float Ba = float((460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0);
    RGBaprime2XYZ(Ra, Ga, Ba, X, Y, Z);
}
