#pragma once

class CollectData;
class Curves;

// Grey curves: device value (percent) to L* through the neutral patches of a set (RGB with equal
// channels or a single channel, CMY with equal channels, CMYK with C = M = Y = 0), and the
// inverse curve (control points exchanged, 16-bit table reversed end for end).

// The neutral patches as control points of grey, from the first patch to the last, or with
// reverse from the last to the first after a point (0, 0); a point at the device value of the
// one before it is skipped. -1 for fewer than 2 points (the points stay in grey's control points,
// no table is recomputed); -32756 for more points than a curve holds.
short ExtractGrayCurves(CollectData* set, Curves* grey, Curves* inverse, bool reverse);
// MergeData of the two sets (its -32767 at once), then the grey curves of meas.
short ExtractGrayCurves(CollectData* ref, CollectData* meas, Curves* grey, Curves* inverse, bool reverse);

// A power law L* = y0 x^p fitted to the neutral points (weighted least squares of the logarithms,
// weight x^2), sampled into the control points of curve over 0..xMax; inverse as above. -1 when
// there is no usable point, -2 when all usable points share one device value. The points and the
// fit are written to the standard error stream.
short FitGrayCurves(CollectData* set, Curves* curve, Curves* inverse);
