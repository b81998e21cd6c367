#include "DensiFixtures.h"
#include "tests/colour/profiles/dcp/DcpFixtures.h"

#include "../FreshHome.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/DcpCameraMatrix.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

static FreshHome freshHome;

using C = Qv_ColorimetryIF;
using P = Qv_Tarvik_ImageParameter;

namespace {

constexpr int kRGB = int(fourcc("RGB "));
constexpr int kCMYK = int(fourcc("CMYK"));
constexpr int kLab = int(fourcc("Lab "));
constexpr int kNAME = int(fourcc("NAME"));
constexpr int kNone = int(fourcc("    "));

// One emission of the model, in the order the signals came.
struct Readout
{
    QPoint pos;
    int orgSpace = 0;
    QVector<double> orgPixel;
    C::LabColor orgLab{};
    int workSpace = 0;
    C::rgbColor wrkRGB{};
    C::LabColor wrkLab{};
    int outSpace = 0;
    QVector<double> outPixel;
    C::LabColor outLab{};
};

struct Recorder
{
    QList<Readout> readouts;
    QStringList order;
    double work = 0, output = 0, custom = 0;

    explicit Recorder(Qv_Tarvik_Densitometer& d)
    {
        QObject::connect(&d, &Qv_Tarvik_Densitometer::imagePixel,
                         [this](QPoint p, int os, QVector<double> op, C::LabColor ol, int ws, C::rgbColor wr,
                                C::LabColor wl, int us, QVector<double> up, C::LabColor ul) {
                             readouts << Readout{p, os, op, ol, ws, wr, wl, us, up, ul};
                             order << QStringLiteral("pixel");
                         });
        QObject::connect(&d, &Qv_Tarvik_Densitometer::workDeltaE, [this](double v) {
            work = v;
            order << QStringLiteral("work");
        });
        QObject::connect(&d, &Qv_Tarvik_Densitometer::outputDeltaE, [this](double v) {
            output = v;
            order << QStringLiteral("output");
        });
        QObject::connect(&d, &Qv_Tarvik_Densitometer::customDeltaE, [this](double v) {
            custom = v;
            order << QStringLiteral("custom");
        });
    }
    const Readout& last() const { return readouts.last(); }
};

bool near(const C::LabColor& x, const C::LabColor& y, double tolerance)
{
    return std::abs(x.L - y.L) <= tolerance && std::abs(x.a - y.a) <= tolerance && std::abs(x.b - y.b) <= tolerance;
}

QByteArray text(const C::LabColor& c)
{
    return QByteArray::number(c.L) + ", " + QByteArray::number(c.a) + ", " + QByteArray::number(c.b);
}

// Lab (D50) of device values through Little CMS's own float transform, relative colorimetric.
C::LabColor lcmsLab(const QString& profilePath, cmsUInt32Number format, const double* device)
{
    cmsHPROFILE in = cmsOpenProfileFromFile(profilePath.toUtf8().constData(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(in, format, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCIELab out{-1, 0, 0};
    if (t) {
        cmsDoTransform(t, device, &out, 1);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(in);
    return C::LabColor{out.L, out.a, out.b};
}

const QVector<double> kUnit{1.0, 1.0, 1.0};

QByteArray text(const QVector<double>& v)
{
    QByteArray s;
    for (double x : v)
        s += (s.isEmpty() ? "" : ", ") + QByteArray::number(x);
    return s;
}

// One colour through Little CMS's own float transform from one profile file to another (an
// empty path: its Lab profile), device values held to 0..1 on the way out, as a readout shows
// them.
QVector<double> lcmsColour(const QString& from, const QString& to, int intent, const QVector<double>& in)
{
    QByteArray bytes[2];
    const QString paths[2] = {from, to};
    for (int i = 0; i < 2; ++i) {
        if (paths[i].isEmpty())
            continue;
        QFile f(paths[i]);
        bytes[i] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        if (bytes[i].isEmpty())
            return {};
    }
    return matchfixtures::lcmsColour(bytes[0], bytes[1], intent, in, lcmsprofiles::uncompensatedContext(),
                                     true);
}

// A set-up that reads the image through a working space and onto a CMYK output, either left
// out by an empty path, every intent the given one.
P throughWorkAndOutput(int imageType, const QString& image, const QString& work, const QString& output, int intent)
{
    P p;
    p.setImageType(imageType);
    p.setImageProfilePath(image);
    p.setUseWorkProfile(!work.isEmpty());
    p.setWorkProfilePath(work);
    p.setUseOutputProfile(!output.isEmpty());
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputProfilePath(output);
    p.setMonitorRenderIntent(intent);
    p.setWorkRenderIntent(intent);
    p.setOutputRenderIntent(intent);
    return p;
}

C::LabColor labOf(const QVector<double>& v)
{
    return v.size() == 3 ? C::LabColor{v[0], v[1], v[2]} : C::LabColor{-1, 0, 0};
}

bool near(const QVector<double>& x, const QVector<double>& y, double tolerance)
{
    if (x.size() != y.size())
        return false;
    for (int k = 0; k < x.size(); ++k)
        if (!(std::abs(x[k] - y[k]) <= tolerance))
            return false;
    return true;
}

} // namespace

class TestDensitometer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshModelClearsToNotAvailable();
    void labPixels_data();
    void labPixels();
    void equalValuesAreComputedOnce();
    void rgbThroughImageAndWorkingProfiles();
    void outputProfileReadout_data();
    void outputProfileReadout();
    void mismatchedProfileGivesNoReadout();
    void embeddedProfileForDefaultImages();
    void readoutsAreLittleCmsFloatResults_data();
    void readoutsAreLittleCmsFloatResults();
    void cameraPixelsReadThroughTheCameraProfile();
    void rawWithoutProfileReadsThroughItsCameraMatrix();
    void spectralPixelsGoOnExactly();
    void cmykWithoutProfileReadsThroughTheShippedDefault_data();
    void cmykWithoutProfileReadsThroughTheShippedDefault();
    void spectralPixels_data();
    void spectralPixels();
    void spotOutputs();
    void spotsOverProcessColour();
    void customReference();
    void equalParameterEmitsNothing();

private:
    // A camera profile of one calibration without a tone curve, saved under name; empty where
    // it could not be saved.
    QString savedCameraProfile(const QString& name) const
    {
        DcpFixture fixture;
        fixture.twoIlluminants = false;
        fixture.toneCurve = false;
        const QString path = dir.filePath(name);
        return fixture.save(path) ? path : QString();
    }

    QTemporaryDir dir;
    QString srgbPath, labPath, sixPath, widePath, shippedCmykPath;
};

void TestDensitometer::initTestCase()
{
    QVERIFY(dir.isValid());
    srgbPath = densifixture::srgb(dir.path());
    labPath = densifixture::lab(dir.path());
    sixPath = densifixture::sixColour(dir.path());
    widePath = densifixture::wideGamut(dir.path());
    QVERIFY(!srgbPath.isEmpty() && !labPath.isEmpty() && !sixPath.isEmpty() && !widePath.isEmpty());
    const QByteArray resources = qgetenv("TARVIK_RESOURCES");
    qputenv("TARVIK_RESOURCES", TARVIK_BUILD_RESOURCES);
    shippedCmykPath = Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csCMYK, true);
    qputenv("TARVIK_RESOURCES", resources);
    QVERIFY2(QFile::exists(shippedCmykPath), qPrintable(shippedCmykPath));
    QVERIFY(QFile::exists(densifixture::cmyk()));
}

void TestDensitometer::freshModelClearsToNotAvailable()
{
    Qv_Tarvik_Densitometer d;
    Recorder r(d);
    d.clearImagePixel();
    QCOMPARE(r.order, QStringList({"pixel", "work", "output", "custom"}));
    const Readout& x = r.last();
    QCOMPARE(x.pos, QPoint(-1, -1));
    QCOMPARE(x.orgSpace, kNone);
    QVERIFY(x.orgPixel.isEmpty());
    QVERIFY(x.orgLab.L < 0 && x.wrkLab.L < 0 && x.outLab.L < 0);
    QVERIFY(x.wrkRGB.r < 0);
    QVERIFY(x.outPixel.isEmpty());
    QCOMPARE(x.workSpace, kNone);
    QCOMPARE(x.outSpace, kNone);
    QCOMPARE(r.work, -1.0);
    QCOMPARE(r.output, -1.0);
    QCOMPARE(r.custom, -1.0);
}

void TestDensitometer::labPixels_data()
{
    QTest::addColumn<QVector<double>>("pixel");
    QTest::addColumn<bool>("outputUsed");
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    // Channel values in the ICC encoding: L* / 100, (a* + 128) / 255, (b* + 128) / 255.
    QTest::newRow("grey") << QVector<double>{0.5, 128 / 255.0, 128 / 255.0} << false << 50.0 << 0.0 << 0.0;
    QTest::newRow("ends") << QVector<double>{1.0, 192 / 255.0, 64 / 255.0} << false << 100.0 << 64.0 << -64.0;
    QTest::newRow("output set up") << QVector<double>{1.0, 192 / 255.0, 64 / 255.0} << true << 100.0 << 64.0
                                   << -64.0;
    QTest::newRow("a*, b* ends") << QVector<double>{0.0, 0.0, 1.0} << false << 0.0 << -128.0 << 127.0;
    QTest::newRow("too few values") << QVector<double>{0.5, 0.5} << false << -1.0 << 0.0 << 0.0;
}

void TestDensitometer::labPixels()
{
    QFETCH(QVector<double>, pixel);
    QFETCH(bool, outputUsed);
    QFETCH(double, L);
    QFETCH(double, a);
    QFETCH(double, b);
    Qv_Tarvik_Densitometer d;
    P p;
    p.setUseWorkProfile(true);
    p.setWorkProfilePath(srgbPath);
    p.setUseOutputProfile(outputUsed);
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputProfilePath(densifixture::cmyk());
    d.setImageParameter(p);
    Recorder r(d);
    d.setImagePixel(QPoint(3, 4), kLab, pixel, kUnit);
    const Readout& x = r.last();
    QCOMPARE(x.pos, QPoint(3, 4));
    QCOMPARE(x.orgSpace, kLab);
    QCOMPARE(x.orgPixel, pixel);
    if (L < 0) {
        QVERIFY(x.orgLab.L < 0);
    } else {
        QVERIFY2(near(x.orgLab, C::LabColor{L, a, b}, 1e-9), QByteArray(text(x.orgLab)).constData());
    }
    // A Lab pixel goes on into the working space and the output as any other.
    if (L < 0) {
        QVERIFY(x.wrkRGB.r < 0 && x.wrkLab.L < 0 && x.outLab.L < 0 && x.outPixel.isEmpty());
    } else {
        QVERIFY(x.wrkRGB.r >= 0 && x.wrkLab.L >= 0);
        QCOMPARE(x.outPixel.size(), outputUsed ? 4 : 0);
    }
    QCOMPARE(x.workSpace, kRGB);
    QCOMPARE(x.outSpace, outputUsed ? kCMYK : kRGB);
}

void TestDensitometer::equalValuesAreComputedOnce()
{
    Qv_Tarvik_Densitometer d;
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    p.setImageProfilePath(srgbPath);
    d.setImageParameter(p);
    Recorder r(d);
    const int before = d.computationCount();
    const QVector<double> pixel{0.2, 0.4, 0.6};
    d.setImagePixel(QPoint(0, 0), kRGB, pixel, kUnit);
    d.setImagePixel(QPoint(1, 0), kRGB, pixel, kUnit);
    QCOMPARE(r.readouts.size(), 2);
    QCOMPARE(d.computationCount(), before + 1);
    QCOMPARE(r.last().pos, QPoint(1, 0));
    // Other white-balance factors alone keep the readout.
    const C::LabColor first = r.last().orgLab;
    d.setImagePixel(QPoint(1, 0), kRGB, pixel, QVector<double>{2.0, 1.0, 0.5});
    QCOMPARE(d.computationCount(), before + 1);
    QVERIFY(near(r.last().orgLab, first, 0.0));
    // A new colour space, a new channel count, clearing and new values all recompute.
    d.setImagePixel(QPoint(1, 0), kCMYK, pixel, kUnit);
    QCOMPARE(d.computationCount(), before + 2);
    d.setImagePixel(QPoint(1, 0), kCMYK, QVector<double>{0.2, 0.4, 0.6, 0.1}, kUnit);
    QCOMPARE(d.computationCount(), before + 3);
    d.clearImagePixel();
    d.setImagePixel(QPoint(1, 0), kRGB, pixel, kUnit);
    QCOMPARE(d.computationCount(), before + 4);
    d.setImagePixel(QPoint(1, 0), kRGB, QVector<double>{0.2, 0.4, 0.7}, kUnit);
    QCOMPARE(d.computationCount(), before + 5);
}

void TestDensitometer::rgbThroughImageAndWorkingProfiles()
{
    Qv_Tarvik_Densitometer d;
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    p.setImageProfilePath(srgbPath);
    p.setUseWorkProfile(true);
    p.setWorkProfilePath(srgbPath);
    p.setUseOutputProfile(false);
    Recorder r(d);
    d.setImageParameter(p);
    const double device[3] = {0.8, 0.5, 0.2};
    d.setImagePixel(QPoint(5, 6), kRGB, QVector<double>{0.8, 0.5, 0.2}, kUnit);
    const Readout& x = r.last();
    const C::LabColor expected = lcmsLab(srgbPath, TYPE_RGB_DBL, device);
    QVERIFY2(near(x.orgLab, expected, 0.3), QByteArray(text(x.orgLab) + " / " + text(expected)).constData());
    QVERIFY2(near(x.wrkLab, expected, 0.3), QByteArray(text(x.wrkLab)).constData());
    QVERIFY(std::abs(x.wrkRGB.r - 0.8) < 0.002 && std::abs(x.wrkRGB.g - 0.5) < 0.002
            && std::abs(x.wrkRGB.b - 0.2) < 0.002);
    QCOMPARE(x.workSpace, kRGB);
    QVERIFY(x.outPixel.isEmpty() && x.outLab.L < 0);
    QVERIFY(r.work >= 0 && r.work < 0.3);
    QCOMPARE(r.output, -1.0);
}

void TestDensitometer::outputProfileReadout_data()
{
    QTest::addColumn<bool>("withWork");
    QTest::newRow("image to output") << false;
    QTest::newRow("through the working space") << true;
}

void TestDensitometer::outputProfileReadout()
{
    QFETCH(bool, withWork);
    Qv_Tarvik_Densitometer d;
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    p.setImageProfilePath(srgbPath);
    p.setUseWorkProfile(withWork);
    p.setWorkProfilePath(srgbPath);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputProfilePath(densifixture::cmyk());
    p.setOutputRenderIntent(1);
    Recorder r(d);
    d.setImageParameter(p);
    d.setImagePixel(QPoint(0, 0), kRGB, QVector<double>{0.3, 0.6, 0.4}, kUnit);
    const Readout& x = r.last();
    QCOMPARE(x.outSpace, kCMYK);
    QCOMPARE(x.outPixel.size(), 4);
    for (double v : x.outPixel)
        QVERIFY(v >= 0 && v <= 1);
    QVERIFY(x.orgLab.L >= 0);
    QCOMPARE(x.wrkLab.L >= 0, withWork);
    // The output Lab is the Lab of the output values the readout shows.
    double cmyk[4];
    for (int k = 0; k < 4; ++k)
        cmyk[k] = x.outPixel[k] * 100.0;
    const C::LabColor expected = lcmsLab(densifixture::cmyk(), TYPE_CMYK_DBL, cmyk);
    QVERIFY2(near(x.outLab, expected, 1.0), QByteArray(text(x.outLab) + " / " + text(expected)).constData());
    // Output against work when there is one, else against the original.
    const C::LabColor& reference = withWork ? x.wrkLab : x.orgLab;
    QVERIFY(qFuzzyCompare(r.output, C::deltaE(x.outLab, reference, C::dE_CIEDE2000, nullptr, nullptr, nullptr)));

    // Further readouts of the same set-up, and a second densitometer with it, build no
    // conversion; a changed set-up builds its own once.
    const std::uint64_t built = Qv_TransformCache::builtCount();
    d.setImagePixel(QPoint(1, 0), kRGB, QVector<double>{0.9, 0.1, 0.2}, kUnit);
    d.setImagePixel(QPoint(2, 0), kRGB, QVector<double>{0.0, 0.0, 0.0}, kUnit);
    Qv_Tarvik_Densitometer other;
    other.setImageParameter(p);
    other.setImagePixel(QPoint(0, 0), kRGB, QVector<double>{0.5, 0.5, 0.5}, kUnit);
    QCOMPARE(Qv_TransformCache::builtCount(), built);
    QVERIFY(r.last().outLab.L >= 0);
    Qv_TransformCache::clear();
    p.setOutputRenderIntent(0);
    d.setImageParameter(p);
    const std::uint64_t rebuilt = Qv_TransformCache::builtCount();
    QVERIFY(rebuilt > built);
    d.setImagePixel(QPoint(3, 0), kRGB, QVector<double>{0.2, 0.7, 0.1}, kUnit);
    QCOMPARE(Qv_TransformCache::builtCount(), rebuilt);
}

void TestDensitometer::mismatchedProfileGivesNoReadout()
{
    // An RGB pixel under a CMYK image profile: no match, no readout.
    Qv_Tarvik_Densitometer d;
    P p;
    p.setImageType(P::imageTypeCMYK);
    p.setImageProfilePath(densifixture::cmyk());
    p.setUseWorkProfile(true);
    p.setWorkProfilePath(srgbPath);
    Recorder r(d);
    d.setImageParameter(p);
    d.setImagePixel(QPoint(0, 0), kRGB, QVector<double>{0.3, 0.6, 0.4}, kUnit);
    QVERIFY(r.last().orgLab.L < 0);
    QVERIFY(r.last().wrkRGB.r < 0);
    QCOMPARE(r.work, -1.0);
    // A 'GRAY' image of type 0 without embedded profile has no source profile at all.
    P q;
    d.setImageParameter(q);
    d.setImagePixel(QPoint(0, 0), int(fourcc("GRAY")), QVector<double>{0.3}, kUnit);
    QVERIFY(r.last().orgLab.L < 0);
}

void TestDensitometer::embeddedProfileForDefaultImages()
{
    Qv_Tarvik_Densitometer d;
    Recorder r(d);
    P p;
    p.setImageType(P::imageTypeDefault);
    d.setImageParameter(p);
    const double white[3] = {1, 1, 1};
    // A six-colour image with the six-colour profile embedded: read through it.
    std::unique_ptr<Qv_ColorProfileIF> six(Qv_ColorProfileIF::createProfile(sixPath));
    QVERIFY(six);
    d.setEmbeddedProfile(six.get());
    six.reset(); // the model keeps its own copy
    d.setImagePixel(QPoint(0, 0), int(fourcc("6CLR")), QVector<double>(6, 0.0), kUnit);
    QVERIFY2(r.last().orgLab.L > 95, QByteArray(text(r.last().orgLab)).constData());
    d.setImagePixel(QPoint(0, 0), int(fourcc("6CLR")), QVector<double>(6, 1.0), kUnit);
    QVERIFY2(r.last().orgLab.L < 5, QByteArray(text(r.last().orgLab)).constData());
    // Taking the embedded profile away falls back on the default for the space (here none for
    // six channels): a recomputation without readout.
    const int before = d.computationCount();
    d.setEmbeddedProfile(nullptr);
    QCOMPARE(d.computationCount(), before + 1);
    QVERIFY(r.last().orgLab.L < 0);
    Q_UNUSED(white);
}

void TestDensitometer::spectralPixels_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("illuminant");
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    // A flat 50 % reflector is L* 76.07 under every light, in the light's own colour against D50
    // as the picture shows it: grey under D50, bluish under D65 (spec2cie: -1.893, -15.389). A
    // light with neither a table nor a file weighs as D50 does.
    QTest::newRow("31 by 10 nm") << 31 << int(C::illuminantD50) << 76.0693 << 0.0 << 0.0;
    QTest::newRow("61 by 5 nm") << 61 << int(C::illuminantD50) << 76.0693 << 0.0 << 0.0;
    QTest::newRow("16 by 20 nm, D65") << 16 << int(C::illuminantD65) << 76.0693 << -1.893 << -15.389;
    QTest::newRow("one value") << 1 << int(C::illuminantD50) << -1.0 << 0.0 << 0.0;
    QTest::newRow("more than a spectrum holds") << 121 << int(C::illuminantD50) << -1.0 << 0.0 << 0.0;
    QTest::newRow("light without table or file") << 31 << int(C::illuminantF2) << 76.0693 << 0.0 << 0.0;
}

void TestDensitometer::spectralPixels()
{
    QFETCH(int, channels);
    QFETCH(int, illuminant);
    QFETCH(double, L);
    QFETCH(double, a);
    QFETCH(double, b);
    Qv_Tarvik_Densitometer d;
    P p;
    p.setImageType(P::imageTypeSpectral);
    p.setImageIlluminant(illuminant);
    Recorder r(d);
    d.setImageParameter(p);
    d.setImagePixel(QPoint(0, 0), kNAME, QVector<double>(channels, 0.5), kUnit);
    const Readout& x = r.last();
    if (L < 0) {
        QVERIFY2(x.orgLab.L < 0 || std::isnan(x.orgLab.L), QByteArray(text(x.orgLab)).constData());
        return;
    }
    QVERIFY2(std::abs(x.orgLab.L - L) < 0.01, QByteArray(text(x.orgLab)).constData());
    QVERIFY2(near(x.orgLab, C::LabColor{L, a, b}, 0.1), QByteArray(text(x.orgLab)).constData());
}

void TestDensitometer::spotOutputs()
{
    const QString listPath = Qv_Tarvik_ApplicationPaths::spotListFilePath(QStringLiteral("densi.CIE"));
    QVERIFY(!listPath.isEmpty());
    QVERIFY(densifixture::writeSpotList(listPath));
    Qv_Tarvik_Densitometer d;
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeSpotsOnly);
    p.setSpotListName(QStringLiteral("densi.CIE"));
    p.setSpotNameList({QStringLiteral("ORANGE"), QStringLiteral("BLUE")});
    p.setChannelActiveList(2);
    Recorder r(d);
    d.setImageParameter(p);
    d.setImagePixel(QPoint(0, 0), int(fourcc("2CLR")), QVector<double>{0.0, 0.0}, kUnit);
    QVERIFY(d.hasSpotList());
    const C::LabColor paper = r.last().outLab;
    QVERIFY2(paper.L > 90, QByteArray(text(paper)).constData());
    QVERIFY(r.last().orgLab.L < 0 && r.last().wrkLab.L < 0 && r.last().outPixel.isEmpty());
    // An output Lab alone gives no output difference; the custom one is measured against it.
    QCOMPARE(r.output, -1.0);
    d.setCustomLab(paper.L, paper.a, paper.b);
    QCOMPARE(r.custom, 0.0);

    d.setImagePixel(QPoint(0, 0), int(fourcc("2CLR")), QVector<double>{1.0, 0.0}, kUnit);
    const C::LabColor orange = r.last().outLab;
    QVERIFY2(C::deltaE(orange, paper, C::dE_CIEDE2000, nullptr, nullptr, nullptr) > 5,
             QByteArray(text(orange) + " / " + text(paper)).constData());
    // An inactive channel mixes as no ink.
    std::vector<bool> flags(16, false);
    flags[1] = true;
    p.setChannelActiveList(flags);
    d.setImageParameter(p);
    QVERIFY2(near(r.last().outLab, paper, 1e-6), QByteArray(text(r.last().outLab)).constData());

    // A list name without a file: no list and no readout.
    p.setSpotListName(QStringLiteral("missing.CIE"));
    d.setImageParameter(p);
    QVERIFY(!d.hasSpotList());
    QVERIFY(r.last().outLab.L < 0);

    // A channel whose spot the list does not hold, first or after one it holds: no readout, as
    // no picture, never one that reads that plate as no ink.
    p.setSpotListName(QStringLiteral("densi.CIE"));
    p.setChannelActiveList(2);
    for (const QStringList& names : {QStringList{QStringLiteral("VIOLET"), QStringLiteral("BLUE")},
                                     QStringList{QStringLiteral("ORANGE"), QStringLiteral("VIOLET")}}) {
        p.setSpotNameList(names);
        d.setImageParameter(p);
        QVERIFY2(!d.hasSpotList(), qPrintable(names.join(QLatin1Char(','))));
        d.setImagePixel(QPoint(0, 0), int(fourcc("2CLR")), QVector<double>{1.0, 1.0}, kUnit);
        QVERIFY2(!(r.last().outLab.L >= 0),
                 qPrintable(names.join(QLatin1Char(',')) + QStringLiteral(": ") + QString::fromLatin1(text(r.last().outLab))));
    }
}

void TestDensitometer::spotsOverProcessColour()
{
    // Output type 3 with a CMYK image profile that has a file: the first four channels are the
    // process colour, the spots follow from the fifth channel on.
    const QString listPath = Qv_Tarvik_ApplicationPaths::spotListFilePath(QStringLiteral("process.CIE"));
    QVERIFY(densifixture::writeSpotList(listPath));
    Qv_Tarvik_Densitometer d;
    P p;
    p.setImageType(P::imageTypeCMYK);
    p.setImageProfilePath(densifixture::cmyk());
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeCMYKandSpots);
    p.setSpotListName(QStringLiteral("process.CIE"));
    p.setSpotNameList({"C", "M", "Y", "K", "ORANGE", "BLUE"});
    p.setChannelActiveList(6);
    Recorder r(d);
    d.setImageParameter(p);
    const int six = int(fourcc("6CLR"));
    d.setImagePixel(QPoint(0, 0), six, QVector<double>(6, 0.0), kUnit);
    QVERIFY(d.hasSpotList());
    const C::LabColor paper = r.last().outLab;
    QVERIFY2(paper.L > 80, QByteArray(text(paper)).constData());
    d.setImagePixel(QPoint(0, 0), six, QVector<double>{0, 0, 0, 1, 0, 0}, kUnit);
    const C::LabColor black = r.last().outLab;
    QVERIFY2(black.L < paper.L - 40, QByteArray(text(black) + " / " + text(paper)).constData());
    d.setImagePixel(QPoint(0, 0), six, QVector<double>{0, 0, 0, 0, 1, 0}, kUnit);
    const C::LabColor orange = r.last().outLab;
    QVERIFY2(C::deltaE(orange, paper, C::dE_CIEDE2000, nullptr, nullptr, nullptr) > 5,
             QByteArray(text(orange) + " / " + text(paper)).constData());
}

void TestDensitometer::customReference()
{
    Qv_Tarvik_Densitometer d;
    Recorder r(d);
    d.setImagePixel(QPoint(0, 0), kLab, QVector<double>{0.5, 128 / 255.0, 128 / 255.0}, kUnit);
    QCOMPARE(r.custom, -1.0);
    r.order.clear();
    d.setCustomLab(60, 0, 0);
    QCOMPARE(r.order, QStringList({"work", "output", "custom"}));
    const double expected =
        C::deltaE(C::LabColor{60, 0, 0}, C::LabColor{50, 0, 0}, C::dE_CIEDE2000, nullptr, nullptr, nullptr);
    QVERIFY(expected > 5);
    QCOMPARE(r.custom, expected);
    r.order.clear();
    d.setCustomLab(60, 0, 0);
    QVERIFY(r.order.isEmpty());
    // A reference a little below L* 0 (a black's noise) is a reference; the mark of none is not.
    d.setCustomLab(-0.4, 0, 0);
    QCOMPARE(r.custom, C::deltaE(C::LabColor{-0.4, 0, 0}, C::LabColor{50, 0, 0}, C::dE_CIEDE2000, nullptr, nullptr,
                                 nullptr));
    d.setCustomLab(C::noLab.L, C::noLab.a, C::noLab.b);
    QCOMPARE(r.custom, -1.0);
}

void TestDensitometer::equalParameterEmitsNothing()
{
    Qv_Tarvik_Densitometer d;
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    p.setImageProfilePath(srgbPath);
    d.setImageParameter(p);
    Recorder r(d);
    d.setImageParameter(P(p));
    QVERIFY(r.order.isEmpty());
    // A record with profile bytes always counts as new.
    P q(p);
    q.imageProfileData() = QByteArray("x");
    d.setImageParameter(q);
    QCOMPARE(r.order, QStringList({"pixel", "work", "output", "custom"}));
    r.order.clear();
    d.setImageParameter(q);
    QCOMPARE(r.order.size(), 4);
}

void TestDensitometer::readoutsAreLittleCmsFloatResults_data()
{
    // Every row of a readout against Little CMS's float transforms of the same steps: the
    // original to Lab, the original to the working space and on to Lab, the working space
    // (else the original) to the output and on to Lab. No 16-bit step on the way, no clipped
    // Lab: near-white values and greens beyond a* -128 read exactly.
    QTest::addColumn<QString>("image");
    QTest::addColumn<QVector<double>>("pixel");
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("intent");
    const QString gs = densifixture::cmyk();
    QTest::newRow("sRGB near white") << srgbPath << QVector<double>{0.9991, 0.9987, 0.9996} << QString()
                                     << QString() << 1;
    QTest::newRow("sRGB in a wide working space, to CMYK")
        << srgbPath << QVector<double>{0.8, 0.5, 0.2} << widePath << gs << 1;
    QTest::newRow("wide-gamut green")
        << widePath << QVector<double>{0.0, 1.0, 0.0} << QString() << QString() << 1;
    QTest::newRow("wide-gamut green in its own working space")
        << widePath << QVector<double>{0.02, 0.97, 0.01} << widePath << QString() << 1;
    QTest::newRow("wide-gamut green, sRGB working space, to CMYK, perceptual")
        << widePath << QVector<double>{0.1, 0.9, 0.2} << srgbPath << gs << 0;
    QTest::newRow("shipped CMYK in the sRGB working space")
        << shippedCmykPath << QVector<double>{0.2, 0.4, 0.1, 0.3} << srgbPath << QString() << 1;
    QTest::newRow("shipped CMYK to another press, saturation")
        << shippedCmykPath << QVector<double>{0.7, 0.1, 0.5, 0.05} << QString() << gs << 2;
}

void TestDensitometer::readoutsAreLittleCmsFloatResults()
{
    QFETCH(QString, image);
    QFETCH(QVector<double>, pixel);
    QFETCH(QString, work);
    QFETCH(QString, output);
    QFETCH(int, intent);
    const bool cmyk = pixel.size() == 4;
    const P p = throughWorkAndOutput(cmyk ? P::imageTypeCMYK : P::imageTypeRGBSpace, image, work, output, intent);
    Qv_Tarvik_Densitometer d;
    Recorder r(d);
    d.setImageParameter(p);
    d.setImagePixel(QPoint(0, 0), cmyk ? kCMYK : kRGB, pixel, kUnit);
    const Readout& x = r.last();
    const double tolerance = 1e-4;

    const C::LabColor org = labOf(lcmsColour(image, QString(), intent, pixel));
    QVERIFY2(near(x.orgLab, org, tolerance), QByteArray(text(x.orgLab) + " / " + text(org)).constData());
    if (QByteArray(QTest::currentDataTag()) == "wide-gamut green")
        QVERIFY2(org.a < -129.0, QByteArray(text(org)).constData());

    QVector<double> wrk;
    if (!work.isEmpty()) {
        wrk = lcmsColour(image, work, intent, pixel);
        const QVector<double> shown{x.wrkRGB.r, x.wrkRGB.g, x.wrkRGB.b};
        QVERIFY2(near(shown, wrk, tolerance), QByteArray(text(shown) + " / " + text(wrk)).constData());
        const C::LabColor wrkLab = labOf(lcmsColour(work, QString(), intent, wrk));
        QVERIFY2(near(x.wrkLab, wrkLab, tolerance),
                 QByteArray(text(x.wrkLab) + " / " + text(wrkLab)).constData());
    } else {
        QVERIFY(x.wrkLab.L < 0);
    }

    if (!output.isEmpty()) {
        const QVector<double> out =
            work.isEmpty() ? lcmsColour(image, output, intent, pixel) : lcmsColour(work, output, intent, wrk);
        QVERIFY2(near(x.outPixel, out, tolerance),
                 QByteArray(text(x.outPixel) + " / " + text(out)).constData());
        const C::LabColor outLab = labOf(lcmsColour(output, QString(), intent, out));
        QVERIFY2(near(x.outLab, outLab, tolerance),
                 QByteArray(text(x.outLab) + " / " + text(outLab)).constData());
    } else {
        QVERIFY(x.outPixel.isEmpty() && x.outLab.L < 0);
    }
}

void TestDensitometer::cameraPixelsReadThroughTheCameraProfile()
{
    // The camera profile converts the pixel to XYZ its own way; from there on the readout is
    // Little CMS's float result.
    const QString path = savedCameraProfile(QStringLiteral("camera.dcp"));
    QVERIFY(!path.isEmpty());
    std::unique_ptr<Qv_ColorProfileIF> profile(Qv_ColorProfileIF::createProfile(path));
    const auto* camera = dynamic_cast<const Qv_ColorProfileDCPIF*>(profile.get());
    QVERIFY(camera);
    const C::rgbColor rgb{0.4, 0.5, 0.3};
    C::xyzColor xyz{};
    // The pixel is balanced by the white-balance factors that come with it.
    QVERIFY(camera->matchColors(&rgb, &xyz, 1, kUnit.constData()));
    const cmsCIEXYZ pcs{xyz.x, xyz.y, xyz.z};
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &pcs);

    P p;
    p.setImageType(P::imageTypeDCP);
    p.setImageProfilePath(path);
    p.setUseWorkProfile(true);
    p.setWorkProfilePath(srgbPath);
    Qv_Tarvik_Densitometer d;
    Recorder r(d);
    d.setImageParameter(p);
    d.setImagePixel(QPoint(0, 0), kRGB, QVector<double>{rgb.r, rgb.g, rgb.b}, kUnit);
    const Readout& x = r.last();
    // The camera profile converts single pixels as images, to 16-bit XYZ.
    const double tolerance = 0.01;
    QVERIFY2(near(x.orgLab, C::LabColor{lab.L, lab.a, lab.b}, tolerance),
             QByteArray(text(x.orgLab)).constData());
    // Other factors alone balance the same pixel otherwise.
    const QVector<double> factors{1.8, 1.0, 1.3};
    C::xyzColor balanced{};
    QVERIFY(camera->matchColors(&rgb, &balanced, 1, factors.constData()));
    const cmsCIEXYZ balancedPcs{balanced.x, balanced.y, balanced.z};
    cmsCIELab balancedLab;
    cmsXYZ2Lab(cmsD50_XYZ(), &balancedLab, &balancedPcs);
    d.setImagePixel(QPoint(0, 0), kRGB, QVector<double>{rgb.r, rgb.g, rgb.b}, factors);
    QVERIFY2(near(r.last().orgLab, C::LabColor{balancedLab.L, balancedLab.a, balancedLab.b}, tolerance),
             QByteArray(text(r.last().orgLab)).constData());
    QVERIFY(!near(r.last().orgLab, x.orgLab, 1.0));
    d.setImagePixel(QPoint(0, 0), kRGB, QVector<double>{rgb.r, rgb.g, rgb.b}, kUnit);

    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    cmsHPROFILE srgb = cmsOpenProfileFromFile(srgbPath.toUtf8().constData(), "r");
    cmsHTRANSFORM t = cmsCreateTransform(xyzProfile, TYPE_XYZ_DBL, srgb, TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
    double work[3] = {-1, -1, -1};
    if (t) {
        cmsDoTransform(t, &pcs, work, 1);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(srgb);
    cmsCloseProfile(xyzProfile);
    const QVector<double> shown{x.wrkRGB.r, x.wrkRGB.g, x.wrkRGB.b};
    const QVector<double> expected{work[0], work[1], work[2]};
    QVERIFY2(near(shown, expected, 1e-3), QByteArray(text(shown) + " / " + text(expected)).constData());
}

// A camera-profile set-up that names no profile reads a raw's pixels through the profile made
// from its camera's standard matrix, once the model has it; a named profile goes first.
void TestDensitometer::rawWithoutProfileReadsThroughItsCameraMatrix()
{
    // The Canon EOS 30D's matrix (XYZ at D65 to camera).
    const double canon30d[3][3] = {
        {0.6257, -0.0303, -0.1}, {-0.788, 1.5621, 0.2396}, {-0.1714, 0.1904, 0.7046}};
    std::unique_ptr<Qv_ColorProfileIF> matrix(Qv_ColorProfileIF::createProfile(
        DcpCameraMatrix::profileBytes(QStringLiteral("Canon EOS 30D"), canon30d)));
    QVERIFY(matrix && matrix->isDCP());
    const QString path = savedCameraProfile(QStringLiteral("named.dcp"));
    QVERIFY(!path.isEmpty());
    std::unique_ptr<Qv_ColorProfileIF> named(Qv_ColorProfileIF::createProfile(path));
    QVERIFY(named);
    // A camera grey of the raw's as-shot balance.
    const QVector<double> factors{2226.0 / 1024.0, 1.0, 1485.0 / 1024.0};
    const C::rgbColor grey{0.3 / factors[0], 0.3, 0.3 / factors[2]};
    // Single pixels are converted as images, to 16-bit XYZ: readouts are within 0.05.
    const auto labThrough = [&](const Qv_ColorProfileIF& profile) {
        C::xyzColor xyz{};
        const auto* dcp = dynamic_cast<const Qv_ColorProfileDCPIF*>(&profile);
        if (!dcp || !dcp->matchColors(&grey, &xyz, 1, factors.constData()))
            return C::LabColor{-1.0, 0.0, 0.0};
        const cmsCIEXYZ pcs{xyz.x, xyz.y, xyz.z};
        cmsCIELab lab;
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &pcs);
        return C::LabColor{lab.L, lab.a, lab.b};
    };
    const C::LabColor throughMatrix = labThrough(*matrix);
    QVERIFY2(std::abs(throughMatrix.a) < 0.1 && std::abs(throughMatrix.b) < 0.1,
             text(throughMatrix).constData());

    P p;
    p.setImageType(P::imageTypeDCP);
    Qv_Tarvik_Densitometer d;
    Recorder r(d);
    d.setImageParameter(p);
    const QVector<double> pixel{grey.r, grey.g, grey.b};
    d.setImagePixel(QPoint(0, 0), kRGB, pixel, factors);
    QVERIFY(!near(r.last().orgLab, throughMatrix, 0.5));
    d.setCameraMatrixProfile(matrix.get());
    QVERIFY2(near(r.last().orgLab, throughMatrix, 0.05),
             (text(r.last().orgLab) + " / " + text(throughMatrix)).constData());
    // The model keeps its own copy.
    matrix.reset();
    d.setImagePixel(QPoint(1, 0), kRGB, pixel, factors);
    QVERIFY2(near(r.last().orgLab, throughMatrix, 0.05),
             (text(r.last().orgLab) + " / " + text(throughMatrix)).constData());
    // A profile the set-up names goes first.
    p.setImageProfilePath(path);
    d.setImageParameter(p);
    QVERIFY2(near(r.last().orgLab, labThrough(*named), 0.05), text(r.last().orgLab).constData());
    p.setImageProfilePath(QString());
    d.setImageParameter(p);
    QVERIFY2(near(r.last().orgLab, throughMatrix, 0.05),
             (text(r.last().orgLab) + " / " + text(throughMatrix)).constData());
    // Without it, the pixel is no longer read through it.
    d.setCameraMatrixProfile(nullptr);
    QVERIFY(!near(r.last().orgLab, throughMatrix, 0.5));
}

void TestDensitometer::spectralPixelsGoOnExactly()
{
    // A spectral pixel's colour (its XYZ, shown as Lab against D50 when there is an output)
    // reaches the working space and the output as Little CMS's float results of that Lab.
    P p = throughWorkAndOutput(P::imageTypeSpectral, QString(), srgbPath, densifixture::cmyk(), 1);
    p.setImageIlluminant(int(C::illuminantD50));
    Qv_Tarvik_Densitometer d;
    Recorder r(d);
    d.setImageParameter(p);
    QVector<double> reflectance;
    for (int k = 0; k < 31; ++k)
        reflectance << 0.15 + 0.7 * k / 30.0; // a warm ramp
    d.setImagePixel(QPoint(0, 0), kNAME, reflectance, kUnit);
    const Readout& x = r.last();
    QVERIFY2(x.orgLab.L > 0 && x.orgLab.b > 10, QByteArray(text(x.orgLab)).constData());
    const QVector<double> org{x.orgLab.L, x.orgLab.a, x.orgLab.b};
    const QVector<double> wrk = lcmsColour(QString(), srgbPath, 1, org);
    const QVector<double> shown{x.wrkRGB.r, x.wrkRGB.g, x.wrkRGB.b};
    QVERIFY2(near(shown, wrk, 1e-4), QByteArray(text(shown) + " / " + text(wrk)).constData());
    const QVector<double> out = lcmsColour(srgbPath, densifixture::cmyk(), 1, wrk);
    QVERIFY2(near(x.outPixel, out, 1e-4), QByteArray(text(x.outPixel) + " / " + text(out)).constData());
    const C::LabColor outLab = labOf(lcmsColour(densifixture::cmyk(), QString(), 1, out));
    QVERIFY2(near(x.outLab, outLab, 1e-4), QByteArray(text(x.outLab) + " / " + text(outLab)).constData());
}

void TestDensitometer::cmykWithoutProfileReadsThroughTheShippedDefault_data()
{
    // FOGRA39 measurements (Debian's icc-profiles-free, FOGRA39L.ti3), D50, 2 degrees.
    QTest::addColumn<QVector<double>>("cmyk");
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::newRow("paper") << QVector<double>{0, 0, 0, 0} << 95.0 << 0.0 << -2.0;
    QTest::newRow("cyan") << QVector<double>{1, 0, 0, 0} << 55.0 << -37.0 << -50.0;
    QTest::newRow("red") << QVector<double>{0, 1, 1, 0} << 47.0 << 68.0 << 48.0;
    QTest::newRow("black") << QVector<double>{0, 0, 0, 1} << 16.0 << 0.0 << 0.0;
}

void TestDensitometer::cmykWithoutProfileReadsThroughTheShippedDefault()
{
    // The program's resources in the build tree: a CMYK image without a profile is read as
    // the ISO Coated v2 printing condition (absolute intent: the measured colours themselves).
    QFETCH(QVector<double>, cmyk);
    QFETCH(double, L);
    QFETCH(double, a);
    QFETCH(double, b);
    const QByteArray resources = qgetenv("TARVIK_RESOURCES");
    qputenv("TARVIK_RESOURCES", TARVIK_BUILD_RESOURCES);
    const QString path = Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csCMYK, true);
    std::unique_ptr<Qv_Tarvik_Densitometer> d(new Qv_Tarvik_Densitometer);
    qputenv("TARVIK_RESOURCES", resources);
    std::unique_ptr<Qv_ColorProfileIF> shipped(Qv_ColorProfileIF::createProfile(path));
    QVERIFY2(shipped, qPrintable(path));
    QCOMPARE(shipped->description(), QStringLiteral("ISO Coated v2 (FOGRA39)"));
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setMonitorRenderIntent(3);
    d->setImageParameter(p);
    Recorder r(*d);
    d->setImagePixel(QPoint(0, 0), kCMYK, cmyk, kUnit);
    const C::LabColor shown = r.last().orgLab;
    const double dE = C::deltaE(shown, C::LabColor{L, a, b}, C::dE_CIEDE2000, nullptr, nullptr, nullptr);
    QVERIFY2(dE < 1.0, QByteArray(text(shown) + " dE00 " + QByteArray::number(dE)).constData());
}

QTEST_MAIN(TestDensitometer)
#include "tst_densitometer.moc"
