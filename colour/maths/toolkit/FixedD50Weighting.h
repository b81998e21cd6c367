#pragma once

#include "colour/maths/records/ColourRecords.h"

// X, Y, Z weights of D50 and the 2° observer at 400-700 nm in 10 nm steps (rows 0-30; row 31
// is zero). Column sums 96421, 99997, 82524.
extern const float Ill_D50_2deg_400_700[32][3];

// XYZ under D50 of 31 reflectances (0..100) at 400, 410, ..., 700 nm, normalised by the weights'
// Y sum so that a perfect reflecting diffuser has Y = 100. The short argument is not read.
void Spectral2XYZ(const float* r, XYZCol* out, short unused);
