#pragma once

// n points (x ascending) of a one-dimensional table.
struct FLOAT_LUT
{
    short count;
    const float (*points)[2]; // count pairs x, y
};

// Linear between the two points around x; the first y at or before the first x, the last y
// beyond the last x; 0 for an empty table.
float Interpolate_1D_Float(float x, const FLOAT_LUT* lut);
// Linear between values[trunc(x)] and the next; positions at or beyond n - 1 give the last
// value, positions below 0 the first; 0 for an empty table.
float Interpolate_1D_LUT(float x, const short* values, short n);
