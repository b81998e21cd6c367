/*
 * Maps the L* of each patch of a set through a tone function using the shared helper correct,
 * which walks the set once and then recomputes XYZ from the new Lab. The curve-based corrections
 * evaluate a cubic spline through function-local static point tables built on first use; the bias
 * and gamma forms use closed formulas.
 */
#include "colour/maths/toolkit/LightnessCorrections.h"

#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/CubicSplines.h"

#include <cmath>
#include <vector>

namespace {

template <typename Change> short correct(CollectData* set, Change change)
{
    // Null, patchless or empty sets return 0 with nothing done.
    if (!set || !set->patches || set->count <= 0)
        return kStatusOk;
    // Asked before the change: the change may move a preset's L* off its mark.
    const bool lab = holdsLab(set->patches[0].lab);
    for (int i = 0; i < set->count; ++i)
        set->patches[i].lab.L = change(set->patches[i].lab.L);
    if (lab)
        for (int i = 0; i < set->count; ++i)
            Lab2XYZ(&set->patches[i].lab, &set->patches[i].xyz);
    return kStatusOk;
}

short throughCurve(CollectData* set, const std::vector<xyPair>& points)
{
    return correct(set, [&](float l) { return spline1(points, 1.0f, l); });
}

} // namespace

short ACRCorrectLightnes(CollectData* set)
{
    // Points on the 0..100 scale: 127 and 150 on 0..255 become about 49.8 and 58.8.
    static const std::vector<xyPair> points = {
        {0.0f, 0.0f},
        {static_cast<float>(127.0 / 2.55), static_cast<float>(150.0 / 2.55)},
        {static_cast<float>(255.0 / 2.55), static_cast<float>(255.0 / 2.55)},
    };
    return throughCurve(set, points);
}

short C1CorrectLightness(CollectData* set)
{
    static const float kTone[21] = {0,    5.8f,  13.3f, 19.6f, 26.5f, 34.5f, 42.5f, 50,    56.5f, 62.5f, 69.3f,
                                    75.7f, 82.2f, 87.4f, 91.3f, 93.3f, 94.8f, 96.4f, 97.4f, 98.7f, 100};
    static const std::vector<xyPair> points = [] {
        std::vector<xyPair> p;
        // x runs 0, 5, ..., 100, one per tone entry.
        for (int i = 0; i < 21; ++i)
            p.push_back({5.0f * static_cast<float>(i), kTone[i]});
        return p;
    }();
    return throughCurve(set, points);
}

short BiasCorrectLightness(CollectData* set, float bias)
{
    // Bias 0.5 gives k 0 and leaves L* as it is; bias 0.25 gives k 2, so L* 50 (t 0.5) becomes 100
    // * 0.5 / (0.5 * 2 + 1) = 25.
    const double k = 1.0 / static_cast<double>(bias) - 2.0;
    return correct(set, [k](float l) {
        const double t = l / 100.0;
        const double u = t / ((1.0 - t) * k + 1.0);
        // Values at or below 0 become 0; any other value outside the open interval, NaN included,
        // becomes 1.
        const double used = u > 0.0 && u < 1.0 ? u : (u <= 0.0 ? 0.0 : 1.0);
        return static_cast<float>(100.0 * used);
    });
}

short GammaCorrectLightness(CollectData* set, double gamma)
{
    return correct(set, [gamma](float l) { return static_cast<float>(100.0 * std::pow(l / 100.0, gamma)); });
}
