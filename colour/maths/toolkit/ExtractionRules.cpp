/*
 * Helpers the extraction routines share for building a Lab output set. prepareOutput sets the
 * output's spaces; each new patch is grown by appendPatch, given device values and finished by
 * completePatch. appendMeasuredPatch chains these steps in that order.
 */
#include "colour/maths/toolkit/ExtractionRules.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <cstring>

bool controlBegins(const G_COLOR& patch, const char* tag)
{
    const std::size_t n = std::strlen(tag);
    // A tag longer than the control field never matches. strncmp stops at a terminator in control,
    // so a shorter control text fails too.
    return n <= sizeof patch.control && std::strncmp(patch.control, tag, n) == 0;
}

void prepareOutput(const CollectData* ref, CollectData* out)
{
    out->deviceSpace = ref->deviceSpace;
    out->channelCount = ref->channelCount;
    out->measSpace = fourcc("Lab ");
    out->pcsCount = 3;
}

short appendPatch(CollectData* out, int* index)
{
    // A set without a patch array counts as empty, whatever its count says.
    const int n = out->patches ? out->count : 0;
    const short status = out->mAppend(n + 1);
    if (status != kStatusOk)
        return status;
    G_COLOR& p = out->patches[n];
    // The new record's spectral sampling is saved before clearing and restored for sets with
    // spectra, so spectrum values can later be written against it.
    const SPECTRUM grid = p.spectrum;
    std::memset(&p, 0, sizeof p);
    if (out->hasSpectra) {
        p.spectrum.start = grid.start;
        p.spectrum.end = grid.end;
        p.spectrum.step = grid.step;
    }
    *index = n;
    return kStatusOk;
}

int deviceSlots(std::uint32_t space)
{
    if (space == fourcc("RGB ") || space == fourcc("CMY "))
        return 3;
    if (space == fourcc("CMYK"))
        return 4;
    return 0;
}

short copyDeviceValues(int slots, const G_COLOR& from, G_COLOR* to)
{
    if (slots <= 0)
        return kStatusUnusableData;
    for (int c = 0; c < slots && c < kChannelSlots; ++c)
        to->channels[c] = from.channels[c];
    return kStatusOk;
}

float cmyToRgbScale(float v)
{
    // Computed in double: 0 gives 255, 100 gives 0, 40 gives 153.
    return static_cast<float>(255.0 - 2.55 * static_cast<double>(v));
}

void completePatch(CollectData* out, int index, const G_COLOR& from, LABCol lab)
{
    out->mPut_LAB_Entry(index, &lab);
    G_COLOR& p = out->patches[index];
    // Name and control are copied through views bounded by the field size, so fields without a
    // terminator are read correctly.
    copyFixedText(p.control, std::string_view(from.control, strnlen(from.control, sizeof from.control)));
    copyFixedText(p.name, std::string_view(from.name, strnlen(from.name, sizeof from.name)));
    p.id = index;
}

short appendMeasuredPatch(const CollectData* ref, const CollectData* meas, int i, int slots, CollectData* out)
{
    int index = 0;
    short status = appendPatch(out, &index);
    if (status != kStatusOk)
        return status;
    status = copyDeviceValues(slots, ref->patches[i], &out->patches[index]);
    if (status != kStatusOk)
        return status;
    LABCol lab{};
    status = meas->mLAB_Entry(i, &lab);
    if (status != kStatusOk)
        return status;
    completePatch(out, index, ref->patches[i], lab);
    return kStatusOk;
}
