/*
 * Compares a set with a reference by the DeltaE of patch pairs whose device values match on as
 * many channels as ref's device space has.
 */
#include "colour/maths/toolkit/ReferenceComparison.h"

#include "colour/maths/conversions/ColourDifferences.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/GridAlignment.h"

#include <cmath>
#include <limits>

short CompareToRef(CollectData* set, CollectData* ref, float* meanDE, int* pairs, float* maxDE, int* maxIndex)
{
    float sum = 0.0f;
    int n = 0;
    float largest = 0.0f;
    int at = 0;
    // A null set or patch array leaves n at zero but still writes every output, with meanDE then
    // NaN.
    if (set && ref && set->patches && ref->patches) {
        const int channels = NumberOfChannels(static_cast<int>(ref->deviceSpace));
        // Each ref patch is tried against every set patch, so repeated device values in either set
        // yield several pairs; the cost is ref count times set count.
        for (int o = 0; o < ref->count; ++o) {
            const G_COLOR& r = ref->patches[o];
            for (int i = 0; i < set->count; ++i) {
                const G_COLOR& s = set->patches[i];
                bool same = true;
                for (int c = 0; c < channels && same; ++c)
                    same = r.channels[c] == s.channels[c];
                if (!same)
                    continue;
                const float e = DeltaE(r.lab, s.lab, static_cast<LCHCol*>(nullptr));
                ++n;
                sum += e;
                // The strict comparison keeps the first ref index of the largest difference. When
                // every difference is 0, at stays 0.
                if (e > largest) {
                    largest = e;
                    at = o;
                }
            }
        }
    }
    if (meanDE)
        *meanDE = n > 0 ? sum / static_cast<float>(n) : std::numeric_limits<float>::quiet_NaN();
    if (pairs)
        *pairs = n;
    if (maxDE)
        *maxDE = largest;
    if (maxIndex)
        *maxIndex = at;
    return kStatusOk;
}
