/*
 * Fits interpolating cubic splines by solving for second derivatives, and evaluates them in one to
 * four dimensions. Set-up of a grid stores second derivatives only along the last axis, one row at
 * a time. Evaluation then reduces the grid one axis at a time: it evaluates each sub-grid at the
 * remaining coordinates and fits a fresh one-dimensional spline through those results along the
 * first axis. The flat and nested helpers run the same recursion and differ only in how they reach
 * a sub-grid, by stride offset into one array or by one pointer level. spl1init and spl1inter do
 * the one-dimensional work for all of them.
 */
#include "colour/maths/toolkit/CubicSplines.h"

#include "colour/maths/records/MeasurementStatus.h"

#include <limits>
#include <memory>
#include <new>

namespace {

// Returns null instead of throwing when allocation fails; callers report this as
// kStatusOutOfMemory.
std::unique_ptr<float[]> workArray(int n)
{
    return std::unique_ptr<float[]>(new (std::nothrow) float[static_cast<std::size_t>(n)]);
}

// The negated comparison also rejects equal neighbours and NaN abscissae, since neither is
// strictly greater.
bool usableAbscissae(float const* x, int n)
{
    if (!x || n < 2)
        return false;
    for (int i = 1; i < n; ++i)
        if (!(x[i] > x[i - 1]))
            return false;
    return true;
}

// --- flat grids: dims axes, the last running fastest ---------------------------------------

long long strideOf(const int* lens, int dims)
{
    // The number of values one step along the first axis spans: the product of every length but
    // the first. For lengths {3, 4, 5} it is 20.
    long long s = 1;
    for (int d = 1; d < dims; ++d)
        s *= lens[d];
    return s;
}

bool usableLengths(const int* lens, int dims)
{
    for (int d = 0; d < dims; ++d)
        if (lens[d] < 2)
            return false;
    return true;
}

short initFlat(float const* xLast, float const* y, const int* lens, int dims, bool natural, float* y2)
{
    if (!usableLengths(lens, dims))
        return kStatusUnusableData;
    const int n = lens[dims - 1];
    // The number of rows along the last axis is the total count divided by the row length. For
    // lengths {3, 4, 5} that is 20 / 5 x 3 = 12 rows of 5, each with its own second derivatives at
    // offset line x n.
    const long long lines = strideOf(lens, dims) / n * lens[0];
    for (long long line = 0; line < lines; ++line) {
        const short s = spl1init(xLast, y + line * n, n, natural, y2 + line * n);
        if (s != kStatusOk)
            return s;
    }
    return kStatusOk;
}

short evalFlat(float const* const* axes, const int* lens, int dims, float const* y, float const* y2, bool natural,
               const float* pos, float* out)
{
    if (dims == 1)
        return spl1inter(axes[0], y, y2, lens[0], pos[0], out);
    const int n = lens[0];
    if (!usableLengths(lens, dims))
        return kStatusUnusableData;
    const auto t = workArray(n);
    const auto u = workArray(n);
    if (!t || !u)
        return kStatusOutOfMemory;
    const long long stride = strideOf(lens, dims);
    // Each slice along the first axis is reduced to one value at the remaining coordinates, then a
    // spline through these n values is fitted on the spot. Every evaluation therefore visits the
    // whole grid, not just the neighbourhood of pos.
    for (int i = 0; i < n; ++i) {
        const short s = evalFlat(axes + 1, lens + 1, dims - 1, y + i * stride, y2 + i * stride, natural, pos + 1, &t[i]);
        if (s != kStatusOk)
            return s;
    }
    const short s = spl1init(axes[0], t.get(), n, natural, u.get());
    if (s != kStatusOk)
        return s;
    return spl1inter(axes[0], t.get(), u.get(), n, pos[0], out);
}

// --- nested grids ------------------------------------------------------------------------

short initNested(float const* xLast, const int* lens, float const* y, float* y2, bool natural)
{
    // Chosen by overload resolution once y is a plain row. lens[0] is then the innermost axis's
    // length, because each nesting level has consumed one length.
    return spl1init(xLast, y, lens[0], natural, y2);
}

template <typename Y, typename Y2>
short initNested(float const* xLast, const int* lens, Y y, Y2 y2, bool natural)
{
    // A null row pointer at any nesting level stops the set-up with kStatusUnusableData.
    if (lens[0] < 2 || !y || !y2)
        return kStatusUnusableData;
    for (int i = 0; i < lens[0]; ++i) {
        const short s = initNested(xLast, lens + 1, y[i], y2[i], natural);
        if (s != kStatusOk)
            return s;
    }
    return kStatusOk;
}

short evalNested(float const* const* axes, const int* lens, float const* y, float const* y2, bool, const float* pos,
                 float* out)
{
    return spl1inter(axes[0], y, y2, lens[0], pos[0], out);
}

template <typename Y, typename Y2>
short evalNested(float const* const* axes, const int* lens, Y y, Y2 y2, bool natural, const float* pos, float* out)
{
    const int n = lens[0];
    if (n < 2 || !y || !y2)
        return kStatusUnusableData;
    const auto t = workArray(n);
    const auto u = workArray(n);
    if (!t || !u)
        return kStatusOutOfMemory;
    for (int i = 0; i < n; ++i) {
        const short s = evalNested(axes + 1, lens + 1, y[i], y2[i], natural, pos + 1, &t[i]);
        if (s != kStatusOk)
            return s;
    }
    const short s = spl1init(axes[0], t.get(), n, natural, u.get());
    if (s != kStatusOk)
        return s;
    return spl1inter(axes[0], t.get(), u.get(), n, pos[0], out);
}

} // namespace

short spl1init(float const* x, float const* y, int n, bool natural, float* y2)
{
    if (!usableAbscissae(x, n) || !y || !y2)
        return kStatusUnusableData;
    const auto u = workArray(n);
    if (!u)
        return kStatusOutOfMemory;
    // With natural ends, the second derivative at x[0] is 0. Otherwise the first equation of the
    // system forces a zero slope there.
    if (natural) {
        y2[0] = 0;
        u[0] = 0;
    } else {
        const double h = static_cast<double>(x[1]) - x[0];
        y2[0] = -0.5f;
        u[0] = static_cast<float>((3.0 / h) * ((static_cast<double>(y[1]) - y[0]) / h));
    }
    // Forward sweep of the tridiagonal system. y2 temporarily holds the elimination factor and u
    // the reduced right-hand side; both are computed in double and stored as float.
    for (int i = 1; i < n - 1; ++i) {
        const double sig = (static_cast<double>(x[i]) - x[i - 1]) / (static_cast<double>(x[i + 1]) - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = static_cast<float>((sig - 1.0) / p);
        const double slopes = (static_cast<double>(y[i + 1]) - y[i]) / (static_cast<double>(x[i + 1]) - x[i]) -
                              (static_cast<double>(y[i]) - y[i - 1]) / (static_cast<double>(x[i]) - x[i - 1]);
        u[i] = static_cast<float>((6.0 * slopes / (static_cast<double>(x[i + 1]) - x[i - 1]) - sig * u[i - 1]) / p);
    }
    double qn = 0, un = 0;
    if (!natural) {
        const double h = static_cast<double>(x[n - 1]) - x[n - 2];
        qn = 0.5;
        un = (3.0 / h) * (0.0 - (static_cast<double>(y[n - 1]) - y[n - 2]) / h);
    }
    // With natural ends qn and un are 0, so the last second derivative is 0, and back-substitution
    // fills the rest. Clamped example with x = {0, 1} and y = {0, 1}: u[0] = 3, un = -3, y2[1] =
    // (-3 - 1.5) / 0.75 = -6 and y2[0] = -0.5 x -6 + 3 = 6, the second derivatives of 3x² - 2x³.
    y2[n - 1] = static_cast<float>((un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0));
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
    return kStatusOk;
}

short spl1inter(float const* x, float const* y, float const* y2, int n, float xv, float* yv)
{
    if (!x || !y || !y2 || !yv || n < 2)
        return kStatusUnusableData;
    // Bisection leaves x[lo] <= xv < x[hi] inside the range. Below x[0], or at or above x[n-1], it
    // settles on the first or last interval, which is then extrapolated. Ascending order is
    // assumed here, not checked.
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (xv < x[mid])
            hi = mid;
        else
            lo = mid;
    }
    const double h = static_cast<double>(x[hi]) - x[lo];
    if (!(h != 0.0)) // equal abscissae around xv: no interval to evaluate
        return kStatusUnusableData;
    // a and b are the linear weights of the interval's ends, with a + b = 1, and the cubic term
    // vanishes at both ends. In the clamped example at xv = 0.25: a = 0.75, b = 0.25, the linear
    // part is 0.25 and the correction is (-0.328125 x 6 - 0.234375 x -6) / 6 = -0.09375, giving
    // 0.15625.
    const double a = (x[hi] - static_cast<double>(xv)) / h;
    const double b = (static_cast<double>(xv) - x[lo]) / h;
    *yv = static_cast<float>(a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * h * h / 6.0);
    return kStatusOk;
}

float spline1(std::vector<xyPair> pts, float scale, float xv)
{
    const int n = static_cast<int>(pts.size());
    std::vector<float> x(pts.size()), y(pts.size()), y2(pts.size());
    for (int i = 0; i < n; ++i) {
        x[i] = pts[i].x;
        y[i] = scale * pts[i].y;
    }
    // Starts as NaN, so an unusable or empty point set, or a failed evaluation, yields not a
    // number.
    float value = std::numeric_limits<float>::quiet_NaN();
    if (spl1init(x.data(), y.data(), n, true, y2.data()) == kStatusOk)
        spl1inter(x.data(), y.data(), y2.data(), n, xv, &value);
    return value;
}

// The first axis is not read, because set-up fits only rows along the last axis.
short spl2init(float const*, float const* x2, float const* const* y, int len1, int len2, bool natural, float** y2)
{
    const int lens[2] = {len1, len2};
    return initNested(x2, lens, y, y2, natural);
}

short spl2inter(float const* x1, float const* x2, float const* const* y, float const* const* y2, int len1, int len2,
                bool natural, float x1v, float x2v, float* out)
{
    // This natural flag sets the end conditions of the splines fitted across the leading axes at
    // evaluation time, independently of the flag given to set-up.
    const float* axes[2] = {x1, x2};
    const int lens[2] = {len1, len2};
    const float pos[2] = {x1v, x2v};
    return evalNested(axes, lens, y, y2, natural, pos, out);
}

short spl2init(float const*, float const* x2, float const* y, int len1, int len2, bool natural, float* y2)
{
    const int lens[2] = {len1, len2};
    return initFlat(x2, y, lens, 2, natural, y2);
}

short spl2inter(float const* x1, float const* x2, float const* y, float const* y2, int len1, int len2, bool natural,
                float x1v, float x2v, float* out)
{
    const float* axes[2] = {x1, x2};
    const int lens[2] = {len1, len2};
    const float pos[2] = {x1v, x2v};
    return evalFlat(axes, lens, 2, y, y2, natural, pos, out);
}

short spl3init(float const*, float const*, float const* x3, float const* const* const* y, int len1, int len2, int len3,
               bool natural, float*** y2)
{
    const int lens[3] = {len1, len2, len3};
    return initNested(x3, lens, y, y2, natural);
}

short spl3inter(float const* x1, float const* x2, float const* x3, float const* const* const* y,
                float const* const* const* y2, int len1, int len2, int len3, bool natural, float x1v, float x2v,
                float x3v, float* out)
{
    const float* axes[3] = {x1, x2, x3};
    const int lens[3] = {len1, len2, len3};
    const float pos[3] = {x1v, x2v, x3v};
    return evalNested(axes, lens, y, y2, natural, pos, out);
}

short spl3init(float const*, float const*, float const* x3, float const* y, int len1, int len2, int len3, bool natural,
               float* y2)
{
    const int lens[3] = {len1, len2, len3};
    return initFlat(x3, y, lens, 3, natural, y2);
}

short spl3inter(float const* x1, float const* x2, float const* x3, float const* y, float const* y2, int len1, int len2,
                int len3, bool natural, float x1v, float x2v, float x3v, float* out)
{
    const float* axes[3] = {x1, x2, x3};
    const int lens[3] = {len1, len2, len3};
    const float pos[3] = {x1v, x2v, x3v};
    return evalFlat(axes, lens, 3, y, y2, natural, pos, out);
}

short spl4init(float const*, float const*, float const*, float const* x4, float const* const* const* const* y,
               int len1, int len2, int len3, int len4, bool natural, float**** y2)
{
    const int lens[4] = {len1, len2, len3, len4};
    return initNested(x4, lens, y, y2, natural);
}

short spl4inter(float const* x1, float const* x2, float const* x3, float const* x4, float const* const* const* const* y,
                float const* const* const* const* y2, int len1, int len2, int len3, int len4, bool natural, float x1v,
                float x2v, float x3v, float x4v, float* out)
{
    const float* axes[4] = {x1, x2, x3, x4};
    const int lens[4] = {len1, len2, len3, len4};
    const float pos[4] = {x1v, x2v, x3v, x4v};
    return evalNested(axes, lens, y, y2, natural, pos, out);
}

short spl4init(float const*, float const*, float const*, float const* x4, float const* y, int len1, int len2, int len3,
               int len4, bool natural, float* y2)
{
    const int lens[4] = {len1, len2, len3, len4};
    return initFlat(x4, y, lens, 4, natural, y2);
}

short spl4inter(float const* x1, float const* x2, float const* x3, float const* x4, float const* y, float const* y2,
                int len1, int len2, int len3, int len4, bool natural, float x1v, float x2v, float x3v, float x4v,
                float* out)
{
    const float* axes[4] = {x1, x2, x3, x4};
    const int lens[4] = {len1, len2, len3, len4};
    const float pos[4] = {x1v, x2v, x3v, x4v};
    return evalFlat(axes, lens, 4, y, y2, natural, pos, out);
}
