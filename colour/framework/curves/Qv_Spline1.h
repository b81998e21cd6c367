#pragma once

#include <QMap>
#include <QVector>

#include <atomic>
#include <mutex>

// A one-dimensional interpolating cubic spline through (x, y) points, evaluated on demand.
// apply() builds natural end conditions on first use; call init(false) after the last change
// for ends of zero slope.
//
// Any number of threads may call apply(), x() and y() on one spline at once; changing the
// points or calling init() must not overlap with lookups.
class Qv_Spline1
{
public:
    Qv_Spline1();
    explicit Qv_Spline1(const QMap<double, double>& points);
    Qv_Spline1(const Qv_Spline1& other);
    Qv_Spline1& operator=(const Qv_Spline1& other);
    virtual ~Qv_Spline1();

    void fill(const QMap<double, double>& points);
    void addPoint(double x, double y);
    void removePoint(double x);
    void add(const QMap<double, double>& points);
    void clear();
    int size() const;
    bool isEmpty() const;
    double x(int i) const; // 0 outside the points
    double y(int i) const;

    void init(bool natural) const;
    // The spline at x times scale. No points: x itself; one point: its y.
    double apply(double x, double scale) const;
    // The spline through the points with x and y exchanged.
    Qv_Spline1 inverted() const;

private:
    void invalidate();
    void initLocked(bool natural) const;
    void ensureInitialised() const;

    QMap<double, double> mPoints;
    mutable QVector<double> mX;
    mutable QVector<double> mY;
    mutable QVector<double> mY2;
    mutable std::atomic<bool> mInitialised{false};
    mutable std::mutex mMutex;
};
