/*
 * For every CMY or CMYK patch at 100 in cyan, magenta or yellow, adds a companion 10 further out
 * in that channel, with its colour extrapolated linearly from a patch one grid step back.
 * forEachCompanion fixes the order of the candidates. It runs twice: once to count the companions,
 * so that one mAppend grows the set, and once to fill the appended records in the same order.
 * Afterwards the device values are rescaled from the spread of the first channel, and XYZ is
 * recomputed from spectra or from Lab.
 */
#include "colour/maths/toolkit/ChromaPlus.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/SpectralRefresh.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

bool near(float v, float target)
{
    return std::fabs(v - target) <= 1e-6f;
}

// Calls visit(i, m, level) for every companion to make, in the order they are made.
template <typename Visit> short forEachCompanion(const CollectData* set, int n, Visit visit)
{
    // Visits levels, then channels, then patches, so a patch at 100 in two channels gets one
    // companion per channel. Only the first n patches are examined, so companions are never
    // visited themselves.
    for (int l = 0; l < set->kLevels.levelCount; ++l) {
        const float k = set->kLevels.levelK[l];
        for (int m = 0; m < 3; ++m)
            for (int i = 0; i < n; ++i) {
                const float* c = set->patches[i].channels;
                if (near(c[m], 100.0f) && near(c[3], k)) {
                    const short status = visit(i, m, l);
                    if (status != kStatusOk)
                        return status;
                }
            }
    }
    return kStatusOk;
}

} // namespace

short CreateChromaPlusColors(CollectData** setPtr, Curves** curves, SPECTRUM* illuminant)
{
    if (!setPtr || !*setPtr)
        return kStatusUnusableData;
    CollectData* set = *setPtr;
    if (set->deviceSpace != fourcc("CMY ") && set->deviceSpace != fourcc("CMYK"))
        return kStatusWrongSpace;
    short status = set->mGetKLevels();
    if (status != kStatusOk)
        return status;
    if (curves) {
        for (int c = 0; c < 3; ++c) {
            Curves* curve = curves[c];
            if (!curve)
                continue;
            // At most kMaxCurvePoints outputs are scaled. The scaling happens before any companion
            // is made, so it remains even when a later step fails.
            const int points = curve->ctrlCount < kMaxCurvePoints ? curve->ctrlCount : kMaxCurvePoints;
            for (int p = 0; p < points; ++p)
                curve->ctrlY[p] = static_cast<float>(curve->ctrlY[p] * 110.0 / 100.0);
        }
    }
    const int n = set->count;
    long long companions = 0;
    forEachCompanion(set, n, [&](int, int, int) {
        ++companions;
        return kStatusOk;
    });
    if (n + companions > 0x7fffffffLL)
        return kStatusOutOfMemory;
    status = set->mAppend(static_cast<int>(n + companions));
    if (status != kStatusOk)
        return status;

    int next = n;
    status = forEachCompanion(set, n, [&](int i, int m, int l) -> short {
        const G_COLOR& first = set->patches[set->kLevels.levelStart[l]];
        const float* c = set->patches[i].channels;
        // The patch stepped back from is found by index. For each channel exactly at 100, the work
        // value of the level's first patch is subtracted from i.
        long long q = i;
        for (int ch = 0; ch < 3; ++ch)
            if (c[ch] == 100.0f)
                q -= first.work[ch];
        if (q < 0)
            return -1;
        const G_COLOR& p = set->patches[i];
        const G_COLOR& back = set->patches[q];
        const float d = p.channels[m] - back.channels[m];
        if (d == 0.0f)
            return kStatusUnusableData;
        // Scaling the step d by 10 / d moves channel m exactly 10 further. With p at 100 and back
        // at 80, d = 20 and ratio = 0.5, so the companion sits at 110 and its Lab or spectrum is p
        // + (p - back) x 0.5.
        const float ratio = 10.0f / d;
        G_COLOR& plus = set->patches[next];
        plus = p;
        plus.channels[m] = p.channels[m] + d * ratio;
        const std::string name = std::string(p.name, strnlen(p.name, sizeof p.name)) + "+";
        copyFixedText(plus.name, name);
        const int samples = spectrumSampleCount(p.spectrum);
        if (set->hasSpectra && samples > 0) {
            for (int s = 0; s < samples; ++s)
                plus.spectrum.values[s] = p.spectrum.values[s] + (p.spectrum.values[s] - back.spectrum.values[s]) * ratio;
        } else {
            plus.lab.L = p.lab.L + (p.lab.L - back.lab.L) * ratio;
            plus.lab.a = p.lab.a + (p.lab.a - back.lab.a) * ratio;
            plus.lab.b = p.lab.b + (p.lab.b - back.lab.b) * ratio;
        }
        ++next;
        return kStatusOk;
    });
    set->count = next; // only the records filled
    if (status != kStatusOk)
        return status;

    // The range comes from channel 0 only, and the same shift and scale apply to all three
    // channels. With lowest 0 and a companion at 110, scale is 100 / 110, so 110 becomes 100 and
    // 100 becomes about 90.9.
    float lowest = 100.0f, highest = 0.0f;
    for (int i = 0; i < set->count; ++i) {
        lowest = std::fmin(lowest, set->patches[i].channels[0]);
        highest = std::fmax(highest, set->patches[i].channels[0]);
    }
    if (highest > lowest) {
        const float scale = 100.0f / (highest - lowest);
        for (int i = 0; i < set->count; ++i)
            for (int ch = 0; ch < 3; ++ch)
                set->patches[i].channels[ch] = (set->patches[i].channels[ch] - lowest) * scale;
    }
    if (set->hasSpectra)
        RefreshFromSpectra(set, illuminant);
    else if (set->count > 0 && holdsLab(set->patches[0].lab))
        for (int i = 0; i < set->count; ++i)
            Lab2XYZ(&set->patches[i].lab, &set->patches[i].xyz);
    return kStatusOk;
}
