/*
 * Answers questions about a set's patches from their device channel values and control codes. It
 * tells whether a patch is paper, one ink, or one ink plus K, and whether ramps of a channel
 * exist. It also checks whether RGB patches form a complete cube grid, and counts patches by
 * control code. Channel comparisons use exact equality, except in the RGB search, which allows
 * 0.01; mFind3DGrid first removes duplicate patches from the set itself.
 */
#include "colour/maths/records/CollectData.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <cmath>
#include <cstring>

namespace {

// Channel index of K in a CMYK patch.
constexpr int kK = 3;

// Channels in use, never beyond the slots a patch has.
int channelsOf(const CollectData& set)
{
    return set.channelCount < 0 ? 0 : (set.channelCount > kChannelSlots ? kChannelSlots : set.channelCount);
}

bool sameChannels(const G_COLOR& a, const G_COLOR& b, int n)
{
    for (int c = 0; c < n; ++c)
        if (a.channels[c] != b.channels[c])
            return false;
    return true;
}

bool controlStarts(const G_COLOR& p, const char* prefix)
{
    return std::strncmp(p.control, prefix, std::strlen(prefix)) == 0;
}

bool near(float a, double b)
{
    return std::fabs(a - b) <= 0.01;
}

// The three conditions of a ramp of channel ch among the patches that pass `take`, ignoring
// the channels that `ignore` names.
template <typename Take, typename Ignore>
bool hasRamp(const CollectData& set, short ch, Take take, Ignore ignore)
{
    // All three must appear among the taken patches: a paper patch with no ink above 0, a solid
    // with ch at exactly 100 and no other ink above 0, and a ramp patch whose other channels are
    // exactly 0; one patch may count for more than one.
    const int n = channelsOf(set);
    // ch is bounded by the slots a patch has; channels past channelCount are not examined, except
    // ch's own value in the solid test.
    if (ch < 0 || ch >= kChannelSlots)
        return false;
    bool paper = false, solid = false, ramp = false;
    for (int i = 0; i < set.count; ++i) {
        const G_COLOR& p = set.patches[i];
        if (!take(p))
            continue;
        bool noInk = true, othersAboveZero = false, othersNonZero = false;
        for (int c = 0; c < n; ++c) {
            if (ignore(c))
                continue;
            if (p.channels[c] > 0)
                noInk = false;
            if (c != ch && p.channels[c] > 0)
                othersAboveZero = true;
            if (c != ch && p.channels[c] != 0)
                othersNonZero = true;
        }
        paper = paper || noInk;
        solid = solid || (p.channels[ch] == 100 && !othersAboveZero);
        ramp = ramp || !othersNonZero;
    }
    return paper && solid && ramp;
}

} // namespace

short CollectData::mCountPatches(int* n) const
{
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (patches[i].control[0] != 'I')
            ++kept;
    *n = kept;
    return kStatusOk;
}

short CollectData::mIsWhite(int i, bool* white) const
{
    *white = false;
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    if (!validIndex(i))
        return kStatusBadIndex;
    bool none = true;
    // A patch with no channel above 0 is white; negative values count as no ink.
    for (int c = 0; c < channelsOf(*this); ++c)
        if (patches[i].channels[c] > 0)
            none = false;
    *white = none;
    return kStatusOk;
}

short CollectData::mIsSingleColor(int i, bool* single, short* channel) const
{
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    if (!validIndex(i))
        return kStatusBadIndex;
    int above = 0;
    *channel = -1;
    for (int c = 0; c < channelsOf(*this); ++c) {
        if (patches[i].channels[c] > 0) {
            ++above;
            *channel = static_cast<short>(c);
        }
    }
    *single = above <= 1;
    return kStatusOk;
}

short CollectData::mIsSingleKColor(int i, bool* isK, short* channel) const
{
    *isK = false;
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    if (!validIndex(i))
        return kStatusBadIndex;
    int above = 0;
    *channel = -1;
    for (int c = 0; c < channelsOf(*this); ++c) {
        // K is skipped, so isK is true for pure K or for K with one other ink, which channel then
        // names.
        if (c == kK)
            continue;
        if (patches[i].channels[c] > 0) {
            ++above;
            *channel = static_cast<short>(c);
        }
    }
    if (above <= 1)
        *isK = patches[i].channels[kK] > 0;
    return kStatusOk;
}

bool CollectData::mIsGrayscale() const
{
    // Only RGB sets can be grayscale; an RGB set with no patches counts as grayscale.
    if (deviceSpace != fourcc("RGB "))
        return false;
    for (int i = 0; patches && i < count; ++i) {
        const float* c = patches[i].channels;
        if (c[0] != c[1] || c[1] != c[2])
            return false;
    }
    return true;
}

bool CollectData::mIsEqual(G_COLOR* p, int i) const
{
    return p && validIndex(i) && sameChannels(*p, patches[i], channelsOf(*this));
}

bool CollectData::mExists(G_COLOR* p, int* index) const
{
    // Returns the first patch with equal channels; index is untouched when none matches.
    for (int i = 0; p && patches && i < count; ++i) {
        if (sameChannels(*p, patches[i], channelsOf(*this))) {
            *index = i;
            return true;
        }
    }
    return false;
}

bool CollectData::mRGBexists(RGBCol* rgb) const
{
    for (int i = 0; patches && i < count; ++i) {
        const float* c = patches[i].channels;
        // Each channel may differ by up to 0.01.
        if (near(c[0], rgb->R) && near(c[1], rgb->G) && near(c[2], rgb->B))
            return true;
    }
    return false;
}

int CollectData::mNumBlacks() const
{
    int n = 0;
    // Counts patches whose control code begins with BK; mNumLC does the same for LC.
    for (int i = 0; patches && i < count; ++i)
        if (controlStarts(patches[i], "BK"))
            ++n;
    return n;
}

int CollectData::mNumLC() const
{
    int n = 0;
    for (int i = 0; patches && i < count; ++i)
        if (controlStarts(patches[i], "LC"))
            ++n;
    return n;
}

short CollectData::mHaveRamp(short ch, bool* found) const
{
    *found = false;
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    *found = hasRamp(*this, ch, [](const G_COLOR&) { return true; }, [](int) { return false; });
    return kStatusOk;
}

short CollectData::mHaveKRamp(short ch, float k, bool* found) const
{
    *found = false;
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    // Asking for a ramp of K itself at a K level is answered with found false.
    if (ch == kK)
        return kStatusOk;
    *found = hasRamp(*this, ch, [k](const G_COLOR& p) { return p.channels[kK] == k; }, [](int c) { return c == kK; });
    return kStatusOk;
}

short CollectData::mFind3DGrid(int* levels)
{
    *levels = -1;
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    if (count == 1)
        return kStatusOk;
    // Removing duplicates changes the set itself before the search.
    mRemoveDuplicates();

    // Candidate steps are the blue differences between patch 0 and each later patch, e.g. 0 and 51
    // give a step of 51.
    const float base = patches[0].channels[2];
    for (int k = 1; k < count; ++k) {
        const double d = static_cast<double>(patches[k].channels[2]) - base;
        if (!(d > 0))
            continue;
        // A grid of more points than there are patches cannot be complete.
        const double points = std::floor(255.0 / d + 1e-9) + 1;
        if (points * points * points > count)
            continue;
        const long long perAxis = static_cast<long long>(points);
        bool complete = true;
        for (long long r = 0; complete && r < perAxis; ++r) {
            for (long long g = 0; complete && g < perAxis; ++g) {
                for (long long b = 0; complete && b < perAxis; ++b) {
                    RGBCol point{float(r * d), float(g * d), float(b * d)};
                    // Every r, g, b multiple of d must be present within 0.01 for the grid to
                    // count.
                    complete = mRGBexists(&point);
                }
            }
        }
        if (complete) {
            *levels = static_cast<int>(std::lround(255.0 / d)) + 1;
            break;
        }
    }
    return kStatusOk;
}
