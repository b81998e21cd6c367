/*
 * Builds linearisation curves for a chart's channels from its measurements. Colorimetry supplies
 * each patch's XYZ or L* from the spectra, device space or measurement space the set carries; a
 * patch without usable data takes the value last read. The K and grey curves gather (device value,
 * L*) points and hand them to fillOrdered, which sorts them, inverts the device axis and
 * normalises before computing the curve. CollectLins instead copies raw XYZ points through
 * PointList without computing. CheckLins and ReduceLin reshape or thin existing control points.
 */
#include "colour/maths/toolkit/LinearisationCurves.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <cmath>
#include <vector>

namespace {

// Four-character codes compared with the set's deviceSpace and measSpace.
const std::uint32_t kXYZ = fourcc("XYZ ");
const std::uint32_t kLab = fourcc("Lab ");

// Reads XYZ or L* of the patches in turn, passing the previous value on where the set has none.
class Colorimetry
{
public:
    explicit Colorimetry(const CollectData* set) : set_(set) {}

    // Order: spectra or an XYZ device space first, then Lab in device or measurement space, then
    // measured XYZ; with none of these, the value returned last (zero at first) is kept.
    XYZCol xyz(int i)
    {
        const G_COLOR& p = set_->patches[i];
        if (set_->hasSpectra || set_->deviceSpace == kXYZ)
            xyz_ = p.xyz;
        else if (set_->deviceSpace == kLab || set_->measSpace == kLab)
            Lab2XYZ(&p.lab, &xyz_);
        else if (set_->measSpace == kXYZ)
            xyz_ = p.xyz;
        return xyz_;
    }

    // Same order as xyz, converting to Lab where only XYZ is held; with spectra the stored L* is
    // used directly.
    float lightness(int i)
    {
        const G_COLOR& p = set_->patches[i];
        LABCol lab{};
        if (set_->hasSpectra) {
            l_ = p.lab.L;
        } else if (set_->deviceSpace == kXYZ) {
            XYZ2Lab(&p.xyz, &lab);
            l_ = lab.L;
        } else if (set_->deviceSpace == kLab || set_->measSpace == kLab) {
            l_ = p.lab.L;
        } else if (set_->measSpace == kXYZ) {
            XYZ2Lab(&p.xyz, &lab);
            l_ = lab.L;
        }
        return l_;
    }

private:
    const CollectData* set_;
    XYZCol xyz_{0.0f, 0.0f, 0.0f};
    float l_ = 0.0f;
};

bool usable(const CollectData* set)
{
    return set && set->patches && set->count > 0;
}

// X and Z are passed as 0; only L*, which depends on Y alone, is returned.
float lightnessOfY(float y)
{
    float l = 0.0f, a = 0.0f, b = 0.0f;
    XYZ2Lab(0.0f, y, 0.0f, &l, &a, &b);
    return l;
}

struct Point
{
    float value;
    float l;
};

// Points ordered by falling device value, x = 100 - value, y normalised to the first point.
void fillOrdered(Curves* curve, std::vector<Point> points)
{
    // Points beyond kMaxCurvePoints are dropped in their given order, before sorting.
    if (points.size() > static_cast<std::size_t>(kMaxCurvePoints))
        points.resize(static_cast<std::size_t>(kMaxCurvePoints));
    const int m = static_cast<int>(points.size());
    std::vector<bool> taken(points.size(), false);
    // Selection sort: the k-th smallest device value goes to slot m - 1 - k, so x = 100 - value
    // rises with the slot; values 100, 50, 0 give x 0, 50, 100. Among equal values the earlier
    // point is taken first.
    for (int k = 0; k < m; ++k) {
        int best = -1;
        for (int i = 0; i < m; ++i)
            if (!taken[static_cast<std::size_t>(i)] && (best < 0 || points[static_cast<std::size_t>(i)].value < points[static_cast<std::size_t>(best)].value))
                best = i;
        taken[static_cast<std::size_t>(best)] = true;
        curve->ctrlX[m - 1 - k] = 100.0f - points[static_cast<std::size_t>(best)].value;
        curve->ctrlY[m - 1 - k] = points[static_cast<std::size_t>(best)].l;
    }
    // y is shifted so the first slot (highest device value) becomes 0 and scaled so L* 100 stays
    // 100; with y0 20, L* 60 maps to 40 * 1.25 = 50.
    if (m > 0) {
        const float y0 = curve->ctrlY[0];
        const float scale = 100.0f / (100.0f - y0);
        curve->ctrlY[0] = 0.0f;
        for (int k = 1; k < m; ++k)
            curve->ctrlY[k] = (curve->ctrlY[k] - y0) * scale;
    }
    // An empty point list gives a curve of 0 points, which is still computed.
    curve->ctrlCount = static_cast<short>(m);
    curve->mCompute();
}

struct PointList
{
    std::vector<float> x, y;
    // Points past kMaxCurvePoints are dropped.
    void add(float px, float py)
    {
        if (x.size() < static_cast<std::size_t>(kMaxCurvePoints)) {
            x.push_back(px);
            y.push_back(py);
        }
    }
    // Sets only control points and count; the curve is not recomputed here. A null curve is
    // skipped.
    void into(Curves* curve) const
    {
        if (!curve)
            return;
        for (std::size_t k = 0; k < x.size(); ++k) {
            curve->ctrlX[k] = x[k];
            curve->ctrlY[k] = y[k];
        }
        curve->ctrlCount = static_cast<short>(x.size());
    }
};

// A curve of the lightness of every patch `pick` takes against the device value it gives.
template <typename Pick>
short collectLightness(Curves* curve, CollectData* set, Pick pick)
{
    if (!curve)
        return kStatusOk;
    std::vector<Point> points;
    if (usable(set)) {
        Colorimetry col(set);
        // L* is read for every patch, picked or not, so Colorimetry's carry-over follows chart
        // order.
        for (int i = 0; i < set->count; ++i) {
            const float l = col.lightness(i);
            float x = 0.0f;
            if (pick(set->patches[i].channels, &x))
                points.push_back({x, l});
        }
    }
    fillOrdered(curve, points);
    return kStatusOk;
}

} // namespace

short CollectLins(Curves** lins, CollectData* set)
{
    if (!lins || !usable(set))
        return kStatusOk;
    Colorimetry col(set);
    std::vector<XYZCol> xyz(static_cast<std::size_t>(set->count));
    XYZCol paper{0.0f, 0.0f, 0.0f};
    bool ramps = false;
    for (int i = 0; i < set->count; ++i) {
        xyz[static_cast<std::size_t>(i)] = col.xyz(i);
        const float* c = set->patches[i].channels;
        // Paper is the last patch with C, M and Y at 0 and no positive K; without one it stays at
        // zero.
        if (c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f && c[3] <= 0.0f)
            paper = xyz[static_cast<std::size_t>(i)];
        // Ramps are detected from C alone: a patch with C only, M and Y at 0 and no positive K.
        if (c[0] != 0.0f && c[1] == 0.0f && c[2] == 0.0f && c[3] <= 0.0f)
            ramps = true;
    }
    PointList list[4];
    if (ramps) {
        const bool withK = set->channelCount == 4;
        for (int i = 0; i < set->count; ++i) {
            const float* c = set->patches[i].channels;
            const XYZCol& v = xyz[static_cast<std::size_t>(i)];
            const float value[3] = {v.X, v.Y, v.Z};
            const float paperValue[3] = {paper.X, paper.Y, paper.Z};
            // Each single-colorant patch adds its value against one XYZ component (C with X, M
            // with Y, Y with Z), after a first point at 0 holding paper's component.
            for (int ch = 0; ch < 3; ++ch) {
                const int o1 = (ch + 1) % 3, o2 = (ch + 2) % 3;
                if (c[ch] != 0.0f && c[o1] == 0.0f && c[o2] == 0.0f && c[3] <= 0.0f) {
                    if (list[ch].x.empty())
                        list[ch].add(0.0f, paperValue[ch]);
                    list[ch].add(c[ch], value[ch]);
                }
            }
            // A K curve is built only for 4-channel sets: L* of Y against K, starting at paper's
            // L* for 0.
            if (withK && c[3] > 0.0f && c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f) {
                if (list[3].x.empty())
                    list[3].add(0.0f, lightnessOfY(paper.Y));
                list[3].add(c[3], lightnessOfY(v.Y));
            }
        }
        // Points stay in chart order, unsorted, and lins[3] is written only for 4 channels.
        for (int ch = 0; ch < (withK ? 4 : 3); ++ch)
            list[ch].into(lins[ch]);
    } else {
        // No ramps: the first three curves follow the patches in chart order.
        for (int i = 0; i < set->count; ++i) {
            const float* c = set->patches[i].channels;
            const XYZCol& v = xyz[static_cast<std::size_t>(i)];
            // Every patch adds a point, up to kMaxCurvePoints per curve.
            list[0].add(c[0], v.X);
            list[1].add(c[1], v.Y);
            list[2].add(c[2], v.Z);
        }
        for (int ch = 0; ch < 3; ++ch)
            list[ch].into(lins[ch]);
    }
    return kStatusOk;
}

short CollectCMYLins(Curves* curve, CollectData* set)
{
    // Grey patches with C = M = Y and no positive K, paper included, give L* against C.
    return collectLightness(curve, set, [](const float* c, float* x) {
        // A CMY set carries no K (slot 3 absent, -1).
        *x = c[0];
        return c[0] == c[1] && c[1] == c[2] && c[3] <= 0.0f;
    });
}

short CollectCMYKLins(Curves* curve, CollectData* set)
{
    if (!curve)
        return kStatusOk;
    std::vector<Point> points;
    if (usable(set)) {
        Colorimetry col(set);
        std::vector<float> lightness(static_cast<std::size_t>(set->count));
        for (int i = 0; i < set->count; ++i)
            lightness[static_cast<std::size_t>(i)] = col.lightness(i);
        // Each patch with C, M and Y at 0 gives one point at its K.
        for (int i = 0; i < set->count; ++i) {
            const float* c = set->patches[i].channels;
            if (!(c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f))
                continue;
            const float k = c[3];
            float best = 100.0f;
            float l = 0.0f;
            // Among patches with that K and C = M = Y, the one whose C is nearest K (distance
            // below 100, earlier on ties) lends its L*; the K-only patch itself counts at distance
            // K. At K 40, greys at 30, 40 and 60 yield the 40 one's L*. With none found, L* is 0.
            for (int j = 0; j < set->count; ++j) {
                const float* d = set->patches[j].channels;
                if (d[3] != k || d[0] != d[1] || d[1] != d[2])
                    continue;
                const float distance = std::fabs(d[0] - k);
                if (distance < best) {
                    best = distance;
                    l = lightness[static_cast<std::size_t>(j)];
                }
            }
            points.push_back({k, l});
        }
    }
    fillOrdered(curve, points);
    return kStatusOk;
}

short CollectKLin(Curves* curve, CollectData* set)
{
    // Every patch with C, M and Y at 0 gives L* against K.
    return collectLightness(curve, set, [](const float* c, float* x) {
        *x = c[3];
        return c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f;
    });
}

void CheckLins(Curves** lins, short n)
{
    if (!lins)
        return;
    // At most four curves are checked; null ones are skipped.
    const int curves = n < 4 ? n : 4;
    for (int k = 0; k < curves; ++k) {
        Curves* c = lins[k];
        if (!c)
            continue;
        const int count = c->ctrlCount < kMaxCurvePoints ? c->ctrlCount : kMaxCurvePoints;
        float* y = c->ctrlY;
        // The last point may not rise above the one before it.
        if (count >= 2 && y[count - 1] > y[count - 2])
            y[count - 1] = y[count - 2];
        // most starts at 0, so a curve whose values are all below 0 ends flat at 0.
        float most = 0.0f;
        for (int i = 0; i < count; ++i)
            if (y[i] > most)
                most = y[i];
        // Points before the first maximum are lifted to it: y 80, 90, 100, 70 becomes 100, 100,
        // 100, 70.
        for (int i = 0; i < count; ++i) {
            if (y[i] >= most)
                break;
            if (y[i] < most)
                y[i] = most;
        }
        // Each point is then held to at most its predecessor, so the curve never rises.
        for (int i = 1; i < count; ++i)
            if (y[i] > y[i - 1])
                y[i] = y[i - 1];
        c->mCompute();
    }
}

short ReduceLin(Curves* curve, short n)
{
    if (!curve || n < 1)
        return kStatusOk;
    const int count = curve->ctrlCount < kMaxCurvePoints ? curve->ctrlCount : kMaxCurvePoints;
    // b is the step between kept points; with fewer than two points per kept point nothing
    // changes.
    const int b = count / n;
    if (b < 2)
        return kStatusOk;
    const float lastX = curve->ctrlX[count - 1];
    const float lastY = curve->ctrlY[count - 1];
    // Keeps points 0, b, ..., (n - 2) * b and then the last: count 20 and n 4 give b 5 and points
    // 0, 5, 10, 19. The curve is not recomputed.
    for (int k = 0; k + 1 < n; ++k) {
        curve->ctrlX[k] = curve->ctrlX[k * b];
        curve->ctrlY[k] = curve->ctrlY[k * b];
    }
    curve->ctrlX[n - 1] = lastX;
    curve->ctrlY[n - 1] = lastY;
    curve->ctrlCount = n;
    return kStatusOk;
}
