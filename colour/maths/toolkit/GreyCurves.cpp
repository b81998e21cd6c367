/*
 * Builds grey curves (device value in percent to L*) from the neutral patches of a measured set,
 * together with their inverses. neutralValue decides whether a patch is neutral and where it sits
 * on the device axis, and neutralPoints turns a set into an ordered list of such points.
 * ExtractGrayCurves copies those points into a curve, while FitGrayCurves samples a power law
 * fitted to them. In both, finishCurves is the last step of a successful call: it computes the
 * curve and derives the inverse from it.
 */
#include "colour/maths/toolkit/GreyCurves.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/SetPairing.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A control point: device value in percent and L*.
struct Point
{
    float x;
    float y;
};

// The device value of a neutral patch in percent; false for a patch that is not neutral.
bool neutralValue(std::uint32_t space, const G_COLOR& p, double* x)
{
    const float* c = p.channels;
    // RGB values are on a 0..255 scale and are divided by 2.55 into percent, so 255 gives 100.
    // Negative G and B mark a single-channel patch, whose R alone gives the value.
    if (space == fourcc("RGB ")) {
        if ((c[0] == c[1] && c[1] == c[2]) || (c[1] < 0.0f && c[2] < 0.0f)) {
            *x = c[0] / 2.55;
            return true;
        }
    } else if (space == fourcc("CMYK")) {
        // Only pure K patches count, and K is taken unscaled as the value.
        if (c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f) {
            *x = c[3];
            return true;
        }
    } else if (space == fourcc("CMY ")) {
        if (c[0] == c[1] && c[1] == c[2]) {
            *x = c[0];
            return true;
        }
    }
    return false;
}

// The neutral points of the set in the given direction, after the preset points; a point at
// the device value of the one before it is skipped.
std::vector<Point> neutralPoints(const CollectData* set, bool backwards, std::vector<Point> points)
{
    // A set without patches gives just the preset points.
    const int n = set->patches ? set->count : 0;
    for (int k = 0; k < n; ++k) {
        const G_COLOR& p = set->patches[backwards ? n - 1 - k : k];
        double x = 0.0;
        if (!neutralValue(set->deviceSpace, p, &x))
            continue;
        // Only a run of equal values is collapsed, against the last point kept. With the preset
        // (0, 0), a leading patch at 0 is dropped as well.
        if (!points.empty() && x == static_cast<double>(points.back().x))
            continue;
        points.push_back({static_cast<float>(x), p.lab.L});
    }
    return points;
}

// Computes grey and gives inverse its copy with the control points exchanged and the 16-bit
// table reversed end for end.
short finishCurves(Curves* grey, Curves* inverse)
{
    // The table is computed first because the reversal below reads grey's table.
    grey->mCompute();
    const short status = grey->mCopy(inverse);
    if (status != kStatusOk)
        return status;
    for (int k = 0; k < grey->ctrlCount; ++k) {
        inverse->ctrlX[k] = grey->ctrlY[k];
        inverse->ctrlY[k] = grey->ctrlX[k];
    }
    // The table is reversed only when both tables exist and the inverse is at least as long. Entry
    // j of grey goes to length-1-j, so for length 4, entries 0..3 land at 3..0.
    if (grey->table16 && inverse->table16 && inverse->length >= grey->length)
        for (long j = 0; j < grey->length; ++j)
            inverse->table16[grey->length - 1 - j] = grey->table16[j];
    return kStatusOk;
}

} // namespace

short ExtractGrayCurves(CollectData* set, Curves* grey, Curves* inverse, bool reverse)
{
    if (!set || !grey || !inverse)
        return kStatusFileError;
    std::vector<Point> preset;
    // With reverse, patches are read from the last one up and the curve is anchored at (0, 0).
    if (reverse)
        preset.push_back({0.0f, 0.0f});
    const std::vector<Point> points = neutralPoints(set, reverse, preset);
    // This is checked before writing because ctrlX and ctrlY hold at most kMaxCurvePoints entries.
    if (points.size() > static_cast<std::size_t>(kMaxCurvePoints))
        return kStatusUnusableData;
    for (std::size_t k = 0; k < points.size(); ++k) {
        grey->ctrlX[k] = points[k].x;
        grey->ctrlY[k] = points[k].y;
    }
    // The count is set even when there are too few points, so a failed call still leaves them in
    // grey.
    grey->ctrlCount = static_cast<short>(points.size());
    if (points.size() < 2)
        return kStatusFileError;
    return finishCurves(grey, inverse);
}

short ExtractGrayCurves(CollectData* ref, CollectData* meas, Curves* grey, Curves* inverse, bool reverse)
{
    const short status = MergeData(ref, meas);
    if (status != kStatusOk)
        return status;
    return ExtractGrayCurves(meas, grey, inverse, reverse);
}

short FitGrayCurves(CollectData* set, Curves* curve, Curves* inverse)
{
    if (!set || !curve || !inverse)
        return kStatusFileError;
    const std::vector<Point> points = neutralPoints(set, false, {});
    if (points.empty())
        return kStatusFileError;
    double s = 0.0, sx = 0.0, sxx = 0.0, sy = 0.0, sxy = 0.0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Point& p = points[k];
        std::fprintf(stderr, "%d\t%7.3f\t%7.3f\n", static_cast<int>(k), p.x, p.y);
        // A logarithm needs positive values, so points at x or L* 0 are printed but left out of
        // the fit. They still count towards the number of control points below.
        if (!(p.x > 0.0f && p.y > 0.0f))
            continue;
        // With weight x², a point at 100 weighs 100 times as much as one at 10.
        const double w = static_cast<double>(p.x) * p.x;
        const double lx = std::log(p.x);
        const double ly = std::log(p.y);
        s += w;
        sx += w * lx;
        sxx += w * lx * lx;
        sy += w * ly;
        sxy += w * lx * ly;
    }
    if (!(s > 0.0))
        return kStatusFileError;
    // This is the weighted variance of ln x. It is near zero when every usable point shares one
    // device value, which leaves the slope undefined.
    const double var = sxx / s - (sx / s) * (sx / s);
    if (std::fabs(var) <= 1e-6)
        return -2;
    // This is the slope of ln L* on ln x, and y0 = exp(mean ln L* - p mean ln x). Points (50, 50)
    // and (100, 100) give p = 1 and y0 = 1.
    const double power = (sxy / s - (sy / s) * (sx / s)) / var;
    const double y0 = std::exp(sy / s - (sx / s) * power);
    std::fprintf(stderr, "linReg: y = %7.3f * x ^ %7.3f\n", y0, power);
    // The curve gets as many points as there are neutral points, capped at kMaxCurvePoints, spaced
    // evenly: five points with xMax 100 sit at 0, 25, 50, 75 and 100.
    const int n = points.size() < static_cast<std::size_t>(kMaxCurvePoints) ? static_cast<int>(points.size()) : kMaxCurvePoints;
    curve->ctrlCount = static_cast<short>(n);
    for (int l = 0; l < n; ++l) {
        const float x = n > 1 ? static_cast<float>(l) * curve->xMax / static_cast<float>(n - 1) : 0.0f;
        curve->ctrlX[l] = x;
        // x = 0 is set to 0 directly, since 0 raised to a negative power is infinite.
        curve->ctrlY[l] = x > 0.0f ? static_cast<float>(y0 * std::pow(static_cast<double>(x), power)) : 0.0f;
    }
    return finishCurves(curve, inverse);
}
