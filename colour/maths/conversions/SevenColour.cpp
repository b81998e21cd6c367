/*
 * Splits 0..255 RGB into seven amounts from the inverted channels c, m and y. K is their minimum,
 * R, G and B are each a pair's shared excess over the third, and Y, C and M are each one channel's
 * excess over the other two.
 */
#include "colour/maths/conversions/SevenColour.h"

#include <algorithm>

namespace {

template <typename Amounts> void separate(const RGBCol& rgb, Amounts* out)
{
    const float c = 255.0f - rgb.R, m = 255.0f - rgb.G, y = 255.0f - rgb.B;
    // RGB (255, 0, 0) gives c = 0 and m = y = 255, so R = 255 and all the rest are 0.
    out->R = std::max(0.0f, std::min(m, y) - c);
    out->Y = std::max(0.0f, y - std::max(c, m));
    out->G = std::max(0.0f, std::min(c, y) - m);
    out->C = std::max(0.0f, c - std::max(m, y));
    out->B = std::max(0.0f, std::min(c, m) - y);
    out->M = std::max(0.0f, m - std::max(c, y));
    out->K = std::min({c, m, y});
}

} // namespace

void RGB2RYGCBMK(RGBCol* rgb, RYGCBMKCol* out)
{
    separate(*rgb, out);
}

void RGB2RYGCBMK(RGBCol* rgb, MCCol* out)
{
    separate(*rgb, out);
}
