/*
 * Finds the regular device-value grids of a chart and rebuilds the set from them. CountColors and
 * CountBlacks collect a channel's distinct levels, sorted, into a malloc'ed FLOAT_ARRAY that the
 * caller frees. CopyGrid prunes those levels until every three-channel combination is present and
 * appends the matching patches to a working set. ExtractTargetGrid runs this once for RGB and CMY,
 * or once per K level for CMYK, and then copies the working set back over the original. Levels and
 * patches are matched by exact float equality throughout.
 */
#include "colour/maths/toolkit/TargetGrid.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/SetPairing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const std::uint32_t kRGB = fourcc("RGB ");
const std::uint32_t kCMY = fourcc("CMY ");
const std::uint32_t kCMYK = fourcc("CMYK");

// Largest value a short holds; the level count is cast to short when it is stored.
constexpr int kMaxLevels = 32767;

// A null patch array is accepted only for an empty set.
bool usable(CollectData** set)
{
    return set && *set && ((*set)->count == 0 || (*set)->patches);
}

float extremeHigh(std::uint32_t space)
{
    return space == kRGB ? 255.0f : 100.0f;
}

// The distinct values of a slot over the patches that pass, ascending.
template <typename Pass> short countDistinct(const CollectData* set, int slot, FLOAT_ARRAY* array, Pass pass)
{
    // The output is reset first, so every failure leaves a zero count and a null pointer for the
    // caller.
    array->count = 0;
    array->values = nullptr;
    std::vector<float> distinct;
    try {
        for (int i = 0; i < set->count; ++i) {
            const G_COLOR& p = set->patches[i];
            if (!pass(p))
                continue;
            const float v = p.channels[slot];
            // A linear search keeps first-seen order until the sort; its cost grows with the
            // square of the number of levels.
            if (std::find(distinct.begin(), distinct.end(), v) == distinct.end())
                distinct.push_back(v);
        }
    } catch (const std::bad_alloc&) {
        // A failed vector growth is reported as out of memory, like a failed malloc below.
        return kStatusOutOfMemory;
    }
    if (distinct.size() > static_cast<std::size_t>(kMaxLevels))
        return kStatusUnusableData;
    std::stable_sort(distinct.begin(), distinct.end());
    // At least one float is allocated, so an empty result still gets a non-null pointer and the
    // null check below catches only real failures.
    array->values = static_cast<float*>(std::malloc((distinct.empty() ? 1 : distinct.size()) * sizeof(float)));
    if (!array->values)
        return kStatusOutOfMemory;
    std::copy(distinct.begin(), distinct.end(), array->values);
    array->count = static_cast<short>(distinct.size());
    return kStatusOk;
}

bool validChannel(short channel)
{
    return channel >= 0 && channel < kChannelSlots;
}

// Matches are counted per slot, so a grey patch (v, v, v) adds 3; with byK, only patches whose
// slot 3 equals k are looked at.
int occurrences(const CollectData* set, float v, bool byK, float k)
{
    int n = 0;
    for (int i = 0; i < set->count; ++i) {
        const float* c = set->patches[i].channels;
        if (byK && c[3] != k)
            continue;
        n += (c[0] == v) + (c[1] == v) + (c[2] == v);
    }
    return n;
}

// Shifts the later levels down one place, keeping ascending order; the storage is not shrunk.
void removeLevel(FLOAT_ARRAY* levels, int index)
{
    for (int k = index; k + 1 < levels->count; ++k)
        levels->values[k] = levels->values[k + 1];
    --levels->count;
}

// Returns the first exact match, so of several identical patches only the earliest is ever copied
// into a grid.
const G_COLOR* findPatch(const CollectData* set, float a, float b, float c, bool byK, float k)
{
    for (int i = 0; i < set->count; ++i) {
        const float* v = set->patches[i].channels;
        if (v[0] == a && v[1] == b && v[2] == c && (!byK || v[3] == k))
            return &set->patches[i];
    }
    return nullptr;
}

} // namespace

short CountColors(CollectData** set, FLOAT_ARRAY* array, short channel)
{
    if (!usable(set) || !array)
        return kStatusUnusableData;
    const std::uint32_t space = (*set)->deviceSpace;
    if (space != kRGB && space != kCMY && space != kCMYK)
        return kStatusWrongSpace;
    if (!validChannel(channel))
        return kStatusUnusableData;
    return countDistinct(*set, channel, array, [](const G_COLOR&) { return true; });
}

short CountColors(CollectData** set, FLOAT_ARRAY* array, short channel, float K)
{
    if (!usable(set) || !array)
        return kStatusUnusableData;
    if ((*set)->deviceSpace != kCMYK)
        return kStatusWrongSpace;
    if (!validChannel(channel))
        return kStatusUnusableData;
    return countDistinct(*set, channel, array, [K](const G_COLOR& p) { return p.channels[3] == K; });
}

short CountBlacks(CollectData** set, FLOAT_ARRAY* array)
{
    if (!usable(set) || !array)
        return kStatusUnusableData;
    if ((*set)->deviceSpace != kCMYK)
        return kStatusWrongSpace;
    return countDistinct(*set, 3, array, [](const G_COLOR&) { return true; });
}

short CountColors_nD(CollectData**, FLOAT_ARRAY*, short, float)
{
    return kStatusWrongSpace;
}

short CountOccurrence(CollectData** set, float v, int* n)
{
    if (!usable(set) || !n)
        return kStatusUnusableData;
    const std::uint32_t space = (*set)->deviceSpace;
    if (space != kRGB && space != kCMY)
        return kStatusWrongSpace;
    *n = occurrences(*set, v, false, 0.0f);
    return kStatusOk;
}

short CountOccurrence(CollectData** set, float v, int* n, float K)
{
    if (!usable(set) || !n)
        return kStatusUnusableData;
    if ((*set)->deviceSpace != kCMYK)
        return kStatusWrongSpace;
    *n = occurrences(*set, v, true, K);
    return kStatusOk;
}

short CopyGrid(CollectData** setPtr, CollectData** outPtr, FLOAT_ARRAY* levels, float K, int* next)
{
    // levels may carry a null array only when it is empty.
    if (!usable(setPtr) || !outPtr || !*outPtr || !levels || !next || (levels->count > 0 && !levels->values))
        return kStatusUnusableData;
    const CollectData* set = *setPtr;
    CollectData* out = *outPtr;
    const std::uint32_t space = set->deviceSpace;
    // Every space except RGB and CMY also matches on K, CMYK included.
    const bool byK = space != kRGB && space != kCMY;
    const float high = extremeHigh(space);
    float* level = levels->values;

    // Phase 1: levels that no mixture uses.
    for (int j = 0; j < levels->count;) {
        const float u = level[j];
        // 0 and the extreme are always kept. Any other level is kept when some patch (with the
        // given K) has it in the first channel, has a second channel that is neither 0 nor that
        // level, and has a non-zero third channel.
        bool used = u == 0.0f || u == high;
        for (int i = 0; i < set->count && !used; ++i) {
            const float* c = set->patches[i].channels;
            used = c[0] == u && c[1] != 0.0f && c[1] != u && c[2] != 0.0f && (!byK || c[3] == K);
        }
        if (used) {
            ++j;
        } else {
            removeLevel(levels, j);
            // After each removal the scan starts over from the first level.
            j = 0;
        }
    }
    if (levels->count == 0)
        return kStatusOk;

    // Phase 2: every combination must exist; otherwise its least used level goes.
    auto uses = [&](float v) -> long long {
        // Level 0, and every level in other spaces, counts as 10000 uses so that it is not the
        // least used; RGB and CMY count over all patches, CMYK only over the patches with this K.
        if (v == 0.0f || (space != kRGB && space != kCMY && space != kCMYK))
            return 10000;
        return occurrences(set, v, space == kCMYK, K);
    };
    for (;;) {
        const int n = levels->count;
        if (n == 0)
            return kStatusOk;
        bool complete = true;
        for (int j = 0; j < n && complete; ++j) {
            for (int k = 0; k < n && complete; ++k) {
                for (int l = 0; l < n && complete; ++l) {
                    if (findPatch(set, level[j], level[k], level[l], byK, K))
                        continue;
                    complete = false;
                    const long long v = uses(level[j]), w = uses(level[k]), nl = uses(level[l]);
                    // Only a strict minimum decides; on ties the third channel's level goes, e.g.
                    // uses of 5, 3 and 3 drop level[l].
                    int drop = l;
                    if (nl < v && nl < w)
                        drop = l;
                    else if (w < v && w < nl)
                        drop = k;
                    else if (v < w && v < nl)
                        drop = j;
                    // complete is now false, which ends all three loops at once; the outer loop
                    // then rechecks every combination against the shortened list, because j, k and
                    // l no longer index it.
                    removeLevel(levels, drop);
                }
            }
        }
        if (complete)
            break;
    }

    const int n = levels->count;
    // Fewer than two levels form no grid; nothing is appended and the call still succeeds.
    if (n < 2)
        return kStatusOk;
    const int had = out->patches ? out->count : 0;
    // *next must lie within the patches out already holds, its end included.
    if (*next < 0 || *next > had)
        return kStatusBadIndex;
    // n³ patches, e.g. 27 for three levels; a total beyond int range is reported as out of memory.
    const long long cube = static_cast<long long>(n) * n * n;
    if (had + cube > 0x7fffffffLL)
        return kStatusOutOfMemory;
    // Asks out for room for had + cube patches; a failing status is passed on unchanged.
    const short status = out->mAppend(static_cast<int>(had + cube));
    if (status != kStatusOk)
        return status;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            for (int c = 0; c < n; ++c) {
                const G_COLOR* p = findPatch(set, level[a], level[b], level[c], byK, K);
                // After pruning every combination exists, so each one fills the next slot, first
                // level slowest: (0,0,0), (0,0,1), and so on; *next advances even when a write is
                // skipped.
                if (p && *next < out->count)
                    out->patches[*next] = *p;
                ++*next;
            }
    return kStatusOk;
}

short ExtractTargetGrid(CollectData** setPtr)
{
    if (!usable(setPtr))
        return kStatusUnusableData;
    CollectData* set = *setPtr;
    const std::uint32_t space = set->deviceSpace;
    if (space != kRGB && space != kCMY && space != kCMYK)
        return kStatusWrongSpace;
    // work starts as a copy of set and is emptied, then receives the grids; only on success is it
    // copied back over set.
    auto work = std::make_unique<CollectData>();
    short status = set->mCopy(work.get());
    if (status != kStatusOk)
        return status;
    work->mDispose();
    work->count = 0;
    CollectData* w = work.get();
    int next = 0;
    FLOAT_ARRAY levels{0, nullptr};

    if (space != kCMYK) {
        // RGB and CMY take their levels from channel 0 only; CopyGrid then needs those same levels
        // in all three channels.
        status = CountColors(setPtr, &levels, 0);
        if (status == kStatusOk)
            status = CopyGrid(setPtr, &w, &levels, 0.0f, &next);
        std::free(levels.values);
        // A failure leaves set as it was.
        if (status == kStatusOk)
            status = work->mCopy(set);
    } else {
        FLOAT_ARRAY blacks{0, nullptr};
        status = CountBlacks(setPtr, &blacks);
        std::vector<int> start, size;
        for (int i = 0; status == kStatusOk && i < blacks.count; ++i) {
            const float k = blacks.values[i];
            status = CountColors(setPtr, &levels, 0, k);
            // start and size get an entry for every K level before any check, so their indices
            // stay aligned with blacks.
            start.push_back(next);
            size.push_back(0);
            if (status != kStatusOk)
                break;
            // A K level gets a grid only when its highest C level is 100.
            if (levels.count > 0 && std::fabs(levels.values[levels.count - 1] - 100.0f) <= 1e-6f) {
                status = CopyGrid(setPtr, &w, &levels, k, &next);
                size[static_cast<std::size_t>(i)] = next - start[static_cast<std::size_t>(i)];
                // From the third K level on, the grids of earlier levels that are smaller than
                // this one are dropped, from index 1 downwards, so the lowest K is never dropped.
                // The walk skips empty grids and stops at the first one that is at least as large.
                // Example: sizes 27, 8 and now 27 at starts 0, 27 and 35: level 1 is zeroed,
                // restart becomes 27, and this level's grid is copied again from 27, giving 54
                // patches.
                if (status == kStatusOk && i >= 2) {
                    const int own = size[static_cast<std::size_t>(i)];
                    int restart = start[static_cast<std::size_t>(i)];
                    for (int e = i - 1; e >= 1; --e) {
                        int& s = size[static_cast<std::size_t>(e)];
                        if (s == 0)
                            continue;
                        if (s >= own)
                            break;
                        s = 0;
                        restart = start[static_cast<std::size_t>(e)];
                    }
                    // work->count is cut back to restart, so the new copy overwrites both the
                    // dropped grids and the grid just appended.
                    if (restart < start[static_cast<std::size_t>(i)]) {
                        // The larger grid of this level takes the place of the smaller ones.
                        work->count = restart;
                        next = restart;
                        start[static_cast<std::size_t>(i)] = restart;
                        status = CopyGrid(setPtr, &w, &levels, k, &next);
                    }
                }
            }
            // Nulling after the free lets the free after the loop release only what a break left
            // allocated.
            std::free(levels.values);
            levels.values = nullptr;
        }
        std::free(levels.values);
        std::free(blacks.values);
        if (status == kStatusOk)
            status = work->mCopy(set);
    }
    if (status != kStatusOk)
        return status;
    // The rebuilt set must end with the solid patch: every slot at 255 for RGB, or at 100
    // otherwise. A single patch is not checked.
    if (set->count > 1) {
        const float high = extremeHigh(space);
        const float* last = set->patches[set->count - 1].channels;
        const int slots = space == kCMYK ? 4 : 3;
        for (int c = 0; c < slots; ++c)
            if (std::fabs(last[c] - high) > 1e-6f)
                return kStatusRampNotSolid;
    }
    return kStatusOk;
}

short ExtractTargetGrid(CollectData** ref, CollectData** meas)
{
    // A missing pointer is reported as a count mismatch; MergeData runs before the grid is taken
    // from meas.
    if (!ref || !meas)
        return kStatusCountMismatch;
    const short status = MergeData(*ref, *meas);
    if (status != kStatusOk)
        return status;
    return ExtractTargetGrid(meas);
}
