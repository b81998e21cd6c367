#include "app/core/Qv_Tarvik_Settings.h"
#include "app/gamutview/GeometryEngine.h"
#include "app/gamutview/ProfileViewWidget.h"
#include "app/gamutview/Qv_Tarvik_ProfileViewWindow.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "tests/app/gamutview/GamutFixtures.h"
#include "tests/support/LeakCheckLibraries.h"
#include "tests/support/WorkDeadline.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

using gamutfixtures::named;
using gamutfixtures::Profile;
using LabColor = Qv_ColorimetryIF::LabColor;

namespace {

constexpr int kCloud = 0, kImage = 1, kWorking = 2, kOutput = 3, kMonitor = 4;

// Pixels of an image that are not the black background.
int litPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += (image.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
    return lit;
}

QMatrix4x4 viewMatrix()
{
    QMatrix4x4 mvp;
    mvp.perspective(70.0f, 1.0f, 2.0f, 55.0f);
    mvp.translate(0.0f, 0.0f, -15.0f);
    mvp.rotate(30.0f, 1.0f, 1.0f, 0.0f);
    return mvp;
}

// The view with its GL callbacks and event handlers reachable from the test.
class OpenView : public ProfileViewWidget
{
public:
    using ProfileViewWidget::resizeGL;
    using ProfileViewWidget::timerEvent;

    void tick()
    {
        QTimerEvent event(0);
        timerEvent(&event);
    }

    void mouse(QEvent::Type type, QPointF position, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &event);
    }
};


QAbstractButton* button(const QWidget& window, const char* name)
{
    auto* found = window.findChild<QAbstractButton*>(QLatin1String(name));
    if (!found)
        qFatal("no button %s", name);
    return found;
}

bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    return std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 0.999999f;
}

// An X connection of the test's own, standing for another program or for the user: it takes
// the keyboard focus away from every window of this process, or gives it to one of them. The
// server's own time stamps the change, later than any this process has seen, so that no
// earlier change of focus overrides it.
class XFocus
{
public:
    XFocus() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (m_connection && xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
        }
    }
    ~XFocus()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    XFocus(const XFocus&) = delete;
    XFocus& operator=(const XFocus&) = delete;

    bool isOpen() const { return m_connection != nullptr; }
    bool takeFocus() { return setFocus(XCB_NONE); }
    bool giveTo(const QWidget& window) { return setFocus(xcb_window_t(window.window()->winId())); }

private:
    bool setFocus(xcb_window_t to)
    {
        if (!m_connection)
            return false;
        const xcb_void_cookie_t cookie = xcb_set_input_focus_checked(
            m_connection, to == XCB_NONE ? XCB_INPUT_FOCUS_NONE : XCB_INPUT_FOCUS_PARENT, to, XCB_CURRENT_TIME);
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        free(error);
        return error == nullptr;
    }

    xcb_connection_t* m_connection;
};

// The user brings the program to the front with the widget's window: the views turn only while
// the program is the active application.
bool activate(const QWidget& widget)
{
    XFocus user;
    return user.giveTo(widget) && QTest::qWaitForWindowActive(widget.window(), workdeadline::windowMs());
}

bool showView(QWidget& view, QSize size = QSize(160, 160))
{
    view.resize(size);
    view.show();
    return QTest::qWaitForWindowExposed(&view, workdeadline::windowMs()) && activate(view);
}

} // namespace

class TestGamutView : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_displayPath;
    QOpenGLContext m_context;
    QOffscreenSurface m_surface;

    // A GL context of its own for the engine, drawing into a framebuffer object.
    bool makeCurrent() { return m_context.makeCurrent(&m_surface); }

private slots:
    void initTestCase()
    {
        // The engine shows colours through the default RGB profile of the settings.
        QVERIFY(m_dir.isValid());
        m_displayPath = m_dir.filePath(QStringLiteral("display.icc"));
        const Profile display = gamutfixtures::sRGB();
        QVERIFY(display && display->save(m_displayPath));
        Qv_Tarvik_Settings::instance()->setDefaultRGBProfilePath(m_displayPath);

        m_surface.create();
        QVERIFY(m_context.create());
        QVERIFY(makeCurrent());
        // Mesa unloads its driver when the X display closes at exit; kept, the driver
        // suppressions of the leak check can name what it still holds.
        keepLibrariesForLeakCheck();
    }

    void engineDefaults()
    {
        QVERIFY(makeCurrent());
        GeometryEngine engine;
        QVERIFY(engine.displayColorProfile());
        QCOMPARE(engine.scaleFactor(), 1.0f);
        const int renderTypes[5] = {2, 3, 1, 1, 4};
        const bool marked[5] = {true, true, true, true, false};
        for (int i = 0; i < 5; ++i) {
            const glObject& object = engine.object(i);
            QCOMPARE(object.renderType, renderTypes[i]);
            QCOMPARE(object.needsUpdate, marked[i]);
            QCOMPARE(object.hasColors, true);
            QCOMPARE(object.hasNormals, i != kCloud);
            QCOMPARE(object.drawMode, i == kCloud ? GLenum(GL_POINTS) : glObject::Quads);
            QVERIFY(object.program.isLinked());
        }
        // Nothing to show yet: the marked objects are built empty.
        engine.drawProfilesGeometry(viewMatrix());
        for (int i = 0; i < 4; ++i) {
            QVERIFY(!engine.object(i).needsUpdate);
            QVERIFY(engine.object(i).vertices.isEmpty());
        }
    }

    void renderTypeChanges_data()
    {
        QTest::addColumn<int>("renderType");
        QTest::addColumn<bool>("rebuilds");
        QTest::addColumn<GLenum>("drawMode");
        QTest::addColumn<int>("indices");
        QTest::addColumn<int>("uploaded");
        QTest::newRow("flat") << 0 << true << glObject::Quads << 4704 << 7056;
        QTest::newRow("wireframe") << 1 << true << GLenum(GL_LINES) << 9408 << 9408;
        QTest::newRow("points") << 2 << true << GLenum(GL_POINTS) << 4704 << 4704;
        QTest::newRow("transparent") << 3 << true << glObject::Quads << 4704 << 7056;
        QTest::newRow("hidden keeps the geometry") << 4 << false << glObject::Quads << 4704 << 7056;
        QTest::newRow("unknown type") << 7 << true << glObject::Quads << 4704 << 4704;
    }

    // Quads go to the GPU as two triangles each; lines and points as they are.
    void renderTypeChanges()
    {
        QFETCH(int, renderType);
        QFETCH(bool, rebuilds);
        QFETCH(GLenum, drawMode);
        QFETCH(int, indices);
        QFETCH(int, uploaded);
        QVERIFY(makeCurrent());
        GeometryEngine engine;
        const Profile rgb = named(QStringLiteral("sRGB"));
        engine.setICCProfile(rgb.get(), Qv_ColorWorldIF::relativeColorimetric);
        engine.object(kImage).setRenderType(0);
        engine.drawProfilesGeometry(viewMatrix());
        QCOMPARE(engine.object(kImage).indices.size(), 4704);

        engine.object(kImage).setRenderType(renderType);
        QCOMPARE(engine.object(kImage).needsUpdate, rebuilds);
        QCOMPARE(engine.object(kImage).drawMode, drawMode);
        engine.drawProfilesGeometry(viewMatrix());
        QVERIFY(!engine.object(kImage).needsUpdate);
        QCOMPARE(engine.object(kImage).indices.size(), indices);
        QCOMPARE(engine.object(kImage).uploadedIndexCount(), uploaded);
        QCOMPARE(engine.object(kImage).vertices.first().color.w(), renderType == 3 ? 0.4f : 1.0f);
    }

    void profilesAndScale()
    {
        QVERIFY(makeCurrent());
        GeometryEngine engine;
        const Profile rgb = named(QStringLiteral("sRGB"));
        const Profile lab = named(QStringLiteral("Lab"));
        const Profile cmyk = named(QStringLiteral("CMYK"));
        {
            // The engine keeps copies: the callers' profiles may go at once.
            Profile gray = named(QStringLiteral("GRAY"));
            Profile six = named(QStringLiteral("6CLR"));
            engine.setICCProfile(gray.get(), Qv_ColorWorldIF::relativeColorimetric);
            engine.setICCMonitor(six.get(), Qv_ColorWorldIF::perceptual);
        }
        engine.setICCProfileW(lab.get(), Qv_ColorWorldIF::relativeColorimetric);
        engine.setICCProfile2(cmyk.get(), Qv_ColorWorldIF::relativeColorimetric);
        engine.setLabCloud({{50, 10, 10}, {70, -20, 30}});
        QVERIFY(engine.object(kMonitor).needsUpdate);
        engine.drawProfilesGeometry(viewMatrix());
        QCOMPARE(engine.object(kCloud).vertices.size(), 2);
        QCOMPARE(engine.object(kImage).vertices.size(), 0); // GRAY has no hull
        QCOMPARE(engine.object(kOutput).vertices.size(), 3375);
        QCOMPARE(engine.object(kMonitor).vertices.size(), 3375);
        // A Lab working space is the fixed Lab box, whatever the profile.
        QCOMPARE(engine.object(kWorking).vertices.size(), 3375);
        QCOMPARE(engine.object(kWorking).vertices.first().position, QVector3D(-10, -5, 10));
        QCOMPARE(engine.object(kWorking).indices.size(), 9408); // wireframe by default

        // The same scale changes nothing; another one rebuilds everything at the new size.
        engine.setScaleFactor(1.0f);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!engine.object(i).needsUpdate);
        engine.setScaleFactor(2.0f);
        QCOMPARE(engine.scaleFactor(), 2.0f);
        for (int i = 0; i < 5; ++i)
            QVERIFY(engine.object(i).needsUpdate);
        engine.drawProfilesGeometry(viewMatrix());
        QCOMPARE(engine.object(kWorking).vertices.first().position, QVector3D(-20, -10, 20));

        // A null profile empties its hull; the same profile again rebuilds it.
        engine.setICCProfile2(nullptr, Qv_ColorWorldIF::relativeColorimetric);
        engine.drawProfilesGeometry(viewMatrix());
        QVERIFY(engine.object(kOutput).vertices.isEmpty());
        QCOMPARE(engine.object(kOutput).uploadedIndexCount(), 0);
        engine.setICCProfile2(rgb.get(), Qv_ColorWorldIF::relativeColorimetric);
        engine.drawProfilesGeometry(viewMatrix());
        QCOMPARE(engine.object(kOutput).vertices.size(), 3375);
        engine.setLabCloud({});
        engine.drawProfilesGeometry(viewMatrix());
        QVERIFY(engine.object(kCloud).vertices.isEmpty());
    }

    // The scene reaches the framebuffer: a flat sRGB hull lights a good part of the frame, and
    // without the display profile only the background shows.
    void drawsFrame()
    {
        QVERIFY(makeCurrent());
        QOpenGLFunctions* gl = m_context.functions();
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        QOpenGLFramebufferObject fbo(128, 128, format);
        QVERIFY(fbo.bind());
        const auto frame = [&](GeometryEngine& engine) {
            gl->glViewport(0, 0, 128, 128);
            gl->glClearColor(0, 0, 0, 1);
            gl->glEnable(GL_DEPTH_TEST);
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            engine.drawProfilesGeometry(viewMatrix());
            return litPixels(fbo.toImage());
        };
        const Profile rgb = named(QStringLiteral("sRGB"));
        {
            GeometryEngine engine;
            engine.setICCProfile(rgb.get(), Qv_ColorWorldIF::relativeColorimetric);
            engine.object(kImage).setRenderType(0);
            engine.object(kWorking).setRenderType(4);
            engine.object(kOutput).setRenderType(4);
            QVERIFY2(frame(engine) > 128 * 128 / 20, "the hull should cover part of the frame");
            engine.object(kImage).setRenderType(4);
            QCOMPARE(frame(engine), 0);
        }
        Qv_Tarvik_Settings::instance()->setDefaultRGBProfilePath(m_dir.filePath(QStringLiteral("missing.icc")));
        qputenv("TARVIK_RESOURCES", m_dir.path().toUtf8());
        {
            GeometryEngine engine;
            QVERIFY(!engine.displayColorProfile());
            engine.setICCProfile(rgb.get(), Qv_ColorWorldIF::relativeColorimetric);
            engine.setLabCloud({{50, 0, 0}});
            engine.object(kImage).setRenderType(0);
            QCOMPARE(frame(engine), 0);
            for (int i = 0; i < 5; ++i)
                QVERIFY(engine.object(i).vertices.isEmpty());
        }
        Qv_Tarvik_Settings::instance()->setDefaultRGBProfilePath(m_displayPath);
        fbo.release();
    }

    // Inputs given before the GL context exists are kept and all reach the engine once it is
    // made; the scale cannot be set before then.
    void viewBeforeAndAfterGL()
    {
        OpenView view;
        const Profile rgb = named(QStringLiteral("sRGB"));
        const Profile cmyk = named(QStringLiteral("CMYK"));
        QCOMPARE(view.cloudMappedType(), 1);
        const int defaults[5] = {view.cloudRenderType(), view.profileRenderType(), view.profileWRenderType(),
                                 view.profile2RenderType(), view.monitorRenderType()};
        QCOMPARE(QVector<int>(defaults, defaults + 5), QVector<int>({2, 4, 1, 1, 4}));

        view.setScaleFactor(2.0f);
        QCOMPARE(view.scaleFactor(), 1.0f);
        view.setLabClouds({{50, 0, 0}, {60, 5, 5}, {70, 10, 10}}, {{40, 0, 0}});
        view.setICCProfile(rgb.get(), 0);
        view.setICCProfile2(cmyk.get(), 3);
        view.setProfileRenderType(0);
        view.setProfile2RenderType(3);
        view.setCloudMappedType(0);
        QVERIFY(!view.geometryEngine());
        QVERIFY(view.hullProfile(0) && view.hullProfile(0) != rgb.get());
        QCOMPARE(view.hullIntent(2), 3);
        QCOMPARE(view.profileRenderType(), 0);

        QVERIFY(showView(view));
        const QImage frame = view.grabFramebuffer();
        const GeometryEngine* engine = view.geometryEngine();
        QVERIFY(engine);
        QVERIFY(litPixels(frame) > 0);
        QCOMPARE(engine->object(kCloud).vertices.size(), 3); // the original cloud
        QCOMPARE(engine->object(kImage).renderType, 0);
        QCOMPARE(engine->object(kImage).vertices.size(), 3375);
        QCOMPARE(engine->object(kOutput).renderType, 3);
        QCOMPARE(engine->object(kOutput).vertices.first().color.w(), 0.4f);
        QVERIFY(engine->object(kWorking).vertices.isEmpty());
        QCOMPARE(engine->object(kMonitor).renderType, 4);

        view.setScaleFactor(2.0f);
        QCOMPARE(view.scaleFactor(), 2.0f);
        view.setCloudMappedType(1);
        view.grabFramebuffer();
        QCOMPARE(engine->object(kCloud).vertices.size(), 1);
        QCOMPARE(engine->object(kCloud).vertices.first().position, QVector3D(0, -2, 0)); // L* 40 at scale 2

        // A null profile empties its hull.
        view.setICCProfile(nullptr, 1);
        QVERIFY(!view.hullProfile(0));
        view.grabFramebuffer();
        QVERIFY(engine->object(kImage).vertices.isEmpty());
    }

    // What is drawn follows the zoom and the render types.
    void viewFrames()
    {
        OpenView view;
        const Profile rgb = named(QStringLiteral("sRGB"));
        view.setICCProfile(rgb.get(), 1);
        view.setProfileRenderType(0);
        QVERIFY(showView(view));
        const int flat = litPixels(view.grabFramebuffer());
        QVERIFY2(flat > 160 * 160 / 20, qPrintable(QString::number(flat)));

        view.setProfileRenderType(1);
        QCOMPARE(view.profileRenderType(), 1);
        const int wireframe = litPixels(view.grabFramebuffer());
        QVERIFY2(wireframe > 0 && wireframe != flat, qPrintable(QStringLiteral("%1 %2").arg(wireframe).arg(flat)));
        QCOMPARE(view.geometryEngine()->object(kImage).indices.size(), 9408);

        view.setProfileRenderType(0);
        view.setScaleFactor(0.5f);
        const int small = litPixels(view.grabFramebuffer());
        QVERIFY2(small > 0 && small < flat, qPrintable(QString::number(small)));

        view.setProfileRenderType(4);
        QCOMPARE(litPixels(view.grabFramebuffer()), 0);
        QCOMPARE(view.geometryEngine()->object(kImage).vertices.size(), 3375); // hidden, not dropped
    }

    void projection()
    {
        OpenView view;
        QVERIFY(showView(view));
        view.makeCurrent();
        view.resizeGL(200, 0);
        view.doneCurrent();
        QMatrix4x4 expected;
        expected.perspective(70.0f, 200.0f, 2.0f, 55.0f);
        expected.translate(0.0f, 0.0f, -15.0f);
        expected.rotate(view.orientation());
        QCOMPARE(view.mvpMatrix(), expected);
    }

    // A new view turns by itself at 2 degrees a tick about the vertical axis and never slows.
    void turnsByItself()
    {
        OpenView view;
        QVERIFY(showView(view));
        QCOMPARE(view.turningSpeed(), 2.0);
        // Its own timer may have ticked while the window was shown and activated: what it shows
        // now is some whole number of ticks about the vertical axis, and every tick adds 2 degrees.
        const QQuaternion shown = view.orientation();
        float angle = 0.0f;
        QVector3D axis;
        shown.getAxisAndAngle(&axis, &angle);
        QVERIFY2(angle < 0.01f || qFuzzyCompare(qAbs(axis.y()), 1.0f),
                 qPrintable(QStringLiteral("turned about %1 %2 %3").arg(axis.x()).arg(axis.y()).arg(axis.z())));
        const float ticks = std::round(angle / 2.0f);
        QVERIFY2(ticks >= 1.0f && std::abs(angle - 2.0f * ticks) < 0.01f, qPrintable(QString::number(angle)));
        for (int i = 0; i < 100; ++i)
            view.tick();
        QCOMPARE(view.turningSpeed(), 2.0);
        QVERIFY(sameRotation(view.orientation(), QQuaternion::fromAxisAndAngle(0, 1, 0, 200) * shown));

        // Its own timer drives the turning.
        const QQuaternion before = view.orientation();
        TARVIK_TRY_VERIFY(!sameRotation(view.orientation(), before), "the view has not turned");
    }

    // The view turns (and draws) only while some of it is on screen: not before it is shown,
    // nor while it, its window or its part of a scrolled column is out of sight.
    void turnsOnlyOnScreen()
    {
        Qv_Tarvik_ProfileViewWindow window(nullptr, Qt::Window);
        ProfileViewWidget* view = window.profileView();
        QVERIFY(!view->isTurning());
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
        QVERIFY(activate(window));
        TARVIK_TRY_VERIFY(view->isTurning(), "the view does not turn");

        window.hide();
        QVERIFY(!view->isTurning());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
        QVERIFY(activate(window));
        TARVIK_TRY_VERIFY(view->isTurning(), "the view does not turn");

        // Minimised, it stops at its next tick; back on screen it turns again.
        window.showMinimized();
        TARVIK_TRY_VERIFY(!view->isTurning(), "the view still turns");
        window.showNormal();
        QVERIFY(activate(window));
        TARVIK_TRY_VERIFY(view->isTurning(), "the view does not turn");

        // Inside a scrolled column it stops while scrolled out of sight.
        QWidget column;
        column.resize(300, 200);
        auto* scroll = new QScrollArea(&column);
        scroll->resize(300, 200);
        auto* contents = new QWidget;
        contents->resize(280, 1200);
        auto* inner = new ProfileViewWidget(contents);
        inner->setGeometry(0, 0, 280, 180);
        scroll->setWidget(contents);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column, workdeadline::windowMs()));
        QVERIFY(activate(column));
        TARVIK_TRY_VERIFY(inner->isTurning(), "the view in the column does not turn");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        TARVIK_TRY_VERIFY(!inner->isTurning(), "the view in the column still turns");
        scroll->verticalScrollBar()->setValue(0);
        TARVIK_TRY_VERIFY(inner->isTurning(), "the view in the column does not turn");
    }

    // While another program has the keyboard focus the views rest, whatever they show; back in
    // the program they turn on. On X11 without a compositor a covered window still counts as
    // seen, so the application's state is what stops them there.
    void restsWhileAnotherProgramIsActive_data()
    {
        QTest::addColumn<bool>("minimisedMeanwhile");
        QTest::newRow("on screen") << false;
        QTest::newRow("minimised meanwhile") << true;
    }

    void restsWhileAnotherProgramIsActive()
    {
        QFETCH(bool, minimisedMeanwhile);
        Qv_Tarvik_ProfileViewWindow window(nullptr, Qt::Window);
        ProfileViewWidget* view = window.profileView();
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
        QVERIFY(activate(window));
        TARVIK_TRY_VERIFY(view->isTurning(), "the view does not turn");

        // Another X client takes the focus: the program is no longer the active application.
        XFocus other;
        QVERIFY2(other.isOpen(), "no X connection of the test's own");
        QVERIFY(other.takeFocus());
        TARVIK_TRY_VERIFY(QGuiApplication::applicationState() != Qt::ApplicationActive,
                          "the program is still the active application");
        QVERIFY2(!view->isTurning(), "a view of an inactive program still turns");
        const QQuaternion resting = view->orientation();
        QTimerEvent tick(0);
        QCoreApplication::sendEvent(view, &tick);
        QVERIFY2(sameRotation(view->orientation(), resting), "a tick turned a view of an inactive program");

        // Minimised and brought back meanwhile, it still waits for the program to be active.
        if (minimisedMeanwhile) {
            window.showMinimized();
            window.showNormal();
            QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
            QVERIFY2(!view->isTurning(), "a view of an inactive program turns again once shown");
        }
        QVERIFY(activate(window));
        TARVIK_TRY_VERIFY(view->isTurning(), "the view does not turn");
        TARVIK_TRY_VERIFY(!sameRotation(view->orientation(), resting),
                          "the view has not turned from where it rested");
    }

    // Every collection window and the Profiles window hold a view, each frame drawn in software
    // where there is no GPU: only the view of the active window turns, or one being dragged.
    // The others rest where they stopped and go on from there once their window is active.
    void restsWhileItsWindowIsNotActive()
    {
        Qv_Tarvik_ProfileViewWindow window(nullptr, Qt::Window);
        ProfileViewWidget* view = window.profileView();
        window.resize(500, 400);
        window.move(0, 0);
        window.show();
        // Another window of the program, such as a collection window.
        QWidget other;
        other.resize(200, 200);
        other.move(600, 0);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
        QVERIFY(QTest::qWaitForWindowExposed(&other, workdeadline::windowMs()));
        QVERIFY(activate(window));
        TARVIK_TRY_VERIFY(view->isTurning(), "the view does not turn");

        QVERIFY(activate(other));
        QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        TARVIK_TRY_VERIFY(!view->isTurning(), "the view still turns");
        const QQuaternion resting = view->orientation();
        QTimerEvent tick(0);
        QCoreApplication::sendEvent(view, &tick);
        QVERIFY2(sameRotation(view->orientation(), resting), "a tick turned the view of a window not active");
        QVERIFY(!view->isTurning());

        // Dragged, it turns while the button is down, though its window is not active.
        auto mouse = [view](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &event);
        };
        mouse(QEvent::MouseButtonPress, QPointF(50, 50), Qt::LeftButton);
        QVERIFY(view->isTurning());
        mouse(QEvent::MouseMove, QPointF(54, 50), Qt::LeftButton);
        QVERIFY(!sameRotation(view->orientation(), resting));
        mouse(QEvent::MouseButtonRelease, QPointF(54, 50), Qt::NoButton);
        QVERIFY(!view->isTurning());
        const QQuaternion dragged = view->orientation();
        QCoreApplication::sendEvent(view, &tick);
        QVERIFY(sameRotation(view->orientation(), dragged));

        // Active again, it goes on from there at the speed of the drag.
        QVERIFY(activate(window));
        TARVIK_TRY_VERIFY(view->isTurning(), "the view does not turn");
        QCOMPARE(view->turningSpeed(), 1.0);
        TARVIK_TRY_VERIFY(!sameRotation(view->orientation(), dragged),
                          "the view has not turned from where it was dragged");
        // Hidden while the button is down, it does not wait for a release it will not get.
        mouse(QEvent::MouseButtonPress, QPointF(50, 50), Qt::LeftButton);
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
        QVERIFY(activate(other));
        TARVIK_TRY_VERIFY(!view->isTurning(), "the view still turns");
    }

    void trackball_data()
    {
        QTest::addColumn<Qt::MouseButtons>("buttons");
        QTest::addColumn<QPointF>("step");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("coasts");
        QTest::newRow("4 px keeps turning") << Qt::MouseButtons(Qt::LeftButton) << QPointF(4, 0) << 1.0 << false;
        QTest::newRow("20 px keeps turning") << Qt::MouseButtons(Qt::LeftButton) << QPointF(12, 16) << 5.0 << false;
        QTest::newRow("2 px coasts to a stop") << Qt::MouseButtons(Qt::LeftButton) << QPointF(0, 2) << 0.5 << true;
        QTest::newRow("no displacement stops") << Qt::MouseButtons(Qt::LeftButton) << QPointF(0, 0) << 0.0 << true;
        QTest::newRow("right button") << Qt::MouseButtons(Qt::RightButton) << QPointF(8, 0) << 2.0 << false;
        QTest::newRow("left and right") << (Qt::LeftButton | Qt::RightButton) << QPointF(8, 0) << 2.0 << false;
    }

    // A drag turns by a quarter degree per pixel of the last step, about the axis across the
    // drag; at a degree per tick or more the view keeps turning, below that it coasts to a stop
    // within 44 ticks.
    void trackball()
    {
        QFETCH(Qt::MouseButtons, buttons);
        QFETCH(QPointF, step);
        QFETCH(double, speed);
        QFETCH(bool, coasts);
        OpenView view;
        QVERIFY(showView(view));
        const QPointF start(50, 50);
        view.mouse(QEvent::MouseButtonPress, start, buttons);
        view.mouse(QEvent::MouseMove, start + QPointF(3, 0), buttons);
        const QQuaternion before = view.orientation();
        view.mouse(QEvent::MouseMove, start + QPointF(3, 0) + step, buttons);
        view.mouse(QEvent::MouseButtonRelease, start + QPointF(3, 0) + step, Qt::NoButton);
        QCOMPARE(view.turningSpeed(), speed);
        if (buttons == Qt::LeftButton && speed > 0) {
            // The step was applied after the orientation so far.
            QVERIFY(!sameRotation(view.orientation(), before));
        } else if (buttons != Qt::LeftButton) {
            QVERIFY(sameRotation(view.orientation(), before));
        }

        for (int i = 0; i < 44; ++i)
            view.tick();
        if (coasts) {
            QCOMPARE(view.turningSpeed(), 0.0);
            const QQuaternion stopped = view.orientation();
            view.tick();
            QVERIFY(sameRotation(view.orientation(), stopped));
        } else {
            QCOMPARE(view.turningSpeed(), speed);
        }
    }

    // The window starts from the view's stored defaults, before any GL context.
    void windowInitialState()
    {
        Qv_Tarvik_ProfileViewWindow window(nullptr, Qt::Tool);
        QVERIFY(window.findChild<ProfileViewWidget*>(QStringLiteral("wgtProfileView")));
        for (const char* name : {"rdbImageMapped", "rdbImageProfHidden", "rdbWorkProfWireframe",
                                 "rdbOutputProfWireframe", "rdbMonitorProfHidden"})
            QVERIFY2(button(window, name)->isChecked(), name);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblZoomPercent"))->text(), QStringLiteral("100 %"));
        QVERIFY(button(window, "pbnZoomIn")->isEnabled());
        QVERIFY(button(window, "pbnZoomOut")->isEnabled());
        QCOMPARE(window.findChild<QScrollArea*>(QStringLiteral("scaSettings"))->maximumWidth(), 200);
        // Without a GL context the zoom cannot change.
        window.setZoomFactor(2.0f);
        QCOMPARE(window.profileView()->scaleFactor(), 1.0f);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblZoomPercent"))->text(), QStringLiteral("100 %"));

        QSignalSpy closing(&window, &Qv_Tarvik_ProfileViewWindow::isClosing);
        window.show();
        QVERIFY(window.close());
        QCOMPARE(closing.count(), 1);
        QVERIFY(!window.isVisible());
    }

    void windowZoom_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("in") << "pbnZoomIn" << QStringList{"126 %", "159 %", "200 %", "200 %"};
        QTest::newRow("out") << "pbnZoomOut" << QStringList{"79 %", "63 %", "50 %", "50 %"};
    }

    // Thirds of an octave from 50 to 200 %; the button at the end of the range is disabled.
    void windowZoom()
    {
        QFETCH(QString, buttonName);
        QFETCH(QStringList, labels);
        Qv_Tarvik_ProfileViewWindow window(nullptr, Qt::Tool);
        QVERIFY(showView(window, QSize(520, 720)));
        window.profileView()->grabFramebuffer();
        QAbstractButton* zoom = button(window, buttonName.toLatin1().constData());
        auto* label = window.findChild<QLabel*>(QStringLiteral("lblZoomPercent"));
        for (const QString& expected : labels) {
            QTest::mouseClick(zoom, Qt::LeftButton);
            QCOMPARE(label->text(), expected);
        }
        QVERIFY(!zoom->isEnabled());
        const bool in = buttonName == QLatin1String("pbnZoomIn");
        QCOMPARE(window.profileView()->scaleFactor(), in ? 2.0f : 0.5f);
        QVERIFY(button(window, in ? "pbnZoomOut" : "pbnZoomIn")->isEnabled());

        // Out-of-range factors are clamped; a scale between two steps goes to the next step.
        window.setZoomFactor(in ? 0.1f : 3.0f);
        QCOMPARE(label->text(), in ? QStringLiteral("50 %") : QStringLiteral("200 %"));
        window.setZoomFactor(1.1f);
        QCOMPARE(label->text(), QStringLiteral("110 %"));
        window.catchClickedZoomIn();
        QCOMPARE(label->text(), QStringLiteral("126 %"));
        window.setZoomFactor(1.1f);
        window.catchClickedZoomOut();
        QCOMPARE(label->text(), QStringLiteral("100 %"));
    }

    void windowButtons_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("object");
        QTest::addColumn<int>("renderType");
        QTest::newRow("image hidden") << "rdbImageHidden" << kCloud << 4;
        QTest::newRow("image original") << "rdbImageOriginal" << kCloud << 2;
        QTest::newRow("image profile flat") << "rdbImageProfFlat" << kImage << 0;
        QTest::newRow("image profile transparent") << "rdbImageProfTransparent" << kImage << 3;
        QTest::newRow("working wireframe") << "rdbWorkProfWireframe" << kWorking << 1;
        QTest::newRow("working hidden") << "rdbWorkProfHidden" << kWorking << 4;
        QTest::newRow("output flat") << "rdbOutputProfFlat" << kOutput << 0;
        QTest::newRow("output transparent") << "rdbOutputProfTransparent" << kOutput << 3;
        QTest::newRow("monitor wireframe") << "rdbMonitorProfWireframe" << kMonitor << 1;
        QTest::newRow("monitor flat") << "rdbMonitorProfFlat" << kMonitor << 0;
    }

    void windowButtons()
    {
        QFETCH(QString, buttonName);
        QFETCH(int, object);
        QFETCH(int, renderType);
        Qv_Tarvik_ProfileViewWindow window(nullptr, Qt::Tool);
        const Profile rgb = named(QStringLiteral("sRGB"));
        window.setICCProfile(rgb.get(), 1);
        window.setICCProfileW(rgb.get(), 1);
        window.setICCProfile2(rgb.get(), 1);
        window.setICCMonitor(rgb.get(), 1);
        QVERIFY(showView(window, QSize(520, 720)));
        button(window, buttonName.toLatin1().constData())->click();
        ProfileViewWidget* view = window.profileView();
        const int types[5] = {view->cloudRenderType(), view->profileRenderType(), view->profileWRenderType(),
                              view->profile2RenderType(), view->monitorRenderType()};
        QCOMPARE(types[object], renderType);
        // Hiding the cloud keeps its selection; "Original" selects the original cloud.
        if (object == kCloud)
            QCOMPARE(view->cloudMappedType(), buttonName == QLatin1String("rdbImageOriginal") ? 0 : 1);
        QVERIFY(litPixels(view->grabFramebuffer()) > 0);
        QCOMPARE(view->geometryEngine()->object(object).renderType, renderType);
    }

    // The relays re-check a group from the view without clicking; clearing keeps the buttons.
    void windowRelays()
    {
        Qv_Tarvik_ProfileViewWindow window(nullptr, Qt::Tool);
        ProfileViewWidget* view = window.profileView();
        const Profile rgb = named(QStringLiteral("sRGB"));
        view->setProfileRenderType(0);
        view->setProfile2RenderType(2);
        view->setCloudRenderType(4);
        QVERIFY(button(window, "rdbImageProfHidden")->isChecked());
        window.setICCProfile(rgb.get(), 1);
        window.setICCProfile2(rgb.get(), 4);
        window.setLabClouds({{50, 0, 0}}, {{50, 0, 0}, {60, 0, 0}});
        QVERIFY(button(window, "rdbImageProfFlat")->isChecked());
        QVERIFY(button(window, "rdbOutputProfHidden")->isChecked());
        QCOMPARE(view->profile2RenderType(), 2); // checking clicked nothing
        QVERIFY(button(window, "rdbImageHidden")->isChecked());
        QCOMPARE(window.hullIntent(2), 4);
        QCOMPARE(window.mappedCloudSize(), 2);

        QVERIFY(showView(window, QSize(520, 720)));
        view->grabFramebuffer();
        QCOMPARE(view->geometryEngine()->object(kImage).vertices.size(), 3375);
        button(window, "rdbImageMapped")->click();

        // The application clears the window when its last collection closes.
        window.setLabClouds({}, {});
        for (auto set : {&Qv_Tarvik_ProfileViewWindow::setICCProfile, &Qv_Tarvik_ProfileViewWindow::setICCProfileW,
                         &Qv_Tarvik_ProfileViewWindow::setICCProfile2, &Qv_Tarvik_ProfileViewWindow::setICCMonitor})
            (window.*set)(nullptr, 1);
        view->grabFramebuffer();
        for (int i = 0; i < 5; ++i)
            QVERIFY(view->geometryEngine()->object(i).vertices.isEmpty());
        for (int hull = 0; hull < 4; ++hull) {
            QVERIFY(!window.hullProfile(hull));
            QCOMPARE(window.hullIntent(hull), 1);
        }
        QVERIFY(button(window, "rdbImageMapped")->isChecked());
        QVERIFY(button(window, "rdbImageProfFlat")->isChecked());
        QVERIFY(button(window, "rdbOutputProfHidden")->isChecked());
    }

    void cleanupTestCase()
    {
        makeCurrent();
        m_context.doneCurrent();
    }
};

QTEST_MAIN(TestGamutView)
#include "tst_gamutview.moc"
