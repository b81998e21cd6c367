#include "app/curves/aaCurve.h"

namespace aaAaa {

aaCurve::aaCurve(const aaSpline& spline)
    : m_name(spline.name),
      m_count(int(spline.points.size())),
      m_clamp(spline.clamp),
      m_minX(spline.minX),
      m_maxY(spline.maxY),
      m_maxX(spline.maxX),
      m_minY(spline.minY)
{
    if (m_count > 0) {
        m_x = new double[m_count];
        m_y = new double[m_count];
        for (int i = 0; i < m_count; ++i) {
            m_x[i] = spline.points[std::size_t(i)].x;
            m_y[i] = spline.points[std::size_t(i)].y;
        }
    }
}

aaCurve::~aaCurve()
{
    delete[] m_x;
    delete[] m_y;
}

} // namespace aaAaa
