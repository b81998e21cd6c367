#pragma once

#include "colour/maths/records/ColourRecords.h"
#include "colour/maths/records/Spectrum.h"
#include "colour/maths/spectral/StandardTables.h"

// Writes into out a 400-700 nm, 10 nm reflectance spectrum (0..100) whose colour under the
// illuminant spectrum ill and observer entry j approaches target (Y = 100 scale): a flat level
// of the target's lightness, then up to 11 rounds of raising or lowering the blue, red and
// green bands towards the target's Z, X and Y, keeping the spectrum of smallest CIEDE2000.
// Returns 0; -32765 (out unchanged) when the observer entry is missing or the illuminant
// cannot be weighted with it.
short XYZ2Spectral_iterate(const XYZCol* target, SPECTRUM* out, const SPECTRUM* ill,
                           const XYZ_COEFFS* const* obs, short j);
