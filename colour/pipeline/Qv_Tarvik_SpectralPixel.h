#pragma once

#include "colour/maths/records/ColourRecords.h"
#include "colour/maths/records/Spectrum.h"

#include <cstdint>

// The reading of spectral image pixels shared by the densitometer, the export and the hot
// folders: n channel values spread evenly over 400..700 nm, weighted into XYZ. The light of an
// image's set-up is made in app/pipeline/Qv_Tarvik_SpectralSettings.h.
namespace Qv_Tarvik_SpectralPixel {

// Fills s from n values already in percent reflectance: start 400 nm, step 300 / (n - 1) nm in
// whole nanometres, and an end that covers exactly the n values (700 nm whenever 300 is a
// multiple of n - 1). False, s untouched, for fewer than two values or more than the record
// holds: such pixels have no spectrum.
bool toSpectrum(const double* percent, int n, SPECTRUM* s);

// The light and observer a spectral image's spectra are weighted under.
struct SpectralLight
{
    // 0 (CIE 1931 2°) or 1 (CIE 1964 10°); anything else is none.
    int observer = 0;
    // An entry of the illuminant table, or negative.
    int illuminantIndex = -1;
    // The image's light file, read by loadIlluminantSpectrum; not owned, may be null.
    const SPECTRUM* spectrum = nullptr;
};

// Whether the light is weighed from the tables (a known observer and a table illuminant), which
// come before its file: a light file is weighed under only where this is false.
bool fromTable(const SpectralLight& light);

// XYZ on the Y = 100 scale, in the connection space (D50). With a known observer and a table
// illuminant, the table weighting under both: a white lit by that light keeps the light's
// colour. Otherwise, with a light file, the weighting under its spectrum and the observer (2°
// when none is known), taken relative to the light's own white as the eye adapted to it sees
// it: a perfect white reads as the D50 white, Lab (100, 0, 0), under any light file. Otherwise
// the plain D50, 2° weighting. False, with xyz (0, 0, 0), when the spectrum cannot be weighted:
// its wavelength step does not pair with the weighting tables or the light, or the weighting
// gives no number. Such a pixel has no colour, which is not the colour black.
bool toXYZ(const SPECTRUM& s, const SpectralLight& light, XYZCol* xyz);

// One row of a spectral image as the image's buffer holds it: width pixels of channels values
// each, one after the other, of one sample type: 1 for 8-bit and 2 for 16-bit words, 3 for floats
// (0..1 of full reflectance); 0, or no samples, for a row the image does not have.
struct SampleRow
{
    const void* samples = nullptr;
    int sampleType = 0;
    unsigned width = 0;
    unsigned channels = 0;
};

// Pixel x of a row of a spectral image as XYZ weighted as toXYZ does. False when the row has no
// such pixel, or the pixel has no spectrum or cannot be weighted.
bool pixelToXYZ(const SampleRow& row, unsigned x, const SpectralLight& light, XYZCol* xyz);

// The 16-bit ICC XYZ encoding of one value on the Y = 100 scale (100 is 32768): rounded half
// away from zero and held to 0..65535.
std::uint16_t xyzSample(double value);

// A row of a spectral image as 16-bit ICC XYZ, three words a pixel, each pixel as pixelToXYZ
// gives it. False when the row has no samples, or a pixel has no spectrum or cannot be weighted.
bool rowToXYZ(const SampleRow& row, const SpectralLight& light, std::uint16_t* xyz);

} // namespace Qv_Tarvik_SpectralPixel
