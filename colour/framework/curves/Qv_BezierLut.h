#pragma once

#include <QMap>
#include <QVector>

#include <atomic>
#include <mutex>

// A tone curve through control points given in percent (x and y 0..100), sampled into a
// look-up table of L entries with values up to T: cubic Bezier segments between the points,
// averaged into table cells, optionally followed by a gamma on the integer table.
//
// The const lookups build the tables on first use. Any number of threads may call apply(),
// table(), x() and y() on one curve at once; changing the curve (points, length, maximum
// value, init(), clearInit()) must not overlap with lookups.
class Qv_BezierLut
{
public:
    Qv_BezierLut();
    explicit Qv_BezierLut(int length);
    Qv_BezierLut(int mode, double gamma, int length);
    Qv_BezierLut(int mode, double gamma, int length, int maxValue);
    explicit Qv_BezierLut(const QMap<double, double>& points);
    Qv_BezierLut(const Qv_BezierLut& other);
    Qv_BezierLut& operator=(const Qv_BezierLut& other);
    virtual ~Qv_BezierLut();

    void addPoint(double x, double y);
    void removePoint(double x);
    void add(const QMap<double, double>& points);
    void fill(const QMap<double, double>& points);
    void clear();
    int size() const;
    bool isEmpty() const;
    double x(int i) const; // 0 outside the points
    double y(int i) const;

    void setTableLength(int length);
    void setMaxTableValue(int maxValue);
    int tableLength() const;
    QVector<int> table() const; // empty with fewer than two points
    // The curve at x in 0..1 (clamped) as a fraction of the maximum table value, interpolated
    // in the exact values behind the table; 0 when there is no table.
    double apply(double x) const;

    void clearInit() const;
    void init() const;
    void compute() const;

    static void BezFunc4(double t, double* x4, double* y4, double* outX, double* outY);
    // A point of the Bezier curve of degree n - 1 through n control values.
    static void BezFunc(int n, double t, double* xs, double* ys, double* outX, double* outY);
    // n! for 0..12, 1 for n < 1, and 0 when n! does not fit in 32 bits (n > 12).
    static int Factorial(int n);

private:
    void copyFrom(const Qv_BezierLut& other);
    void clearInitLocked() const;
    void initLocked() const;
    void computeLocked() const;
    void ensureInitialised() const;
    void ensureComputed() const;

    QMap<double, double> mPoints;
    mutable QVector<double> mX;
    mutable QVector<double> mY;
    mutable std::atomic<bool> mInitialised{false};
    mutable std::atomic<bool> mComputed{false};
    double mGamma = 1.0;
    int mMode = 0;
    int mLength = 256;
    double mXRange[2] = {0.0, 100.0};
    double mYRange[2] = {0.0, 100.0};
    double mPercentRange[2] = {0.0, 100.0};
    double mTableMin = 0.0;
    double mMaxValue = 255.0;
    mutable QVector<int> mTable;
    mutable QVector<double> mValues;
    mutable std::mutex mMutex;
};
