/*
 * Reorders a chart set so that patches outside its mixture grid end up at its tail. Window spans
 * the front of the patch array still counted as grid. Each sweep moves to the end every patch its
 * test picks out that no patch left in the window justifies, and the window shrinks by one with
 * each move. The sweeps run in a fixed order: single-channel ramps per channel, K-only steps for
 * CMYK, neutrals, then duplicates. Each sweep sees only what the earlier ones left.
 */
#include "colour/maths/toolkit/SingleColours.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/SetPairing.h"

#include <algorithm>

namespace {

struct Window
{
    CollectData* set;
    int size;

    // The index is into the whole array, so any i below set->count is valid, inside the window or
    // not.
    const float* at(int i) const { return set->patches[i].channels; }

    // Patch i to the end of the set; the window shrinks by one.
    void move(int i)
    {
        G_COLOR* p = set->patches;
        // Rotating the tail keeps the remaining order, and patches moved earlier shift left, so
        // the moved ones collect in the order they were moved.
        std::rotate(p + i, p + i + 1, p + set->count);
        --size;
    }

    template <typename Test> bool holds(Test test) const
    {
        for (int j = 0; j < size; ++j)
            if (test(at(j)))
                return true;
        return false;
    }

    // Moves every patch of the window that is one and not kept.
    template <typename Is, typename Kept> void sweep(Is is, Kept kept)
    {
        // i is not advanced after a move, because the next patch has rotated into it.
        for (int i = 0; i < size;) {
            if (is(at(i)) && !kept(at(i)))
                move(i);
            else
                ++i;
        }
    }
};

} // namespace

short MoveSingleColors(CollectData** setPtr, int* moved)
{
    if (!setPtr || !*setPtr || !moved)
        return kStatusUnusableData;
    CollectData* set = *setPtr;
    const std::uint32_t space = set->deviceSpace;
    const bool cmyk = space == fourcc("CMYK");
    if (space != fourcc("RGB ") && space != fourcc("CMY ") && !cmyk)
        return kStatusWrongSpace;
    Window w{set, set->patches ? set->count : 0};
    // The no-ink value: 255 for RGB, 0 for CMY and CMYK.
    const float paper = space == fourcc("RGB ") ? 255.0f : 0.0f;

    for (int c = 0; c < 3; ++c) {
        const int o1 = (c + 1) % 3, o2 = (c + 2) % 3;
        // In CMY with c = 0, the step (40, 0, 0) stays when some window patch such as (40, 20, 0)
        // has C = 40 with M or Y inked. The tested patch itself never justifies itself.
        w.sweep(
            [&](const float* p) { return p[c] != paper && p[o1] == paper && p[o2] == paper && (!cmyk || p[3] == 0.0f); },
            [&](const float* single) {
                return w.holds([&](const float* p) {
                    if (p[c] != single[c])
                        return false;
                    if (!cmyk)
                        return !(p[o1] == paper && p[o2] == paper);
                    // For CMYK, the partner must share the K value, ink M or Y, and not be the
                    // grey whose three channels all equal the step's value.
                    return p[3] == single[3] && !(p[o1] == 0.0f && p[o2] == 0.0f) && !(p[o1] == single[c] && p[o2] == single[c]);
                });
            });
    }
    if (cmyk) {
        // A K-only step stays when a patch with colour shares its K.
        w.sweep([](const float* p) { return p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f && p[3] != 0.0f; },
                [&](const float* single) {
                    return w.holds([&](const float* p) {
                        return p[3] == single[3] && (p[0] != 0.0f || p[1] != 0.0f || p[2] != 0.0f);
                    });
                });
    }
    // For CMYK, only patches with no K count as neutral, and the paper (0, 0, 0) is neutral too. A
    // grey stays when a non-neutral, K-free patch shares its first channel.
    auto neutral = [cmyk](const float* p) { return p[0] == p[1] && p[1] == p[2] && (!cmyk || p[3] == 0.0f); };
    w.sweep(neutral, [&](const float* grey) {
        return w.holds([&](const float* p) { return p[0] == grey[0] && !neutral(p) && (!cmyk || p[3] == 0.0f); });
    });
    // Every later repeat of a patch's device values is moved, keeping the first occurrence.
    for (int i = 0; i < w.size; ++i) {
        for (int j = i + 1; j < w.size;) {
            const float* a = w.at(i);
            const float* b = w.at(j);
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && (!cmyk || a[3] == b[3]))
                w.move(j);
            else
                ++j;
        }
    }
    *moved = set->count - w.size;
    return kStatusOk;
}

// MergeData runs first so the move works on ref's device values; the int count is widened into the
// long.
short MoveSingleColors(CollectData** ref, CollectData** meas, long* moved)
{
    if (!ref || !meas || !moved)
        return kStatusCountMismatch;
    const short status = MergeData(*ref, *meas);
    if (status != kStatusOk)
        return status;
    int count = 0;
    const short result = MoveSingleColors(meas, &count);
    *moved = count;
    return result;
}
