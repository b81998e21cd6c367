#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QList>
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QQuaternion>
#include <QVector2D>
#include <QVector3D>

#include <memory>

class GeometryEngine;
class Qv_ColorProfileIF;

// The interactive 3-D view of gamuts: the Lab cloud of an image and the hulls of the image,
// working, output and monitor profiles. It turns like a trackball under the left button,
// keeps turning with inertia and turns by itself from the start while its window is the active
// one.
// Inputs may come before the GL context exists: the view keeps copies and hands them to its
// engine once it is made.
class ProfileViewWidget : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    using LabColor = Qv_ColorimetryIF::LabColor;

    explicit ProfileViewWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ProfileViewWidget() override;

    float scaleFactor() const;
    int cloudMappedType() const { return mappedType; }
    int cloudRenderType();
    int profileRenderType();
    int profileWRenderType();
    int profile2RenderType();
    int monitorRenderType();
    QMatrix4x4 mvpMatrix() const;

    // The view's own copies of its inputs: hull 0 image, 1 working space, 2 output, 3 monitor.
    const Qv_ColorProfileIF* hullProfile(int hull) const;
    int hullIntent(int hull) const;
    const QList<LabColor>& originalLabCloud() const { return originalCloud; }
    const QList<LabColor>& mappedLabCloud() const { return mappedCloud; }
    // Trackball state: degrees turned per tick and the orientation so far.
    double turningSpeed() const { return angularSpeed; }
    QQuaternion orientation() const { return rotation; }
    // Null until the GL context exists.
    const GeometryEngine* geometryEngine() const { return engine; }
    // Whether it turns frame by frame: only while its window is the active window (or the view
    // is being dragged) and some of the view is on screen. Out of sight it only looks now and
    // then whether it is seen again; while its window is not active it waits for it to become
    // active, and goes on from where it stopped.
    bool isTurning() const { return turnTimer != 0 && turnInterval == kFrameInterval; }

public slots:
    void setScaleFactor(float scale);
    void setLabClouds(const QList<Qv_ColorimetryIF::LabColor>& original,
                      const QList<Qv_ColorimetryIF::LabColor>& mapped);
    void setICCProfile(const Qv_ColorProfileIF* prof, int ri);
    void setICCProfileW(const Qv_ColorProfileIF* prof, int ri);
    void setICCProfile2(const Qv_ColorProfileIF* prof, int ri);
    void setICCMonitor(const Qv_ColorProfileIF* prof, int ri);
    void setCloudMappedType(int mappedType);
    void setCloudRenderType(int renderType);
    void setProfileRenderType(int renderType);
    void setProfileWRenderType(int renderType);
    void setProfile2RenderType(int renderType);
    void setMonitorRenderType(int renderType);

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void releaseEngine();
    bool isOnScreen() const;
    void updateTurning();
    const QList<LabColor>& shownCloud() const;
    void setHull(int hull, const Qv_ColorProfileIF* prof, int ri);
    void handHullToEngine(int hull);
    std::unique_ptr<Qv_ColorProfileIF>& hullSlot(int hull);
    int& intentSlot(int hull);
    void setRenderType(int which, int& field, int renderType);
    int renderTypeOf(int which, int& field);

    GeometryEngine* engine = nullptr;
    QMatrix4x4 projection;
    QVector2D pressPosition;
    QVector3D rotationAxis{0.0f, 1.0f, 0.0f};
    double angularSpeed = 2.0;
    static constexpr int kFrameInterval = 50; // ms, 20 frames a second
    static constexpr int kWatchInterval = 500;
    int turnTimer = 0;
    int turnInterval = 0;
    // The left button went down on the view and is not yet released.
    bool dragging = false;
    QQuaternion rotation;
    QList<LabColor> originalCloud;
    QList<LabColor> mappedCloud;
    std::unique_ptr<Qv_ColorProfileIF> iccProfile;
    std::unique_ptr<Qv_ColorProfileIF> iccProfileW;
    std::unique_ptr<Qv_ColorProfileIF> iccProfile2;
    std::unique_ptr<Qv_ColorProfileIF> iccMonitor;
    int intent = 1;
    int intentW = 1;
    int intent2 = 1;
    int intentMonitor = 1;
    int mappedType = 1;
    int cloudRender = 2;
    int profileRender = 4;
    int profileWRender = 1;
    int profile2Render = 1;
    int monitorRender = 4;
};
