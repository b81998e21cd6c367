#pragma once

#include <QPair>
#include <QVector>


// A tone curve given by control points and evaluated by linear interpolation between them.
// Below the first point the curve is the first y, beyond the last point the last y; a curve
// without points is the identity.
//
// The 8-bit and 16-bit evaluations fill a lookup table on first use although they are const:
// one curve must not be evaluated through them by several threads at once. apply(double) only
// reads, and every holder (each profile copy) owns its own curve.
class Qv_GradationCurve
{
public:
    using Point = QPair<double, double>;

    // Inserts a point, or replaces the y of the point with the same x. A point whose x is not a
    // number cannot be ordered and is ignored.
    void addPoint(double x, double y);
    // The same as addPoint for each pair in order, with one rebuild at the end.
    void addPoints(const QVector<Point>& points);
    void clear();

    double apply(double x) const;
    // The curve at v / 255, through the 8-bit table.
    double apply(unsigned char v) const;
    // The curve at v / 65535, through the 16-bit table.
    double apply(unsigned short v) const;

    // n samples of the curve at i / (n - 1); empty without points or for n <= 0.
    void fillLut(QVector<double>& table, int n) const;

    // The i-th point in ascending x; 0 outside 0 .. size() - 1.
    double x(int i) const;
    double y(int i) const;
    bool isEmpty() const { return m_points.isEmpty(); }
    int size() const { return m_points.size(); }
    // The point list, ascending in x.
    const QVector<Point>& points() const { return m_points; }

    bool operator==(const Qv_GradationCurve& other) const { return m_points == other.m_points; }
    bool operator!=(const Qv_GradationCurve& other) const { return !(*this == other); }

private:
    double interpolate(int lo, int hi, double x) const;
    // Puts a point in its place by x, or gives the point of that x its new y.
    void insertPoint(double x, double y);
    // Drops both lookup tables and rebuilds the index after the points changed.
    void pointsChanged();
    void buildIndex();

    // Ascending in x, each x once: the curve's one list of points, which copies share.
    QVector<Point> m_points;
    // For long curves: equal steps of x from the first to the last point, each with the last
    // point at or below its start, so that a bisection starts from a narrow bracket. Built with
    // the point list, never lazily.
    QVector<int> m_index;
    double m_indexScale = 0.0;
    mutable QVector<double> m_lut8;
    mutable QVector<double> m_lut16;
};
