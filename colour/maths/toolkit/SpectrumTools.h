#pragma once

#include "colour/maths/records/Spectrum.h"
#include "colour/maths/spectral/StandardTables.h"

// Tools that change the sampling of a spectrum, and the specular correction. All work in place
// or on copies, keep no state and never write beyond the record's 120 samples: a result range
// that would hold more samples ends at the last wavelength the record holds.

// Re-grids s to start..end at step. The new samples are every (step / old step)-th old sample,
// no interpolation; wavelengths outside the old range become 0. A step finer than the old one
// (or a record without a step) leaves s unchanged. The new step should be a multiple of the old.
void Spectral2Spectral(SPECTRUM* s, short start, short end, short step);

// Extends s at its own step to cover start..end: wavelengths below the old range take the first
// sample, those above it the last. The fourth argument is not read. An empty record stays as it is.
void SpectralExpand(SPECTRUM* s, short start, short end, short unused);

// The specular part of a measurement in percent, 380-780 nm at 5 nm.
extern const float Spin2Spex_Coeffs[81];
extern const ILLUM_COEFFS Spin2Spex_tbl;

// out = in with the specular part removed at 380..780 nm (read at 10 nm for a 10 nm spectrum);
// samples outside that range are copied as they are.
void Spin2Spex(const SPECTRUM* in, SPECTRUM* out);
