#pragma once

#include "colour/maths/toolkit/FloatArray.h"

class CollectData;

// The regular device-value grids of a chart: levels counted per channel, and the complete
// n x n x n grid (RGB, CMY) or one C x M x Y grid per K level (CMYK), first channel slowest.

// The distinct values of device slot channel, ascending, into array (values malloc'ed).
// RGB, CMY and CMYK sets only (else -32765); -32756 for a channel outside the slots; -108 when
// the values cannot be allocated (count 0).
short CountColors(CollectData** set, FLOAT_ARRAY* array, short channel);
// The same among the patches whose K (slot 3) equals K; CMYK sets only.
short CountColors(CollectData** set, FLOAT_ARRAY* array, short channel, float K);
// The distinct K values of a CMYK set, ascending.
short CountBlacks(CollectData** set, FLOAT_ARRAY* array);
// n-colour sets have no level count: always -32765.
short CountColors_nD(CollectData** set, FLOAT_ARRAY* array, short channel, float K);

// How many of the device values in slots 0 to 2 of all patches equal v (a patch counts up to
// three times). RGB and CMY sets only (else -32765, *n untouched).
short CountOccurrence(CollectData** set, float v, int* n);
// The same over the patches whose K equals K; CMYK sets only.
short CountOccurrence(CollectData** set, float v, int* n, float K);

// Prunes levels until every combination of them exists in set (a level other than the two
// extremes that no mixture uses goes first; then, for each missing combination, the least used
// of its levels), then, with two levels or more, appends the grid's patches to out (first
// channel slowest), writing from index *next on and advancing *next. -32764 when *next is not
// within out.
short CopyGrid(CollectData** set, CollectData** out, FLOAT_ARRAY* levels, float K, int* next);

// Replaces the set by its grid, or for CMYK by its grids in ascending K (a K level whose C
// levels do not reach 100 gives none; a grid larger than those of the levels before it replaces
// them). -32765 for other device spaces; -32755 when the result does not end with the extreme
// patch (255 in every channel for RGB, 100 otherwise); a counting or copying status.
short ExtractTargetGrid(CollectData** set);
// MergeData of the two sets (its -32767 at once), then the grid of meas.
short ExtractTargetGrid(CollectData** ref, CollectData** meas);
