#pragma once

#include "colour/maths/records/Spectrum.h"

class CollectData;

// Noise reduction on a chart's set before profiling. Device values are compared over as many
// channels as the set's device space has (NumberOfChannels); a set with spectra is treated by
// its spectra (then XYZ and Lab recomputed under illuminant, a record without spectrum meaning
// the default colorimetry), other sets by their XYZ or Lab.

// Gives every group of patches with equal device values the mean of their XYZ (or spectra);
// Lab follows unless the first patch holds no XYZ (X -1). Always 0.
short AverageDoublettes(CollectData* set, SPECTRUM* illuminant);

// Smooths each single-channel wedge (the patches with every other channel 0, paper included)
// along its channel: each inner step moves by strength (0 none, 1 full) towards the mean of
// itself and the linear interpolation of its neighbours; repeated steps take the new value. The
// inner steps and the repeats are marked for Blend3DGrids to pass over once. Always 0.
short Smooth1DWedges(CollectData* set, float strength, SPECTRUM* illuminant);
