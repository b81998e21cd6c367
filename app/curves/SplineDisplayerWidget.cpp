#include "app/curves/SplineDisplayerWidget.h"

#include "app/curves/aaCubicSpline.h"

#include <QMatrix4x4>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QSurfaceFormat>

#include <algorithm>
#include <cmath>

namespace {

// A drawn line never takes more samples than this, whatever span a curve file gives its points.
constexpr double maxSamples = 4096.0;

} // namespace

SplineDisplayerWidget::SplineDisplayerWidget(double step, bool, QWidget* parent)
    : QOpenGLWidget(parent),
      m_step(step)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSamples(4);
    setFormat(format);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

SplineDisplayerWidget::~SplineDisplayerWidget() = default;

void SplineDisplayerWidget::setAE(aaAaa::aaSpline* spline)
{
    m_curve = spline;
    m_selected = -1;
    clearHover();
    repaint();
    emit signalSplineChanged();
    emit signalDisplayCurrentValue(0.0f, 0.0f);
}

void SplineDisplayerWidget::updateSpline()
{
    repaint();
    emit signalSplineChanged();
}

void SplineDisplayerWidget::slotSplineChanged()
{
    updateSpline();
}

aaAaa::aaPoint SplineDisplayerWidget::screen2gl(int x, int y) const
{
    const int halfW = std::max(1, int(float(width()) * 0.5f));
    const int halfH = std::max(1, int(float(height()) * 0.5f));
    const double d = viewDistance();
    aaAaa::aaPoint p;
    p.x = float(double(m_camera.x()) + double(x - halfW) / halfW * d);
    p.y = float(double(m_camera.y()) - double(y - halfH) / halfH * d);
    return p;
}

int SplineDisplayerWidget::pointAt(aaAaa::aaPoint p) const
{
    if (!m_curve)
        return -1;
    const double tolerance = viewDistance() * 0.1 * 0.5;
    for (std::size_t i = 0; i < m_curve->points.size(); ++i) {
        const aaAaa::aaPoint& c = m_curve->points[i];
        if (std::fabs(double(p.x) - double(c.x)) < tolerance && std::fabs(double(p.y) - double(c.y)) < tolerance)
            return int(i);
    }
    return -1;
}

void SplineDisplayerWidget::showPointAt(aaAaa::aaPoint p)
{
    const int i = pointAt(p);
    if (i < 0) {
        emit signalNoCurrentValue();
        return;
    }
    const aaAaa::aaPoint& c = m_curve->points[std::size_t(i)];
    emit signalDisplayCurrentValue(c.x, c.y);
}

void SplineDisplayerWidget::initializeGL()
{
    m_gl = context() ? context()->versionFunctions<QOpenGLFunctions_1_1>() : nullptr;
    if (!m_gl || !m_gl->initializeOpenGLFunctions()) {
        m_gl = nullptr;
        return;
    }
    m_gl->glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
    m_gl->glShadeModel(GL_FLAT);
}

void SplineDisplayerWidget::resizeGL(int w, int h)
{
    m_viewWidth = w;
    m_viewHeight = h;
    if (!m_gl)
        return;
    QMatrix4x4 projection;
    projection.perspective(90.0f, 1.0f, 1.0f, 5000.0f);
    m_gl->glMatrixMode(GL_PROJECTION);
    m_gl->glLoadMatrixf(projection.constData());
    m_gl->glMatrixMode(GL_MODELVIEW);
}

void SplineDisplayerWidget::paintGL()
{
    if (!m_gl)
        return;
    // The projection is set again here: the widget's framebuffer may have been rebuilt since.
    resizeGL(m_viewWidth, m_viewHeight);
    m_gl->glClear(GL_COLOR_BUFFER_BIT);
    QMatrix4x4 view;
    view.lookAt(m_camera, m_camera - QVector3D(0.0f, 0.0f, 10.0f), QVector3D(0.0f, 1.0f, 0.0f));
    m_gl->glLoadMatrixf(view.constData());
    const qreal ratio = devicePixelRatioF();
    m_gl->glViewport(0, 0, int(m_viewWidth * ratio), int(m_viewHeight * ratio));
    drawGrid();
    drawSpline();
}

void SplineDisplayerWidget::drawGrid()
{
    const float z = -10.0f;
    m_gl->glColor3f(0.0f, 0.0f, 0.0f);
    m_gl->glLineWidth(1.5f);
    m_gl->glBegin(GL_LINES);
    m_gl->glVertex3f(-1000.0f, 0.0f, z);
    m_gl->glVertex3f(1000.0f, 0.0f, z);
    m_gl->glVertex3f(0.0f, -1000.0f, z);
    m_gl->glVertex3f(0.0f, 1000.0f, z);
    m_gl->glEnd();

    // A line every tenth of 255, only as far as the view reaches.
    const double spacing = 25.5;
    const double top = screen2gl(0, 0).y;
    const double bottom = screen2gl(0, height() - 1).y;
    const double right = screen2gl(width(), 0).x;
    const double left = screen2gl(1, 0).x;
    m_gl->glColor3f(0.5f, 0.5f, 0.5f);
    m_gl->glLineWidth(0.01f);
    m_gl->glBegin(GL_LINES);
    for (double y = spacing; y <= top; y += spacing) {
        m_gl->glVertex3f(-1000.0f, float(y), z);
        m_gl->glVertex3f(1000.0f, float(y), z);
    }
    for (double y = -spacing; y >= bottom; y -= spacing) {
        m_gl->glVertex3f(-1000.0f, float(y), z);
        m_gl->glVertex3f(1000.0f, float(y), z);
    }
    for (double x = spacing; x <= right; x += spacing) {
        m_gl->glVertex3f(float(x), -1000.0f, z);
        m_gl->glVertex3f(float(x), 1000.0f, z);
    }
    for (double x = -spacing; x >= left; x -= spacing) {
        m_gl->glVertex3f(float(x), -1000.0f, z);
        m_gl->glVertex3f(float(x), 1000.0f, z);
    }
    m_gl->glEnd();
}

void SplineDisplayerWidget::drawSpline()
{
    m_drawnLinePoints = 0;
    if (!m_curve || m_curve->points.size() < 2)
        return;
    const float z = -10.0f;
    aaAaa::aaCubicSpline curve(*m_curve);
    const aaAaa::aaPoint first = m_curve->points.front();
    const aaAaa::aaPoint last = m_curve->points.back();

    m_gl->glColor3f(m_curve->color[0], m_curve->color[1], m_curve->color[2]);
    m_gl->glLineWidth(2.0f);
    m_gl->glBegin(GL_LINE_STRIP);
    m_gl->glVertex3f(first.x, first.y, z);
    int points = 1;
    double step = m_step;
    const double span = double(last.x) - double(first.x);
    if (std::isfinite(span) && span / maxSamples > step)
        step = span / maxSamples;
    if (step > 0.0 && std::isfinite(span)) {
        double y = first.y;
        for (double x = double(first.x) + step; x < double(last.x) - step; x += step) {
            double at = x;
            curve.getValue(at, y, true);
            m_gl->glVertex3f(float(at), float(y), z);
            ++points;
        }
    }
    m_gl->glVertex3f(last.x, last.y, z);
    m_gl->glEnd();
    m_drawnLinePoints = points + 1;

    if (m_hover.x() >= 0.0 && m_hover.y() >= 0.0) {
        m_gl->glPointSize(10.0f);
        m_gl->glColor3f(1.0f, 1.0f, 1.0f);
        m_gl->glBegin(GL_POINTS);
        m_gl->glVertex3f(float(m_hover.x()), float(m_hover.y()), z);
        m_gl->glEnd();
    }

    m_gl->glPointSize(15.0f);
    m_gl->glColor3f(0.0f, 0.0f, 0.0f);
    m_gl->glBegin(GL_POINTS);
    for (const aaAaa::aaPoint& p : m_curve->points)
        m_gl->glVertex3f(p.x, p.y, z);
    m_gl->glEnd();
    if (m_selected >= 0 && std::size_t(m_selected) < m_curve->points.size()) {
        const aaAaa::aaPoint& p = m_curve->points[std::size_t(m_selected)];
        m_gl->glColor3f(1.0f, 1.0f, 1.0f);
        m_gl->glBegin(GL_POINTS);
        m_gl->glVertex3f(p.x, p.y, z);
        m_gl->glEnd();
    }
}

void SplineDisplayerWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->localPos().toPoint();
    m_lastMouse = pos;
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        // A new edit: the note on the one before no longer applies.
        emit signalNote(QString());
        const aaAaa::aaPoint p = screen2gl(pos.x(), pos.y());
        m_selected = pointAt(p);
        if (m_selected >= 0) {
            const aaAaa::aaPoint& picked = m_curve->points[std::size_t(m_selected)];
            emit signalDisplayCurrentValue(picked.x, picked.y);
        }
        emit signalDisplayCurrentValue(p.x, p.y);
    }
    repaint();
    emit signalSplineChanged();
}

void SplineDisplayerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_curve)
        return;
    const QPoint pos = event->localPos().toPoint();
    if (event->button() == Qt::RightButton) {
        std::vector<aaAaa::aaPoint>& points = m_curve->points;
        const aaAaa::aaPoint p = screen2gl(pos.x(), pos.y());
        const auto number = [](float value) { return QString::number(double(value), 'g', 6); };
        // The read-outs end on the point the click added, else on the point it leaves under the
        // cursor, else on nothing: never on the point it took away.
        bool added = false;
        if (m_selected >= 0) {
            // The end points stay: clicking alone never leaves fewer than two points.
            if (m_selected > 0 && std::size_t(m_selected) + 1 < points.size()) {
                points.erase(points.begin() + m_selected);
            } else if (std::size_t(m_selected) < points.size()) {
                emit signalNote(tr("The point at x %1 stays: it is an end point, and a curve keeps both. "
                                   "Drag it to change the curve there.")
                                    .arg(number(points[std::size_t(m_selected)].x)));
            }
        } else if (m_curve->clamp && (p.x < m_curve->minX || p.x > m_curve->maxX)) {
            emit signalNote(tr("No point was added at x %1: it lies outside the curve's box, which runs from x %2 "
                               "to %3.")
                                .arg(number(p.x), number(m_curve->minX), number(m_curve->maxX)));
        } else if (!points.empty() && !(p.x > points.front().x)) {
            // The first point may have been slid inward along the box's edge: the box reaches
            // further than the curve, and a click there has no neighbour on its left.
            emit signalNote(tr("No point was added at x %1: points go between the end points, and the first lies "
                               "at x %2. Drag it to move the curve's start.")
                                .arg(number(p.x), number(points.front().x)));
        } else if (!points.empty() && !(p.x < points.back().x)) {
            emit signalNote(tr("No point was added at x %1: points go between the end points, and the last lies "
                               "at x %2. Drag it to move the curve's end.")
                                .arg(number(p.x), number(points.back().x)));
        } else if (points.size() >= 2) {
            // Between the end points there is a point on either side of the click.
            auto at = std::find_if(points.begin(), points.end(), [&p](const aaAaa::aaPoint& c) { return c.x > p.x; });
            const aaAaa::aaPoint& before = *(at - 1);
            const aaAaa::aaPoint& after = *at;
            // A point on (or next to) another's x would give the curve two values there, or none:
            // nothing is added, and the editor says so.
            const aaAaa::aaPoint* near = nullptr;
            if (double(p.x) - double(before.x) < double(aaAaa::minPointSpacing))
                near = &before;
            else if (double(after.x) - double(p.x) < double(aaAaa::minPointSpacing))
                near = &after;
            if (near) {
                emit signalNote(tr("No point was added at x %1: the point at x %2 lies closer than %3 in x. "
                                   "Drag that point to change the curve there.")
                                    .arg(number(p.x), number(near->x), number(aaAaa::minPointSpacing)));
            } else {
                // A point added above or below a limited box goes onto its edge, as a dragged one
                // does: a curve file keeps no point outside its bounds.
                aaAaa::aaPoint point = p;
                if (m_curve->clamp)
                    point.y = point.y < m_curve->minY ? m_curve->minY : std::min(point.y, m_curve->maxY);
                points.insert(at, point);
                added = true;
                emit signalDisplayCurrentValue(point.x, point.y);
            }
        }
        if (!added)
            showPointAt(p);
        clearHover();
    }
    m_selected = -1;
    repaint();
    emit signalSplineChanged();
}

void SplineDisplayerWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->localPos().toPoint();
    const QPoint delta = pos - m_lastMouse;
    clearHover();
    const bool dragging = m_selected >= 0 && (event->buttons() & Qt::LeftButton) && m_curve &&
                          std::size_t(m_selected) < m_curve->points.size();
    if (dragging) {
        std::vector<aaAaa::aaPoint>& points = m_curve->points;
        const std::size_t i = std::size_t(m_selected);
        aaAaa::aaPoint target = screen2gl(pos.x(), pos.y());
        if (m_curve->clamp) {
            const aaAaa::aaSpline& c = *m_curve;
            target.x = target.x < c.minX ? c.minX : std::min(target.x, c.maxX);
            target.y = target.y < c.minY ? c.minY : std::min(target.y, c.maxY);
            // End points slide along the border of the box.
            const bool onEdge = target.x == c.minX || target.x == c.maxX || target.y == c.minY || target.y == c.maxY;
            if (!onEdge) {
                if (i == 0)
                    target.y = c.minY;
                else if (i + 1 == points.size())
                    target.y = c.maxY;
            }
        }
        // A point keeps its distance from its neighbours' x, as a new point does; where they lie
        // too close for that (a curve file may hold them so), or too far out for the distance to
        // tell in a float, it keeps the x it had and only its value moves.
        const float before = points[i].x;
        double lowest = m_curve->clamp ? double(m_curve->minX) : -HUGE_VAL;
        double highest = m_curve->clamp ? double(m_curve->maxX) : HUGE_VAL;
        if (i > 0)
            lowest = std::max(lowest, double(points[i - 1].x) + double(aaAaa::minPointSpacing));
        if (i + 1 < points.size())
            highest = std::min(highest, double(points[i + 1].x) - double(aaAaa::minPointSpacing));
        if (lowest <= highest)
            target.x = float(std::min(std::max(double(target.x), lowest), highest));
        else
            target.x = before;
        if ((i > 0 && !(target.x > points[i - 1].x)) || (i + 1 < points.size() && !(target.x < points[i + 1].x)))
            target.x = before;
        points[i] = target;
        emit signalDisplayCurrentValue(points[i].x, points[i].y);
        repaint();
        emit signalSplineChanged();
    } else if (event->buttons() & Qt::MiddleButton) {
        m_camera.setX(m_camera.x() - float(delta.x()) * 0.3f);
        m_camera.setY(m_camera.y() + float(delta.y()) * 0.3f);
    } else if (m_selected < 0) {
        if (!m_curve || m_curve->points.size() < 2)
            return;
        aaAaa::aaCubicSpline curve(*m_curve);
        double x = screen2gl(pos.x(), pos.y()).x;
        double y = 0.0;
        // Where the curve has no value there is nothing to point at: no marker, readout kept.
        if (curve.getValue(x, y, true)) {
            emit signalDisplayCurrentValue(float(x), float(y));
            m_hover = QPointF(x, y);
        }
        repaint();
    }
    m_lastMouse = pos;
}
