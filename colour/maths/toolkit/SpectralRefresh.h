#pragma once

#include "colour/maths/records/Spectrum.h"

class CollectData;

// Recomputes XYZ and Lab of every patch from its spectrum: under illuminant with the 2° observer
// when it holds a spectrum (end 1 or more), otherwise with the default colorimetry, which stops
// at the first patch whose step is neither 10 nor 5 nm. When every patch was converted the set
// is marked as holding XYZ (its device space when it has no measurement space, else its
// measurement space).
void RefreshFromSpectra(CollectData* set, const SPECTRUM* illuminant);
