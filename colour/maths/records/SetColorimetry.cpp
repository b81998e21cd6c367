/*
 * Converts the colorimetry of a set between Lab, XYZ and spectra, and resamples its spectra onto a
 * shared range. The spectral conversions rewrite both XYZ and Lab of every patch, then record XYZ
 * as the set's space through markXYZ.
 */
#include "colour/maths/records/CollectData.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"
#include "colour/maths/toolkit/SpectrumTools.h"

#include <algorithm>

namespace {

// After the spectra were weighted the set holds XYZ.
void markXYZ(CollectData& set)
{
    // A blank measurement space means the device space carries the colorimetry, so that is the
    // field that changes.
    if (set.measSpace == fourcc("    "))
        set.deviceSpace = fourcc("XYZ ");
    else
        set.measSpace = fourcc("XYZ ");
}

} // namespace

short CollectData::mLabToXYZ()
{
    // Only the first patch is tested for Lab content; the rest are converted as they stand.
    if (count <= 0 || !patches || !holdsLab(patches[0].lab))
        return kStatusNoPatches;
    for (int i = 0; i < count; ++i)
        Lab2XYZ(&patches[i].lab, &patches[i].xyz);
    return kStatusOk;
}

short CollectData::mXYZToLab()
{
    // An X of -1 in the first patch marks a set without XYZ.
    if (count <= 0 || !patches || patches[0].xyz.X == -1.0f)
        return kStatusNoPatches;
    for (int i = 0; i < count; ++i)
        XYZ2Lab(&patches[i].xyz, &patches[i].lab);
    return kStatusOk;
}

short CollectData::mSpectralToXYZ()
{
    if (count <= 0 || !patches || !hasSpectra)
        return kStatusNoPatches;
    for (int i = 0; i < count; ++i) {
        G_COLOR& p = patches[i];
        // Only 10 and 5 nm sampling is weighted here; a patch with another step stops the loop,
        // leaving the earlier patches converted and the space unmarked.
        if (p.spectrum.step != 10 && p.spectrum.step != 5)
            return kStatusWrongSpace;
        Spectral2XYZLAB(&p.spectrum, &p.xyz, &p.lab);
    }
    markXYZ(*this);
    return kStatusOk;
}

short CollectData::mSpectralToXYZ(SPECTRUM* illuminant)
{
    return mSpectralToXYZ(illuminant, kObserver2);
}

short CollectData::mSpectralToXYZ(SPECTRUM* illuminant, short observer)
{
    if (count <= 0 || !patches || !hasSpectra)
        return kStatusNoPatches;
    // The observer must index a filled entry of the Observers table.
    if (!illuminant || observer < 0 || observer >= kObserverTableSize || !Observers[observer])
        return kStatusWrongSpace;
    for (int i = 0; i < count; ++i)
        Spectral2XYZLAB(&patches[i].spectrum, &patches[i].xyz, &patches[i].lab, illuminant, Observers, observer);
    markXYZ(*this);
    return kStatusOk;
}

short CollectData::mSpectralAlign(int start, int end, int step)
{
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    if (!hasSpectra)
        return kStatusWrongSpace;
    int finest = 20, coarsest = 0, latestStart = 0, earliestEnd = 1000;
    for (int i = 0; i < count; ++i) {
        const SPECTRUM& s = patches[i].spectrum;
        finest = std::min(finest, s.step);
        coarsest = std::max(coarsest, s.step);
        latestStart = std::max(latestStart, s.start);
        earliestEnd = std::min(earliestEnd, s.end);
    }
    // Every spectrum must step between 5 and 10 nm.
    if (finest <= 4 || coarsest > 10)
        return kStatusWrongSpace;
    // A start below 1 asks for the range all spectra share: the latest start, the earliest end and
    // the coarsest step; for example, 380–730 at 10 and 400–700 at 5 give 400–700 at 10.
    if (start < 1) {
        start = latestStart;
        end = earliestEnd;
        step = coarsest;
    }
    for (int i = 0; i < count; ++i)
        Spectral2Spectral(&patches[i].spectrum, static_cast<short>(start), static_cast<short>(end),
                          static_cast<short>(step));
    return kStatusOk;
}
