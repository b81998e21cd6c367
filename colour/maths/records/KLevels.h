#pragma once

constexpr int kMaxKLevels = 100;

// K-level table of a CMYK set: per level its first patch, its K value and its shortest ramp.
// levelStart holds one more entry than there are levels: the end entry, the patch count.
struct KLevels
{
    int levelStart[kMaxKLevels + 1];
    float levelK[kMaxKLevels];
    short levelRamp[kMaxKLevels];
    short levelCount;
};
