/*
 * Writes spots out through the SpotExport helpers: one spot's or every spot's curve rows, or their
 * measured patches, each to a single file. An unknown spot name returns 0 and writes nothing.
 * Curve exports compute a model first when it has not been computed.
 */
#include "colour/spots/SpotList.h"

#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/spots/SpSpotProcess.h"
#include "colour/spots/SpotExport.h"

short SpotList::mExportMixParams(const char* spotName, const char* filePath)
{
    const short k = mGetSpot_Index(spotName);
    if (k < 0)
        return kStatusOk;
    SpSpotProcess* model = spots[static_cast<std::size_t>(k)].get();
    // The model is computed on demand here, while its computed flag is left as it was.
    if (!model->computed) {
        const short status = model->mComputeParams();
        if (status != kStatusOk)
            return status;
    }
    return ExportMixParams(model, filePath);
}

short SpotList::mExportAllMixParams(const char* filePath)
{
    CollectData set;
    set.hasSpectra = true;
    // All spots go into one set that is written once at the end; the first failing spot stops the
    // export before any file is written.
    for (int i = 0; i < mGetSpotCount(); ++i) {
        SpSpotProcess* model = spots[static_cast<std::size_t>(i)].get();
        if (!model->computed) {
            const short status = model->mComputeParams();
            if (status != kStatusOk)
                return status;
            // Marking the model keeps later exports from computing it again.
            model->computed = true;
        }
        const short status = AppendMixParams(model, &set);
        if (status != kStatusOk)
            return status;
    }
    return SaveMixParams(&set, filePath);
}

short SpotList::mExportMeasured(const char* spotName, const char* filePath)
{
    const short k = mGetSpot_Index(spotName);
    if (k < 0)
        return kStatusOk;
    CollectData set;
    set.hasSpectra = true;
    const short status = AppendMeasuredRows(spots[static_cast<std::size_t>(k)].get(), &set);
    if (status != kStatusOk)
        return status;
    return SaveMixParams(&set, filePath);
}

short SpotList::mExportAllMeasured(const char* filePath)
{
    CollectData set;
    set.hasSpectra = true;
    // Measured rows come from the stored patches, so no model is computed.
    for (int i = 0; i < mGetSpotCount(); ++i) {
        const short status = AppendMeasuredRows(spots[static_cast<std::size_t>(i)].get(), &set);
        if (status != kStatusOk)
            return status;
    }
    return SaveMixParams(&set, filePath);
}
