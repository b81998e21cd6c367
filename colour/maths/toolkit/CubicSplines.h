#pragma once

#include <vector>

// Interpolating cubic splines in one to four dimensions over rectangular grids. Abscissae are
// strictly ascending floats, n >= 2 on every axis. natural selects a second derivative of 0 at
// both ends; otherwise the first derivative is 0 there. The set-up fills a table of second
// derivatives (y2, shaped as y) that the evaluation reads; a position outside the abscissae is
// extrapolated with the end interval's cubic.
//
// Every function returns 0, or -32756 for input it cannot use (fewer than two points, abscissae
// not strictly ascending) and -108 when a work array cannot be allocated; the outputs are then
// left as they were.
//
// Grids: nested form, y[i][j]... with the last axis innermost; flat form, one row-major array
// with the last axis running fastest. The set-up of a grid only reads its last axis.

struct xyPair
{
    float x;
    float y;
};

short spl1init(float const* x, float const* y, int n, bool natural, float* y2);
short spl1inter(float const* x, float const* y, float const* y2, int n, float xv, float* yv);
// The natural spline through (x_i, scale · y_i) at xv; not a number for unusable points.
float spline1(std::vector<xyPair> pts, float scale, float xv);

short spl2init(float const* x1, float const* x2, float const* const* y, int len1, int len2, bool natural, float** y2);
short spl2inter(float const* x1, float const* x2, float const* const* y, float const* const* y2, int len1, int len2,
                bool natural, float x1v, float x2v, float* out);
short spl2init(float const* x1, float const* x2, float const* y, int len1, int len2, bool natural, float* y2);
short spl2inter(float const* x1, float const* x2, float const* y, float const* y2, int len1, int len2, bool natural,
                float x1v, float x2v, float* out);

short spl3init(float const* x1, float const* x2, float const* x3, float const* const* const* y, int len1, int len2,
               int len3, bool natural, float*** y2);
short spl3inter(float const* x1, float const* x2, float const* x3, float const* const* const* y,
                float const* const* const* y2, int len1, int len2, int len3, bool natural, float x1v, float x2v,
                float x3v, float* out);
short spl3init(float const* x1, float const* x2, float const* x3, float const* y, int len1, int len2, int len3,
               bool natural, float* y2);
short spl3inter(float const* x1, float const* x2, float const* x3, float const* y, float const* y2, int len1, int len2,
                int len3, bool natural, float x1v, float x2v, float x3v, float* out);

short spl4init(float const* x1, float const* x2, float const* x3, float const* x4, float const* const* const* const* y,
               int len1, int len2, int len3, int len4, bool natural, float**** y2);
short spl4inter(float const* x1, float const* x2, float const* x3, float const* x4, float const* const* const* const* y,
                float const* const* const* const* y2, int len1, int len2, int len3, int len4, bool natural, float x1v,
                float x2v, float x3v, float x4v, float* out);
short spl4init(float const* x1, float const* x2, float const* x3, float const* x4, float const* y, int len1, int len2,
               int len3, int len4, bool natural, float* y2);
short spl4inter(float const* x1, float const* x2, float const* x3, float const* x4, float const* y, float const* y2,
                int len1, int len2, int len3, int len4, bool natural, float x1v, float x2v, float x3v, float x4v,
                float* out);
