/*
 * Converts between the colour records: XYZ on the Y = 1 and Y = 100 scales, xyY and CIELAB, plus
 * the Lab sentinel, HSV and the sRGB and Rec. 709 transfer curves. Lab is reached by putting each
 * tristimulus ratio to the white through labF, and is undone through labFInverse times the white.
 * The Y = 100 and xyY records reach Lab either through the Y = 1 record or through ratios from
 * which the scale cancels.
 */
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include "colour/framework/colorimetry/HsvConversion.h"

#include <cmath>

namespace {

// CIE 15: (6/29)^3, (29/6)^2/3, 16/116 and 3 (6/29)^2.
constexpr double kEpsilon = 0.008856451679035631;
constexpr double kKappaSlope = 7.787037037037037;
constexpr double kOffset = 0.13793103448275862;
constexpr double kInverseSlope = 0.12841854934601665;

// Cube root above the threshold and the straight line below it, so t = 0 gives 16/116 and hence L*
// 0.
double labF(double t)
{
    return t > kEpsilon ? std::pow(t, 1.0 / 3.0) : kKappaSlope * t + kOffset;
}

// Inverse of labF: f is cubed, and where the cube falls at or below the threshold the line is
// inverted instead.
double labFInverse(double f)
{
    const double f3 = f * f * f;
    return f3 > kEpsilon ? f3 : kInverseSlope * (f - kOffset);
}

// Example: ratios of 1 (the white itself) give f = 1 for each, so L* is 116 - 16 = 100 and a*, b*
// are 0.
Qv_ColorimetryIF::LabColor labFromRatios(double tx, double ty, double tz)
{
    const double fx = labF(tx);
    const double fy = labF(ty);
    const double fz = labF(tz);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

} // namespace

using C = Qv_ColorimetryIF;

C::LabColor C::xyzColor::toLab(const xyzColor& white) const
{
    return labFromRatios(x / white.x, y / white.y, z / white.z);
}

// The divisions by 100 cancel in each ratio, so the result is the same as using X / white.X and so
// on.
C::LabColor C::XYZColor::toLab(const XYZColor& white) const
{
    return labFromRatios((X / 100.0) / (white.X / 100.0), (Y / 100.0) / (white.Y / 100.0),
                         (Z / 100.0) / (white.Z / 100.0));
}

C::LabColor C::xyYColor::toLab(const xyYColor& white) const
{
    return toxyz().toLab(white.toxyz());
}

// A zero y returns black instead of dividing by zero.
C::XYZColor C::xyYColor::toXYZ() const
{
    if (y == 0.0)
        return {0.0, 0.0, 0.0};
    return {x * Y / y, Y, (1.0 - x - y) * Y / y};
}

C::xyzColor C::xyYColor::toxyz() const
{
    const XYZColor c = toXYZ();
    return {c.X / 100.0, c.Y / 100.0, c.Z / 100.0};
}

double C::xyYColor::toK() const
{
    const double n = (x - 0.332) / (0.1858 - y);
    return 449.0 * n * n * n + 3525.0 * n * n + 6823.3 * n + 5520.33;
}

// A zero sum has no chromaticity, so the fallback's x and y are returned with Y 0; otherwise Y is
// put on the 100 scale.
C::xyYColor C::xyzColor::toxyY(const xyYColor& fallback) const
{
    const double s = x + y + z;
    if (s == 0.0)
        return {fallback.x, fallback.y, 0.0};
    return {x / s, y / s, y * 100.0};
}

C::XYZColor C::xyzColor::toXYZ() const
{
    return {x * 100.0, y * 100.0, z * 100.0};
}

C::xyzColor C::XYZColor::toxyz() const
{
    return {X / 100.0, Y / 100.0, Z / 100.0};
}

C::xyYColor C::XYZColor::toxyY(const xyYColor& fallback) const
{
    const double s = X + Y + Z;
    if (s == 0.0)
        return {fallback.x, fallback.y, 0.0};
    return {X / s, Y / s, Y};
}

// Reverses labFromRatios: L* gives fy, a* and b* shift it to fx and fz, and each inverse is scaled
// by the white's component.
C::xyzColor C::LabColor::toxyz(const xyzColor& white) const
{
    const double fy = (L + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    return {labFInverse(fx) * white.x, labFInverse(fy) * white.y, labFInverse(fz) * white.z};
}

const C::LabColor C::noLab{-1.0, -999.0, -999.0};

// False for the exact sentinel and for any component that is NaN or infinite; an L* of -1 with any
// other a* or b* still counts as a reading.
bool C::hasLab(const LabColor& lab)
{
    const bool marked = lab.L == noLab.L && lab.a == noLab.a && lab.b == noLab.b;
    return !marked && std::isfinite(lab.L) && std::isfinite(lab.a) && std::isfinite(lab.b);
}

// Goes through the Y = 1 scale and back, so the white must be given on the Y = 100 scale.
C::XYZColor C::LabColor::toXYZ(const XYZColor& white) const
{
    const xyzColor c = toxyz(white.toxyz());
    return c.toXYZ();
}

void C::xyz2lab(const xyzColor& in, LabColor& out, const xyzColor& white)
{
    out = in.toLab(white);
}

// in and out must each hold n entries; an n of 0 or less writes nothing.
void C::xyz2lab(const xyzColor* in, LabColor* out, int n, const xyzColor& white)
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i].toLab(white);
}

void C::lab2xyz(const LabColor& in, xyzColor& out, const xyzColor& white)
{
    out = in.toxyz(white);
}

void C::lab2xyz(const LabColor* in, xyzColor* out, int n, const xyzColor& white)
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i].toxyz(white);
}

void C::rgbColor::setFromHsv(double hue, double saturation, double value)
{
    hsv::toRgb(hue, saturation, value, r, g, b);
}

void C::rgbColor::setToHsv(double* hue, double* saturation, double* value) const
{
    hsv::fromRgb(r, g, b, hue, saturation, value);
}

// Negative inputs take the linear segment, so pow never sees a negative base; 12.92 times the
// break is about 0.04045, the inverse's break.
double C::sRGB_Gamma_forward(double x)
{
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
}

double C::sRGB_Gamma_inverse(double x)
{
    return x <= 0.040449936 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

// The breaks match: 4.5 times 0.018 is 0.081, the inverse's threshold.
double C::Rec709_Gamma_forward(double x)
{
    return x <= 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099;
}

double C::Rec709_Gamma_inverse(double x)
{
    return x <= 0.081 ? x / 4.5 : std::pow((x + 0.099) / 1.099, 1.0 / 0.45);
}
