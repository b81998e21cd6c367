#include "app/Qv_Tarvik_Settings.h"
#include "app/gamutview/GeometryEngine.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "tests/app/gamutview/GamutFixtures.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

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
        gamutfixtures::keepGlDriversLoaded();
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

    void cleanupTestCase()
    {
        makeCurrent();
        m_context.doneCurrent();
    }
};

QTEST_MAIN(TestGamutView)
#include "tst_gamutview.moc"
