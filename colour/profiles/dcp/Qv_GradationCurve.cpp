/*
 * Holds a tone curve's control points sorted by x and evaluates it by linear interpolation between
 * neighbours. Every change to the points goes through pointsChanged, which drops the lazily filled
 * 8-bit and 16-bit tables and rebuilds the step index. apply(double) uses that index, when the
 * curve is long enough, to start its bisection from a narrow bracket. The 8-bit and 16-bit
 * overloads fill their table through fillLut on first use and then only look values up.
 */
#include "colour/profiles/dcp/Qv_GradationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

void Qv_GradationCurve::addPoint(double x, double y)
{
    if (std::isnan(x))
        return;
    insertPoint(x, y);
    pointsChanged();
}

void Qv_GradationCurve::addPoints(const QVector<Point>& points)
{
    // Points in ascending x (as files hold them) go to the end one after the other; any other
    // order is merged through a map once, rather than moving the list for every point.
    bool ascending = true;
    // The check starts from the current last x, so new points are only appended when each one
    // exceeds it. With existing points ending at 0.5, the batch 0.6, 0.8 is appended, while 0.4
    // forces the merge.
    double last = m_points.isEmpty() ? -std::numeric_limits<double>::infinity() : m_points.last().first;
    for (const Point& p : points) {
        if (std::isnan(p.first))
            continue;
        // An equal x also counts as out of order, so duplicates go through the map and are not
        // appended twice.
        if (!(p.first > last)) {
            ascending = false;
            break;
        }
        last = p.first;
    }
    if (ascending) {
        for (const Point& p : points)
            if (!std::isnan(p.first))
                m_points.append(p);
    } else {
        // The map keeps x sorted and lets a later y overwrite an earlier one, so new points
        // replace existing ones with the same x, and later batch entries replace earlier ones.
        std::map<double, double> merged;
        for (const Point& p : qAsConst(m_points))
            merged[p.first] = p.second;
        for (const Point& p : points)
            if (!std::isnan(p.first))
                merged[p.first] = p.second;
        m_points.clear();
        m_points.reserve(int(merged.size()));
        for (const auto& p : merged)
            m_points.append(Point(p.first, p.second));
    }
    pointsChanged();
}

void Qv_GradationCurve::clear()
{
    m_points.clear();
    pointsChanged();
}

void Qv_GradationCurve::insertPoint(double x, double y)
{
    // lower_bound gives the first point whose x is not below the new x, which is either the point
    // to replace or the insertion place that keeps the order.
    const auto at = std::lower_bound(m_points.begin(), m_points.end(), x,
                                     [](const Point& p, double value) { return p.first < value; });
    if (at != m_points.end() && !(x < at->first))
        at->second = y;
    else
        m_points.insert(at, Point(x, y));
}

void Qv_GradationCurve::pointsChanged()
{
    m_lut8.clear();
    m_lut16.clear();
    buildIndex();
}

void Qv_GradationCurve::buildIndex()
{
    m_index.clear();
    m_indexScale = 0.0;
    const int n = m_points.size();
    // Below 32 points a plain bisection over the whole list is used, and the index stays empty.
    if (n < 32)
        return;
    const double first = m_points.first().first;
    const double span = m_points.last().first - first;
    // A zero, infinite or NaN span leaves no index, so apply never divides by or scales with it.
    if (!(span > 0.0) || !std::isfinite(span))
        return;
    // The number of steps is twice the point count, capped at 4096; 100 points spanning 0..1 give
    // 200 steps and a scale of 200.
    const int steps = n * 2 < 4096 ? n * 2 : 4096;
    m_indexScale = steps / span;
    m_index.resize(steps + 1);
    int i = 0;
    for (int b = 0; b <= steps; ++b) {
        const double start = first + b / m_indexScale;
        // i only moves forward, so building the whole index takes one pass over the points.
        while (i + 1 < n && m_points.at(i + 1).first <= start)
            ++i;
        m_index[b] = i;
    }
}

double Qv_GradationCurve::interpolate(int lo, int hi, double x) const
{
    const Point& a = m_points.constData()[lo];
    const Point& b = m_points.constData()[hi];
    // Two points with the same x give the first y; this also covers lo == hi, which the bisection
    // can leave when x hits a point exactly.
    if (b.first == a.first)
        return a.second;
    return a.second + (x - a.first) * (b.second - a.second) / (b.first - a.first);
}

double Qv_GradationCurve::apply(double x) const
{
    const int n = m_points.size();
    // A value that is not a number would never end the bisection below.
    if (n == 0 || std::isnan(x))
        return x;
    const Point* p = m_points.constData();
    // Values outside the points' range are clamped to the end values, not extrapolated.
    if (x <= p[0].first)
        return p[0].second;
    if (x >= p[n - 1].first)
        return p[n - 1].second;
    int lo = 0;
    int hi = n - 1;
    if (!m_index.isEmpty()) {
        // Narrow the bracket; rounding at a step's edge falls back to the whole curve.
        const int last = m_index.size() - 1;
        int b = int((x - p[0].first) * m_indexScale);
        // b is kept at most last - 1 so that b + 1 is still a valid step.
        b = b < 0 ? 0 : (b >= last ? last - 1 : b);
        const int l = m_index.at(b);
        // The upper end is one point past the next step's entry, capped at the last point, so the
        // bracket reaches the first point at or above x.
        const int h = m_index.at(b + 1) + 1 < n ? m_index.at(b + 1) + 1 : n - 1;
        // If rounding puts x outside the looked-up bracket, the full range 0 .. n - 1 stays in
        // use.
        if (p[l].first <= x && x <= p[h].first)
            lo = l, hi = h;
    }
    // The loop keeps p[lo].x <= x <= p[hi].x. When x equals p[mid].x, both branches fire and leave
    // lo == hi == mid, which ends the loop on that point.
    while (lo + 1 < hi) {
        const int mid = (lo + hi) / 2;
        if (p[mid].first >= x)
            hi = mid;
        if (x >= p[mid].first)
            lo = mid;
    }
    return interpolate(lo, hi, x);
}

double Qv_GradationCurve::apply(unsigned char v) const
{
    if (m_lut8.isEmpty())
        fillLut(m_lut8, 256);
    // The table stays empty only when the curve has no points, and then the byte is mapped by the
    // identity.
    if (m_lut8.isEmpty())
        return v / 255.0;
    return m_lut8.at(v);
}

double Qv_GradationCurve::apply(unsigned short v) const
{
    if (m_lut16.isEmpty())
        fillLut(m_lut16, 65536);
    if (m_lut16.isEmpty())
        return v / 65535.0;
    return m_lut16.at(v);
}

void Qv_GradationCurve::fillLut(QVector<double>& table, int n) const
{
    table.clear();
    const int count = m_points.size();
    if (count == 0 || n <= 0)
        return;
    table.resize(n);
    const Point* p = m_points.constData();
    int lo = 0;
    for (int i = 0; i < n; ++i) {
        // Sample i sits at i / (n - 1); for n = 256, i = 128 gives about 0.50196. A single sample
        // sits at 0.
        const double x = n > 1 ? double(i) / double(n - 1) : 0.0;
        double y;
        if (x <= p[0].first) {
            y = p[0].second;
        } else if (x >= p[count - 1].first) {
            y = p[count - 1].second;
        } else {
            // x rises with i, so the interval only ever moves forward.
            while (lo + 1 < count - 1 && p[lo + 1].first <= x)
                ++lo;
            // lo stops at count - 2, so lo + 1 is always a valid point.
            y = interpolate(lo, lo + 1, x);
        }
        table[i] = y;
    }
}

double Qv_GradationCurve::x(int i) const
{
    return (i >= 0 && i < m_points.size()) ? m_points.at(i).first : 0.0;
}

double Qv_GradationCurve::y(int i) const
{
    return (i >= 0 && i < m_points.size()) ? m_points.at(i).second : 0.0;
}
