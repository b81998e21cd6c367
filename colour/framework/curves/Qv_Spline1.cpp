/*
 * Interpolates y over x with a cubic spline through the points of a sorted map. Edits go through
 * invalidate, which empties the cached arrays. initLocked copies the points into x and y arrays
 * and solves a tridiagonal system for the second derivatives, with either natural ends or ends of
 * zero slope. apply() builds natural ends on demand through ensureInitialised, finds the interval
 * by bisection and evaluates that interval's cubic; an atomic flag lets built arrays be read
 * without the mutex.
 */
#include "colour/framework/curves/Qv_Spline1.h"

Qv_Spline1::Qv_Spline1() = default;

Qv_Spline1::Qv_Spline1(const QMap<double, double>& points)
{
    fill(points);
}

// Delegates to operator=, which locks the source while copying.
Qv_Spline1::Qv_Spline1(const Qv_Spline1& other)
{
    *this = other;
}

Qv_Spline1& Qv_Spline1::operator=(const Qv_Spline1& other)
{
    if (this == &other)
        return *this;
    std::lock_guard<std::mutex> lock(other.mMutex);
    mPoints = other.mPoints;
    mX = other.mX;
    mY = other.mY;
    mY2 = other.mY2;
    // A copy of a built spline keeps its second derivatives and its end condition.
    mInitialised.store(other.mInitialised.load());
    return *this;
}

Qv_Spline1::~Qv_Spline1() = default;

void Qv_Spline1::invalidate()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mX.resize(0);
    mY.resize(0);
    mY2.resize(0);
    mInitialised.store(false, std::memory_order_release);
}

void Qv_Spline1::fill(const QMap<double, double>& points)
{
    clear();
    add(points);
}

void Qv_Spline1::addPoint(double x, double y)
{
    mPoints.insert(x, y);
    invalidate();
}

void Qv_Spline1::removePoint(double x)
{
    mPoints.remove(x);
    invalidate();
}

void Qv_Spline1::add(const QMap<double, double>& points)
{
    for (auto it = points.constBegin(); it != points.constEnd(); ++it)
        addPoint(it.key(), it.value());
}

void Qv_Spline1::clear()
{
    mPoints.clear();
    invalidate();
}

int Qv_Spline1::size() const { return mPoints.size(); }
bool Qv_Spline1::isEmpty() const { return mPoints.isEmpty(); }

double Qv_Spline1::x(int i) const
{
    ensureInitialised();
    return (i >= 0 && i < mX.size()) ? mX.at(i) : 0.0;
}

double Qv_Spline1::y(int i) const
{
    ensureInitialised();
    return (i >= 0 && i < mY.size()) ? mY.at(i) : 0.0;
}

void Qv_Spline1::init(bool natural) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    initLocked(natural);
}

void Qv_Spline1::ensureInitialised() const
{
    // With fewer than two points there is nothing to build, and x() and y() then return 0.
    if (mInitialised.load(std::memory_order_acquire) || mPoints.size() < 2)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    // Checked again under the lock, since another thread may have built the arrays meanwhile.
    if (!mInitialised.load(std::memory_order_relaxed))
        initLocked(true);
}

void Qv_Spline1::initLocked(bool natural) const
{
    mX.resize(0);
    mY.resize(0);
    mY2.resize(0);
    mInitialised.store(false, std::memory_order_release);
    const int n = mPoints.size();
    if (n < 2)
        return;
    mX = mPoints.keys().toVector();
    mY = mPoints.values().toVector();
    mY2.fill(0.0, n);
    QVector<double> u(n, 0.0);
    const double* x = mX.constData();
    const double* y = mY.constData();
    double* y2 = mY2.data();

    // Natural end: zero second derivative at the first point.
    if (natural) {
        y2[0] = u[0] = 0.0;
    } else {
        // Zero slope at the first point; -0.5 and u[0] form that boundary row of the system.
        y2[0] = -0.5;
        u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]));
    }
    // Forward sweep of the elimination: y2 temporarily holds the decomposition factors and u the
    // reduced right-hand side.
    for (int i = 1; i < n - 1; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (6.0 * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]))
                    / (x[i + 1] - x[i - 1])
                - sig * u[i - 1])
             / p;
    }
    double qn = 0.0, un = 0.0;
    if (!natural) {
        qn = 0.5;
        un = (3.0 / (x[n - 1] - x[n - 2])) * (0.0 - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
    }
    // Applies the last point's condition, then back substitution turns y2 into second derivatives;
    // e.g. points (0, 0) and (1, 1) with natural ends give y2 = 0, 0, a straight line.
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
    mInitialised.store(true, std::memory_order_release);
}

double Qv_Spline1::apply(double x, double scale) const
{
    const int n = mPoints.size();
    if (n == 0)
        return x;
    if (n == 1) // a single point: a zero-width interval, its own y
        return mPoints.first();
    ensureInitialised();
    const double* xs = mX.constData();
    const double* ys = mY.constData();
    const double* y2 = mY2.constData();

    int lo = 0;
    int hi = n - 1;
    // Bisection leaves xs[lo] <= x < xs[hi]; an x outside the points lands on the first or last
    // interval, whose cubic is extended.
    while (hi - lo > 1) {
        const int k = (lo + hi) / 2;
        if (xs[k] > x)
            hi = k;
        else
            lo = k;
    }
    const float h = float(xs[hi] - xs[lo]);
    // Two x values whose gap vanishes as a float give the mean of their y values.
    if (h == 0.0f)
        return (ys[lo] + ys[hi]) / 2.0;
    // An interval whose two ends are both 1 returns scale directly, without the cubic.
    if (ys[lo] == 1.0 && ys[hi] == 1.0)
        return scale;
    // Example: points (0, 0) and (1, 1) with x = 0.25 give a = 0.75 and b = 0.25, and with zero
    // second derivatives the value is 0.25.
    const float a = float((xs[hi] - x) / h);
    const float b = float((x - xs[lo]) / h);
    const float a3 = a * a * a - a;
    const float b3 = b * b * b - b;
    const float h2 = h * h;
    const double value = a * ys[lo] + b * ys[hi] + (double(a3) * y2[lo] + double(b3) * y2[hi]) * double(h2) / 6.0;
    return scale == 1.0 ? value : value * scale;
}

Qv_Spline1 Qv_Spline1::inverted() const
{
    Qv_Spline1 r;
    // Equal y values become one key, and the later point's x wins.
    for (auto it = mPoints.constBegin(); it != mPoints.constEnd(); ++it)
        r.addPoint(it.value(), it.key());
    return r;
}
