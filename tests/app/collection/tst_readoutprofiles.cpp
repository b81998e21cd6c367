// A file that names no colour space is drawn through the defaults of the Preferences, and the
// readout of its pixels reads through the same ones: before the defaults change and after, for
// the files added before the change and for those added after it.

#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "tests/support/LcmsProfiles.h"
#include "tests/support/ShippedPress.h"
#include "tests/support/WorkDeadline.h"

#include "../../image/TestTiff.h"
#include "../FreshHome.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <memory>

static FreshHome freshHome;

namespace {

using P = Qv_Tarvik_ImageParameter;

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// What a readout shows of one pixel: the original's Lab, the working-space values and their
// Lab, the output values and their Lab; device values on the 0..1 scale.
struct Readout
{
    QVector<double> orgLab, wrk, wrkLab, out, outLab;
};

cmsUInt32Number typeOf(cmsHPROFILE h)
{
    switch (cmsGetColorSpace(h)) {
    case cmsSigCmykData:
        return TYPE_CMYK_DBL;
    case cmsSigLabData:
        return TYPE_Lab_DBL;
    default:
        return TYPE_RGB_DBL;
    }
}

// One colour through Little CMS alone, in double precision; device values on the 0..1 scale.
QVector<double> lcms(const QByteArray& from, const QByteArray& to, int intent, QVector<double> in)
{
    cmsHPROFILE a = from.isEmpty() ? cmsCreateLab4Profile(nullptr)
                                   : cmsOpenProfileFromMem(from.constData(), cmsUInt32Number(from.size()));
    cmsHPROFILE b = to.isEmpty() ? cmsCreateLab4Profile(nullptr)
                                 : cmsOpenProfileFromMem(to.constData(), cmsUInt32Number(to.size()));
    const cmsUInt32Number inType = typeOf(a), outType = typeOf(b);
    cmsHTRANSFORM t = cmsCreateTransform(a, inType, b, outType, cmsUInt32Number(intent), cmsFLAGS_NOCACHE);
    QVector<double> out(T_CHANNELS(outType), -1.0);
    if (inType == TYPE_CMYK_DBL)
        for (double& v : in)
            v *= 100.0;
    if (t)
        cmsDoTransform(t, in.constData(), out.data(), 1);
    if (outType == TYPE_CMYK_DBL)
        for (double& v : out)
            v /= 100.0;
    if (outType != TYPE_Lab_DBL)
        for (double& v : out)
            v = std::clamp(v, 0.0, 1.0);
    cmsDeleteTransform(t);
    cmsCloseProfile(b);
    cmsCloseProfile(a);
    return out;
}

// The readout Little CMS gives of pixel, read through `assumed`, under the set-up p.
Readout expectedReadout(const QByteArray& assumed, const QByteArray& work, const QByteArray& output, const P& p,
                        const QVector<double>& pixel)
{
    Readout r;
    const int shown = p.monitorRenderIntent();
    r.orgLab = lcms(assumed, QByteArray(), shown, pixel);
    r.wrk = lcms(assumed, work, p.workRenderIntent(), pixel);
    r.wrkLab = lcms(work, QByteArray(), shown, r.wrk);
    r.out = lcms(work, output, p.outputRenderIntent(), r.wrk);
    r.outLab = lcms(output, QByteArray(), shown, r.out);
    return r;
}

QString text(const QVector<double>& v)
{
    QStringList parts;
    for (double x : v)
        parts << QString::number(x, 'f', 4);
    return parts.join(QLatin1Char(' '));
}

// Empty where every value lies within tolerance of its expected one; else what differs.
QString differs(const char* what, const QVector<double>& got, const QVector<double>& expected, double tolerance)
{
    bool same = got.size() == expected.size();
    for (int i = 0; same && i < got.size(); ++i)
        same = std::abs(got[i] - expected[i]) <= tolerance;
    return same ? QString()
                : QStringLiteral("%1: read %2, Little CMS gives %3\n").arg(QLatin1String(what), text(got), text(expected));
}

QVector<double> labOf(const Qv_ColorimetryIF::LabColor& lab)
{
    return {lab.L, lab.a, lab.b};
}

} // namespace

class TestReadoutProfiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // What the window's readout shows of pixel in its current tab.
    Readout readOut(Qv_Tarvik_CollectionWindow& window, int space, const QVector<double>& pixel);

private slots:
    void initTestCase();
    void readoutReadsThroughThePicturesProfiles_data();
    void readoutReadsThroughThePicturesProfiles();
};

void TestReadoutProfiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Two RGB defaults that read the same values far apart: narrow primaries of gamma 2.2, and
    // wide ones of gamma 1.8; a working space of its own; two CMYK presses.
    const cmsCIExyYTRIPLE narrow{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    const cmsCIExyYTRIPLE wide{{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    const cmsCIExyYTRIPLE work{{0.68, 0.32, 1.0}, {0.265, 0.69, 1.0}, {0.15, 0.06, 1.0}};
    QVERIFY(writeBytes(path("rgb-before.icc"), lcmsprofiles::toBytes(lcmsprofiles::rgbOfGamma(narrow, 2.2))));
    QVERIFY(writeBytes(path("rgb-after.icc"), lcmsprofiles::toBytes(lcmsprofiles::rgbOfGamma(wide, 1.8))));
    QVERIFY(writeBytes(path("work.icc"), lcmsprofiles::toBytes(lcmsprofiles::rgbOfGamma(work, 2.2))));
    QVERIFY(QFile::copy(shippedPress(), path("cmyk-before.icc")));
    QVERIFY(QFile::copy(lcmsprofiles::ghostscriptCmykPath(), path("cmyk-after.icc")));
    for (const char* name : {"rgb", "cmyk"}) {
        TestTiff tiff;
        tiff.width = 8;
        tiff.height = 8;
        const bool cmyk = QByteArray(name) == "cmyk";
        tiff.spp = cmyk ? 4 : 3;
        tiff.photometric = cmyk ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
        for (const char* when : {"before", "after"})
            QVERIFY(tiff.write(path(QStringLiteral("%1-%2.tif").arg(QLatin1String(name), QLatin1String(when)))));
    }
}

Readout TestReadoutProfiles::readOut(Qv_Tarvik_CollectionWindow& window, int space, const QVector<double>& pixel)
{
    Readout r;
    QMetaObject::Connection c = connect(
        &window.densitometer(), &Qv_Tarvik_Densitometer::imagePixel, this,
        [&r](QPoint, int, QVector<double>, Qv_ColorimetryIF::LabColor orgLab, int, Qv_ColorimetryIF::rgbColor wrkRGB,
             Qv_ColorimetryIF::LabColor wrkLab, int, QVector<double> outPixel, Qv_ColorimetryIF::LabColor outLab) {
            r.orgLab = labOf(orgLab);
            r.wrk = {wrkRGB.r, wrkRGB.g, wrkRGB.b};
            r.wrkLab = labOf(wrkLab);
            r.out = outPixel;
            r.outLab = labOf(outLab);
        });
    window.densitometer().setImagePixel(QPoint(1, 1), space, pixel, {1.0, 1.0, 1.0});
    disconnect(c);
    return r;
}

void TestReadoutProfiles::readoutReadsThroughThePicturesProfiles_data()
{
    QTest::addColumn<QString>("kind"); // "rgb" or "cmyk": the files, the defaults, the pixel read
    QTest::addColumn<int>("output");   // the output's rendering intent
    QTest::newRow("RGB files, perceptual output") << "rgb" << 0;
    QTest::newRow("RGB files, relative colorimetric output") << "rgb" << 1;
    QTest::newRow("CMYK files, perceptual output") << "cmyk" << 0;
}

// A collection is open while the Preferences' defaults change. The picture of every file that
// names no colour space, added before the change or after it, is drawn through the defaults
// now, and the readout of its pixels gives what Little CMS gives through the same profile:
// the original's Lab, the working-space values and the output values with their Labs.
void TestReadoutProfiles::readoutReadsThroughThePicturesProfiles()
{
    QFETCH(QString, kind);
    QFETCH(int, output);
    const bool cmyk = kind == QLatin1String("cmyk");
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    const auto restore = qScopeGuard([settings] {
        settings->setDefaultImgRGBProfilePath(QString());
        settings->setDefaultImgCMYKProfilePath(QString());
    });
    settings->setDefaultImgRGBProfilePath(path("rgb-before.icc"));
    settings->setDefaultImgCMYKProfilePath(path("cmyk-before.icc"));

    Qv_Tarvik_CollectionWindow window;
    P p = window.imageParameter();
    p.setImageType(P::imageTypeDefault);
    p.setImageProfilePath(QString());
    p.setUseWorkProfile(true);
    p.setWorkProfilePath(path("work.icc"));
    p.setWorkRenderIntent(1);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputProfilePath(lcmsprofiles::ghostscriptCmykPath());
    p.setOutputRenderIntent(output);
    window.setImageParameter(p);
    QCOMPARE(window.imageParameter().outputProfilePath(), lcmsprofiles::ghostscriptCmykPath());

    const int space = int(cmyk ? Qv_ColorProfileIF::csCMYK : Qv_ColorProfileIF::csRGB);
    const QVector<double> pixel = cmyk ? QVector<double>{0.10, 0.75, 0.70, 0.05} : QVector<double>{0.87, 0.22, 0.23};
    const QByteArray workBytes = fileBytes(path("work.icc"));
    const QByteArray outputBytes = fileBytes(lcmsprofiles::ghostscriptCmykPath());
    // The tab of a file added as a user adds one; null where there is none.
    auto open = [&](const QString& file) -> Qv_Tarvik_ImageMatcher* {
        window.catchAddTab(file, true);
        for (int i = 0; i < window.tabWidget()->count(); ++i)
            if (Qv_Tarvik_ImageMatcher* tab = window.imageTab(i); tab && tab->imagePath() == file)
                return tab;
        return nullptr;
    };
    // Shown in the window, the tab names what its picture is drawn through; the readout reads
    // that tab's pixels through the same.
    auto check = [&](Qv_Tarvik_ImageMatcher* tab, const QString& defaults, const char* when) {
        window.tabWidget()->setCurrentWidget(tab);
        QCOMPARE(window.imageTab(window.imageIndex()), tab);
        TARVIK_TRY_VERIFY(!tab->shownImagePath().isEmpty(), "the file was not shown");
        const QByteArray assumed = fileBytes(path(defaults));
        const Qv_ColorProfileIF* drawn = tab->assumedProfiles()->of(Qv_ColorProfileIF::eColorSpace(space));
        QVERIFY2(drawn && drawn->buffer() == assumed, when);
        const QString line = tab->findChild<Qv_Tarvik_ElidedLabel*>("stxEmbeddedProfile")->fullText();
        QVERIFY2(line.startsWith(drawn->description()), qPrintable(line));
        QCOMPARE(window.findChild<Qv_Tarvik_ElidedLabel*>("lblImageProfile")->fullText(), line);
        const Readout got = readOut(window, space, pixel);
        const Readout want = expectedReadout(assumed, workBytes, outputBytes, window.imageParameter(), pixel);
        QVERIFY2(want.orgLab.value(0) > 0 && want.outLab.value(0) > 0, "Little CMS gave nothing to compare");
        const QString off = differs("Original Lab", got.orgLab, want.orgLab, 0.05) +
                            differs("Work values", got.wrk, want.wrk, 0.0005) +
                            differs("Work Lab", got.wrkLab, want.wrkLab, 0.05) +
                            differs("Output values", got.out, want.out, 0.0005) +
                            differs("Output Lab", got.outLab, want.outLab, 0.05);
        QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("%1:\n%2").arg(QLatin1String(when), off)));
    };

    Qv_Tarvik_ImageMatcher* first = open(path(kind + "-before.tif"));
    QVERIFY(first);
    check(first, kind + "-before.icc", "before the change");
    if (QTest::currentTestFailed())
        return;

    // As Preferences are left.
    settings->setDefaultImgRGBProfilePath(path("rgb-after.icc"));
    settings->setDefaultImgCMYKProfilePath(path("cmyk-after.icc"));
    window.followAssumedProfiles();
    check(first, kind + "-after.icc", "the file added before the change, after it");
    if (QTest::currentTestFailed())
        return;

    Qv_Tarvik_ImageMatcher* second = open(path(kind + "-after.tif"));
    QVERIFY(second);
    check(second, kind + "-after.icc", "the file added after the change");
    if (QTest::currentTestFailed())
        return;
    check(first, kind + "-after.icc", "the file added before the change, shown again");
}

QTEST_MAIN(TestReadoutProfiles)
#include "tst_readoutprofiles.moc"
