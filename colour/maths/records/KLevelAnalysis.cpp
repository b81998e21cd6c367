#include "colour/maths/records/CollectData.h"

#include "colour/maths/records/MeasurementStatus.h"

#include <cmath>

namespace {

constexpr double kSameValue = 1e-6;

bool near(float v, double target)
{
    return std::fabs(v - target) <= kSameValue;
}

// Whether a whole C x M x Y grid (C slowest, Y fastest, at least 2 values an axis) of one K
// starts at patch s: its C run from the base value covers n x n patches, n its M run, and n^3
// patches of its K follow.
bool startsWholeGrid(const G_COLOR* patches, int count, int s, double base)
{
    const float k = patches[s].channels[3];
    long long sameK = 0;
    while (s + sameK < count && near(patches[s + sameK].channels[3], k))
        ++sameK;
    long long run[2] = {0, 0};
    for (int c = 0; c < 2; ++c)
        while (run[c] < sameK && near(patches[s + run[c]].channels[c], base))
            ++run[c];
    const long long n = run[1];
    return n >= 2 && run[0] >= n * n && sameK >= n * n * n;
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

    // Levels are taken in rising K. A grid whose K is below the current level's would vanish
    // inside that level, so such a chart is refused rather than read in part.
    KLevels table = kLevels;
    table.levelCount = 1;
    table.levelStart[0] = 0;
    table.levelK[0] = first[3];
    for (int i = 1; i < count; ++i) {
        const float k = patches[i].channels[3];
        const float current = patches[table.levelStart[table.levelCount - 1]].channels[3];
        if (k > current) {
            if (table.levelCount >= kMaxKLevels)
                return kStatusTooManyKLevels;
            table.levelStart[table.levelCount] = i;
            table.levelK[table.levelCount] = k;
            ++table.levelCount;
        } else if (k < current && startsWholeGrid(patches, count, i, base)) {
            return kStatusUnusableData;
        }
    }
    table.levelStart[table.levelCount] = count;
    kLevels = table;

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
