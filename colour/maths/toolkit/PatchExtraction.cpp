/*
 * Pulls the primary and control patches out of chart sets into a set the caller supplies. Each
 * extractor checks its inputs with usable, walks the source patches in a fixed hue or table order
 * and passes each match to appendMeasuredPatch. It returns the first non-zero status that call
 * gives. ExtractPrimaryData and ExtractControlData run prepareOutput on out first, while
 * ExtractPrimaryCMYKData sets out's spaces and counts itself. The control extractor then measures
 * how far the lightness of the appended patches spreads.
 */
#include "colour/maths/toolkit/PatchExtraction.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/ExtractionRules.h"

#include <cstring>

const float red_cmyk[4] = {0.0f, 100.0f, 100.0f, 0.0f};
const float yellow_cmyk[4] = {0.0f, 0.0f, 100.0f, 0.0f};
const float green_cmyk[4] = {100.0f, 0.0f, 100.0f, 0.0f};
const float cyan_cmyk[4] = {100.0f, 0.0f, 0.0f, 0.0f};
const float blue_cmyk[4] = {100.0f, 100.0f, 0.0f, 0.0f};
const float magenta_cmyk[4] = {0.0f, 100.0f, 0.0f, 0.0f};

namespace {

// Largest L* range among the extracted control patches for which ExtractControlData still returns
// 0.
constexpr float kControlSpread = 2.5f;

// An empty set passes even with a null patch array; a non-empty one needs its array.
bool usable(const CollectData* set)
{
    return set && (set->count == 0 || set->patches);
}

} // namespace

short ExtractPrimaryData(CollectData* ref, CollectData* meas, CollectData** outPtr)
{
    if (!usable(ref) || !usable(meas) || !outPtr || !*outPtr)
        return kStatusUnusableData;
    CollectData* out = *outPtr;
    prepareOutput(ref, out);
    // The number of P patches chooses the letter sequence: exactly seven takes the one with O.
    int n = 0;
    for (int i = 0; i < ref->count; ++i)
        if (ref->patches[i].control[0] == 'P')
            ++n;
    if (n <= 0)
        return kStatusOk;
    const char* letters = n == 7 ? "ROYGCBM" : "RYGCBM";
    const int slots = deviceSlots(ref->deviceSpace);
    // The loop ends at the string's terminator, so eight P patches still search only R, Y, G, C, B
    // and M, while three search R, Y and G. Every patch carrying a letter is appended, in chart
    // order within that letter.
    for (int j = 0; j < n && letters[j] != '\0'; ++j) {
        for (int i = 0; i < ref->count; ++i) {
            const char* tag = ref->patches[i].control;
            if (tag[0] != 'P' || tag[1] != letters[j])
                continue;
            const short status = appendMeasuredPatch(ref, meas, i, slots, out);
            if (status != kStatusOk)
                return status;
        }
    }
    return kStatusOk;
}

short ExtractPrimaryCMYKData(CollectData* set, CollectData** outPtr)
{
    if (!usable(set) || !outPtr || !*outPtr)
        return kStatusUnusableData;
    if (set->deviceSpace != fourcc("CMYK"))
        return kStatusWrongSpace;
    CollectData* out = *outPtr;
    out->deviceSpace = fourcc("CMYK");
    out->measSpace = fourcc("Lab ");
    out->channelCount = set->channelCount;
    out->pcsCount = 3;
    // Matching is exact float equality on all four channels, so 99.9 never counts as 100. Each
    // primary appends all its matches before the next primary is searched.
    const float* const tables[6] = {red_cmyk, yellow_cmyk, green_cmyk, cyan_cmyk, blue_cmyk, magenta_cmyk};
    for (const float* primary : tables) {
        for (int i = 0; i < set->count; ++i) {
            const float* c = set->patches[i].channels;
            if (c[0] != primary[0] || c[1] != primary[1] || c[2] != primary[2] || c[3] != primary[3])
                continue;
            // The set supplies both the device values and the measurements, with four device
            // slots.
            const short status = appendMeasuredPatch(set, set, i, 4, out);
            if (status != kStatusOk)
                return status;
        }
    }
    return kStatusOk;
}

short ExtractControlData(CollectData* ref, CollectData* meas, CollectData** outPtr)
{
    if (!usable(ref) || !usable(meas) || !outPtr || !*outPtr)
        return kStatusUnusableData;
    CollectData* out = *outPtr;
    prepareOutput(ref, out);
    const std::uint32_t space = ref->deviceSpace;
    int slots = deviceSlots(space);
    // These multi-colour spaces pass only three device slots, whatever deviceSlots gives.
    if (space == fourcc("4CLR") || space == fourcc("5CLR") || space == fourcc("6CLR"))
        slots = 3;
    for (int i = 0; i < ref->count; ++i) {
        if (!controlBegins(ref->patches[i], "LC"))
            continue;
        const short status = appendMeasuredPatch(ref, meas, i, slots, out);
        if (status != kStatusOk)
            return status;
    }
    // The start values let the first patch set both bounds. An error from any Lab lookup is
    // returned before the spread check.
    float lowest = 1000.0f, highest = 0.0f;
    for (int i = 0; i < out->count; ++i) {
        LABCol lab{};
        const short status = out->mLAB_Entry(i, &lab);
        if (status != kStatusOk)
            return status;
        lowest = lab.L < lowest ? lab.L : lowest;
        highest = lab.L > highest ? lab.L : highest;
    }
    // An empty out is always 0. A range of exactly 2.5 is still 0.
    return out->count > 0 && highest - lowest > kControlSpread ? -2 : kStatusOk;
}
