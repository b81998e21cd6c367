/*
 * Integer HLS on an 8-bit model where the hue circle is 0..255 and one sixth is 42.5. rgb_to_hls
 * clamps its inputs and derives lightness, saturation and hue; RGB2HSLa runs 16-bit values through
 * it. hls_to_rgb rebuilds each channel with hueValue from two magnitudes m1 and m2, kept at 255
 * times the 8-bit scale.
 */
#include "colour/maths/conversions/IntegerHls.h"

#include <algorithm>

namespace {

int clamp8(int v)
{
    return std::clamp(v, 0, 255);
}

// Value of one channel at hue position p (0..255) between the two HLS magnitudes.
int hueValue(int p, int m1, int m2)
{
    // 21675 = 85 × 255: 2p / 85 is p / 42.5, the rise over the first sixth, and the 255 brings m
    // back to 8 bits.
    if (p <= 42)
        return (85 * m1 + 2 * p * (m2 - m1) + 127) / 21675;
    if (p <= 127)
        return m2 / 255;
    if (p <= 169)
        return (85 * m1 + (340 - 2 * p) * (m2 - m1) + 127) / 21675;
    return m1 / 255;
}

} // namespace

void rgb_to_hls(int r, int g, int b, unsigned char* h, unsigned char* l, unsigned char* s)
{
    r = clamp8(r);
    g = clamp8(g);
    b = clamp8(b);
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    const int sum = mx + mn;
    *l = static_cast<unsigned char>(sum >> 1);
    if (mx == mn) {
        *h = 0;
        *s = 0;
        return;
    }
    *s = static_cast<unsigned char>((mx - mn) * 255 / (sum < 256 ? sum : 510 - sum));
    const int d = 2 * (mx - mn);
    int hue;
    // Hue is (g - b) / (mx - mn) sixths of 42.5. For (255, 0, 128) it is (-10880 + 1) / 510 = -21
    // after truncation, wrapped below to 234.
    if (r == mx)
        hue = ((g - b) * 85 + 1) / d;
    else if (g == mx)
        hue = ((b - r) * 85 + 1) / d + 85;
    else
        hue = ((r - g) * 85 + 1) / d + 170;
    if (hue < 0)
        hue += 255;
    *h = static_cast<unsigned char>(hue);
}

void RGB2HSLa(const unsigned short rgb[3], unsigned short hsl[3])
{
    unsigned char h, l, s;
    rgb_to_hls(rgb[0] / 257, rgb[1] / 257, rgb[2] / 257, &h, &l, &s);
    hsl[0] = static_cast<unsigned short>(h * 257);
    hsl[1] = static_cast<unsigned short>(s * 257);
    hsl[2] = static_cast<unsigned short>(l * 257);
}

void hls_to_rgb(int h, int l, int s, unsigned char* r, unsigned char* g, unsigned char* b)
{
    h = clamp8(h);
    l = clamp8(l);
    s = clamp8(s);
    if (s == 0) {
        *r = *g = *b = static_cast<unsigned char>(l);
        return;
    }
    const int m2 = l < 128 ? l * (255 + s) : (l + s) * 255 - l * s;
    const int m1 = 510 * l - m2;
    // Red reads the circle 85 ahead, so hue 0 lands on the flat top at p = 85 and gives m2 / 255;
    // blue reads 85 behind.
    const int pr = h > 170 ? h - 170 : h + 85;
    int pb = h < 85 ? h + 170 : h - 85;
    if (pb > 255)
        pb -= 255;
    *r = static_cast<unsigned char>(clamp8(hueValue(pr, m1, m2)));
    *g = static_cast<unsigned char>(clamp8(hueValue(h, m1, m2)));
    *b = static_cast<unsigned char>(clamp8(hueValue(pb, m1, m2)));
}
