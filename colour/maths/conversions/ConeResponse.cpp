/*
 * Converts XYZ on the Y = 100 scale to and from an LMS cone space: each function brings its inputs
 * to 0..1 with scaled, applies a fixed 3 x 3 matrix, optionally multiplies each row's result by a
 * normalising factor, and returns to the 100 scale.
 */
#include "colour/maths/conversions/ConeResponse.h"

namespace {
float scaled(float v)
{
    return static_cast<float>(static_cast<double>(v) * 0.01);
}
} // namespace

void XYZ2LMS(float X, float Y, float Z, float* L, float* M, float* S, bool normalize)
{
    const float x = scaled(X), y = scaled(Y), z = scaled(Z);
    float l = 0.4f * x + 0.708f * y - 0.081f * z;
    float m = -0.226f * x + 1.165f * y + 0.046f * z;
    float s = 0.918f * z;
    if (normalize) {
        // Each factor is the reciprocal of its matrix row sum, e.g. 1 / (0.4 + 0.708 - 0.081) = 1
        // / 1.027 = 0.97371, so X = Y = Z = 100 gives L = 100.
        l = static_cast<float>(l * 0.9737097684635386);
        m = static_cast<float>(m * 1.0152284730856576);
        s = static_cast<float>(s * 1.0893246391062057);
    }
    *L = l * 100.0f;
    *M = m * 100.0f;
    *S = s * 100.0f;
}

void LMS2XYZ(float L, float M, float S, float* X, float* Y, float* Z, bool normalize)
{
    const float l = scaled(L), m = scaled(M), s = scaled(S);
    float x = 1.861f * l - 1.131f * m + 0.221f * s;
    float y = 0.361f * l + 0.639f * m - 0.00016f * s;
    float z = 1.089f * s;
    if (normalize) {
        // The same rule on the inverse rows: 1.861 - 1.131 + 0.221 = 0.951, whose reciprocal is
        // 1.05152.
        x = static_cast<float>(x * 1.0515248041523444);
        y = static_cast<float>(y * 1.0001600044639098);
        z = static_cast<float>(z * 0.9182736568046612);
    }
    *X = x * 100.0f;
    *Y = y * 100.0f;
    *Z = z * 100.0f;
}
