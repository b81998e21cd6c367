#pragma once

class CollectData;

// The CMYK primaries as C, M, Y, K percent.
extern const float red_cmyk[4];
extern const float yellow_cmyk[4];
extern const float green_cmyk[4];
extern const float cyan_cmyk[4];
extern const float blue_cmyk[4];
extern const float magenta_cmyk[4];

// Appends to out the primary patches of the chart (control tags P + hue letter) in hue order:
// R, O, Y, G, C, B, M when the chart has exactly seven, else R, Y, G, C, B, M, looking for as
// many letters as there are P patches. Device values from ref, L*a*b* from meas.
short ExtractPrimaryData(CollectData* ref, CollectData* meas, CollectData** out);

// Appends to out the patches of a CMYK set whose device values are exactly a CMYK primary, in
// the order red, yellow, green, cyan, blue, magenta. -32765 for a set that is not CMYK (out
// untouched).
short ExtractPrimaryCMYKData(CollectData* set, CollectData** out);

// Appends to out the LC control patches (device values from ref, L*a*b* from meas); -2 when
// the lightness of out's patches spreads by more than 2.5, else 0.
short ExtractControlData(CollectData* ref, CollectData* meas, CollectData** out);
