#pragma once

#include "colour/maths/records/ColourRecords.h"
#include "colour/maths/records/Spectrum.h"

// ISO 5-3 status T, E, I and A density responses as linear weights at 400-700 nm in 10 nm steps
// (31 rows of blue, green, red, visual), each column summing to about 100000. The visual column
// is the same in all four; status E differs from status T in the blue column only.
extern const float StatusT_400_700[31][4];
extern const float StatusE_400_700[31][4];
extern const float StatusI_400_700[31][4];
extern const float StatusA_400_700[31][4];

// Status densities of a reflectance spectrum (0..100): C from the red filter, M green, Y blue,
// K visual. The spectrum is read on a 400-700 nm, 10 nm copy (as Spectral2Spectral makes it; a
// step that does not divide 10 nm is read as it stands). A reflectance factor above 1 gives
// density 0; a factor of 0 an infinite density. s is not changed.
void Spectral2StatusT(const SPECTRUM* s, CMYKCol* d);
void Spectral2StatusE(const SPECTRUM* s, CMYKCol* d);
void Spectral2StatusI(const SPECTRUM* s, CMYKCol* d);
void Spectral2StatusA(const SPECTRUM* s, CMYKCol* d);
