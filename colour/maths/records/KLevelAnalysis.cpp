#include "colour/maths/records/CollectData.h"

#include "colour/maths/records/MeasurementStatus.h"

#include <cmath>

namespace {

constexpr double kSameValue = 1e-6;

bool near(float v, double target)
{
    return std::fabs(v - target) <= kSameValue;
}

} // namespace

short CollectData::mGetKLevels()
{
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    const float* first = patches[0].channels;
    double base;
    if (near(first[0], 0) && near(first[1], 0) && near(first[2], 0))
        base = 0;
    else if (near(first[0], 100) && near(first[1], 100) && near(first[2], 100))
        base = 100;
    else
        return kStatusBadFirstPatch;

    kLevels.levelCount = 1;
    kLevels.levelStart[0] = 0;
    kLevels.levelK[0] = first[3];
    for (int i = 1; i < count; ++i) {
        const int current = kLevels.levelCount - 1;
        if (patches[i].channels[3] > patches[kLevels.levelStart[current]].channels[3]) {
            if (kLevels.levelCount >= kMaxKLevels)
                return kStatusTooManyKLevels;
            kLevels.levelStart[kLevels.levelCount] = i;
            kLevels.levelK[kLevels.levelCount] = patches[i].channels[3];
            ++kLevels.levelCount;
        }
    }
    kLevels.levelStart[kLevels.levelCount] = count;

    for (int level = 0; level < kLevels.levelCount; ++level) {
        const int s = kLevels.levelStart[level];
        int shortest = 0;
        for (int c = 0; c < 3; ++c) {
            int run = 0;
            while (s + run < count && near(patches[s + run].channels[c], base))
                ++run;
            patches[s].work[c] = run;
            if (run > 1 && (shortest == 0 || run < shortest))
                shortest = run;
        }
        if (shortest > 1)
            kLevels.levelRamp[level] = static_cast<short>(shortest < 32767 ? shortest : 32767);
        patches[s].work[3] = level + 1 < kLevels.levelCount ? kLevels.levelStart[level + 1] - s : 0;
    }
    return kStatusOk;
}
