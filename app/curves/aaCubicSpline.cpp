#include "app/curves/aaCubicSpline.h"

#include <cmath>
#include <vector>

namespace aaAaa {

aaCubicSpline::aaCubicSpline(const aaSpline& spline)
    : aaCurve(spline)
{
    m_usable = m_count >= 2;
    for (int i = 0; i < m_count && m_usable; ++i)
        m_usable = std::isfinite(m_x[i]) && std::isfinite(m_y[i]) && (i == 0 || m_x[i - 1] < m_x[i]);
    if (m_usable && m_count >= 4)
        setUp();
}

aaCubicSpline::~aaCubicSpline()
{
    delete[] m_second;
}

void aaCubicSpline::setUp()
{
    const int n = m_count;
    // Natural end conditions (zero second derivative at both ends); the inner equations form a
    // diagonally dominant tridiagonal system, solved without pivoting.
    std::vector<double> diag(std::size_t(n), 1.0);
    std::vector<double> upper(std::size_t(n), 0.0);
    std::vector<double> rhs(std::size_t(n), 0.0);
    std::vector<double> lower(std::size_t(n), 0.0);
    for (int i = 1; i < n - 1; ++i) {
        lower[std::size_t(i)] = (m_x[i] - m_x[i - 1]) / 6.0;
        diag[std::size_t(i)] = (m_x[i + 1] - m_x[i - 1]) / 3.0;
        upper[std::size_t(i)] = (m_x[i + 1] - m_x[i]) / 6.0;
        rhs[std::size_t(i)] = (m_y[i + 1] - m_y[i]) / (m_x[i + 1] - m_x[i]) -
                              (m_y[i] - m_y[i - 1]) / (m_x[i] - m_x[i - 1]);
    }
    for (int i = 1; i < n; ++i) {
        const double factor = lower[std::size_t(i)] / diag[std::size_t(i - 1)];
        diag[std::size_t(i)] -= factor * upper[std::size_t(i - 1)];
        rhs[std::size_t(i)] -= factor * rhs[std::size_t(i - 1)];
    }
    m_second = new double[n];
    m_second[n - 1] = rhs[std::size_t(n - 1)] / diag[std::size_t(n - 1)];
    for (int i = n - 2; i >= 0; --i)
        m_second[i] = (rhs[std::size_t(i)] - upper[std::size_t(i)] * m_second[i + 1]) / diag[std::size_t(i)];
}

bool aaCubicSpline::getValue(double& x, double& y, bool clamp)
{
    const int n = m_count;
    if (!m_usable)
        return false;
    const bool limit = limits(clamp);
    if (limit)
        x = x < m_minX ? m_minX : (x < m_maxX ? x : m_maxX);

    double value = 0.0;
    if (n >= 4) {
        if (!m_second)
            return false;
        int i = 0;
        while (i < n - 2 && !(x < m_x[i + 1]))
            ++i;
        const double h = m_x[i + 1] - m_x[i];
        const double t = x - m_x[i];
        value = m_y[i] + t * ((m_y[i + 1] - m_y[i]) / h - (m_second[i] / 3.0 + m_second[i + 1] / 6.0) * h) +
                t * t * m_second[i] / 2.0 + t * t * t * (m_second[i + 1] - m_second[i]) / (6.0 * h);
    } else if (n == 3) {
        const double c1 = (m_y[1] - m_y[0]) / (m_x[1] - m_x[0]);
        const double c2 = ((m_y[2] - m_y[0]) / (m_x[2] - m_x[0]) - c1) / (m_x[2] - m_x[1]);
        value = m_y[0] + (x - m_x[0]) * (c1 + c2 * (x - m_x[1]));
    } else {
        value = m_y[0] + (x - m_x[0]) * (m_y[1] - m_y[0]) / (m_x[1] - m_x[0]);
    }

    if (limit)
        value = value < m_minY ? m_minY : (value < m_maxY ? value : m_maxY);
    y = value;
    return true;
}

} // namespace aaAaa
