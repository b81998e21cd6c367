#pragma once

#include "colour/maths/records/ColourRecords.h"
#include "colour/maths/records/Spectrum.h"

#include <cstdint>

constexpr int kPatchNameSize = 32;
constexpr int kPatchControlSize = 12;
constexpr int kPatchWorkCount = 9;
constexpr int kChannelSlots = 8;

// Bits of G_COLOR::flags.
constexpr std::uint64_t kPatchSelected = 1u << 0;
constexpr std::uint64_t kPatchWedgeSmoothed = 1u << 3;

// The Lab a patch holds where nothing gave it one (the reader's preset): L* -1 with a* and b*
// -999, which no measurement gives together. A Lab below L* 0 (the noise of a black measured a
// little below Y 0) is a Lab.
constexpr LABCol kNoLab{-1.0f, -999.0f, -999.0f};
inline bool holdsLab(const LABCol& lab)
{
    return !(lab.L == kNoLab.L && lab.a == kNoLab.a && lab.b == kNoLab.b);
}

// One measured patch. Text fields are NUL-terminated; write them with copyFixedText.
// A control code starting with 'I' marks the patch as ignored.
struct G_COLOR
{
    char name[kPatchNameSize];
    char control[kPatchControlSize];
    int id;
    int work[kPatchWorkCount];
    float channels[kChannelSlots]; // -1 = absent
    XYZCol xyz;
    LABCol lab;
    LCHCol lch;
    float de2000;
    SPECTRUM spectrum;
    std::uint64_t flags;
};
