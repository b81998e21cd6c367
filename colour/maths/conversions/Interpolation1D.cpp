/*
 * Linear lookups in one-dimensional tables: Interpolate_1D_Float walks (x, y) points until the
 * first x at or above the input, and Interpolate_1D_LUT indexes evenly spaced shorts by the
 * input's whole part.
 */
#include "colour/maths/conversions/Interpolation1D.h"

float Interpolate_1D_Float(float x, const FLOAT_LUT* lut)
{
    if (!lut || lut->count < 1 || !lut->points)
        return 0.0f;
    const float (*p)[2] = lut->points;
    for (int i = 0; i < lut->count; ++i) {
        if (x <= p[i][0]) {
            if (i == 0)
                return p[0][1];
            if (p[i][1] == p[i - 1][1])
                return p[i][1];
            return p[i - 1][1] + (p[i][1] - p[i - 1][1]) * (x - p[i - 1][0]) / (p[i][0] - p[i - 1][0]);
        }
    }
    return p[lut->count - 1][1];
}

float Interpolate_1D_LUT(float x, const short* values, short n)
{
    if (!values || n < 1)
        return 0.0f;
    // The negated test also sends a NaN position to the first value.
    if (!(x >= 0))
        return values[0];
    if (x >= n - 1)
        return values[n - 1];
    const int i = static_cast<int>(x);
    // For values {0, 10, 20, 30} and x = 2.25: i = 2 and f = 0.25, giving 20 × 0.75 + 30 × 0.25 =
    // 22.5.
    const float f = x - static_cast<float>(i);
    const int hi = i + 1 < n ? i + 1 : n - 1;
    return values[i] * (1.0f - f) + values[hi] * f;
}
