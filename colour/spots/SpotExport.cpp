/*
 * Turns a tint model into spot-list rows and writes them. AppendMixParams checks that each usable
 * wavelength has all three curve sets. It takes the row count and tint labels from the first
 * wavelength's curves, then fills every row from the reference patch with control values across
 * the wavelengths. AppendMeasuredRows copies the stored patches instead. Both grow the caller's
 * set through mAppend, and SaveMixParams writes a set with the fixed save name.
 */
#include "colour/spots/SpotExport.h"

#include "colour/maths/curves/Curves.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/spots/SpSpotProcess.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace {

constexpr int kSaveNameControlSpectra = 4101;

// A tint as the label's whole number: cut towards zero, pinned to the int range.
int wholeTint(float x)
{
    // NaN gives 0 and values beyond the int range are pinned, since casting such a float to int is
    // undefined; 49.9 gives 49 and -0.5 gives 0.
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

} // namespace

short AppendMixParams(const SpSpotProcess* model, CollectData* set)
{
    if (!model || !set)
        return kStatusUnusableData;
    const int waves = model->mUsableWaves();
    // The first wavelength's curves alone fix the row count and the labels, so they must exist
    // before anything is sized.
    if (waves < 1 || !model->paperCurves[0] || !model->greyCurves[0] || !model->blackCurves[0])
        return kStatusUnusableData;
    for (int w = 0; w < waves; ++w) {
        if (!model->paperCurves[w] || !model->greyCurves[w] || !model->blackCurves[w])
            return kStatusUnusableData;
    }
    struct Kind
    {
        const char* prefix;
        Curves* const* curves;
    };
    const Kind kinds[] = {{"PAPER_", model->paperCurves}, {"GREY_", model->greyCurves}, {"BLACK_", model->blackCurves}};
    int rows = 0;
    // Each kind adds its first curve's control count, clamped to 0..kMaxCurvePoints; 5 paper, 3
    // grey and 4 black points give 12 rows.
    for (const Kind& k : kinds)
        rows += std::max(0, std::min<int>(k.curves[0]->ctrlCount, kMaxCurvePoints));

    const int first = set->count;
    // The sum is taken in long long so that the check itself cannot overflow.
    if (static_cast<long long>(first) + rows > INT_MAX)
        return kStatusOutOfMemory;
    // mAppend is given the new total, not the number of rows added.
    const short status = set->mAppend(first + rows);
    if (status != kStatusOk)
        return status;

    int row = first;
    for (const Kind& k : kinds) {
        const int points = std::max(0, std::min<int>(k.curves[0]->ctrlCount, kMaxCurvePoints));
        for (int point = 0; point < points; ++point, ++row) {
            G_COLOR& p = set->patches[row];
            // Each row starts as a copy of the reference patch; only its control text and spectrum
            // samples are replaced.
            p = model->reference;
            copyFixedText(p.control, std::string(k.prefix) + std::to_string(wholeTint(k.curves[0]->ctrlX[point])));
            for (int w = 0; w < waves; ++w) {
                const Curves* c = k.curves[w];
                // A wavelength whose curve has fewer points than the first gets 0 for the points
                // it lacks; samples from waves on keep the reference's values.
                p.spectrum.values[w] = point < c->ctrlCount ? static_cast<double>(c->ctrlY[point]) : 0.0;
            }
        }
    }
    return kStatusOk;
}

short AppendMeasuredRows(const SpSpotProcess* model, CollectData* set)
{
    if (!model || !set || model->patchCount < 1 || !model->patches)
        return kStatusUnusableData;
    const int first = set->count;
    if (static_cast<long long>(first) + model->patchCount > INT_MAX)
        return kStatusOutOfMemory;
    const short status = set->mAppend(first + model->patchCount);
    if (status != kStatusOk)
        return status;
    std::copy(model->patches, model->patches + model->patchCount, set->patches + first);
    return kStatusOk;
}

short SaveMixParams(CollectData* set, const char* path)
{
    return set->mSave(path, kSaveNameControlSpectra, 0, nullptr);
}

short ExportMixParams(const SpSpotProcess* model, const char* path)
{
    CollectData set;
    set.hasSpectra = true;
    const short status = AppendMixParams(model, &set);
    if (status != kStatusOk)
        return status;
    return SaveMixParams(&set, path);
}
