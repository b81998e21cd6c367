/*
 * Builds an integer look-up table from percent control points. initLocked copies the point map
 * into sorted x and y arrays, and computeLocked then fills the exact values. Mode 1 gives a
 * straight ramp; any other mode traces cubic Bezier pieces between neighbouring points and
 * averages their samples per table cell. The values are then clamped, passed through the gamma in
 * any mode but 0, and rounded into mTable. Every edit goes through clearInit, which drops both
 * caches, and the const lookups rebuild them through ensureInitialised and ensureComputed, whose
 * atomic flags let built tables be read without the mutex.
 */
#include "colour/framework/curves/Qv_BezierLut.h"

#include <cmath>
#include <vector>

namespace {

// Marks cells no segment reached; the clamp before rounding turns any that are left into 0.
constexpr double kUnreached = -999999.0;

// Truncation toward zero of a table position, kept inside [-1, limit] so that positions far
// outside the table (or not a number) never overflow an int.
int cellIndex(double v, int limit)
{
    // Written as a negated comparison so NaN, for which every comparison is false, also gives -1;
    // e.g. cellIndex(127.5, 256) is 127, cellIndex(-3.2, 256) is -1 and cellIndex(300, 256) is
    // 256.
    if (!(v > -1.0))
        return -1;
    if (v >= double(limit))
        return limit;
    return int(v);
}

} // namespace

Qv_BezierLut::Qv_BezierLut() = default;

// The maximum value follows the length, so 256 entries give values 0..255.
Qv_BezierLut::Qv_BezierLut(int length)
    : mLength(length), mMaxValue(double(length) - 1.0)
{
}

Qv_BezierLut::Qv_BezierLut(int mode, double gamma, int length)
    : mGamma(gamma), mMode(mode), mLength(length), mMaxValue(double(length) - 1.0)
{
}

Qv_BezierLut::Qv_BezierLut(int mode, double gamma, int length, int maxValue)
    : mGamma(gamma), mMode(mode), mLength(length), mMaxValue(maxValue)
{
}

Qv_BezierLut::Qv_BezierLut(const QMap<double, double>& points)
{
    fill(points);
}

Qv_BezierLut::Qv_BezierLut(const Qv_BezierLut& other)
{
    copyFrom(other);
}

Qv_BezierLut& Qv_BezierLut::operator=(const Qv_BezierLut& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void Qv_BezierLut::copyFrom(const Qv_BezierLut& other)
{
    // Only the source is locked, which keeps its lazily built arrays from changing while they are
    // copied.
    std::lock_guard<std::mutex> lock(other.mMutex);
    mPoints = other.mPoints;
    mX = other.mX;
    mY = other.mY;
    // The flags travel with the arrays, so a copy of a built curve needs no rebuild.
    mInitialised.store(other.mInitialised.load());
    mComputed.store(other.mComputed.load());
    mGamma = other.mGamma;
    mMode = other.mMode;
    mLength = other.mLength;
    for (int i = 0; i < 2; ++i) {
        mXRange[i] = other.mXRange[i];
        mYRange[i] = other.mYRange[i];
        mPercentRange[i] = other.mPercentRange[i];
    }
    mTableMin = other.mTableMin;
    mMaxValue = other.mMaxValue;
    mTable = other.mTable;
    mValues = other.mValues;
}

Qv_BezierLut::~Qv_BezierLut() = default;

void Qv_BezierLut::addPoint(double x, double y)
{
    mPoints.insert(x, y);
    // Every edit drops the cached arrays and table, so the next lookup rebuilds them from the new
    // points.
    clearInit();
}

void Qv_BezierLut::removePoint(double x)
{
    mPoints.remove(x);
    clearInit();
}

void Qv_BezierLut::add(const QMap<double, double>& points)
{
    // Each point goes through addPoint, so an x already present takes the new y.
    for (auto it = points.constBegin(); it != points.constEnd(); ++it)
        addPoint(it.key(), it.value());
}

void Qv_BezierLut::fill(const QMap<double, double>& points)
{
    mPoints.clear();
    clearInit();
    add(points);
}

void Qv_BezierLut::clear()
{
    mPoints.clear();
    clearInit();
}

int Qv_BezierLut::size() const { return mPoints.size(); }
bool Qv_BezierLut::isEmpty() const { return mPoints.isEmpty(); }

double Qv_BezierLut::x(int i) const
{
    ensureInitialised();
    return (i >= 0 && i < mX.size()) ? mX.at(i) : 0.0;
}

double Qv_BezierLut::y(int i) const
{
    ensureInitialised();
    return (i >= 0 && i < mY.size()) ? mY.at(i) : 0.0;
}

void Qv_BezierLut::setTableLength(int length)
{
    if (length != mLength) {
        mLength = length;
        clearInit();
    }
}

void Qv_BezierLut::setMaxTableValue(int maxValue)
{
    // Compared as double because the maximum is held as a double.
    if (double(maxValue) != mMaxValue) {
        mMaxValue = maxValue;
        clearInit();
    }
}

int Qv_BezierLut::tableLength() const { return mLength; }

QVector<int> Qv_BezierLut::table() const
{
    ensureComputed();
    return mTable;
}

double Qv_BezierLut::apply(double x) const
{
    ensureComputed();
    const int L = mLength;
    const double T = mMaxValue;
    // Covers a curve with fewer than two points, whose mValues is empty, and a non-positive length
    // or maximum.
    if (!(T > 0.0) || L <= 0 || mValues.size() != L)
        return 0.0;
    // NaN passes through unchanged instead of being clamped.
    if (std::isnan(x))
        return x;
    if (x < 0.0)
        x = 0.0;
    if (x > 1.0)
        x = 1.0;
    // Example: L = 256 and x = 0.5 give f = 127.5, so the result is the mean of v[127] and v[128]
    // divided by T. The min calls keep i1 inside the table at x = 1, where f = L - 1.
    const double f = x * (L - 1);
    const int i = int(f);
    const double u = f - i;
    const int i0 = std::min(i, L - 1);
    const int i1 = std::min(i + 1, L - 1);
    const double* v = mValues.constData();
    return ((1.0 - u) * v[i0] + u * v[i1]) / T;
}

void Qv_BezierLut::clearInit() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    clearInitLocked();
}

void Qv_BezierLut::init() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    initLocked();
}

void Qv_BezierLut::compute() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    computeLocked();
}

void Qv_BezierLut::ensureInitialised() const
{
    // The acquire load pairs with the release store in initLocked, so arrays written before the
    // flag are visible on this lock-free path.
    if (mInitialised.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    // Checked again under the lock, since another thread may have built the arrays while this one
    // waited.
    if (!mInitialised.load(std::memory_order_relaxed))
        initLocked();
}

void Qv_BezierLut::ensureComputed() const
{
    if (mComputed.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mComputed.load(std::memory_order_relaxed))
        computeLocked();
}

void Qv_BezierLut::clearInitLocked() const
{
    mX.resize(0);
    mY.resize(0);
    mTable.resize(0);
    mValues.resize(0);
    mInitialised.store(false, std::memory_order_release);
    mComputed.store(false, std::memory_order_release);
}

void Qv_BezierLut::initLocked() const
{
    clearInitLocked();
    // Fewer than two points leave the flag false and every array empty.
    if (mPoints.size() < 2)
        return;
    mX = mPoints.keys().toVector();
    mY = mPoints.values().toVector();
    // A negative length gives an empty table rather than a failing resize.
    const int L = std::max(mLength, 0);
    mTable.fill(0, L);
    mValues.resize(L);
    mInitialised.store(true, std::memory_order_release);
}

void Qv_BezierLut::computeLocked() const
{
    // Computing needs the sorted arrays, so they are rebuilt first if an edit cleared them.
    if (!mInitialised.load(std::memory_order_relaxed))
        initLocked();
    if (!mInitialised.load(std::memory_order_relaxed)) {
        // Fewer than two points: no table, and nothing to retry until the curve changes.
        mComputed.store(true, std::memory_order_release);
        return;
    }
    const int L = mValues.size();
    const double T = mMaxValue;
    double* v = mValues.data();

    // Mode 1 ignores the points; e.g. L = 256 and T = 255 give v[i] = i.
    if (mMode == 1) {
        for (int i = 0; i < L; ++i)
            v[i] = L > 1 ? T * i / (L - 1) : 0.0;
    } else {
        // Longer tables get finer parameter steps, so each cell still collects several samples.
        const double s = L <= 256 ? 0.001 : (L <= 4096 ? 0.0001 : 0.00001);
        for (int i = 0; i < L; ++i)
            v[i] = kUnreached;
        const int n = mX.size();
        std::vector<double> X(n), Y(n);
        for (int k = 0; k < n; ++k) {
            // Percent becomes table units; with L = 256 and T = 255 the point (50, 40) becomes X =
            // 127.5 and Y = 102.
            X[k] = (L - 1) * mX.at(k) / 100.0;
            Y[k] = mY.at(k) * T / 100.0;
        }
        // Leading part: the first point's whole percentage.
        const int i0 = cellIndex(X[0], L);
        const double lead = std::trunc(mY.at(0)) * T / 100.0;
        // Cells up to the first point's cell take the lead value; a first x of 10% gives X = 25.5,
        // so cells 0..25.
        for (int i = 0; i <= i0 && i < L; ++i)
            v[i] = lead;

        int i = i0;
        for (int k = 0; k + 1 < n; ++k) {
            // At either end the missing neighbour is the segment's own endpoint.
            const int prev = k > 0 ? k - 1 : k;
            const int next = k + 2 < n ? k + 2 : k + 1;
            double x4[4], y4[4];
            x4[0] = X[k];
            // The inner control x values sit at a quarter and three quarters of the segment.
            x4[1] = X[k] + (X[k + 1] - X[k]) / 4.0;
            x4[2] = X[k] + 3.0 * (X[k + 1] - X[k]) / 4.0;
            x4[3] = X[k + 1];
            y4[0] = Y[k];
            // Each inner control y follows the chord from the point before to the point after, so
            // the two segments meeting at a point share that slope; a zero-width chord falls back
            // to the endpoint's y.
            y4[1] = X[k + 1] == X[prev] ? Y[k]
                                        : Y[k] + (Y[k + 1] - Y[prev]) * (x4[1] - X[k]) / (X[k + 1] - X[prev]);
            y4[2] = X[next] == X[k] ? Y[k + 1]
                                    : Y[k + 1] - (Y[next] - Y[k]) * (X[k + 1] - x4[2]) / (X[next] - X[k]);
            y4[3] = Y[k + 1];

            int c = 0;
            double r = 0.0;
            // With s = 0.001 this is 1010, so t runs from 0 to 1.01, just past the segment end;
            // the small epsilon keeps floor from losing a step when 1.01 / s lands just below a
            // whole number.
            const int steps = int(std::floor(1.01 / s + 1e-9));
            for (int step = 0; step <= steps; ++step) {
                const double t = step * s;
                double bx, by;
                BezFunc4(t, x4, y4, &bx, &by);
                // Samples whose x lies up to half a cell beyond cell i are summed into it.
                if (bx <= i + 0.5) {
                    ++c;
                    r += by;
                } else {
                    // The first sample past that bound closes cell i with the mean of its samples,
                    // or with this sample's y if there were none; cell 0 keeps the lead value, and
                    // cells past the end are not written.
                    const double cell = c > 0 ? r / c : by;
                    if (i < L) {
                        if (i >= 1)
                            v[i] = cell;
                        ++i;
                    }
                    // The closed cell's mean seeds the next cell as one sample, which blends
                    // neighbouring cells. i moves on by one cell per crossing.
                    c = 1;
                    r = cell;
                }
            }
        }
        // Trailing part.
        const double last = Y[n - 1];
        // From the last point's cell to the end the table holds the last y; x = 100% gives X = 255
        // with L = 256, so only the final cell.
        for (int j = std::max(cellIndex(X[n - 1], L), 0); j < L; ++j)
            v[j] = last;
    }

    int* table = mTable.data();
    for (int i = 0; i < L; ++i) {
        double e = v[i];
        // This clamp also turns unreached cells into 0.
        if (e < 0.0)
            e = 0.0;
        if (e > T)
            e = T;
        // Example: T = 255, e = 63.75 and gamma 0.5 give 255 * sqrt(0.25) = 127.5, which rounds to
        // 128.
        if (mMode != 0)
            e = T * std::pow(e / T, mGamma);
        const double rounded = std::floor(e + 0.5);
        // Values that are not finite or lie outside the int range are stored as 0.
        table[i] = (std::isfinite(rounded) && rounded >= 0.0 && rounded <= 2147483647.0) ? int(rounded) : 0;
    }
    mComputed.store(true, std::memory_order_release);
}

void Qv_BezierLut::BezFunc4(double t, double* x4, double* y4, double* outX, double* outY)
{
    // Cubic Bernstein weights; they sum to 1, so t = 0 gives the first control point and t = 1 the
    // last.
    const double u = 1.0 - t;
    const double b0 = u * u * u;
    const double b1 = 3.0 * t * u * u;
    const double b2 = 3.0 * t * t * u;
    const double b3 = t * t * t;
    *outX = b0 * x4[0] + b1 * x4[1] + b2 * x4[2] + b3 * x4[3];
    *outY = b0 * y4[0] + b1 * y4[1] + b2 * y4[2] + b3 * y4[3];
}

void Qv_BezierLut::BezFunc(int n, double t, double* xs, double* ys, double* outX, double* outY)
{
    *outX = 0.0;
    *outY = 0.0;
    if (n <= 0)
        return;
    // De Casteljau's construction: the same point as the Bernstein sum, without binomial
    // coefficients, so any number of control points works.
    std::vector<double> bx(xs, xs + n), by(ys, ys + n);
    const double u = 1.0 - t;
    // Each level blends points i and i + 1 at t, leaving a single point after n - 1 levels.
    for (int level = n - 1; level > 0; --level) {
        for (int i = 0; i < level; ++i) {
            bx[i] = u * bx[i] + t * bx[i + 1];
            by[i] = u * by[i] + t * by[i + 1];
        }
    }
    *outX = bx[0];
    *outY = by[0];
}

int Qv_BezierLut::Factorial(int n)
{
    // 13! exceeds the int range, so larger n return 0 instead of overflowing.
    if (n > 12)
        return 0;
    int f = 1;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return f;
}
