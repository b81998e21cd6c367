#pragma once

#include "colour/maths/records/ColourRecords.h"
#include "colour/maths/records/Spectrum.h"
#include "colour/maths/spectral/StandardTables.h"

// Spectra to XYZ, CIELAB and Hunter Lab. Reflectance spectra are on the 0..100 scale; every
// form normalises by the illuminant-weighted sum of ȳ over the wavelengths used
// (k = 100 / Σ S ȳ), so a perfect reflecting diffuser has Y = 100 under every illuminant and
// the table and spectrum forms agree. Reflectance spectra shorter than the observer's range
// are first extended to it by repeating their end values (ASTM E308), so that a spectrum
// measured over 400..700 nm gives the colour of the whole range. 20 nm spectra are refined to 10 nm through a smooth
// tone curve and 10 nm ones to 5 nm by midpoints before weighting; spectra that would not fit
// the record once refined are first cut to the wavelengths the observer and illuminant cover.
//
// The input spectra are never changed. A null or out-of-range table index leaves the output
// as it was; a pairing of wavelength steps that cannot be weighted (or a spectrum that still
// does not fit) gives XYZ (0, 0, 0), and the Lab forms then leave lab unwritten. Without any
// wavelength common to all series the result is not a number. No state: thread-safe.

// Table weighting under entry i of an illuminant table and entry j of an observer table.
void Spectral2XYZ(const SPECTRUM* s, XYZCol* out, const ILLUM_COEFFS* const* ills, short i,
                  const XYZ_COEFFS* const* obs, short j);
// The same under D50 (Illuminants entry 4) and the 2° observer (Observers entry 0).
void Spectral2XYZ(const SPECTRUM* s, XYZCol* out);
// direct: table weighting on the spectrum's own grid (10 nm spectra weighted at 10 nm, 20 nm
// ones refined to 10 nm only). Otherwise the table is copied into a spectrum and weighted as by
// the spectrum form.
void Spectral2XYZ(const SPECTRUM* s, XYZCol* out, const ILLUM_COEFFS* const* ills, short i,
                  const XYZ_COEFFS* const* obs, short j, bool direct);
void Spectral2XYZ(const SPECTRUM* s, XYZCol* out, bool direct);
// Weighting under an illuminant given as a spectrum, on its own scale.
void Spectral2XYZ(const SPECTRUM* s, XYZCol* out, const SPECTRUM* ill, const XYZ_COEFFS* const* obs, short j);
// No illuminant: the XYZ of a light on its own scale, over the light's own range (Y is the ȳ-weighted mean of the
// spectrum's values). Spectra whose step is neither the observer's nor twice or half of it give
// (0, 0, 0).
void Spectral2XYZ(const SPECTRUM* s, XYZCol* out, const XYZ_COEFFS* const* obs, short j);

// Spectrum weighting after extending s to the observer's range, then CIELAB against the
// illuminant's own white scaled to Y = 100.
void Spectral2XYZLAB(const SPECTRUM* s, XYZCol* xyz, LABCol* lab, const SPECTRUM* ill,
                     const XYZ_COEFFS* const* obs, short j);
void Spectral2XYZLAB(const SPECTRUM* s, XYZCol* xyz, LABCol* lab);
void Spectral2XYZLAB(const SPECTRUM* s, XYZCol* xyz, LABCol* lab, const SPECTRUM* ill);
// As Spectral2XYZLAB, with Hunter L, a, b in lab.
void Spectral2XYZHunterLAB(const SPECTRUM* s, XYZCol* xyz, LABCol* lab, const SPECTRUM* ill,
                           const XYZ_COEFFS* const* obs, short j);

// Cuts s, in place, to the wavelengths where both the illuminant table and the observer have
// values, the range a spectrum is weighed over: what lies beyond carries no weight. The sample at
// or before the first of them and the one at or after the last are kept, so that the weighting
// walks the same grid and interpolates as it did. False, and s unchanged, where none of its
// wavelengths lies within that range.
bool SpectralCutToWeighed(SPECTRUM* s, const ILLUM_COEFFS& ill, const XYZ_COEFFS& obs);

// The CIELAB inverse (X, Y, Z limited to 0..200) against the white that Spectral2XYZLAB uses
// for the same illuminant and observer, so that it undoes that function. A bad observer index
// leaves out as it was.
void Lab2XYZ(const LABCol* lab, XYZCol* out, const SPECTRUM* ill, const XYZ_COEFFS* const* obs, short j);
