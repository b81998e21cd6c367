/*
 * Converts between XYZ (Y = 100 scale) and several RGB encodings by multiplying by fixed 3 x 3
 * matrices in apply. The gamma encoders first divide XYZ by a white point and limit each ratio to
 * 0..150, then encode each channel with a sign-preserving power. The gamma decoder runs the other
 * way and scales back by the D50 white. The CC_ functions take a caller-supplied row-major matrix
 * instead of a fixed one.
 */
#include "colour/maths/conversions/FixedRgbMatrices.h"

#include <cmath>

namespace {

using Matrix = float[3][3];

constexpr Matrix kM1 = {{1.6469f, -0.37577f, -0.25722f}, {-0.65843f, 1.51938f, 0.13999f}, {0.1204f, -0.07451f, 1.16186f}};
constexpr Matrix kM2 = {{0.66629f, 0.17101f, 0.1269f}, {0.29337f, 0.72959f, -0.02296f}, {-0.05023f, 0.02907f, 0.84607f}};
// kM2 as the gamma-decoding conversion has always carried it.
constexpr Matrix kM2Gamma = {{0.66629f, 0.171f, 0.1269f}, {0.29337f, 0.72959f, -0.02296f}, {-0.05023f, 0.02907f, 0.84606f}};
constexpr Matrix kM3 = {{3.269f, -1.4357f, -0.524f}, {-1.369f, 2.512f, 0.047f}, {0.175f, -0.532f, 2.035f}};
constexpr Matrix kM4 = {{0.407f, 0.253f, 0.099f}, {0.221f, 0.534f, 0.045f}, {0.023f, 0.118f, 0.495f}};
constexpr Matrix kM5 = {{2.48f, -1.14f, -0.33f}, {-1.04f, 2.01f, 0.03f}, {0.13f, -0.43f, 1.29f}};
constexpr Matrix kM6 = {{0.25712f, 0.066193f, 0.049236f}, {0.11517f, 0.28594f, -0.008957f}, {-0.02633f, 0.01479f, 0.43821f}};

// Row-by-column product; with norm each output is divided by its row sum, so a grey input (all
// channels equal) gives that same value on every channel.
void apply(const Matrix& m, const float in[3], float out[3], bool norm)
{
    for (int r = 0; r < 3; ++r) {
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2];
        if (norm)
            out[r] /= m[r][0] + m[r][1] + m[r][2];
    }
}

// Limits to 0..hi; a value that is not a number counts as 0.
float clampTo(float v, float hi)
{
    return !(v > 0) ? 0 : (v > hi ? hi : v);
}

// Sign-preserving power, then the 0..65535 scale with no lower bound.
float gammaEncode(float v, float gamma)
{
    const float e = std::copysign(std::pow(std::fabs(v), 1.0f / gamma), v) * 65535.0f;
    return e > 65535.0f ? 65535.0f : e;
}

// The white division turns a colour equal to the white into the input (1, 1, 1); with norm that
// gives 1 on each channel, and since 1 to any power is 1, 65535 on R, G and B.
void encodeWithGamma(const Matrix& m, const float white[3], float X, float Y, float Z, float* R, float* G, float* B,
                     float gamma, bool norm)
{
    const float in[3] = {clampTo(X / white[0], 150), clampTo(Y / white[1], 150), clampTo(Z / white[2], 150)};
    float rgb[3];
    apply(m, in, rgb, norm);
    *R = gammaEncode(rgb[0], gamma);
    *G = gammaEncode(rgb[1], gamma);
    *B = gammaEncode(rgb[2], gamma);
}

// White points that turn XYZ into ratios before the gamma encoders, and that scale the decoder's
// output back to XYZ.
constexpr float kD50White[3] = {96.422f, 100.0f, 82.521f};
constexpr float kD65White[3] = {95.047f, 100.0f, 108.883f};

} // namespace

void XYZ2RGB(float X, float Y, float Z, float* R, float* G, float* B)
{
    const float in[3] = {X * 0.01f, Y * 0.01f, Z * 0.01f};
    float out[3];
    apply(kM1, in, out, false);
    *R = out[0] * 100.0f;
    *G = out[1] * 100.0f;
    *B = out[2] * 100.0f;
}

void RGB2XYZ(float R, float G, float B, float* X, float* Y, float* Z)
{
    const float in[3] = {R * 0.01f, G * 0.01f, B * 0.01f};
    float out[3];
    apply(kM2, in, out, false);
    *X = out[0] * 100.0f;
    *Y = out[1] * 100.0f;
    *Z = out[2] * 100.0f;
}

void XYZ2RGB16(float X, float Y, float Z, unsigned short* R, unsigned short* G, unsigned short* B, bool norm)
{
    // Negative XYZ becomes 0 before the matrix; the results are then limited to 0..65535 and
    // truncated, so 0.5 after the matrix gives 32767.
    const float in[3] = {(X > 0 ? X : 0) * 0.01f, (Y > 0 ? Y : 0) * 0.01f, (Z > 0 ? Z : 0) * 0.01f};
    float out[3];
    apply(kM3, in, out, norm);
    unsigned short* dst[3] = {R, G, B};
    for (int c = 0; c < 3; ++c)
        *dst[c] = static_cast<unsigned short>(clampTo(out[c] * 65535.0f, 65535.0f));
}

void XYZ2RGB16Gamma(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool norm)
{
    encodeWithGamma(kM1, kD50White, X, Y, Z, R, G, B, gamma, norm);
}

void XYZ2RGB16GammaD65(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool norm)
{
    encodeWithGamma(kM1, kD65White, X, Y, Z, R, G, B, gamma, norm);
}

void XYZ2RGB16MonGamma(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool norm)
{
    encodeWithGamma(kM5, kD50White, X, Y, Z, R, G, B, gamma, norm);
}

void RGB162XYZ(unsigned short R, unsigned short G, unsigned short B, float* X, float* Y, float* Z, bool norm)
{
    const float in[3] = {R / 65535.0f, G / 65535.0f, B / 65535.0f};
    float out[3];
    apply(kM4, in, out, norm);
    *X = out[0] * 100.0f;
    *Y = out[1] * 100.0f;
    *Z = out[2] * 100.0f;
}

void RGB162XYZGamma(float R, float G, float B, float* X, float* Y, float* Z, float gamma, bool norm)
{
    // Each channel is decoded with a sign-preserving power of gamma, the inverse of gammaEncode's
    // 1 / gamma, before the matrix is applied.
    float in[3] = {R / 65535.0f, G / 65535.0f, B / 65535.0f};
    for (float& v : in)
        v = std::copysign(std::pow(std::fabs(v), gamma), v);
    float out[3];
    apply(kM2Gamma, in, out, norm);
    *X = clampTo(out[0] * kD50White[0], 150);
    *Y = clampTo(out[1] * kD50White[1], 150);
    *Z = clampTo(out[2] * kD50White[2], 150);
}

void RGB82XYZ(float R, float G, float B, float* X, float* Y, float* Z)
{
    const float in[3] = {R / 255.0f, G / 255.0f, B / 255.0f};
    float out[3];
    // For white RGB (255, 255, 255) the kM6 middle row sums to 0.11517 + 0.28594 - 0.008957 =
    // 0.392153, and times 255 that is Y = 100.0; X and Z use their own factors.
    apply(kM6, in, out, false);
    *X = clampTo(static_cast<float>(out[0] * 258.6889636516571), 150);
    *Y = clampTo(out[1] * 255.0f, 150);
    *Z = clampTo(static_cast<float>(out[2] * 193.26117128133774), 150);
}

void CC_XYZ2RGB(XYZCol c, RGBCol* rgb, const float* m)
{
    // X / Y and Z / Y that are negative or not a number become 0; one is Y / Y, which is 1 for any
    // finite nonzero Y. For c = (50, 100, 25) the matrix meets (0.5, 1, 0.25).
    const float x = c.X / c.Y > 0 ? c.X / c.Y : 0.0f;
    const float z = c.Z / c.Y > 0 ? c.Z / c.Y : 0.0f;
    const float one = c.Y / c.Y;
    rgb->R = m[0] * x + m[1] * one + m[2] * z;
    rgb->G = m[3] * x + m[4] * one + m[5] * z;
    rgb->B = m[6] * x + m[7] * one + m[8] * z;
}

void CC_Test() {}

void CC_SetWhite(xyYCol, xyYCol, short) {}

void CC_XYZ2Lab(XYZCol, LABCol*) {}
