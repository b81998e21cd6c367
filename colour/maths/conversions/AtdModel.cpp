/*
 * Converts 16-bit RGB into achromatic and opponent channels plus chroma, hue and a ratio k, and
 * back to RGB or XYZ. RGB162ATD takes L = (r + 3g)/4 and A = 100 sqrt(L). opponents reverses that
 * with L = (A/100)² and rebuilds T and D from C, h and k, so the way back needs all of A, C, h and
 * k from the forward pass. For white, r = g = b = 1 gives A = 100, T = D = C = 0 and k = 3.5, and
 * ATD2RGB16 returns 65535 for each channel.
 */
#include "colour/maths/conversions/AtdModel.h"

#include <cmath>

namespace {

// Clamps to 0..hi; a NaN fails both tests and passes through unchanged.
float limit(float v, float hi)
{
    return v < 0 ? 0 : (v > hi ? hi : v);
}

// Luminance and the two opponent channels of A, C, h, k.
void opponents(float A, float C, float h, float k, float* L, float* T, float* D)
{
    const float d = A / 100.0f;
    *L = d * d;
    // At A = 0 both channels are 0 whatever k is, so the not-a-number k of black goes no further.
    if (d != 0.0f) {
        const float r = h * 0.01745328f;
        *T = k * *L * (C / 100.0f) * std::cos(r) / d;
        *D = k * *L * (C / 100.0f) * std::sin(r) / d;
    } else {
        *T = *D = 0.0f;
    }
}

} // namespace

void RGB162ATD(float R, float G, float B, float* A, float* T, float* D, float* k, float* C, float* h)
{
    const float r = R / 65535.0f > 0 ? R / 65535.0f : 0.0f;
    const float g = G / 65535.0f > 0 ? G / 65535.0f : 0.0f;
    const float b = B / 65535.0f > 0 ? B / 65535.0f : 0.0f;
    const float L = (r + 3.0f * g) / 4.0f;
    *A = 100.0f * std::sqrt(L);
    *T = r - g;
    *D = (r + g - 2.0f * b) / 2.0f;
    const float s = r + 1.5f * g + b;
    *k = s / L;
    float t = 0, d = 0;
    if (s != 0.0f) {
        t = *T * std::sqrt(L) / s;
        d = *D * std::sqrt(L) / s;
    }
    *C = 100.0f * std::sqrt(t * t + d * d);
    // A colour on the yellow-blue axis (t = 0) lies at 90 or 270 degrees; calling it 0 would
    // send it back as a red-green colour.
    float hue = d > 0 ? 90.0f : (d < 0 ? 270.0f : 0.0f);
    if (t != 0.0f) {
        const float theta = std::atan(std::fabs(d / t)) * 57.295826f;
        hue = t < 0 ? 180.0f - theta : theta;
        if (d < 0)
            hue = -hue;
        if (hue < 0)
            hue += 360.0f;
        if (hue >= 360.0f)
            hue -= 360.0f;
    }
    *h = hue;
}

void ATD2XYZ(float A, float C, float h, float k, float* X, float* Y, float* Z)
{
    float L, T, D;
    opponents(A, C, h, k, &L, &T, &D);
    *X = limit((0.9642f * L + 0.50706f * T - 0.13414f * D) * 100.0f, 150.0f);
    *Y = limit((0.9996f * L + 0.03137f * T + 0.02295f * D) * 100.0f, 150.0f);
    *Z = limit((0.8249f * L + 0.16614f * T - 0.84616f * D) * 100.0f, 150.0f);
}

void ATD2RGB16(float A, float C, float h, float k, float* R, float* G, float* B)
{
    float L, T, D;
    opponents(A, C, h, k, &L, &T, &D);
    *R = limit((L + 0.75f * T) * 65535.0f, 65535.0f);
    *G = limit((L - 0.25f * T) * 65535.0f, 65535.0f);
    *B = limit((L + 0.25f * T - D) * 65535.0f, 65535.0f);
}
