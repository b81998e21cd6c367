#include "colour/maths/conversions/LuvConversions.h"

#include "colour/maths/conversions/LabConversions.h"

#include <cmath>

namespace {
// u'n and v'n of the D50 white, as floats.
constexpr float kWhiteU = 0.20916004f;
constexpr float kWhiteV = 0.48807338f;
} // namespace

void XYZ2LuvCh(float X, float Y, float Z, float* L, float* u, float* v, float* C, float* h)
{
    X = X < 0.0f ? 0.0f : X;
    Y = Y < 0.0f ? 0.0f : Y;
    Z = Z < 0.0f ? 0.0f : Z;

    // L* exactly as in CIELAB; it depends on Y alone.
    float lightness, unusedA, unusedB;
    XYZ2Lab(0.0f, Y, 0.0f, &lightness, &unusedA, &unusedB);

    const float d = X + 15.0f * Y + 3.0f * Z;
    float up = 0.0f, vp = 0.0f;
    if (d != 0.0f) {
        up = 4.0f * X / d;
        vp = 9.0f * Y / d;
    }
    const float us = 13.0f * lightness * (up - kWhiteU);
    const float vs = 13.0f * lightness * (vp - kWhiteV);
    float hue = 0.0f;
    if (us != 0.0f) {
        hue = static_cast<float>(static_cast<double>(std::atan(std::fabs(vs / us))) * 180.0 /
                                 3.141590118408203);
        if (us < 0.0f)
            hue = 180.0f - hue;
        if (vs < 0.0f)
            hue = -hue;
        if (hue < 0.0f)
            hue += 360.0f;
        // A hue a hair below 0 comes to 360 in single precision once the turn is added.
        if (hue >= 360.0f)
            hue -= 360.0f;
    }
    *L = lightness;
    *u = us;
    *v = vs;
    *C = std::sqrt(us * us + vs * vs);
    *h = hue;
}

void Luv2XYZ(float L, float u, float v, float* X, float* Y, float* Z)
{
    const double fy = (static_cast<double>(L) + 16.0) / 116.0;
    const float y = static_cast<float>(fy * fy * fy * 100.0);
    if (L == 0.0f) {
        *X = 0.0f;
        *Y = y;
        *Z = 0.0f;
        return;
    }
    const float up = u / (13.0f * L) + kWhiteU;
    const float vp = v / (13.0f * L) + kWhiteV;
    // X = Y x / y and Z = Y / y - X - Y, written with u' and v' so that u' = 0 gives Z = Y (12 - 20 v') / 4
    // v' rather than 0 / 0.
    *X = y * 9.0f * up / (4.0f * vp);
    *Y = y;
    *Z = y * (12.0f - 3.0f * up - 20.0f * vp) / (4.0f * vp);
}
