#include "colour/maths/conversions/HsvHls.h"

#include "colour/maths/conversions/TransferFunctions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kXYZtoRomm[3][3] = {{1.345183f, -0.2550558f, -0.050546274f},
                                    {-0.544119f, 1.507663f, 0.020445682f},
                                    {0.0f, 0.0f, 1.2121212f}};
constexpr float kRommToXYZ[3][3] = {{0.798f, 0.135f, 0.031f}, {0.288f, 0.712f, 0.0f}, {0.0f, 0.0f, 0.825f}};

float unit(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// One channel of HLS2RGB at a hue brought into 0..360.
float hlsChannel(float hue, float m1, float m2)
{
    while (hue < 0)
        hue += 360.0f;
    while (hue >= 360.0f)
        hue -= 360.0f;
    if (hue < 60.0f)
        return (2.0f * (m2 - m1) * hue + 120.0f * m1 + 50.0f) / 12000.0f;
    if (hue < 180.0f)
        return m2 / 100.0f;
    if (hue < 240.0f)
        return (2.0f * (m2 - m1) * (240.0f - hue) + 120.0f * m1 + 50.0f) / 12000.0f;
    return m1 / 100.0f;
}

// A hue in degrees brought into 0 <= h < 360. Adding 360 to a hue a hair below 0 rounds to 360
// in single precision; that is the hue 0.
float hueInTurn(float h)
{
    if (!std::isfinite(h))
        return h;
    h = std::fmod(h, 360.0f);
    if (h < 0.0f)
        h += 360.0f;
    return h < 360.0f ? h : 0.0f;
}

} // namespace

void RGBtoHSV(RGBCol* rgb, HSVCol* hsv)
{
    const float mx = std::max({rgb->R, rgb->G, rgb->B});
    const float mn = std::min({rgb->R, rgb->G, rgb->B});
    hsv->V = mx;
    if (mx == 0.0f) {
        hsv->H = -1.0f;
        hsv->S = 0.0f;
        return;
    }
    const float delta = mx - mn;
    hsv->S = delta / mx;
    if (delta == 0.0f) {
        // A grey: any hue is as good; S = 0 makes the way back ignore it.
        hsv->H = 0.0f;
        return;
    }
    float h;
    if (rgb->R == mx)
        h = 60.0f * (rgb->G - rgb->B) / delta;
    else if (rgb->G == mx)
        h = 60.0f * ((rgb->B - rgb->R) / delta + 2.0f);
    else
        h = 60.0f * ((rgb->R - rgb->G) / delta + 4.0f);
    // A hue a hair below 0 (a red whose blue is a hair above its green) comes to 360 in single
    // precision once the turn is added: that is 0, the nearest hue it has.
    hsv->H = hueInTurn(h);
}

void HSVtoRGB(HSVCol* hsv, RGBCol* rgb)
{
    const float V = hsv->V, S = hsv->S;
    if (S == 0.0f) {
        rgb->R = rgb->G = rgb->B = V;
        return;
    }
    // A hue that is not a number, or infinite, names no colour: black, as the colour
    // framework's HSV (hsv::toRgb) gives it, so that no channel comes out a number beside
    // channels that are none.
    if (!std::isfinite(hsv->H)) {
        *rgb = RGBCol{0.0f, 0.0f, 0.0f};
        return;
    }
    // A hue is taken round the circle: 360 is 0 (red), not a seventh sector.
    const float sector = hueInTurn(hsv->H) / 60.0f;
    const float i = std::floor(sector);
    const float f = sector - i;
    const float p = V * (1 - S), q = V * (1 - S * f), t = V * (1 - S * (1 - f));
    switch (i >= 0.0f && i < 6.0f ? static_cast<int>(i) : 5) {
    case 0: *rgb = RGBCol{V, t, p}; break;
    case 1: *rgb = RGBCol{q, V, p}; break;
    case 2: *rgb = RGBCol{p, V, t}; break;
    case 3: *rgb = RGBCol{p, q, V}; break;
    case 4: *rgb = RGBCol{t, p, V}; break;
    default: *rgb = RGBCol{V, p, q}; break;
    }
}

void XYZtoHSV(XYZCol* xyz, HSVCol* hsv, bool encodedV)
{
    const float in[3] = {xyz->X / 100.0f, xyz->Y / 100.0f, xyz->Z / 100.0f};
    float out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = unit(kXYZtoRomm[r][0] * in[0] + kXYZtoRomm[r][1] * in[1] + kXYZtoRomm[r][2] * in[2]);
    RGBCol rgb{out[0], out[1], out[2]};
    RGBtoHSV(&rgb, hsv);
    if (encodedV)
        hsv->V = static_cast<float>(sRGB_Gamma_inverse(hsv->V));
}

void HSVtoXYZ(HSVCol* hsv, XYZCol* xyz, bool encodedV)
{
    HSVCol c = *hsv;
    if (encodedV)
        c.V = static_cast<float>(sRGB_Gamma_forward(c.V));
    RGBCol rgb;
    HSVtoRGB(&c, &rgb);
    const float in[3] = {unit(rgb.R), unit(rgb.G), unit(rgb.B)};
    float out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = (kRommToXYZ[r][0] * in[0] + kRommToXYZ[r][1] * in[1] + kRommToXYZ[r][2] * in[2]) * 100.0f;
    *xyz = XYZCol{out[0], out[1], out[2]};
}

void RGB2HLS(RGBCol* rgb, float* H, float* L, float* S)
{
    const float mx = std::max({rgb->R, rgb->G, rgb->B});
    const float mn = std::min({rgb->R, rgb->G, rgb->B});
    const float delta = mx - mn;
    *L = (mx + mn) / 2.0f / 2.55f;
    if (delta == 0.0f) {
        *H = 0.0f;
        *S = 0.0f;
        return;
    }
    *S = *L < 50.0f ? 100.0f * delta / (mx + mn) : 100.0f * delta / (510.0f - mx - mn);
    float h;
    if (rgb->R == mx)
        h = (120.0f * (rgb->G - rgb->B) + 1.0f) / (2.0f * delta);
    else if (rgb->G == mx)
        h = (120.0f * (rgb->B - rgb->R) + 1.0f) / (2.0f * delta) + 120.0f;
    else
        h = (120.0f * (rgb->R - rgb->G) + 1.0f) / (2.0f * delta) + 240.0f;
    *H = hueInTurn(h);
}

void HLS2RGB(float H, float L, float S, RGBCol* rgb)
{
    if (S == 0.0f) {
        rgb->R = rgb->G = rgb->B = L;
        return;
    }
    const float m2 = L < 50.0f ? (S + 100.0f) * L : 100.0f * (L + S) - L * S;
    const float m1 = 200.0f * L - m2;
    rgb->R = hlsChannel(H + 120.0f, m1, m2);
    rgb->G = hlsChannel(H, m1, m2);
    rgb->B = hlsChannel(H - 120.0f, m1, m2);
}
