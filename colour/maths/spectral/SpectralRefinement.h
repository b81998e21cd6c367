#pragma once

#include "colour/maths/records/Spectrum.h"
#include "colour/maths/spectral/StandardTables.h"

// Copies an illuminant table into a spectrum (values widened to double). Samples beyond the
// table keep their contents; when the table's end lies before its start only the range is copied.
void Illu2Spectral(const ILLUM_COEFFS* table, SPECTRUM* s);

// Halve the step by linear midpoints, in place. Nothing happens unless the step is 20 (10), or
// when the halved spectrum would not fit the record (more than 60 samples).
void Spectral20toSpectral10(SPECTRUM* s);
void Spectral10toSpectral5(SPECTRUM* s);

// Halve the step through a smooth tone curve through the samples (reflectances up to 200), in
// place. Nothing happens (result 0) unless the step is 20 (10). A spectrum of more than 60
// samples does not fit the record once halved: -32756, and it stays unchanged.
short Spectral20toSpectral10c(SPECTRUM* s);
short Spectral10toSpectral5c(SPECTRUM* s);

// Re-grids a spectrum by linear interpolation onto the multiples of `step` within its range, in
// place. False, and the spectrum unchanged, when it has fewer than two samples, no multiple of
// `step` lies in its range, or the result would not fit the record.
bool SpectralResample(SPECTRUM* s, int step);

// Puts a spectrum on the grid `grid` names (its start, step and end) by the same linear
// interpolation, its end values held beyond its own range (as the weighting extends a short
// spectrum), so that two measurements of one colour on different grids give the same values on
// one. *out takes the grid's range and values; false, and *out unchanged, when s holds no sample
// or the grid is no grid a record can hold.
bool SpectralOntoGrid(const SPECTRUM& s, const SPECTRUM& grid, SPECTRUM* out);

// Most samples a spectrum may have for its step to be halved within the record.
constexpr int kMaxSamplesToHalve = kSpectrumSamples / 2; // 60 samples become 119
