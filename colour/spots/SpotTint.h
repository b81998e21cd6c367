#pragma once

// Tints are percentages 0..100; the tint curves hold 256 entries, so a tint is read at table
// index round(tint * 2.55), rounding half away from zero in double precision. Indices outside
// the table are pinned to its ends; a tint that is not a number reads entry 0.
constexpr int kTintTableSize = 256;
constexpr double kTintToIndex = 2.55;

inline int tintTableIndex(double tint)
{
    const double x = tint * kTintToIndex;
    if (!(x > 0.0))
        return 0;
    const double r = x + 0.5;
    return r >= kTintTableSize - 1 ? kTintTableSize - 1 : static_cast<int>(r);
}
