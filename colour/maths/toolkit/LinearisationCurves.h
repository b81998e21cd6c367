#pragma once

class CollectData;
class Curves;

// Tone curves from the ramps of a CMY or CMYK chart (device values in percent). The
// colorimetry of a patch comes from its spectrum's XYZ, its XYZ or its Lab as the set's codes
// say; a set without any passes the previous patch's value on. At most 101 points are taken
// per curve. Each returns 0.

// Per-channel curves from the single-channel ramps, each opened by the paper: C against X, M
// against Y, Y against Z and, for a set of four channels, K against the L* of Y alone. The points
// stay in chart order; the tables are not recomputed. A chart without a pure cyan step gives the
// C, M and Y curves the points of all its patches in order.
short CollectLins(Curves** lins, CollectData* set);

// One curve, x = 100 - C against L* normalised to the most inked patch (0) and 100, from the
// patches with C = M = Y and no K; recomputed.
short CollectCMYLins(Curves* curve, CollectData* set);
// The same over the K levels of the chart, each level taking its patch of C = M = Y closest to K.
short CollectCMYKLins(Curves* curve, CollectData* set);
// The same from the K ramp (C = M = Y = 0).
short CollectKLin(Curves* curve, CollectData* set);

// Makes each of n (at most 4) falling curves monotone: the last point no higher than the one
// before it, the points before the curve's maximum raised to it, then no point higher than its
// predecessor; recomputed.
void CheckLins(Curves** lins, short n);

// Thins a curve to n points (every ctrlCount / n-th point and the last); nothing changes when
// that step is below 2. The tables are not recomputed.
short ReduceLin(Curves* curve, short n);
