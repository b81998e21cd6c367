#pragma once

// The steps of a camera profile's conversion after its matrix, on one colour: the hue/sat map and
// the tone curve in linear ProPhoto RGB. Inline, for the per-pixel loops of whole images as well
// as for single colours; the profile's own conversions and the screen's share them.

#include "colour/framework/colorimetry/HsvConversion.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/dcp/DcpLookupTables.h"
#include "colour/profiles/dcp/DcpProPhoto.h"

#include <cstddef>
#include <cstdint>

namespace DcpColourSteps {

// 0..1; a value that is not a number becomes 0. (These forms are the processor's minimum and
// maximum instructions, so loops of them work on several values at once.)
template <typename T> inline T limit01(T x)
{
    x = x > T(0) ? x : T(0);
    return x < T(1) ? x : T(1);
}

inline void mult(const double m[3][3], double a, double b, double c, double out[3])
{
    out[0] = m[0][0] * a + m[0][1] * b + m[0][2] * c;
    out[1] = m[1][0] * a + m[1][1] * b + m[1][2] * c;
    out[2] = m[2][0] * a + m[2][1] * b + m[2][2] * c;
}

// A value in 16-bit steps as a word, Little CMS's rounding: halves up, limited to 0..65535.
// (Rounded by hand: the library call costs more than the rest of the step. Limited first, so
// that no branch depends on the value: loops of these vectorise.)
template <typename T> inline std::uint16_t roundedWord(T n)
{
    n = n > T(0) ? n : T(0);
    n = n < T(65535) ? n : T(65535);
    const int whole = int(n);
    return std::uint16_t(whole + (n - T(whole) >= T(0.5) ? 1 : 0));
}

// An XYZ value as a 16-bit word of a whole image: value x 32768, rounded as above.
inline std::uint16_t xyzWord(double v)
{
    return roundedWord(v * 32768.0);
}

inline double lerp(double a, double b, double f)
{
    return a * (1.0 - f) + b * f;
}

// What the hue/sat map step needs besides the colour: the same for every pixel of a call.
template <typename Element>
struct HueSatGrid
{
    unsigned hueDivisions;
    unsigned saturationDivisions;
    unsigned valueDivisions;
    const Element* table;
    bool srgbValues;
};

// The sRGB value axis evaluated exactly, for colours and single calls.
struct ExactValueAxis
{
    double encode(double v) const { return Qv_ColorimetryIF::sRGB_Gamma_forward(v); }
    double decode(double v) const { return Qv_ColorimetryIF::sRGB_Gamma_inverse(v); }
};

// The sRGB value axis from the shared tables, for whole images.
struct TabledValueAxis
{
    const UnitIntervalTable& encoding = srgbEncodingTable();
    const UnitIntervalTable& decoding = srgbDecodingTable();
    double encode(double v) const { return encoding.at(v); }
    double decode(double v) const { return decoding.at(v); }
};

// The DNG hue/sat map on one linear ProPhoto colour of 0..1 in place; valueAxis encodes and
// decodes values of 0..1.
template <typename Element, typename ValueAxis>
void mapHueSatRgb(const HueSatGrid<Element>& g, const ValueAxis& valueAxis, double rgb[3])
{
    const unsigned hueDivisions = g.hueDivisions;
    const unsigned saturationDivisions = g.saturationDivisions;
    const unsigned valueDivisions = g.valueDivisions;
    const Element* const table = g.table;
    double h, s, v;
    hsv::fromRgb(rgb[0], rgb[1], rgb[2], &h, &s, &v);

    const double hueScale = hueDivisions < 2 ? 0.0 : hueDivisions * (1.0 / 6.0);
    const double hScaled = h * hueScale;
    const double sScaled = s * (saturationDivisions - 1);
    unsigned hIndex0 = unsigned(hScaled);
    unsigned sIndex0 = unsigned(sScaled);
    if (sIndex0 > saturationDivisions - 2)
        sIndex0 = saturationDivisions - 2;
    unsigned hIndex1;
    if (hIndex0 + 1 < hueDivisions) {
        hIndex1 = hIndex0 + 1;
    } else {
        hIndex0 = hueDivisions - 1;
        hIndex1 = 0;
    }
    const double hFraction = hScaled - hIndex0;
    const double sFraction = sScaled - sIndex0;
    const bool srgbValues = g.srgbValues;

    // The triple at (hue, saturation) of one value plane, interpolated along hue and saturation.
    const auto planeTriple = [&](const Element* plane, double out[3]) {
        const Element* a0 = plane + 3 * (std::size_t(hIndex0) * saturationDivisions + sIndex0);
        const Element* a1 = plane + 3 * (std::size_t(hIndex1) * saturationDivisions + sIndex0);
        const Element* b0 = a0 + 3;
        const Element* b1 = a1 + 3;
        for (int k = 0; k < 3; ++k)
            out[k] = lerp(lerp(a0[k], a1[k], hFraction), lerp(b0[k], b1[k], hFraction), sFraction);
    };

    double triple[3];
    double value = v;
    if (valueDivisions < 2) {
        planeTriple(table, triple);
    } else {
        if (srgbValues)
            value = valueAxis.encode(limit01(v));
        const double vScaled = value * (valueDivisions - 1);
        unsigned vIndex0 = vScaled > 0.0 ? unsigned(vScaled) : 0u;
        if (vIndex0 > valueDivisions - 2)
            vIndex0 = valueDivisions - 2;
        const double vFraction = vScaled - vIndex0;
        const std::size_t planeSize = 3 * std::size_t(hueDivisions) * saturationDivisions;
        double lower[3], upper[3];
        planeTriple(table + vIndex0 * planeSize, lower);
        planeTriple(table + (vIndex0 + 1) * planeSize, upper);
        for (int k = 0; k < 3; ++k)
            triple[k] = lerp(lower[k], upper[k], vFraction);
    }

    h += triple[0] * (1.0 / 60.0);
    if (h >= 6.0)
        h -= 6.0;
    else if (h < 0.0)
        h += 6.0;
    s *= triple[1];
    if (s > 1.0)
        s = 1.0;
    double v2 = limit01(value * triple[2]);
    // Only a three-dimensional table has an encoded value axis: a two-dimensional one scales
    // the linear value, which must not be decoded again.
    if (srgbValues && valueDivisions >= 2)
        v2 = valueAxis.decode(v2);
    hsv::toRgb(h, s, v2, rgb[0], rgb[1], rgb[2]);
}

// The tone curve on one linear ProPhoto colour of 0..1 in place, keeping its hue: the largest
// and the smallest channel go through the curve and the middle one keeps its place between
// them. So a grey stays grey and a colour keeps its hue, as in the DNG model; a curve on each
// channel alone would shift hues, and one on X, Y and Z would tint the greys.
template <typename Tone>
void toneKeepingHue(const Tone& tone, double rgb[3])
{
    int hi = 0, lo = 0;
    for (int k = 1; k < 3; ++k) {
        if (rgb[k] > rgb[hi])
            hi = k;
        if (rgb[k] < rgb[lo])
            lo = k;
    }
    if (hi == lo) {
        rgb[0] = rgb[1] = rgb[2] = tone(rgb[0]);
        return;
    }
    const int mid = 3 - hi - lo;
    const double top = tone(rgb[hi]);
    const double bottom = tone(rgb[lo]);
    rgb[mid] = bottom + (top - bottom) * (rgb[mid] - rgb[lo]) / (rgb[hi] - rgb[lo]);
    rgb[hi] = top;
    rgb[lo] = bottom;
}

// What follows the camera matrix, on one XYZ colour in place: the hue/sat map (grid null: none)
// and the tone curve (tone null: none), both in linear ProPhoto RGB limited to 0..1, and XYZ
// limited to 0..1 again. Without either the matrix result stands as it is.
template <typename Element, typename ValueAxis, typename Tone>
void finishCameraColour(const HueSatGrid<Element>* grid, const ValueAxis& valueAxis, const Tone* tone,
                        Qv_ColorimetryIF::xyzColor& colour)
{
    if (!grid && !tone)
        return;
    double rgb[3];
    mult(DcpProPhoto::fromXyz, colour.x, colour.y, colour.z, rgb);
    for (double& v : rgb)
        v = limit01(v);
    if (grid)
        mapHueSatRgb(*grid, valueAxis, rgb);
    if (tone)
        toneKeepingHue(*tone, rgb);
    double xyz[3];
    mult(DcpProPhoto::toXyz(), rgb[0], rgb[1], rgb[2], xyz);
    colour.x = limit01(xyz[0]);
    colour.y = limit01(xyz[1]);
    colour.z = limit01(xyz[2]);
}


} // namespace DcpColourSteps
