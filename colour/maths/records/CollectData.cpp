/*
 * Holds a measurement set's patch array and the access to single patches. Allocation and resizing
 * take the new array before the old one is freed. Single entries are removed or copied in place.
 * Lab or XYZ of an entry is read or written according to the spectra flag and the colour-space
 * codes, converting where the stored form differs. Each entry method checks its index against
 * count and a null array first.
 */
#include "colour/maths/records/CollectData.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr std::uint32_t kNone = fourcc("    ");
constexpr std::uint32_t kXYZ = fourcc("XYZ ");
constexpr std::uint32_t kLab = fourcc("Lab ");
} // namespace

CollectData::CollectData() : patches(nullptr), gamut(nullptr)
{
    mInit();
    std::memset(&kLevels, 0, sizeof kLevels);
    std::memset(fieldNames, 0, sizeof fieldNames);
}

CollectData::~CollectData()
{
    mDispose();
}

// Overwrites patches and gamut without freeing them, so a set that still holds arrays goes through
// mDispose first.
void CollectData::mInit()
{
    count = 0;
    deviceSpace = kNone;
    measSpace = kNone;
    channelCount = 0;
    pcsCount = 0;
    hasSpectra = false;
    patches = nullptr;
    gamut = nullptr;
    customCount = 0;
}

// patches comes from new[] and gamut from malloc, so each is released with its own call; the
// nulled pointers make a later mDispose or the destructor do nothing.
void CollectData::mDispose()
{
    delete[] patches;
    patches = nullptr;
    std::free(gamut);
    gamut = nullptr;
}

short CollectData::mAllocate(int n)
{
    if (n < 0)
        return kStatusUnusableData;
    // The new array is taken before the old one is freed, so on failure the set keeps its patches
    // and count; n of 0 leaves patches null and count 0.
    G_COLOR* fresh = nullptr;
    if (n > 0) {
        fresh = new (std::nothrow) G_COLOR[static_cast<std::size_t>(n)];
        if (!fresh)
            return kStatusOutOfMemory;
    }
    delete[] patches;
    patches = fresh;
    count = n;
    return kStatusOk;
}

short CollectData::mAppend(int n)
{
    if (n < 0)
        return kStatusUnusableData;
    G_COLOR* fresh = nullptr;
    if (n > 0) {
        fresh = new (std::nothrow) G_COLOR[static_cast<std::size_t>(n)];
        if (!fresh)
            return kStatusOutOfMemory;
    }
    // Growing from 10 to 15 records copies records 0 to 9; shrinking from 10 to 4 copies 0 to 3
    // and drops the rest.
    const int kept = patches ? std::min(n, count) : 0;
    std::copy(patches, patches + kept, fresh);
    // Only start, end and step of each added record are set, taken from record 0, which by now is
    // the copied first patch.
    if (hasSpectra) {
        for (int k = kept; k < n; ++k) {
            SPECTRUM& s = fresh[k].spectrum;
            if (kept > 0) {
                s.start = fresh[0].spectrum.start;
                s.end = fresh[0].spectrum.end;
                s.step = fresh[0].spectrum.step;
            } else {
                // No first record to take the sampling from: the records hold no spectrum yet.
                s.start = 0;
                s.end = 0;
                s.step = 0;
            }
        }
    }
    delete[] patches;
    patches = fresh;
    count = n;
    return kStatusOk;
}

int CollectData::mDeleteEntry(int i)
{
    if (!validIndex(i))
        return count;
    // Later patches move down one place without shrinking the array, so the old last slot keeps a
    // stale copy.
    std::copy(patches + i + 1, patches + count, patches + i);
    --count;
    return count;
}

short CollectData::mCopy_Entry(int from, int to)
{
    if (!validIndex(from) || !validIndex(to))
        return kStatusBadIndex;
    if (from != to)
        patches[to] = patches[from];
    return kStatusOk;
}

short CollectData::mLAB_Entry(int i, LABCol* out) const
{
    if (!validIndex(i))
        return kStatusBadIndex;
    G_COLOR& p = patches[i];
    // The checks run spectra, then deviceSpace, then measSpace: with deviceSpace XYZ and measSpace
    // Lab, Lab is computed from xyz, not read from lab.
    if (hasSpectra || deviceSpace == kLab)
        *out = p.lab;
    else if (deviceSpace == kXYZ)
        XYZ2Lab(&p.xyz, out);
    else if (measSpace == kLab)
        *out = p.lab;
    else if (measSpace == kXYZ)
        XYZ2Lab(&p.xyz, out);
    else
        return kStatusNoColorimetry;
    return kStatusOk;
}

short CollectData::mXYZ_Entry(int i, XYZCol* out) const
{
    if (!validIndex(i))
        return kStatusBadIndex;
    G_COLOR& p = patches[i];
    // Either code being Lab wins over measSpace XYZ: an RGB set measured in Lab gets XYZ converted
    // from its stored lab.
    if (hasSpectra || deviceSpace == kXYZ)
        *out = p.xyz;
    else if (deviceSpace == kLab || measSpace == kLab)
        Lab2XYZ(&p.lab, out);
    else if (measSpace == kXYZ)
        *out = p.xyz;
    else
        return kStatusNoColorimetry;
    return kStatusOk;
}

short CollectData::mPut_LAB_Entry(int i, LABCol* lab)
{
    if (!validIndex(i))
        return kStatusBadIndex;
    const bool colorimetric =
        hasSpectra || deviceSpace == kLab || deviceSpace == kXYZ || measSpace == kLab || measSpace == kXYZ;
    if (!colorimetric)
        return kStatusNoColorimetry;
    G_COLOR& p = patches[i];
    p.lab = *lab;
    // xyz is recomputed so both stored forms agree, whichever one a getter reads; lch is left as
    // it was.
    Lab2XYZ(&p.lab, &p.xyz);
    return kStatusOk;
}

short CollectData::mPut_RGB_Entry(int i, RGBCol* rgb)
{
    if (!validIndex(i))
        return kStatusBadIndex;
    float* c = patches[i].channels;
    c[0] = rgb->R;
    c[1] = rgb->G;
    c[2] = rgb->B;
    // deviceSpace is not checked; -1 marks channel 3 absent, and channels 4 to 7 keep their
    // values.
    c[3] = -1.0f;
    return kStatusOk;
}

short CollectData::mPut_CMYK_Entry(int i, CMYKCol* cmyk)
{
    if (!validIndex(i))
        return kStatusBadIndex;
    float* c = patches[i].channels;
    c[0] = cmyk->C;
    c[1] = cmyk->M;
    c[2] = cmyk->Y;
    c[3] = cmyk->K;
    return kStatusOk;
}
