#include "app/gamutview/ProfileViewWidget.h"

#include "app/gamutview/GeometryEngine.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QTimerEvent>
#include <QWindow>

namespace {

constexpr int kCloud = 0;
constexpr int kImageHull = 1;
constexpr int kWorkingHull = 2;
constexpr int kOutputHull = 3;
constexpr int kMonitorHull = 4;

Qv_ColorWorldIF::eRenderingIntent asIntent(int ri)
{
    return static_cast<Qv_ColorWorldIF::eRenderingIntent>(ri);
}

} // namespace

ProfileViewWidget::ProfileViewWidget(QWidget* parent, Qt::WindowFlags flags)
    : QOpenGLWidget(parent, flags), rotation(QQuaternion::fromAxisAndAngle(0.0f, 1.0f, 0.0f, 2.0f))
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { updateTurning(); });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { updateTurning(); });
}

// Each frame costs a GL render (in software on many Linux desktops): the view turns only while
// some of it can be seen, not while it or its window is hidden, minimised or scrolled away.
bool ProfileViewWidget::isOnScreen() const
{
    const QWidget* top = window();
    const QWindow* handle = top->windowHandle();
    return isVisible() && handle && handle->isExposed() && !top->isMinimized() && !visibleRegion().isEmpty();
}

// A view out of sight but not hidden (its window minimised or covered, or scrolled away) draws
// nothing; a slow timer only looks whether it is seen again, since a GL widget brought back into
// sight is shown from its last frame without being asked to paint. While the user works in
// another window, of this program or another, nothing ticks at all: every collection window
// and the Profiles window hold a view, each frame is drawn in software where there is no GPU,
// and X11 without a compositor reports a covered window as exposed, so sight alone would keep
// them all drawing. A drag turns the view whatever window is active. A change of the active
// window and of the application's state wakes it again.
void ProfileViewWidget::updateTurning()
{
    int wanted = 0;
    // The window system's word on the active window: the widgets' own notion can stay unset
    // when a window that was hidden gets the focus back.
    const QWindow* handle = window()->windowHandle();
    const bool lookedAt = dragging || (handle && handle->isActive()
                                       && QGuiApplication::applicationState() == Qt::ApplicationActive);
    if (angularSpeed > 0.0 && isVisible() && lookedAt)
        wanted = isOnScreen() ? kFrameInterval : kWatchInterval;
    if (wanted == turnInterval)
        return;
    if (turnTimer)
        killTimer(turnTimer);
    turnTimer = wanted ? startTimer(wanted, Qt::CoarseTimer) : 0;
    turnInterval = wanted;
}

void ProfileViewWidget::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    updateTurning();
}

void ProfileViewWidget::hideEvent(QHideEvent* event)
{
    QOpenGLWidget::hideEvent(event);
    // A release that comes after the view was hidden does not reach it.
    dragging = false;
    updateTurning();
}

ProfileViewWidget::~ProfileViewWidget()
{
    if (QOpenGLContext* current = context())
        disconnect(current, nullptr, this, nullptr);
    releaseEngine();
}

void ProfileViewWidget::releaseEngine()
{
    // The engine frees GL buffers: its context must be current.
    if (!engine)
        return;
    makeCurrent();
    delete engine;
    engine = nullptr;
    doneCurrent();
}

float ProfileViewWidget::scaleFactor() const
{
    return engine ? engine->scaleFactor() : 1.0f;
}

int ProfileViewWidget::renderTypeOf(int which, int& field)
{
    if (engine)
        field = engine->object(which).renderType;
    return field;
}

int ProfileViewWidget::cloudRenderType()
{
    return renderTypeOf(kCloud, cloudRender);
}

int ProfileViewWidget::profileRenderType()
{
    return renderTypeOf(kImageHull, profileRender);
}

int ProfileViewWidget::profileWRenderType()
{
    return renderTypeOf(kWorkingHull, profileWRender);
}

int ProfileViewWidget::profile2RenderType()
{
    return renderTypeOf(kOutputHull, profile2Render);
}

int ProfileViewWidget::monitorRenderType()
{
    return renderTypeOf(kMonitorHull, monitorRender);
}

QMatrix4x4 ProfileViewWidget::mvpMatrix() const
{
    QMatrix4x4 model;
    model.translate(0.0f, 0.0f, -15.0f);
    model.rotate(rotation);
    return projection * model;
}

std::unique_ptr<Qv_ColorProfileIF>& ProfileViewWidget::hullSlot(int hull)
{
    switch (hull) {
    case 1:
        return iccProfileW;
    case 2:
        return iccProfile2;
    case 3:
        return iccMonitor;
    default:
        return iccProfile;
    }
}

int& ProfileViewWidget::intentSlot(int hull)
{
    switch (hull) {
    case 1:
        return intentW;
    case 2:
        return intent2;
    case 3:
        return intentMonitor;
    default:
        return intent;
    }
}

const Qv_ColorProfileIF* ProfileViewWidget::hullProfile(int hull) const
{
    return hull >= 0 && hull < 4 ? const_cast<ProfileViewWidget*>(this)->hullSlot(hull).get() : nullptr;
}

int ProfileViewWidget::hullIntent(int hull) const
{
    return hull >= 0 && hull < 4 ? const_cast<ProfileViewWidget*>(this)->intentSlot(hull) : -1;
}

const QList<ProfileViewWidget::LabColor>& ProfileViewWidget::shownCloud() const
{
    return mappedType != 0 ? mappedCloud : originalCloud;
}

void ProfileViewWidget::setScaleFactor(float scale)
{
    if (!engine)
        return;
    engine->setScaleFactor(scale);
    update();
}

void ProfileViewWidget::setLabClouds(const QList<Qv_ColorimetryIF::LabColor>& original,
                                     const QList<Qv_ColorimetryIF::LabColor>& mapped)
{
    originalCloud = original;
    mappedCloud = mapped;
    if (!engine)
        return;
    engine->setLabCloud(shownCloud());
    update();
}

void ProfileViewWidget::handHullToEngine(int hull)
{
    const Qv_ColorProfileIF* prof = hullSlot(hull).get();
    const Qv_ColorWorldIF::eRenderingIntent ri = asIntent(intentSlot(hull));
    switch (hull) {
    case 0:
        engine->setICCProfile(prof, ri);
        break;
    case 1:
        engine->setICCProfileW(prof, ri);
        break;
    case 2:
        engine->setICCProfile2(prof, ri);
        break;
    default:
        engine->setICCMonitor(prof, ri);
        break;
    }
}

void ProfileViewWidget::setHull(int hull, const Qv_ColorProfileIF* prof, int ri)
{
    hullSlot(hull).reset(prof ? Qv_ColorProfileIF::createProfile(*prof) : nullptr);
    intentSlot(hull) = ri;
    if (!engine)
        return;
    handHullToEngine(hull);
    update();
}

void ProfileViewWidget::setICCProfile(const Qv_ColorProfileIF* prof, int ri)
{
    setHull(0, prof, ri);
}

void ProfileViewWidget::setICCProfileW(const Qv_ColorProfileIF* prof, int ri)
{
    setHull(1, prof, ri);
}

void ProfileViewWidget::setICCProfile2(const Qv_ColorProfileIF* prof, int ri)
{
    setHull(2, prof, ri);
}

void ProfileViewWidget::setICCMonitor(const Qv_ColorProfileIF* prof, int ri)
{
    setHull(3, prof, ri);
}

void ProfileViewWidget::setCloudMappedType(int type)
{
    mappedType = type;
    if (!engine)
        return;
    engine->setLabCloud(shownCloud());
    update();
}

void ProfileViewWidget::setRenderType(int which, int& field, int renderType)
{
    field = renderType;
    if (!engine)
        return;
    engine->object(which).setRenderType(renderType);
    update();
}

void ProfileViewWidget::setCloudRenderType(int renderType)
{
    setRenderType(kCloud, cloudRender, renderType);
}

void ProfileViewWidget::setProfileRenderType(int renderType)
{
    setRenderType(kImageHull, profileRender, renderType);
}

void ProfileViewWidget::setProfileWRenderType(int renderType)
{
    setRenderType(kWorkingHull, profileWRender, renderType);
}

void ProfileViewWidget::setProfile2RenderType(int renderType)
{
    setRenderType(kOutputHull, profile2Render, renderType);
}

void ProfileViewWidget::setMonitorRenderType(int renderType)
{
    setRenderType(kMonitorHull, monitorRender, renderType);
}

void ProfileViewWidget::timerEvent(QTimerEvent*)
{
    // Out of sight, or while another program is active, the view does not turn; seen again it
    // turns on at the frame rate.
    updateTurning();
    if (!isTurning())
        return;
    if (angularSpeed < 1.0)
        angularSpeed *= 0.9;
    if (angularSpeed < 0.01) {
        angularSpeed = 0.0;
        updateTurning();
        return;
    }
    rotation = QQuaternion::fromAxisAndAngle(rotationAxis, float(angularSpeed)) * rotation;
    update();
}

void ProfileViewWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton) {
        pressPosition = QVector2D(event->localPos());
        dragging = true;
        updateTurning();
    }
}

void ProfileViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The turning goes on at the speed of the last move, while the window is active.
    if (!(event->buttons() & Qt::LeftButton)) {
        dragging = false;
        updateTurning();
    }
}

void ProfileViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::LeftButton)
        return;
    const QVector2D position(event->localPos());
    const QVector2D diff = position - pressPosition;
    // The axis lies perpendicular to the drag on the screen.
    const QVector3D n = QVector3D(diff.y(), diff.x(), 0.0f).normalized();
    angularSpeed = double(diff.length()) * 0.25;
    const float speed = float(angularSpeed);
    rotationAxis = (rotationAxis * speed + n * speed).normalized();
    rotation = QQuaternion::fromAxisAndAngle(rotationAxis, float(angularSpeed)) * rotation;
    pressPosition = position;
    updateTurning();
    update();
}

void ProfileViewWidget::initializeGL()
{
    // Qt makes a new context when the widget moves to another window: the old context takes
    // its engine along, and the new one gets a new engine from the stored inputs.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &ProfileViewWidget::releaseEngine);
    engine = new GeometryEngine;
    initializeOpenGLFunctions();

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    if (!context()->isOpenGLES() && context()->format().profile() != QSurfaceFormat::CoreProfile) {
#ifdef GL_LINE_SMOOTH
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
#endif
#ifdef GL_POLYGON_SMOOTH
        glEnable(GL_POLYGON_SMOOTH);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
#endif
    }

    engine->object(kCloud).setRenderType(cloudRender);
    engine->object(kImageHull).setRenderType(profileRender);
    engine->object(kWorkingHull).setRenderType(profileWRender);
    engine->object(kOutputHull).setRenderType(profile2Render);
    engine->object(kMonitorHull).setRenderType(monitorRender);

    engine->setLabCloud(shownCloud());
    for (int hull = 0; hull < 4; ++hull)
        handHullToEngine(hull);
    update();
}

void ProfileViewWidget::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
    projection.setToIdentity();
    const double aspect = double(w) / double(h == 0 ? 1 : h);
    projection.perspective(70.0f, float(aspect), 2.0f, 55.0f);
}

void ProfileViewWidget::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (engine)
        engine->drawProfilesGeometry(mvpMatrix());
    updateTurning();
}
