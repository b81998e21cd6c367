/*
 * Edits the patch list of a set: it drops ignored, duplicate or selected patches, reorders a
 * row-major grid into column-major order, and interleaves white and black control patches. The
 * removals compact the array in place, keeping order and lowering only count; the control-patch
 * insertion builds and swaps in a new array.
 */
#include "colour/maths/records/CollectData.h"

#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

int channelsOf(const CollectData& set)
{
    // Clamps channelCount into 0..kChannelSlots so that loops stay within a patch's channel array.
    return set.channelCount < 0 ? 0 : (set.channelCount > kChannelSlots ? kChannelSlots : set.channelCount);
}

bool sameChannels(const G_COLOR& a, const G_COLOR& b, int n)
{
    for (int c = 0; c < n; ++c)
        if (a.channels[c] != b.channels[c])
            return false;
    return true;
}

// A control patch as the file reader presets a patch, with the given code, ink and lightness.
// In a set with spectra it gets the first patch's sampling and a flat spectrum of its lightness.
G_COLOR controlPatch(const char* code, float ink, float L, const CollectData& set)
{
    G_COLOR p;
    std::memset(&p, 0, sizeof p);
    copyFixedText(p.control, code);
    p.id = -1;
    // Work fields and unused channels are set to -1, and only the first four channels carry the
    // ink, as for a CMYK control patch.
    std::fill(std::begin(p.work), std::end(p.work), -1);
    std::fill(std::begin(p.channels), std::end(p.channels), -1.0f);
    for (int c = 0; c < 4; ++c)
        p.channels[c] = ink;
    p.lab = LABCol{L, 0, 0};
    Lab2XYZ(&p.lab, &p.xyz);
    p.lch = LCHCol{L, 0, 0};
    // The spectrum takes patch 0's range and holds L at every sample, so a white patch is flat at
    // 100 and a black one at 0.
    if (set.hasSpectra && set.count > 0) {
        const SPECTRUM& first = set.patches[0].spectrum;
        p.spectrum.start = first.start;
        p.spectrum.end = first.end;
        p.spectrum.step = first.step;
        const int n = spectrumSampleCount(p.spectrum);
        for (int k = 0; k < n; ++k)
            p.spectrum.values[k] = L;
    }
    return p;
}

} // namespace

short CollectData::mDeleteIgnoredEntries()
{
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    // remove_if keeps the order of the remaining patches; the array is not shrunk, only count.
    const G_COLOR* end = std::remove_if(patches, patches + count, [](const G_COLOR& p) { return p.control[0] == 'I'; });
    count = static_cast<int>(end - patches);
    return kStatusOk;
}

short CollectData::mRemoveDuplicates()
{
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    const int n = channelsOf(*this);
    int kept = 0;
    // Each patch is compared with those already kept, so the first of equal patches survives; the
    // cost grows with the square of the count, and ids are left as they were.
    for (int i = 0; i < count; ++i) {
        bool seen = false;
        for (int j = 0; j < kept && !seen; ++j)
            seen = sameChannels(patches[j], patches[i], n);
        if (!seen)
            patches[kept++] = patches[i];
    }
    count = kept;
    return kStatusOk;
}

short CollectData::mClearSelection()
{
    int kept = 0;
    // Unlike the other removals, an empty set is not an error here: count becomes 0 and kStatusOk
    // is returned.
    for (int i = 0; patches && i < count; ++i) {
        if (patches[i].flags & kPatchSelected)
            continue;
        patches[kept] = patches[i];
        // Survivors are renumbered 0, 1, 2... by their new position.
        patches[kept].id = kept;
        ++kept;
    }
    count = kept;
    return kStatusOk;
}

short CollectData::mTranspose(int rows, int cols)
{
    if (rows <= 0 || cols <= 0 || static_cast<long long>(rows) * cols != count || !patches)
        return kStatusUnusableData;
    std::unique_ptr<G_COLOR[]> order(new (std::nothrow) G_COLOR[static_cast<std::size_t>(count)]);
    if (!order)
        return kStatusOutOfMemory;
    for (int i = 0; i < count; ++i)
        order[i / cols + rows * (i % cols)] = patches[i];
    std::copy(order.get(), order.get() + count, patches);
    return kStatusOk;
}

short CollectData::mAddBW_ControlPatches(unsigned interval, bool withBlack)
{
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    // With a black patch, the interval must leave room for it before the white and keep it off
    // position 0.
    if (interval < (withBlack ? 3u : 2u))
        return kStatusUnusableData;
    const G_COLOR white = controlPatch("W", 0, 100, *this);
    const G_COLOR black = controlPatch("K", 100, 0, *this);

    // Patch 0 stays first; every index that is a multiple of interval gets a white patch (with a
    // black one just before it) until the last patch is placed.
    std::vector<G_COLOR> out;
    // Reserve only estimates the control patches added; the vector grows if needed.
    out.reserve(static_cast<std::size_t>(count) + static_cast<std::size_t>(count) / (interval - 1) * 2 + 2);
    int next = 0;
    while (next < count) {
        const std::size_t j = out.size();
        // Example with interval 4 and black: positions 3 and 7 get black, 4 and 8 get white, and
        // the rest take the patches in order.
        if (j > 0 && j % interval == 0)
            out.push_back(white);
        else if (withBlack && j > 0 && (j + 1) % interval == 0)
            out.push_back(black);
        else
            out.push_back(patches[next++]);
    }
    G_COLOR* fresh = new (std::nothrow) G_COLOR[out.size()];
    if (!fresh)
        return kStatusOutOfMemory;
    std::copy(out.begin(), out.end(), fresh);
    delete[] patches;
    patches = fresh;
    count = static_cast<int>(out.size());
    return kStatusOk;
}
