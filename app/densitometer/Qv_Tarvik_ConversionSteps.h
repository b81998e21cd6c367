#pragma once

class Qv_ColorImageIF;
class Qv_ColorProfileIF;
class RawImage;

// The steps of turning an image's pixels into a file's pixels that the densitometer export and
// the hot folders share.
namespace Qv_Tarvik_ConversionSteps {

// The colour space a multichannel image is matched in: the profile's own when it is CMYK or
// a multichannel space of no more channels than the image has, else the image's.
int matchSpace(int imageSpace, const Qv_ColorProfileIF* profile);

// Float samples (0..1) as 16-bit words, NaN as 0, since the colour match takes no floats.
// False when the words cannot be allocated.
bool floatsToWords(const RawImage& floats, RawImage& words);

// Matches source into destination from `from` to `to`, through `work` first when one is given.
// A camera profile takes the colour temperature; every intent but absolute colorimetric
// (3) writes into a D50 media white.
bool matchThroughWork(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination, const Qv_ColorProfileIF& from,
                      const Qv_ColorProfileIF* work, int workIntent, const Qv_ColorProfileIF& to, int intent,
                      double temperature);

} // namespace Qv_Tarvik_ConversionSteps
