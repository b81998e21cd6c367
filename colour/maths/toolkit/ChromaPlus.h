#pragma once

#include "colour/maths/records/Spectrum.h"

class CollectData;
class Curves;

// Widens the gamut of a CMY or CMYK grid chart: every patch at 100 in C, M or Y gets a
// companion at 110 in that channel (its name ending in '+'), its Lab or spectrum extrapolated
// from the grid node one step back in every channel at 100; the device values are then rescaled
// into 0..100 and the three curves' outputs scaled by 110 / 100 (tables not recomputed); XYZ and
// Lab follow (under illuminant for spectra). -32765 for other device spaces; mGetKLevels's
// status; -1 when a grid neighbour lies before the first patch and -32756 when it has the same
// value (the set then holds the companions made so far); -108 out of memory.
short CreateChromaPlusColors(CollectData** set, Curves** curves, SPECTRUM* illuminant);
