/*
 * Copies a set into another and appends one set's patches to another, each by building a fresh
 * patch array. mAppend swaps in its array only after the new one is filled.
 */
#include "colour/maths/records/CollectData.h"

#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/SpectrumTools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

short CollectData::mCopy(CollectData* dst) const
{
    if (!dst)
        return kStatusUnusableData;
    if (dst == this)
        return kStatusOk;
    // count is zeroed first so that a failed allocation leaves the destination with no patches
    // counted.
    dst->count = 0;
    dst->deviceSpace = deviceSpace;
    dst->measSpace = measSpace;
    dst->channelCount = channelCount;
    dst->pcsCount = pcsCount;
    dst->hasSpectra = hasSpectra;
    dst->mDispose();

    const int n = patches ? count : 0;
    if (n > 0) {
        dst->patches = new (std::nothrow) G_COLOR[static_cast<std::size_t>(n)];
        if (!dst->patches)
            return kStatusOutOfMemory;
        std::copy(patches, patches + n, dst->patches);
    }
    dst->count = n;
    // The K-level table is a fixed-size struct and is copied whole.
    dst->kLevels = kLevels;
    // The extra data columns travel in the channel slots; without their names a copy would be
    // written out with nameless columns.
    dst->customCount = customCount;
    std::memcpy(dst->fieldNames, fieldNames, sizeof fieldNames);
    // The gamut is rebuilt in the destination rather than copied.
    if (gamut)
        return dst->mComputeGamut();
    return kStatusOk;
}

short CollectData::mAppend(const CollectData* other)
{
    if (!other)
        return kStatusUnusableData;
    const int own = patches ? count : 0;
    const int added = other->patches ? other->count : 0;
    // The result keeps spectra only when both sets have them.
    const bool spectra = hasSpectra && other->hasSpectra;

    G_COLOR* fresh = nullptr;
    if (own + added > 0) {
        fresh = new (std::nothrow) G_COLOR[static_cast<std::size_t>(own) + added];
        if (!fresh)
            return kStatusOutOfMemory;
    }
    std::copy(patches, patches + own, fresh);
    std::copy(other->patches, other->patches + added, fresh + own); // still valid when other is this set
    // Appended spectra are resampled to the first patch's start, end and step, so the whole set
    // shares one sampling.
    if (spectra && own + added > 0) {
        const SPECTRUM& first = fresh[0].spectrum;
        for (int i = own; i < own + added; ++i)
            Spectral2Spectral(&fresh[i].spectrum, static_cast<short>(first.start), static_cast<short>(first.end),
                              static_cast<short>(first.step));
    }
    hasSpectra = spectra;
    // The old array is released only after the new one is complete, so an allocation failure
    // leaves this set unchanged.
    delete[] patches;
    patches = fresh;
    count = own + added;
    return kStatusOk;
}
