#pragma once

#include "app/curves/aaSpline.h"

#include <QOpenGLWidget>
#include <QPoint>
#include <QVector3D>

class QMouseEvent;
class QOpenGLFunctions_1_1;

// The drawing area of the profile curve editor: one curve record over a grid, whose control
// points the user edits with the mouse. A left press picks a point and a left drag moves it; a
// right click adds a point between the end points or removes the inner point under the cursor;
// a middle drag pans; a plain move shows the curve's value under the cursor, and a right click the
// point it leaves under the cursor (the one it added, or another), or nothing. Points are added
// and moved at least aaAaa::minPointSpacing apart in x, so that the widget never leaves a curve
// that has no value; a right click that adds or removes no point (on an end point, beside
// another point's x, beyond the end points or the box) says why (signalNote()).
//
// The widget edits the record in place and does not own it; the record's owner keeps it alive
// and in place while the widget shows it.
class SplineDisplayerWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    SplineDisplayerWidget(double step, bool isDCP, QWidget* parent = nullptr);
    ~SplineDisplayerWidget() override;

    void setAE(aaAaa::aaSpline* spline);
    void updateSpline();

    // The curve shown and the view and the editing state, for the owner's readouts.
    const aaAaa::aaSpline* spline() const { return m_curve; }
    QVector3D cameraPosition() const { return m_camera; }
    QPointF hoverPoint() const { return m_hover; }
    int selectedIndex() const { return m_selected; }
    // The plane position under a widget pixel.
    aaAaa::aaPoint screen2gl(int x, int y) const;
    // The points of the curve's line as last drawn (end points included); 0 before a drawing.
    int drawnLinePoints() const { return m_drawnLinePoints; }

public slots:
    void slotSplineChanged();

signals:
    void signalDisplayCurrentValue(float t, float v);
    // Nothing lies under the cursor to show (a right click took the point that was there, or
    // found none): the read-outs show nothing rather than a value they no longer stand for.
    void signalNoCurrentValue();
    void signalSplineChanged();
    // What the editor did otherwise than asked, in words for the user (a right click that added
    // or removed no point); empty at the start of every edit.
    void signalNote(const QString& text);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drawGrid();
    void drawSpline();
    // The index of the first point within picking distance of p; -1 for none.
    int pointAt(aaAaa::aaPoint p) const;
    // Shows the point under p in the read-outs, or nothing where there is none.
    void showPointAt(aaAaa::aaPoint p);
    double viewDistance() const { return double(m_camera.z()) + 10.0; }
    void clearHover() { m_hover = QPointF(-1.0, -1.0); }

    QVector3D m_camera{122.0f, 122.0f, 127.0f};
    QPoint m_lastMouse{0, 0};
    QPointF m_hover{-1.0, -1.0};
    int m_selected = -1;
    aaAaa::aaSpline* m_curve = nullptr;
    double m_step;
    int m_drawnLinePoints = 0;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    // Null when the context offers no fixed-function pipeline; then only nothing is drawn.
    QOpenGLFunctions_1_1* m_gl = nullptr;
};
