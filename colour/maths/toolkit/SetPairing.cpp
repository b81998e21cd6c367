/*
 * Edits paired reference and measured sets of a chart. MergeData copies ref's device values and
 * tags into meas, the removal functions delete patches by control tag or index range, and SortData
 * orders a set by a key packed from its device values. The two-set SortData runs MergeData and
 * then sorts meas, so meas is sorted on ref's device values.
 */
#include "colour/maths/toolkit/SetPairing.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/ExtractionRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// A device value as one byte of the sort key; values outside 0..255 are held to it so that
// they cannot spill into the neighbouring channel's bits.
std::uint32_t keyByte(float v)
{
    // The negated test also sends NaN to 0. Fractions truncate, so 12.9 gives 12.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255u : static_cast<std::uint32_t>(v);
}

std::uint32_t sortKey(std::uint32_t space, const G_COLOR& p)
{
    const float* c = p.channels;
    if (space == fourcc("RGB "))
        return keyByte(c[0]) << 16 | keyByte(c[1]) << 8 | keyByte(c[2]);
    if (space == fourcc("CMY "))
        return keyByte(c[2]) << 16 | keyByte(c[1]) << 8 | keyByte(c[0]);
    // Every other space, here CMYK only, packs four channels with K highest.
    return keyByte(c[3]) << 24 | keyByte(c[2]) << 16 | keyByte(c[1]) << 8 | keyByte(c[0]);
}

} // namespace

short MergeData(CollectData* ref, CollectData* meas)
{
    if (!ref || !meas || ref->count != meas->count)
        return kStatusCountMismatch;
    for (int i = 0; i < ref->count; ++i) {
        std::memcpy(meas->patches[i].channels, ref->patches[i].channels, sizeof ref->patches[i].channels);
        std::memcpy(meas->patches[i].control, ref->patches[i].control, sizeof ref->patches[i].control);
    }
    // A blank measurement code takes meas's old device space. It must be read before the next line
    // overwrites that space with ref's.
    if (meas->measSpace == fourcc("    "))
        meas->measSpace = meas->deviceSpace;
    meas->deviceSpace = ref->deviceSpace;
    meas->channelCount = ref->channelCount;
    return kStatusOk;
}

short RemoveControlPatches(CollectData* ref, CollectData* meas, char* tag)
{
    if (!ref || !tag || tag[0] == '\0')
        return kStatusOk;
    int i = 0;
    // The index advances only past kept patches, since a deletion shifts the next patch into i.
    // meas loses an entry only where it has index i, so a shorter meas falls out of step.
    while (ref->patches && i < ref->count) {
        if (!controlBegins(ref->patches[i], tag)) {
            ++i;
            continue;
        }
        ref->mDeleteEntry(i);
        if (meas && meas->patches && i < meas->count)
            meas->mDeleteEntry(i);
    }
    return kStatusOk;
}

short DeleteData(CollectData** setPtr, int first, int n)
{
    if (!setPtr || !*setPtr)
        return kStatusBadIndex;
    CollectData* set = *setPtr;
    // The sum is taken in 64 bits so first + n cannot overflow int. The range check precedes the n
    // <= 0 test.
    if (first < 0 || static_cast<long long>(set->count) < static_cast<long long>(first) + n)
        return kStatusBadIndex;
    if (n <= 0)
        return kStatusOk;
    // Deleting at first each time works because later entries shift down into it.
    for (int k = 0; k < n; ++k)
        set->mDeleteEntry(first);
    return kStatusOk;
}

short SortData(CollectData** setPtr)
{
    if (!setPtr || !*setPtr)
        return kStatusWrongSpace;
    CollectData* set = *setPtr;
    const std::uint32_t space = set->deviceSpace;
    if (space != fourcc("RGB ") && space != fourcc("CMY ") && space != fourcc("CMYK"))
        return kStatusWrongSpace;
    if (!set->patches || set->count <= 0)
        return kStatusOk;
    const int n = set->count;
    // A failed array allocation or vector resize returns -108 with the set untouched.
    std::unique_ptr<G_COLOR[]> sorted(new (std::nothrow) G_COLOR[static_cast<std::size_t>(n)]);
    std::vector<int> order;
    try {
        order.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    if (!sorted)
        return kStatusOutOfMemory;
    for (int i = 0; i < n; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // Sorting indices stably keeps equal keys in chart order. Keys are recomputed on each
    // comparison.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return sortKey(space, set->patches[a]) < sortKey(space, set->patches[b]); });
    for (int j = 0; j < n; ++j) {
        sorted[j] = set->patches[order[static_cast<std::size_t>(j)]];
        // id receives the patch's index before the sort.
        sorted[j].id = order[static_cast<std::size_t>(j)];
    }
    int written = 0;
    // Compacting in place drops GB patches; the array keeps its size, only count shrinks.
    for (int j = 0; j < n; ++j)
        if (!controlBegins(sorted[j], "GB"))
            set->patches[written++] = sorted[j];
    set->count = written;
    return kStatusOk;
}

short SortData(CollectData** ref, CollectData** meas)
{
    if (!ref || !meas)
        return kStatusCountMismatch;
    const short status = MergeData(*ref, *meas);
    if (status != kStatusOk)
        return status;
    return SortData(meas);
}
