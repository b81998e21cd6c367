#pragma once

// The values halfway between neighbouring samples of a smooth tone curve through n samples
// (2 <= n <= 60): the curve is the 65536-entry control-point curve of the measurement library
// with control points (100 k / (n - 1), value_k / 2), read at the table entry halfway between
// the entries of samples k and k + 1, as 16-bit value / 655.35 * 2.
//
// Only the table entries that are read are computed, from the samples that average into them,
// so no table is built; the results are those of the full curve.
void toneCurveMidpoints(const double* values, int n, double* mids);
