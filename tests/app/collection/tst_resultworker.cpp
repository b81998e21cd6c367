#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/collection/Qv_Tarvik_ResultWorker.h"

#include "../../colour/profiles/dcp/DcpFixtures.h"
#include "../../colour/spots/SpotFixtures.h"
#include "../../image/TestDng.h"
#include "../FreshHome.h"
#include "../ThreadRefusal.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"
#include "image/core/Image.h"
#include "tests/support/LcmsProfiles.h"
#include "tests/support/ShippedPress.h"
#include "tests/support/SignalRelay.h"
#include "tests/support/WorkDeadline.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>
#include <libraw/libraw.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

static FreshHome freshHome;

using Space = Qv_ColorProfileIF::eColorSpace;
using P = Qv_Tarvik_ImageParameter;
using Profile = std::unique_ptr<Qv_ColorProfileIF>;

namespace {

RawImage rawImage(int w, int h, int channels, int bits, const std::function<double(int x, int y, int c)>& value)
{
    RawImage image;
    image.allocate(uint(w), uint(h), ushort(channels), ushort(bits));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const double v = value(x, y, c);
                if (bits == 8)
                    image.setValue8(uint(x), uint(y), uint(c), uchar(v));
                else if (bits == 16)
                    image.setValue16(uint(x), uint(y), uint(c), ushort(v));
                else
                    image.setValue32(uint(x), uint(y), uint(c), float(v));
            }
    return image;
}

bool bit(const QImage& map, int x, int y)
{
    return (map.constScanLine(y)[x >> 3] >> (x & 7)) & 1;
}

struct Run
{
    std::unique_ptr<Qv_Tarvik_ResultWorker> worker;
    std::unique_ptr<SignalRelay> results, progress;
    QImage result() const { return results->isEmpty() ? QImage() : results->last().at(0).value<QImage>(); }
    QImage map() const { return results->isEmpty() ? QImage() : results->last().at(1).value<QImage>(); }
};

struct Profiles
{
    const Qv_ColorProfileIF* source = nullptr;
    const Qv_ColorProfileIF* monitor = nullptr;
    const Qv_ColorProfileIF* image = nullptr;
    const Qv_ColorProfileIF* work = nullptr;
    const Qv_ColorProfileIF* output = nullptr;
};

Run makeRun(const RawImage& image, Space space, const P& parameter, const Profiles& p,
            const QString& spotList = QString(), bool run = true)
{
    Run r;
    r.worker.reset(new Qv_Tarvik_ResultWorker(image, space, parameter, p.source, p.monitor, nullptr, p.image,
                                              QVector<double>{1.0, 1.0, 1.0}, p.work, p.output, spotList));
    r.results.reset(new SignalRelay(r.worker.get(), &Qv_Tarvik_ResultWorker::result));
    r.progress.reset(new SignalRelay(r.worker.get(), &Qv_Tarvik_ResultWorker::progress));
    if (run)
        r.worker->makeResult();
    return r;
}

int channelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The press of the map's tests besides the program's own (shippedPress()): Ghostscript's.
QString ghostscriptPress()
{
    return QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
}

// Into a CMYK press at the intent given, through a working space entered at relative
// colorimetric intent or straight.
P pressParameter(int intent, bool withWork)
{
    P parameter;
    parameter.setUseOutputProfile(true);
    parameter.setOutputType(P::outputTypeCMYKPrinter);
    parameter.setOutputRenderIntent(intent);
    parameter.setUseWorkProfile(withWork);
    parameter.setWorkRenderIntent(1);
    return parameter;
}

// XYZ relative to one white taken to another, component by component.
cmsCIEXYZ scaledXyz(const cmsCIEXYZ& c, const cmsCIEXYZ& from, const cmsCIEXYZ& to)
{
    return {c.X * from.X / to.X, c.Y * from.Y / to.Y, c.Z * from.Z / to.Z};
}

// CIELab of XYZ relative to the white `from` taken into the program's Lab profile as Little
// CMS's absolute intent takes it there: scaled by `from` over the white that profile stores,
// unless the scale lies within Little CMS's 0.002 of none (summed over the components, as its
// cmscnvrt.c leaves such a step out), and read against D50.
cmsCIELab absoluteLab(const cmsCIEXYZ& c, const cmsCIEXYZ& from)
{
    static const cmsCIEXYZ labWhite = [] {
        cmsCIEXYZ white = *cmsD50_XYZ();
        const QString path = Qv_Tarvik_ApplicationPaths::defaultProfilePath(
            static_cast<Qv_ColorProfileIF::eColorSpace>(fourcc("Lab ")), false);
        if (cmsHPROFILE p = cmsOpenProfileFromFile(QFile::encodeName(path).constData(), "r")) {
            if (const auto* stored = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, cmsSigMediaWhitePointTag)))
                white = *stored;
            cmsCloseProfile(p);
        }
        return white;
    }();
    const double apart = std::fabs(from.X / labWhite.X - 1.0) + std::fabs(from.Y / labWhite.Y - 1.0) +
                         std::fabs(from.Z / labWhite.Z - 1.0);
    const cmsCIEXYZ absolute = apart < 0.002 ? c : scaledXyz(c, from, labWhite);
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &absolute);
    return lab;
}

// Independent of the program: the rule of the map for colours given as CIE XYZ (D50; a camera's,
// or a source profile's relative colours), with Little CMS's floating-point transforms from
// the colour through the press and back, and straight on, to CIELab, at relative colorimetric
// intent through XYZ. The colours reach the press through an optional working space: entered
// at relative colorimetric intent, its device values clipped to 0..1, and left again.
// Absolute colorimetric scales XYZ by the media whites Little CMS's own absolute intent takes,
// the colour's being that of `whiteOf` (the working space, or the source profile; D50 when
// none).
class XyzPressRoundTrip
{
public:
    XyzPressRoundTrip(const Qv_ColorProfileIF* work, const QString& pressPath, bool absolute,
                      const Qv_ColorProfileIF* whiteOf)
    {
        m_press = cmsOpenProfileFromFile(pressPath.toUtf8().constData(), "r");
        m_xyz = cmsCreateXYZProfile();
        const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
        const cmsUInt32Number relative = INTENT_RELATIVE_COLORIMETRIC;
        if (work) {
            const QByteArray bytes = work->buffer();
            m_work = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
            if (m_work) {
                m_xyzToWork = cmsCreateTransform(m_xyz, TYPE_XYZ_DBL, m_work, TYPE_RGB_DBL, relative, flags);
                m_workToXYZ = cmsCreateTransform(m_work, TYPE_RGB_DBL, m_xyz, TYPE_XYZ_DBL, relative, flags);
            }
        }
        if (m_press && m_xyz) {
            m_xyzToPress = cmsCreateTransform(m_xyz, TYPE_XYZ_DBL, m_press, TYPE_CMYK_DBL, relative, flags);
            m_inkWordsToXYZ = cmsCreateTransform(m_press, TYPE_CMYK_16, m_xyz, TYPE_XYZ_DBL, relative, flags);
        }
        m_white[0] = m_white[1] = *cmsD50_XYZ();
        if (absolute) {
            if (whiteOf) {
                const QByteArray bytes = whiteOf->buffer();
                if (cmsHPROFILE p = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()))) {
                    m_white[0] = lcmsprofiles::absoluteWhite(p);
                    cmsCloseProfile(p);
                }
            }
            if (m_press)
                m_white[1] = lcmsprofiles::absoluteWhite(m_press);
        }
    }
    ~XyzPressRoundTrip()
    {
        for (cmsHTRANSFORM t : {m_xyzToWork, m_workToXYZ, m_xyzToPress, m_inkWordsToXYZ})
            if (t)
                cmsDeleteTransform(t);
        for (cmsHPROFILE p : {m_work, m_press, m_xyz})
            if (p)
                cmsCloseProfile(p);
    }
    bool isValid(bool withWork) const
    {
        return m_xyzToPress && m_inkWordsToXYZ && (!withWork || (m_xyzToWork && m_workToXYZ));
    }
    // As PressRoundTrip::marked, from the colour's XYZ.
    bool marked(const cmsCIEXYZ& camera, double threshold, double margin, bool* borderline) const
    {
        cmsCIEXYZ entering = camera, back;
        if (m_xyzToWork) {
            double rgb[3];
            cmsDoTransform(m_xyzToWork, &camera, rgb, 1);
            for (double& v : rgb)
                v = std::min(1.0, std::max(0.0, v));
            cmsDoTransform(m_workToXYZ, rgb, &entering, 1);
        }
        const cmsCIEXYZ toPress = scaledXyz(entering, m_white[0], m_white[1]);
        double ink[4];
        cmsDoTransform(m_xyzToPress, &toPress, ink, 1);
        quint16 words[4];
        bool clipped = false;
        *borderline = false;
        for (int k = 0; k < 4; ++k) {
            const double w = std::min(65535.0, std::max(0.0, ink[k] * 655.35));
            words[k] = quint16(std::floor(w + 0.5));
            clipped = clipped || words[k] == 0 || words[k] == 65535;
            *borderline = *borderline || std::fabs(w - 0.5) < 0.01 || std::fabs(w - 65534.5) < 0.01;
        }
        cmsDoTransform(m_inkWordsToXYZ, words, &back, 1);
        const cmsCIELab a = absoluteLab(camera, m_white[0]), b = absoluteLab(back, m_white[1]);
        const double dE = cmsCIE2000DeltaE(&a, &b, 1.0, 1.0, 1.0);
        *borderline = *borderline || (clipped && std::fabs(dE - threshold) < margin);
        return clipped && dE > threshold;
    }

private:
    cmsHPROFILE m_work = nullptr, m_press = nullptr, m_xyz = nullptr;
    cmsHTRANSFORM m_xyzToWork = nullptr, m_workToXYZ = nullptr, m_xyzToPress = nullptr,
                  m_inkWordsToXYZ = nullptr;
    cmsCIEXYZ m_white[2];
};

// The same from a source profile's RGB, for the pixels' 16-bit words and for colours between.
class PressRoundTrip
{
public:
    PressRoundTrip(const Qv_ColorProfileIF& source, const QString& pressPath, bool absolute)
        : m_xyzWay(nullptr, pressPath, absolute, &source)
    {
        const QByteArray bytes = source.buffer();
        m_source = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        m_press = cmsOpenProfileFromFile(pressPath.toUtf8().constData(), "r");
        m_xyz = cmsCreateXYZProfile();
        if (!m_source || !m_press || !m_xyz)
            return;
        const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
        const cmsUInt32Number relative = INTENT_RELATIVE_COLORIMETRIC;
        m_sourceToXYZ = cmsCreateTransform(m_source, TYPE_RGB_DBL, m_xyz, TYPE_XYZ_DBL, relative, flags);
        m_xyzToPress = cmsCreateTransform(m_xyz, TYPE_XYZ_DBL, m_press, TYPE_CMYK_DBL, relative, flags);
        m_pressToXYZ = cmsCreateTransform(m_press, TYPE_CMYK_DBL, m_xyz, TYPE_XYZ_DBL, relative, flags);
        m_wordsToXYZ = cmsCreateTransform(m_source, TYPE_RGB_16, m_xyz, TYPE_XYZ_DBL, relative, flags);
        for (int k = 0; k < 2; ++k)
            m_white[k] = absolute ? lcmsprofiles::absoluteWhite(k == 0 ? m_source : m_press) : *cmsD50_XYZ();
    }
    ~PressRoundTrip()
    {
        for (cmsHTRANSFORM t : {m_sourceToXYZ, m_xyzToPress, m_pressToXYZ, m_wordsToXYZ})
            if (t)
                cmsDeleteTransform(t);
        for (cmsHPROFILE p : {m_source, m_press, m_xyz})
            if (p)
                cmsCloseProfile(p);
    }
    bool isValid() const
    {
        return m_sourceToXYZ && m_xyzToPress && m_pressToXYZ && m_wordsToXYZ && m_xyzWay.isValid(false);
    }
    // CIEDE2000 between the colour and its round trip through the press; `clipped` tells
    // whether an ink of the press rendering lies at 0 or 100 %.
    double difference(const double rgb[3], bool* clipped) const
    {
        cmsCIEXYZ source, toPress, back;
        double ink[4];
        cmsDoTransform(m_sourceToXYZ, rgb, &source, 1);
        toPress = scaledXyz(source, m_white[0], m_white[1]);
        cmsDoTransform(m_xyzToPress, &toPress, ink, 1);
        cmsDoTransform(m_pressToXYZ, ink, &back, 1);
        const cmsCIELab a = absoluteLab(source, m_white[0]), b = absoluteLab(back, m_white[1]);
        *clipped = false;
        for (double v : ink)
            *clipped = *clipped || v <= 1e-9 || v >= 100.0 - 1e-9;
        return cmsCIE2000DeltaE(&a, &b, 1.0, 1.0, 1.0);
    }
    // The rule of the map for one 16-bit colour (see XyzPressRoundTrip::marked).
    bool marked(const quint16 rgb[3], double threshold, bool* borderline) const
    {
        cmsCIEXYZ source;
        cmsDoTransform(m_wordsToXYZ, rgb, &source, 1);
        return m_xyzWay.marked(source, threshold, 0.001, borderline);
    }

private:
    XyzPressRoundTrip m_xyzWay;
    cmsHPROFILE m_source = nullptr, m_press = nullptr, m_xyz = nullptr;
    cmsHTRANSFORM m_sourceToXYZ = nullptr, m_xyzToPress = nullptr, m_pressToXYZ = nullptr,
                  m_wordsToXYZ = nullptr;
    cmsCIEXYZ m_white[2];
};
} // namespace

class TestResultWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void greyWithoutProfileShowsItsValue();
    void chainToMonitor_data();
    void chainToMonitor();
    void workingSpaceFlagsClippedColours();
    void repeatedRequestsBuildNoTransform_data();
    void repeatedRequestsBuildNoTransform();
    void pictureGoesAheadOfANewMap_data();
    void pictureGoesAheadOfANewMap();
    void outputChainGivesMap_data();
    void outputChainGivesMap();
    void mapMarksWhatThePressCannotPrint_data();
    void mapMarksWhatThePressCannotPrint();
    void mapAgreesWithTheLongWay_data();
    void mapAgreesWithTheLongWay();
    void mapLeavesAClipAtTheBoundaryToThePixel();
    void workingSpaceMapAgreesWithTheLongWay_data();
    void workingSpaceMapAgreesWithTheLongWay();
    void cameraMapAgreesWithTheLongWay_data();
    void cameraMapAgreesWithTheLongWay();
    void rawThroughItsCameraMatrixAgreesWithLibRaw_data();
    void rawThroughItsCameraMatrixAgreesWithLibRaw();
    void cameraScreenAgreesWithTheExactConversion_data();
    void cameraScreenAgreesWithTheExactConversion();
    void mapWhenThreadsRunOut_data();
    void mapWhenThreadsRunOut();
    void applyMap();
    void spectralImages_data();
    void spectralImages();
    void spectralWithIlluminantFile();
    void cancelledWorkerSendsNothing();
    void spotStrips_data();
    void spotStrips();
    void spotStripsCancelled();
    void bytesProfileWrittenForSpotMixing();
    void stopsWhenItsThreadIsInterrupted_data();
    void stopsWhenItsThreadIsInterrupted();

private:
    QTemporaryDir dir;
    Profile srgb, adobe, lab;
    QString spotListPath;
};

void TestResultWorker::initTestCase()
{
    QVERIFY(dir.isValid());
    srgb.reset(Qv_ColorProfileIF::createSRGBProfile());
    adobe.reset(Qv_ColorProfileIF::createAdobeRGBProfile());
    QVERIFY(srgb && adobe);
    // The Lab profile of the gamut check is the configured default.
    Profile labProfile(Qv_ColorProfileIF::createLabProfile());
    QVERIFY(labProfile && labProfile->save(dir.filePath("lab.icc")));
    Qv_Tarvik_Settings::instance()->setDefaultLabProfilePath(dir.filePath("lab.icc"));

    using namespace spotfixture;
    std::vector<G_COLOR> p;
    const std::vector<float> tints{0, 50, 100};
    addRamp(p, "ORANGE", "PAPER_", tints, [](int w) { return 88.0 + w; }, [](int w) { return 10.0 + 12.0 * w; });
    addRamp(p, "BLUE", "PAPER_", tints, [](int w) { return 88.0 + w; }, [](int w) { return 60.0 - 8.0 * w; });
    spotListPath = dir.filePath("spots.CIE");
    QVERIFY(writeSpotFile(spotListPath, p));
}

void TestResultWorker::greyWithoutProfileShowsItsValue()
{
    const RawImage grey = rawImage(4, 3, 1, 8, [](int x, int, int) { return 40 + x * 50; });
    Run r = makeRun(grey, Qv_ColorProfileIF::csGRAY, P(), Profiles{nullptr, srgb.get()});
    QCOMPARE(r.results->count(), 1);
    const QImage result = r.result();
    QCOMPARE(result.size(), QSize(4, 3));
    QCOMPARE(result.pixel(2, 1), qRgb(140, 140, 140));
    QVERIFY(r.map().isNull());
    QCOMPARE(r.progress->last().at(0).toInt(), 0);
}

void TestResultWorker::chainToMonitor_data()
{
    QTest::addColumn<int>("outputType");
    QTest::addColumn<bool>("useOutput");
    QTest::newRow("no output") << int(P::outputTypeRGBPrinter) << false;
    QTest::newRow("spots with the output off") << int(P::outputTypeCMYKandSpots) << false;
    QTest::newRow("spots only with the output off") << int(P::outputTypeSpotsOnly) << false;
}

void TestResultWorker::chainToMonitor()
{
    QFETCH(int, outputType);
    QFETCH(bool, useOutput);
    // sRGB to an sRGB monitor gives the values back, and without a working space no map.
    const RawImage rgb = rawImage(3, 2, 3, 8, [](int x, int, int c) { return c == 0 ? 200 : c == 1 ? 30 * x : 90; });
    P parameter;
    parameter.setOutputType(outputType);
    parameter.setUseOutputProfile(useOutput);
    parameter.setSpotNameList({"ORANGE", "BLUE", "X"});
    Run r = makeRun(rgb, Qv_ColorProfileIF::csRGB, parameter, Profiles{srgb.get(), srgb.get()}, spotListPath);
    QCOMPARE(r.results->count(), 1);
    QVERIFY(channelDiff(r.result().pixel(2, 1), qRgb(200, 60, 90)) <= 1);
    QVERIFY(r.map().isNull());
}

void TestResultWorker::workingSpaceFlagsClippedColours()
{
    // Wide-gamut green leaves sRGB; a mid grey does not.
    const RawImage rgb = rawImage(2, 1, 3, 16, [](int x, int, int c) {
        return x == 0 ? (c == 1 ? 65535 : 0) : 32768;
    });
    P parameter;
    parameter.setUseWorkProfile(true);
    Run r = makeRun(rgb, Qv_ColorProfileIF::csRGB, parameter, Profiles{adobe.get(), srgb.get(), nullptr, srgb.get()});
    const QImage map = r.map();
    QCOMPARE(map.size(), QSize(2, 1));
    QCOMPARE(map.format(), QImage::Format_MonoLSB);
    QVERIFY(bit(map, 0, 0));
    QVERIFY(!bit(map, 1, 0));
    // The green shown is the clipped sRGB green.
    QVERIFY(qGreen(r.result().pixel(0, 0)) > 250);
}

void TestResultWorker::repeatedRequestsBuildNoTransform_data()
{
    QTest::addColumn<bool>("withMap");
    QTest::newRow("map hidden") << false;
    QTest::newRow("map shown") << true;
}

// Each request is a new worker with its own copies of the profiles; zoom and scroll change
// only the region. Only the first request of a set-up builds transforms.
void TestResultWorker::repeatedRequestsBuildNoTransform()
{
    QFETCH(bool, withMap);
    Profile press(Qv_ColorProfileIF::createProfile(
        QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc")));
    QVERIFY(press && press->isValid());
    P parameter;
    parameter.setUseWorkProfile(true);
    parameter.setUseOutputProfile(true);
    parameter.setOutputType(P::outputTypeCMYKPrinter);
    parameter.setOutputRenderIntent(3);
    auto request = [&](int w, int h, int threads = 0) {
        Profile source(Qv_ColorProfileIF::createProfile(*adobe)),
            monitor(Qv_ColorProfileIF::createProfile(*srgb)), work(Qv_ColorProfileIF::createProfile(*srgb)),
            output(Qv_ColorProfileIF::createProfile(*press));
        const RawImage rgb =
            rawImage(w, h, 3, 16, [](int x, int y, int c) { return (x * 977 + y * 131 + c * 4099) % 65536; });
        Run r;
        r.worker.reset(new Qv_Tarvik_ResultWorker(
            rgb, Qv_ColorProfileIF::csRGB, parameter, source.get(), monitor.get(), nullptr, nullptr,
            QVector<double>{1.0, 1.0, 1.0}, work.get(), output.get(), QString(), withMap));
        r.results.reset(new SignalRelay(r.worker.get(), &Qv_Tarvik_ResultWorker::result));
        if (threads > 0)
            r.worker->setThreadCount(threads);
        r.worker->makeResult();
        return r;
    };
    Qv_TransformCache::clear();
    const std::uint64_t before = Qv_TransformCache::builtCount();
    Run first = request(64, 48);
    QCOMPARE(first.results->count(), 1);
    QCOMPARE(first.map().isNull(), !withMap);
    // Every stored pixel is opaque, as RGB32 requires.
    const QImage shown = first.result();
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            QCOMPARE(reinterpret_cast<const QRgb*>(shown.constScanLine(y))[x] >> 24, 0xFFu);
    const std::uint64_t built = Qv_TransformCache::builtCount();
    QVERIFY(built > before);
    Run again = request(64, 48);
    Run zoomed = request(97, 31);
    QCOMPARE(Qv_TransformCache::builtCount(), built);
    QCOMPARE(again.result(), first.result());
    QCOMPARE(zoomed.result().size(), QSize(97, 31));
    // Bands on one thread give what bands on many give, the map included.
    Run single = request(64, 48, 1), many = request(64, 48, 5);
    QCOMPARE(single.result(), first.result());
    QCOMPARE(many.result(), first.result());
    QCOMPARE(single.map(), many.map());
    // Another intent is another set-up: built once.
    parameter.setMonitorRenderIntent(parameter.monitorRenderIntent() == 1 ? 0 : 1);
    request(64, 48);
    const std::uint64_t rebuilt = Qv_TransformCache::builtCount();
    QVERIFY(rebuilt > built);
    request(64, 48);
    QCOMPARE(Qv_TransformCache::builtCount(), rebuilt);
}

void TestResultWorker::pictureGoesAheadOfANewMap_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("switched");
    QTest::addColumn<bool>("withMap");
    QTest::addColumn<bool>("rebalanced"); // the request after the first at another white balance
    QTest::addColumn<QStringList>("deliveries");
    const QStringList both{"picture", "result"}, one{"result"};
    QTest::newRow("first request after a switch") << "rgb" << true << true << false << both;
    QTest::newRow("same profiles again") << "rgb" << false << true << false << one;
    QTest::newRow("after a switch, map hidden") << "rgb" << true << false << false << one;
    QTest::newRow("camera, first request after a switch") << "camera" << true << true << false << both;
    QTest::newRow("camera, same profiles again") << "camera" << false << true << false << one;
    // The map's tables hang on the profiles after the camera's alone.
    QTest::newRow("camera, another white balance and temperature") << "camera" << false << true << true << one;
    QTest::newRow("camera, after a switch, map hidden") << "camera" << true << false << false << one;
    // Entered at absolute intent, the camera's colours take the chain one step at a time, and
    // every pixel of the map the exact conversions.
    QTest::newRow("camera step by step, same profiles again")
        << "camera, absolute" << false << true << false << both;
    QTest::newRow("camera step by step, map hidden") << "camera, absolute" << true << false << false << one;
}

// After a change of profiles the map's table is built first: the picture goes out before that,
// and the result with the picture and its map follows. A request of profiles already seen
// delivers once. The same for a camera's pixels, whose map follows a conversion through the
// camera profile.
void TestResultWorker::pictureGoesAheadOfANewMap()
{
    QFETCH(QString, source);
    QFETCH(bool, switched);
    QFETCH(bool, withMap);
    QFETCH(bool, rebalanced);
    QFETCH(QStringList, deliveries);
    const bool camera = source.startsWith("camera");
    // A camera's channels, each on its own axis of a grid, up to colours far beyond the press.
    constexpr int steps = 8;
    const RawImage rgb =
        camera ? rawImage(steps * steps, steps, 3, 16,
                          [](int x, int y, int c) { return (c == 0 ? x % steps : c == 1 ? x / steps : y) * 8000; })
               : rawImage(48, 32, 3, 16, [](int x, int y, int c) { return (x * 977 + y * 131 + c * 4099) % 65536; });
    P parameter = pressParameter(1, true);
    Profile press(Qv_ColorProfileIF::createProfile(ghostscriptPress()));
    QVERIFY(press && press->isValid());
    Profile cameraProfile;
    if (camera) {
        DcpFixture fixture;
        fixture.twoIlluminants = false;
        fixture.toneCurve = false;
        const QString path = dir.filePath(QStringLiteral("picture-ahead.dcp"));
        QVERIFY(fixture.save(path));
        cameraProfile.reset(Qv_ColorProfileIF::createProfile(path));
        QVERIFY(cameraProfile && cameraProfile->isDCP());
        parameter.setImageType(P::imageTypeDCP);
        parameter.setImageProfilePath(path);
        if (source.endsWith("absolute"))
            parameter.setWorkRenderIntent(3);
    }
    QVector<double> balance{1.0, 1.0, 1.0};
    const auto request = [&] {
        auto worker = std::make_unique<Qv_Tarvik_ResultWorker>(
            rgb, Qv_ColorProfileIF::csRGB, parameter, camera ? nullptr : adobe.get(), srgb.get(), nullptr,
            cameraProfile.get(), balance, srgb.get(), press.get(), QString(), withMap);
        return worker;
    };
    Qv_TransformCache::clear();
    if (!switched)
        request()->makeResult();
    if (rebalanced) {
        balance = {1.6, 1.0, 1.3};
        parameter.setImageColorTemp(3200.0);
    }
    const std::uint64_t built = Qv_TransformCache::builtCount();
    auto worker = request();
    QStringList seen;
    QImage picture, result, map;
    connect(worker.get(), &Qv_Tarvik_ResultWorker::picture, this, [&](QImage image) {
        seen << "picture";
        picture = image;
    });
    connect(worker.get(), &Qv_Tarvik_ResultWorker::result, this, [&](QImage image, QImage m) {
        seen << "result";
        result = image;
        map = m;
    });
    worker->makeResult();
    QCOMPARE(seen, deliveries);
    QCOMPARE(map.isNull(), !withMap);
    QCOMPARE(result.size(), camera ? QSize(steps * steps, steps) : QSize(48, 32));
    // Nor is a transform built again for the linked chain.
    if (!switched && !source.endsWith("absolute"))
        QCOMPARE(Qv_TransformCache::builtCount(), built);
    // The picture ahead is the whole picture, not a part of it.
    if (!picture.isNull())
        QCOMPARE(picture, result);
    // The fixture's camera colours reach beyond what 16-bit CIELab holds, and the press
    // cannot print all of them: both passes of the camera's map have work.
    if (camera && withMap)
        QVERIFY2(std::any_of(map.constBits(), map.constBits() + map.sizeInBytes(), [](uchar b) { return b != 0; }),
                 "nothing marked");
}

void TestResultWorker::outputChainGivesMap_data()
{
    QTest::addColumn<int>("outputType");
    QTest::addColumn<int>("outputIntent");
    QTest::addColumn<bool>("withWork");
    QTest::newRow("rgb printer") << int(P::outputTypeRGBPrinter) << 1 << false;
    QTest::newRow("monitor output switched on") << int(P::outputTypeMonitor) << 0 << false;
    QTest::newRow("absolute intent, through a working space") << int(P::outputTypeRGBPrinter) << 3 << true;
}

void TestResultWorker::outputChainGivesMap()
{
    QFETCH(int, outputType);
    QFETCH(int, outputIntent);
    QFETCH(bool, withWork);
    const RawImage rgb = rawImage(2, 1, 3, 8, [](int x, int, int c) { return x == 0 ? (c == 1 ? 255 : 0) : 120; });
    P parameter;
    parameter.setUseOutputProfile(true);
    parameter.setOutputType(outputType);
    parameter.setOutputRenderIntent(outputIntent);
    parameter.setUseWorkProfile(withWork);
    Run r = makeRun(rgb, Qv_ColorProfileIF::csRGB, parameter,
                    Profiles{adobe.get(), srgb.get(), nullptr, withWork ? adobe.get() : nullptr, srgb.get()});
    QCOMPARE(r.results->count(), 1);
    const QImage map = r.map();
    QCOMPARE(map.size(), QSize(2, 1));
    QVERIFY(bit(map, 0, 0));
    QVERIFY(!bit(map, 1, 0));
    QVERIFY(channelDiff(r.result().pixel(1, 0), qRgb(120, 120, 120)) <= 12);
}

void TestResultWorker::mapMarksWhatThePressCannotPrint_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("intent");
    QTest::addColumn<bool>("withWork");
    const QString shipped = shippedPress(), ghostscript = ghostscriptPress();
    for (int intent : {1, 3})
        for (const QString& press : {shipped, ghostscript})
            QTest::addRow("%s, %s", intent == 1 ? "relative" : "absolute",
                          qPrintable(QFileInfo(press).fileName()))
                << press << intent << false;
    QTest::newRow("absolute, through an sRGB working space") << shipped << 3 << true;
}

// sRGB colours through a CMYK press: a colour the press prints (its round trip through the
// press comes back within 0.6 dE00) is never marked, also when an ink is at 0 or 100 %; a
// colour it cannot print (more than 2 dE00 away, an ink clipped) always is. The round trip is
// Little CMS's floating-point one; colours between the two bounds are not judged.
void TestResultWorker::mapMarksWhatThePressCannotPrint()
{
    QFETCH(QString, press);
    QFETCH(int, intent);
    QFETCH(bool, withWork);
    Profile output(Qv_ColorProfileIF::createProfile(press));
    QVERIFY2(output && output->isValid(), qPrintable(press));
    const PressRoundTrip reference(*srgb, press, intent == 3);
    QVERIFY(reference.isValid());

    // The colours of the fault report, then a grid over the cube.
    std::vector<std::array<int, 3>> colours{{200, 150, 101}, {50, 100, 150}, {90, 140, 60}};
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51)
                colours.push_back({r, g, b});
    const int w = int(colours.size());
    const RawImage image = rawImage(w, 1, 3, 8, [&](int x, int, int c) { return colours[size_t(x)][size_t(c)]; });
    Run r = makeRun(image, Qv_ColorProfileIF::csRGB, pressParameter(intent, withWork),
                    Profiles{srgb.get(), srgb.get(), nullptr, withWork ? srgb.get() : nullptr, output.get()});
    const QImage map = r.map();
    QCOMPARE(map.size(), QSize(w, 1));

    int printableClipped = 0, unprintable = 0;
    for (int x = 0; x < w; ++x) {
        const double rgb[3] = {colours[size_t(x)][0] / 255.0, colours[size_t(x)][1] / 255.0,
                               colours[size_t(x)][2] / 255.0};
        bool clipped = false;
        const double dE = reference.difference(rgb, &clipped);
        const QString colour = QString("%1/%2/%3 (round trip %4 dE00)")
                                   .arg(colours[size_t(x)][0])
                                   .arg(colours[size_t(x)][1])
                                   .arg(colours[size_t(x)][2])
                                   .arg(dE, 0, 'f', 2);
        if (dE < 0.6) {
            printableClipped += clipped ? 1 : 0;
            QVERIFY2(!bit(map, x, 0), qPrintable("marked, though the press prints it: " + colour));
        } else if (dE > 2.0 && clipped) {
            ++unprintable;
            QVERIFY2(bit(map, x, 0), qPrintable("not marked, though the press cannot print it: " + colour));
        }
    }
    // The fixture holds enough of both kinds for the verdicts to mean something.
    QVERIFY2(printableClipped >= 3, qPrintable(QString::number(printableClipped)));
    QVERIFY2(unprintable >= 10, qPrintable(QString::number(unprintable)));
}

void TestResultWorker::mapAgreesWithTheLongWay_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("intent");
    QTest::addColumn<QString>("kind");
    const QString shipped = shippedPress(), ghostscript = ghostscriptPress();
    for (const char* kind : {"grid", "photographic", "gradient"})
        for (int intent : {1, 3})
            for (const QString& press : {shipped, ghostscript})
                QTest::addRow("%s, %s, %s", kind, intent == 1 ? "relative" : "absolute",
                              qPrintable(QFileInfo(press).fileName()))
                    << press << intent << QString::fromLatin1(kind);
}

// Every pixel of a 16-bit sRGB image through a CMYK press: the map marks exactly the pixels
// that the rule, done the long way with Little CMS's floating-point transforms, marks. The
// images: a grid over the whole cube (every step of 1/40 on each axis), and a photographic
// one (smooth gradients of sky, skin, foliage and saturated objects under a fine noise, so
// that neighbouring pixels differ in the low bits), and a smooth gradient over a slanted
// plane through the cube, where many neighbouring pixels fall in the table's cells that the
// clip boundary passes through.
void TestResultWorker::mapAgreesWithTheLongWay()
{
    QFETCH(QString, press);
    QFETCH(int, intent);
    QFETCH(QString, kind);
    const bool photographic = kind == "photographic", gradient = kind == "gradient";
    Profile output(Qv_ColorProfileIF::createProfile(press));
    QVERIFY2(output && output->isValid(), qPrintable(press));
    const PressRoundTrip reference(*srgb, press, intent == 3);
    QVERIFY(reference.isValid());

    constexpr int steps = 41;
    const int w = photographic ? 320 : gradient ? 400 : steps * steps, h = photographic ? 200 : gradient ? 250 : steps;
    const auto gridValue = [&](int x, int y, int c) {
        const int index = c == 0 ? x % steps : c == 1 ? x / steps : y;
        return std::min(65535, index * 65535 / (steps - 1));
    };
    const auto photoValue = [&](int x, int y, int c) {
        const double u = double(x) / w, v = double(y) / h;
        // Sky above, foliage below, a skin-toned and a saturated red disc, deep shadow at the left.
        static const double sky[3] = {0.35, 0.6, 0.95}, haze[3] = {0.9, 0.93, 0.97}, leaf[3] = {0.15, 0.45, 0.1},
                            skin[3] = {0.87, 0.66, 0.55}, red[3] = {0.95, 0.05, 0.1};
        double value = v < 0.5 ? sky[c] + (haze[c] - sky[c]) * v * 2.0 : leaf[c] * (1.6 - v);
        const double d1 = std::hypot(u - 0.3, v - 0.55), d2 = std::hypot(u - 0.72, v - 0.4);
        if (d1 < 0.18)
            value = skin[c] * (1.0 - 0.8 * d1);
        if (d2 < 0.15)
            value = red[c] * (1.0 - 1.5 * d2) + 0.05;
        value *= std::min(1.0, 0.05 + u * 4.0);
        const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ (unsigned(c) * 83492791u);
        const double noise = double(hash % 1001) / 1000.0 - 0.5;
        return int(std::min(65535.0, std::max(0.0, value * 65535.0 + noise * 600.0)));
    };
    const auto gradientValue = [&](int x, int y, int c) {
        return c == 0 ? x * 65535 / (w - 1) : c == 1 ? y * 65535 / (h - 1) : (x + y) * 65535 / (w + h - 2);
    };
    const RawImage image = rawImage(w, h, 3, 16, [&](int x, int y, int c) {
        return photographic ? photoValue(x, y, c) : gradient ? gradientValue(x, y, c) : gridValue(x, y, c);
    });
    // The same colours mirrored left to right: what the chain's table keeps of a colour it judged
    // holds for that colour wherever it lies.
    const RawImage mirrored = rawImage(w, h, 3, 16, [&](int x, int y, int c) {
        return int(image.getValue16(uint(w - 1 - x), uint(y), c));
    });
    const P parameter = pressParameter(intent, false);
    // The first request checks the cells of the chain's table its pixels fall in; the second
    // refines those cells where many pixels needed the exact conversions, and the third finds
    // the finer tables in place, as does the fourth, of the mirrored image: each must mark the same.
    for (const char* request : {"first", "repeated", "third", "mirrored"}) {
        const RawImage& shown = std::strcmp(request, "mirrored") == 0 ? mirrored : image;
        Run r = makeRun(shown, Qv_ColorProfileIF::csRGB, parameter,
                        Profiles{srgb.get(), srgb.get(), nullptr, nullptr, output.get()});
        const QImage map = r.map();
        QCOMPARE(map.size(), QSize(w, h));

        int marked = 0, wrong = 0;
        QString first;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const quint16 rgb[3] = {shown.getValue16(uint(x), uint(y), 0), shown.getValue16(uint(x), uint(y), 1),
                                        shown.getValue16(uint(x), uint(y), 2)};
                bool borderline = false;
                const bool expected = reference.marked(rgb, Qv_Tarvik_ResultWorker::cGamutWarningDeltaE, &borderline);
                marked += expected ? 1 : 0;
                if (borderline || bit(map, x, y) == expected)
                    continue;
                if (wrong++ == 0)
                    first = QString("%1/%2/%3 %4").arg(rgb[0]).arg(rgb[1]).arg(rgb[2]).arg(expected ? "unmarked" : "marked");
            }
        QVERIFY2(wrong == 0, qPrintable(QString("%1 request: %2 of %3 pixels judged otherwise, the first %4")
                                            .arg(request).arg(wrong).arg(w * h).arg(first)));
        // Enough of the image is out of gamut, and enough in, for the comparison to mean something.
        QVERIFY2(marked > w * h / 50 && marked < w * h * 49 / 50, qPrintable(QString::number(marked)));
    }
}

// Near full magenta on the program's own press at absolute intent, a table cell of the map
// whose nodes and sample points all clip holds colours whose rendering stays a step short of
// full ink (65534 of 65535), and those are unmarked however far they lie from the press: the
// patch of colours around one of them must be judged as the long way judges it.
void TestResultWorker::mapLeavesAClipAtTheBoundaryToThePixel()
{
    const QString press = shippedPress();
    Profile output(Qv_ColorProfileIF::createProfile(press));
    QVERIFY2(output && output->isValid(), qPrintable(press));
    const PressRoundTrip reference(*srgb, press, true);
    QVERIFY(reference.isValid());
    constexpr int side = 64;
    const RawImage image = rawImage(side, side, 3, 16, [&](int x, int y, int c) {
        return c == 0 ? 22009 + (x - side / 2) * 3 : c == 1 ? 1315 + (y - side / 2) * 3 : 14057;
    });
    Run r = makeRun(image, Qv_ColorProfileIF::csRGB, pressParameter(3, false),
                    Profiles{srgb.get(), srgb.get(), nullptr, nullptr, output.get()});
    const QImage map = r.map();
    QCOMPARE(map.size(), QSize(side, side));
    const double threshold = Qv_Tarvik_ResultWorker::cGamutWarningDeltaE;
    int unclippedApart = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const quint16 rgb[3] = {image.getValue16(uint(x), uint(y), 0), image.getValue16(uint(x), uint(y), 1),
                                    image.getValue16(uint(x), uint(y), 2)};
            bool borderline = false;
            const bool expected = reference.marked(rgb, threshold, &borderline);
            if (borderline)
                continue;
            const double unit[3] = {rgb[0] / 65535.0, rgb[1] / 65535.0, rgb[2] / 65535.0};
            bool clipped = false;
            if (!expected && reference.difference(unit, &clipped) > threshold + 0.5)
                ++unclippedApart;
            QVERIFY2(bit(map, x, y) == expected, qPrintable(QString("%1/%2/%3 %4")
                                                                .arg(rgb[0]).arg(rgb[1]).arg(rgb[2])
                                                                .arg(expected ? "unmarked" : "marked")));
        }
    // The patch holds colours far from the press that are unmarked only as they do not clip.
    QVERIFY2(unclippedApart >= 1, qPrintable(QString::number(unclippedApart)));
}

void TestResultWorker::workingSpaceMapAgreesWithTheLongWay_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("intent");
    const QString shipped = shippedPress(), ghostscript = ghostscriptPress();
    for (int intent : {1, 3})
        for (const QString& press : {shipped, ghostscript})
            QTest::addRow("%s, %s", intent == 1 ? "relative" : "absolute", qPrintable(QFileInfo(press).fileName()))
                << press << intent;
}

// Adobe RGB through an sRGB working space, which clips what it cannot hold, into a CMYK press:
// every pixel of a grid over the 16-bit cube marked as the rule, done the long way, marks.
void TestResultWorker::workingSpaceMapAgreesWithTheLongWay()
{
    QFETCH(QString, press);
    QFETCH(int, intent);
    Profile output(Qv_ColorProfileIF::createProfile(press));
    QVERIFY2(output && output->isValid(), qPrintable(press));
    const XyzPressRoundTrip reference(srgb.get(), press, intent == 3, srgb.get());
    QVERIFY(reference.isValid(true));
    const QByteArray adobeBytes = adobe->buffer();
    cmsHPROFILE adobeLcms = cmsOpenProfileFromMem(adobeBytes.constData(), cmsUInt32Number(adobeBytes.size()));
    cmsHPROFILE xyzLcms = cmsCreateXYZProfile();
    cmsHTRANSFORM toXyz = cmsCreateTransform(adobeLcms, TYPE_RGB_16, xyzLcms, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    cmsCloseProfile(adobeLcms);
    cmsCloseProfile(xyzLcms);
    QVERIFY(toXyz);

    constexpr int steps = 29;
    const int w = steps * steps, h = steps;
    const RawImage image = rawImage(w, h, 3, 16, [&](int x, int y, int c) {
        const int index = c == 0 ? x % steps : c == 1 ? x / steps : y;
        return index * 65535 / (steps - 1);
    });
    Run r = makeRun(image, Qv_ColorProfileIF::csRGB, pressParameter(intent, true),
                    Profiles{adobe.get(), srgb.get(), nullptr, srgb.get(), output.get()});
    const QImage map = r.map();
    QCOMPARE(map.size(), QSize(w, h));
    int marked = 0, wrong = 0;
    QString first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const quint16 rgb[3] = {image.getValue16(uint(x), uint(y), 0), image.getValue16(uint(x), uint(y), 1),
                                    image.getValue16(uint(x), uint(y), 2)};
            cmsCIEXYZ xyz;
            cmsDoTransform(toXyz, rgb, &xyz, 1);
            bool borderline = false;
            const bool expected =
                reference.marked(xyz, Qv_Tarvik_ResultWorker::cGamutWarningDeltaE, 0.001, &borderline);
            marked += expected ? 1 : 0;
            if (borderline || bit(map, x, y) == expected)
                continue;
            if (wrong++ == 0)
                first = QString("%1/%2/%3 %4").arg(rgb[0]).arg(rgb[1]).arg(rgb[2]).arg(expected ? "unmarked" : "marked");
        }
    cmsDeleteTransform(toXyz);
    QVERIFY2(wrong == 0, qPrintable(QString("%1 of %2 pixels judged otherwise, the first %3").arg(wrong).arg(w * h).arg(first)));
    QVERIFY2(marked > w * h / 50 && marked < w * h * 49 / 50, qPrintable(QString::number(marked)));
}

void TestResultWorker::cameraMapAgreesWithTheLongWay_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("intent");
    QTest::addColumn<bool>("withWork");
    const QString shipped = shippedPress(), ghostscript = ghostscriptPress();
    for (bool withWork : {false, true})
        for (int intent : {1, 3})
            QTest::addRow("%s, %s", intent == 1 ? "relative" : "absolute",
                          withWork ? "through an sRGB working space" : "straight")
                << shipped << intent << withWork;
    QTest::newRow("absolute, straight, Ghostscript") << ghostscript << 3 << false;
}

// A camera's pixels, which only the camera profile converts and so take the chain one step at
// a time, through a CMYK press: the map marks what the rule, done the long way from the camera
// profile's own CIE XYZ with Little CMS's floating-point transforms, marks.
void TestResultWorker::cameraMapAgreesWithTheLongWay()
{
    QFETCH(QString, press);
    QFETCH(int, intent);
    QFETCH(bool, withWork);
    DcpFixture fixture;
    fixture.twoIlluminants = false;
    fixture.toneCurve = false;
    const QString path = dir.filePath(QStringLiteral("camera.dcp"));
    QVERIFY(fixture.save(path));
    Profile camera(Qv_ColorProfileIF::createProfile(path));
    const auto* dcp = dynamic_cast<const Qv_ColorProfileDCPIF*>(camera.get());
    QVERIFY(dcp && camera->isDCP());
    Profile output(Qv_ColorProfileIF::createProfile(press));
    QVERIFY2(output && output->isValid(), qPrintable(press));
    const XyzPressRoundTrip reference(withWork ? srgb.get() : nullptr, press, intent == 3,
                                      withWork ? srgb.get() : nullptr);
    QVERIFY(reference.isValid(withWork));


    // A grid over the camera's values up to 85 %, which the camera profile takes to colours
    // in and far out of the press's gamut.
    constexpr int steps = 23;
    const int w = steps * steps, h = steps;
    const auto value = [&](int x, int y, int c) {
        const int index = c == 0 ? x % steps : c == 1 ? x / steps : y;
        return index * 55700 / (steps - 1);
    };
    const RawImage image = rawImage(w, h, 3, 16, value);
    P parameter = pressParameter(intent, withWork);
    parameter.setImageType(P::imageTypeDCP);
    parameter.setImageProfilePath(path);
    const Profiles profiles{nullptr, srgb.get(), camera.get(), withWork ? srgb.get() : nullptr, output.get()};
    // A request on other colours of the same size goes first: the images a camera view hands on
    // to the next request's map must hold this one's colours, every pixel written over.
    const RawImage other =
        rawImage(w, h, 3, 16, [&](int x, int y, int c) { return 55700 - value(x, y, (c + 1) % 3); });
    QVERIFY(!makeRun(other, Qv_ColorProfileIF::csRGB, parameter, profiles).map().isNull());
    Run r = makeRun(image, Qv_ColorProfileIF::csRGB, parameter, profiles);
    const QImage map = r.map();
    QCOMPARE(map.size(), QSize(w, h));

    // The camera's colours as its profile gives them for an image: 16-bit XYZ words. (Negative
    // components, which no physical colour has, are 0 there, as on the screen.)
    std::unique_ptr<Qv_ColorImageIF> cameraImage(Qv_ColorImageIF::createColorImage(
        const_cast<uchar*>(image._data), w, h, Qv_ColorProfileIF::csRGB, 16, 3, 0, false));
    std::unique_ptr<Qv_ColorImageIF> xyzImage(
        Qv_ColorImageIF::createColorImage(w, h, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    const QVector<double> unit{1.0, 1.0, 1.0};
    QVERIFY(cameraImage && xyzImage && dcp->matchImage(*cameraImage, *xyzImage, unit.constData()));
    int marked = 0, wrong = 0, borderlines = 0;
    QString first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            quint16 words[3];
            for (int k = 0; k < 3; ++k)
                std::memcpy(&words[k], xyzImage->data(y, x, k), 2);
            const cmsCIEXYZ xyz{words[0] / 32768.0, words[1] / 32768.0, words[2] / 32768.0};
            bool borderline = false;
            const bool expected =
                reference.marked(xyz, Qv_Tarvik_ResultWorker::cGamutWarningDeltaE, 0.001, &borderline);
            // The colour travels on as 16-bit CIELab: one whose verdict a step of that
            // encoding turns is not judged either.
            cmsCIELab lab;
            cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
            for (int corner = 0; corner < 8 && !borderline; ++corner) {
                const cmsCIELab near{lab.L + ((corner & 1) ? 1.0 : -1.0) * 100.0 / 65280.0,
                                     lab.a + ((corner & 2) ? 1.0 : -1.0) / 256.0,
                                     lab.b + ((corner & 4) ? 1.0 : -1.0) / 256.0};
                cmsCIEXYZ nearXyz;
                cmsLab2XYZ(cmsD50_XYZ(), &nearXyz, &near);
                bool nearBorderline = false;
                borderline = reference.marked(nearXyz, Qv_Tarvik_ResultWorker::cGamutWarningDeltaE, 0.001,
                                              &nearBorderline) != expected ||
                             nearBorderline;
            }
            marked += expected ? 1 : 0;
            borderlines += borderline ? 1 : 0;
            if (borderline || bit(map, x, y) == expected)
                continue;
            if (wrong++ == 0)
                first = QString("camera %1/%2/%3 %4")
                            .arg(value(x, y, 0))
                            .arg(value(x, y, 1))
                            .arg(value(x, y, 2))
                            .arg(expected ? "unmarked" : "marked");
        }
    QVERIFY2(wrong == 0, qPrintable(QString("%1 of %2 pixels judged otherwise, the first %3").arg(wrong).arg(w * h).arg(first)));
    QVERIFY2(marked > w * h / 50 && marked < w * h * 49 / 50, qPrintable(QString::number(marked)));
    QVERIFY2(borderlines < w * h / 100, qPrintable(QString::number(borderlines)));
}

namespace {

// LibRaw's own rendering of a raw into 16-bit sRGB (its sRGB tone curve, no brightening),
// balanced by the factors given; empty where it fails.
QVector<quint16> libRawSrgb(const QString& path, const QVector<double>& factors, QSize* size)
{
    auto raw = std::make_unique<LibRaw>(0);
    auto& p = raw->imgdata.params;
    for (int c = 0; c < 4; ++c)
        p.user_mul[c] = float(factors[c == 3 ? 1 : c]);
    p.use_camera_wb = 0;
    p.use_auto_wb = 0;
    p.output_color = 1;
    p.output_bps = 16;
    p.gamm[0] = 1.0 / 2.4;
    p.gamm[1] = 12.92;
    p.no_auto_bright = 1;
    if (raw->open_file(QFile::encodeName(path).constData()) || raw->unpack() || raw->dcraw_process())
        return {};
    int error = 0;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
    if (!image || image->colors != 3 || image->bits != 16)
        return {};
    *size = QSize(image->width, image->height);
    const auto* data = reinterpret_cast<const quint16*>(image->data);
    QVector<quint16> samples(int(image->width) * image->height * 3);
    std::copy(data, data + samples.size(), samples.begin());
    LibRaw::dcraw_clear_mem(image);
    return samples;
}

} // namespace

void TestResultWorker::rawThroughItsCameraMatrixAgreesWithLibRaw_data()
{
    QTest::addColumn<QString>("file"); // a DNG of a camera LibRaw knows, or the Canon EOS 30D's raw
    QTest::addColumn<int>("step");     // every step-th row and column is compared
    QTest::newRow("DNG of a known camera") << "known.dng" << 1;
    QTest::newRow("Canon EOS 30D raw") << "/usr/share/doc/rawtran/IMG_5952.CR2" << 3;
}

namespace {

// Patches of everyday colours (CIE XYZ at D65, Y = 1 for white) as the Canon EOS 30D sees them
// under daylight, in squares of cPatch pixels, as a mosaic's samples: the DNG's picture.
constexpr int cPatch = 16;
int everydayPatchSample(int x, int y)
{
    static const double colours[][3] = {
        {0.95047 * 0.2, 0.2, 1.08883 * 0.2}, // grey
        {0.95047 * 0.6, 0.6, 1.08883 * 0.6}, // light grey
        {0.39, 0.35, 0.26},                  // skin
        {0.17, 0.19, 0.35},                  // sky
        {0.09, 0.13, 0.05},                  // foliage
        {0.21, 0.12, 0.05},                  // brick
        {0.33, 0.39, 0.12},                  // yellow green
        {0.13, 0.11, 0.29},                  // violet
        {0.28, 0.19, 0.31},                  // pink
        {0.10, 0.14, 0.21},                  // slate blue
        {0.48, 0.46, 0.12},                  // yellow
        {0.06, 0.06, 0.06 * 1.145},          // dark
    };
    const int patch = (y / cPatch) * 4 + (x / cPatch) % 4;
    const double* xyz = colours[patch % 12];
    const float* m = knownDngCamera().colorMatrix;
    const int c = (y % 2) + (x % 2); // R G / G B
    const double camera = m[3 * c] * xyz[0] + m[3 * c + 1] * xyz[1] + m[3 * c + 2] * xyz[2];
    return int(std::lround(std::max(0.0, camera) * 50000.0));
}

} // namespace

// A raw that no camera profile matches is drawn through the profile made from its camera's
// standard matrix: balanced by the factors the image tab takes, its picture is within 2 ΔE00
// on average of LibRaw's own sRGB rendering with the same factors, and camera greys of that
// balance come out grey.
void TestResultWorker::rawThroughItsCameraMatrixAgreesWithLibRaw()
{
    QFETCH(QString, file);
    QFETCH(int, step);
    const QString path = QFileInfo(file).isAbsolute() ? file : dir.filePath(file);
    if (!QFileInfo(file).isAbsolute())
        QVERIFY(writeTestDng(path, 4 * cPatch, 3 * cPatch, false, 16, knownDngCamera(), everydayPatchSample));
    // Within the patches of the DNG, away from the edges where the two demosaickings differ.
    const bool patches = !QFileInfo(file).isAbsolute();
    const auto compared = [patches](int x, int y) {
        const auto inner = [](int v) { return v % cPatch >= 4 && v % cPatch < cPatch - 4; };
        return !patches || (inner(x) && inner(y));
    };
    if (!QFile::exists(path))
        QSKIP("the Canon EOS 30D raw of rawtran-doc is not installed");
    Image raw;
    QCOMPARE(raw.loadImage(path), 2);
    const ImageHeader header = raw.header();
    const QString camera = Qv_ColorProfileDCPIF::cameraName(header.make, header.model);
    QCOMPARE(camera, QStringLiteral("Canon EOS 30D"));
    const std::unique_ptr<Qv_ColorProfileIF> matrix =
        Qv_Tarvik_SetUpProfile::cameraMatrixProfile(header, camera);
    QVERIFY(matrix && matrix->isDCP());
    P parameter;
    parameter.setImageType(P::imageTypeDCP);
    QVERIFY(Qv_Tarvik_SetUpProfile::readsThroughCameraMatrix(parameter, matrix.get()));
    const Profile image(Qv_Tarvik_SetUpProfile::imageProfileOf(parameter, matrix.get()));
    QVERIFY(image && image->uniqueCameraModel() == camera);
    const QVector<double> factors =
        Qv_Tarvik_ConversionSteps::whiteBalance(raw.pixels(), Qv_ColorProfileIF::csRGB);
    QCOMPARE(factors.size(), 3);

    const auto draw = [&](const RawImage& pixels) {
        Qv_Tarvik_ResultWorker worker(pixels, Qv_ColorProfileIF::csRGB, parameter, nullptr, srgb.get(),
                                      nullptr, image.get(), factors, nullptr, nullptr, QString());
        QSignalSpy results(&worker, &Qv_Tarvik_ResultWorker::result);
        worker.makeResult();
        return results.isEmpty() ? QImage() : results.last().at(0).value<QImage>();
    };
    const QImage picture = draw(raw.pixels());
    QSize size;
    const QVector<quint16> reference = libRawSrgb(path, factors, &size);
    QVERIFY(!reference.isEmpty());
    QCOMPARE(picture.size(), size);

    cmsHPROFILE srgbProfile = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
    cmsHTRANSFORM fromWords =
        cmsCreateTransform(srgbProfile, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
    cmsHTRANSFORM fromBytes =
        cmsCreateTransform(srgbProfile, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
    const auto cleanUp = qScopeGuard([&] {
        cmsDeleteTransform(fromWords);
        cmsDeleteTransform(fromBytes);
        cmsCloseProfile(srgbProfile);
        cmsCloseProfile(lab);
    });
    QVERIFY(fromWords && fromBytes);
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < size.height(); y += step)
        for (int x = 0; x < size.width(); x += step) {
            if (!compared(x, y))
                continue;
            const QRgb shown = picture.pixel(x, y);
            const quint8 bytes[3] = {quint8(qRed(shown)), quint8(qGreen(shown)), quint8(qBlue(shown))};
            cmsCIELab a, b;
            cmsDoTransform(fromBytes, bytes, &a, 1);
            cmsDoTransform(fromWords, reference.constData() + (size_t(y) * size.width() + x) * 3, &b, 1);
            sum += cmsCIE2000DeltaE(&a, &b, 1.0, 1.0, 1.0);
            ++count;
        }
    const double mean = sum / count;
    qInfo("%s: mean CIEDE2000 %.2f over %d pixels, white balance %.3f %.3f %.3f", qPrintable(file), mean,
          count, factors[0], factors[1], factors[2]);
    QVERIFY2(mean < 2.0, qPrintable(QString::number(mean)));

    // Camera greys of that balance, dark to light, drawn the same way.
    const RawImage greys = rawImage(8, 1, 3, 16, [&](int x, int, int c) {
        const double least = std::min({factors[0], factors[1], factors[2]});
        return std::lround(65535.0 * (0.05 + 0.12 * x) * least / factors[c]);
    });
    const QImage drawn = draw(greys);
    QCOMPARE(drawn.size(), QSize(8, 1));
    for (int x = 0; x < 8; ++x) {
        const QRgb p = drawn.pixel(x, 0);
        QVERIFY2(
            channelDiff(p, qRgb(qGreen(p), qGreen(p), qGreen(p))) <= 1,
            qPrintable(QStringLiteral("grey %1: %2 %3 %4").arg(x).arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p))));
        QVERIFY(x == 0 || qGreen(p) > qGreen(drawn.pixel(x - 1, 0)));
    }
}

void TestResultWorker::cameraScreenAgreesWithTheExactConversion_data()
{
    QTest::addColumn<bool>("withPress");
    QTest::addColumn<bool>("withWork");
    QTest::addColumn<int>("threads");
    QTest::addColumn<double>("bound"); // largest CIEDE2000
    QTest::addColumn<int>("repeats");  // of the rows, for a taller image
    QTest::addColumn<int>("pressIntent");
    QTest::newRow("through an sRGB working space") << false << true << 1 << 0.5 << 1 << 1;
    QTest::newRow("straight to the monitor, two threads") << false << false << 2 << 0.5 << 1 << 1;
    // The chain through the press is precalculated for the screen as for every source: a step
    // of the 8-bit screen near white apart (CIEDE2000 weighs a* there half as much again).
    QTest::newRow("through a CMYK press") << true << true << 2 << 1.5 << 1 << 1;
    // Rows in several bands of the view, on three threads, the last band shorter.
    QTest::newRow("a taller image on three threads") << false << true << 3 << 0.5 << 8 << 1;
    // Straight into the press with its black point compensated, which the camera's colours,
    // beginning at XYZ's black, reach one step at a time.
    QTest::newRow("into a CMYK press, black point compensated")
        << true << false << 2 << 1.5 << 1 << int(Qv_ColorWorldIF::relativeColorimetricBPC);
}

// A camera's pixels on the screen, through a real camera profile with a hue/sat map and a tone
// curve at a white balance of their own: each is, to within 0.5 CIEDE2000, what the exact
// conversion shows on the same 8-bit screen (the camera profile's colours, then Little CMS's
// floating-point transforms, every device space held to its range as an image holds it).
void TestResultWorker::cameraScreenAgreesWithTheExactConversion()
{
    QFETCH(bool, withPress);
    QFETCH(bool, withWork);
    QFETCH(int, threads);
    QFETCH(double, bound);
    QFETCH(int, repeats);
    QFETCH(int, pressIntent);
    const QString path = QStringLiteral("/usr/share/rawtherapee/dcpprofiles/Canon EOS 20D.dcp");
    Profile camera(Qv_ColorProfileIF::createProfile(path));
    if (!camera)
        QSKIP("camera profiles of rawtherapee-data not installed");
    const auto* dcp = dynamic_cast<const Qv_ColorProfileDCPIF*>(camera.get());
    QVERIFY(dcp);
    const QString press = ghostscriptPress();
    Profile output(withPress ? Qv_ColorProfileIF::createProfile(press) : nullptr);
    QVERIFY(!withPress || (output && output->isValid()));

    constexpr int steps = 17;
    const int w = steps * steps, h = steps * repeats;
    const auto value = [&](int x, int y, int c) {
        const int index = c == 0 ? x % steps : c == 1 ? x / steps : y % steps;
        return index * 65535 / (steps - 1);
    };
    const RawImage image = rawImage(w, h, 3, 16, value);
    P parameter = withPress ? pressParameter(pressIntent, withWork) : P();
    parameter.setUseWorkProfile(withWork);
    parameter.setWorkRenderIntent(1);
    parameter.setMonitorRenderIntent(1);
    parameter.setImageType(P::imageTypeDCP);
    parameter.setImageProfilePath(path);
    parameter.setImageColorTemp(4300.0);
    const QVector<double> factors{2.0, 1.0, 1.6};
    Qv_Tarvik_ResultWorker worker(image, Qv_ColorProfileIF::csRGB, parameter, nullptr, srgb.get(), nullptr,
                                  camera.get(), factors, withWork ? srgb.get() : nullptr, output.get(), QString(),
                                  false);
    worker.setThreadCount(threads);
    QSignalSpy results(&worker, &Qv_Tarvik_ResultWorker::result);
    worker.makeResult();
    QCOMPARE(results.size(), 1);
    const QImage screen = results.last().at(0).value<QImage>();
    QCOMPARE(screen.size(), QSize(w, h));

    // The exact way: the camera profile's own colours (negative XYZ are 0 in an image), then
    // each ICC step in floating point at relative colorimetric intent.
    std::unique_ptr<Qv_ColorProfileIF> colours(Qv_ColorProfileIF::createProfile(*camera));
    colours->setTemperature(4300.0);
    const auto* exactCamera = dynamic_cast<const Qv_ColorProfileDCPIF*>(colours.get());
    QVector<Qv_ColorimetryIF::rgbColor> in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            in.append({value(x, y, 0) / 65535.0, value(x, y, 1) / 65535.0, value(x, y, 2) / 65535.0});
    QVector<Qv_ColorimetryIF::xyzColor> xyz(in.size());
    QVERIFY(exactCamera->matchColors(in.constData(), xyz.data(), in.size(), factors.constData()));

    const QByteArray srgbBytes = srgb->buffer();
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    cmsHPROFILE monitor = cmsOpenProfileFromMem(srgbBytes.constData(), cmsUInt32Number(srgbBytes.size()));
    cmsHPROFILE pressProfile = withPress ? cmsOpenProfileFromFile(press.toUtf8().constData(), "r") : nullptr;
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
    const cmsUInt32Number relative = INTENT_RELATIVE_COLORIMETRIC;
    // Each step with the top of its device values (Little CMS's CMYK in floating point: 0..100).
    std::vector<std::pair<cmsHTRANSFORM, double>> links;
    cmsHPROFILE previous = xyzProfile;
    cmsUInt32Number previousType = TYPE_XYZ_DBL;
    for (cmsHPROFILE next : {withWork ? monitor : nullptr, pressProfile, monitor}) {
        if (!next)
            continue;
        const bool ink = next == pressProfile;
        const cmsUInt32Number type = ink ? TYPE_CMYK_DBL : TYPE_RGB_DBL;
        const cmsUInt32Number compensated =
            ink && pressIntent == Qv_ColorWorldIF::relativeColorimetricBPC ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
        links.emplace_back(cmsCreateTransform(previous, previousType, next, type, relative, flags | compensated),
                           ink ? 100.0 : 1.0);
        previous = next;
        previousType = type;
    }
    cmsHTRANSFORM toLab = cmsCreateTransform(monitor, TYPE_RGB_DBL, labProfile, TYPE_Lab_DBL, relative, flags);
    const auto release = qScopeGuard([&] {
        for (const auto& link : links)
            if (link.first)
                cmsDeleteTransform(link.first);
        if (toLab)
            cmsDeleteTransform(toLab);
        for (cmsHPROFILE p : {xyzProfile, monitor, pressProfile, labProfile})
            if (p)
                cmsCloseProfile(p);
    });
    for (const auto& link : links)
        QVERIFY(link.first);
    QVERIFY(toLab);

    double worst = 0.0;
    QString worstAt;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Qv_ColorimetryIF::xyzColor& c = xyz[y * w + x];
            double values[4] = {std::max(0.0, c.x), std::max(0.0, c.y), std::max(0.0, c.z), 0.0};
            for (const auto& link : links) {
                double next[4] = {};
                cmsDoTransform(link.first, values, next, 1);
                for (int k = 0; k < 4; ++k)
                    values[k] = std::min(link.second, std::max(0.0, next[k]));
            }
            // The exact colour as the 8-bit screen shows it, beside the screen's.
            const QRgb shown = screen.pixel(x, y);
            const double exact[3] = {std::floor(values[0] * 255.0 + 0.5) / 255.0,
                                     std::floor(values[1] * 255.0 + 0.5) / 255.0,
                                     std::floor(values[2] * 255.0 + 0.5) / 255.0};
            const double got[3] = {qRed(shown) / 255.0, qGreen(shown) / 255.0, qBlue(shown) / 255.0};
            cmsCIELab a, b;
            cmsDoTransform(toLab, exact, &a, 1);
            cmsDoTransform(toLab, got, &b, 1);
            const double d = cmsCIE2000DeltaE(&a, &b, 1.0, 1.0, 1.0);
            if (d > worst) {
                worst = d;
                worstAt = QStringLiteral("camera %1/%2/%3: exact %4 %5 %6, shown %7 %8 %9")
                              .arg(value(x, y, 0)).arg(value(x, y, 1)).arg(value(x, y, 2))
                              .arg(exact[0] * 255).arg(exact[1] * 255).arg(exact[2] * 255)
                              .arg(qRed(shown)).arg(qGreen(shown)).arg(qBlue(shown));
            }
        }
    QVERIFY2(worst <= bound, qPrintable(QStringLiteral("largest CIEDE2000 %1 at %2").arg(worst).arg(worstAt)));
}

void TestResultWorker::mapWhenThreadsRunOut_data()
{
    QTest::addColumn<int>("threadsAllowed");
    QTest::newRow("no thread") << 0;
    QTest::newRow("one thread of three") << 1;
}

void TestResultWorker::mapWhenThreadsRunOut()
{
    // A map shared out over threads the process cannot start is still made whole, by the
    // threads that did start and the caller: its table as well as its pixels.
    QFETCH(int, threadsAllowed);
    const RawImage rgb =
        rawImage(40, 24, 3, 16, [](int x, int y, int c) { return (x * 977 + y * 131 + c * 4099) % 65536; });
    P parameter;
    parameter.setUseWorkProfile(true);
    const auto request = [&](int threads) {
        Qv_TransformCache::clear();
        Run r = makeRun(rgb, Qv_ColorProfileIF::csRGB, parameter,
                        Profiles{adobe.get(), srgb.get(), nullptr, srgb.get()}, QString(), false);
        r.worker->setThreadCount(threads);
        r.worker->makeResult();
        return r;
    };
    const Run alone = request(1);
    const QImage expected = alone.map();
    QCOMPARE(expected.size(), QSize(40, 24));
    int marked = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            marked += bit(expected, x, y) ? 1 : 0;
    QVERIFY2(marked > 0 && marked < 40 * 24, qPrintable(QString::number(marked)));
    QImage map;
    {
        const ThreadRefusal refusal(threadsAllowed);
        map = request(4).map();
    }
    QCOMPARE(map, expected);
}

void TestResultWorker::applyMap()
{
    QImage map(3, 2, QImage::Format_MonoLSB);
    map.setColorCount(2);
    map.fill(0);
    map.scanLine(1)[0] |= 1u << 2;
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    const unsigned red = 0xFFFF0000u;
    Qv_Tarvik_ImageMatcher::applyGamutWarningMap(map, image, red);
    QCOMPARE(image.pixel(2, 1), QRgb(red));
    QCOMPARE(image.pixel(1, 1), qRgb(1, 2, 3));
    QCOMPARE(image.pixel(2, 0), qRgb(1, 2, 3));

    QImage other(4, 2, QImage::Format_RGB32);
    other.fill(qRgb(1, 2, 3));
    Qv_Tarvik_ImageMatcher::applyGamutWarningMap(map, other, red);
    Qv_Tarvik_ImageMatcher::applyGamutWarningMap(QImage(), image, 0u);
    QCOMPARE(other.pixel(2, 1), qRgb(1, 2, 3));
    QCOMPARE(image.pixel(2, 1), QRgb(red));
}

void TestResultWorker::spectralImages_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("weighable");
    QTest::newRow("31 bands, 10 nm") << 31 << true;
    QTest::newRow("16 bands, 20 nm") << 16 << true;
    // Spectra without colour show as the fallback of a spectral result, never as black.
    QTest::newRow("one band has no spectrum") << 1 << false;
    QTest::newRow("more bands than a spectrum holds") << 130 << false;
    QTest::newRow("100 nm bands do not pair with the tables") << 4 << false;
}

void TestResultWorker::spectralImages()
{
    QFETCH(int, channels);
    QFETCH(bool, weighable);
    // A flat 50 % reflector everywhere: Y = 0.5, a neutral grey of 188 on an sRGB monitor.
    const RawImage spectral = rawImage(3, 2, channels, 16, [](int, int, int) { return 32768; });
    P parameter;
    parameter.setImageType(P::imageTypeSpectral);
    parameter.setImageIlluminant(Qv_ColorimetryIF::illuminantD50);
    Run r = makeRun(spectral, Qv_ColorProfileIF::csNAME, parameter, Profiles{nullptr, srgb.get()});
    QCOMPARE(r.results->count(), 1);
    const QRgb p = r.result().pixel(2, 1);
    if (!weighable) {
        QCOMPARE(p, qRgb(255, 255, 255));
        QCOMPARE(r.progress->last().at(0).toInt(), 0);
        return;
    }
    QVERIFY2(channelDiff(p, qRgb(188, 188, 188)) <= 2, qPrintable(QString::number(p, 16)));
    // Row progress ends at 100 before the final 0.
    bool reached = false;
    for (const QList<QVariant>& args : *r.progress)
        reached = reached || args.at(0).toInt() == 100;
    QVERIFY(reached);
    QCOMPARE(r.progress->last().at(0).toInt(), 0);
}

void TestResultWorker::spectralWithIlluminantFile()
{
    // An illuminant named by its file in the program's illuminant folder is read with the
    // worker and goes with it (the sanitizer run checks how).
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/Tungsten test.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "BEGIN_DATA_FORMAT\nnm400 nm500 nm600 nm700\nEND_DATA_FORMAT\nBEGIN_DATA\n20 50 90 120\nEND_DATA\n");
    file.close();
    const RawImage spectral = rawImage(3, 2, 4, 16, [](int, int, int) { return 65535; });
    P parameter;
    parameter.setImageType(P::imageTypeSpectral);
    parameter.setImageIlluminantName(QStringLiteral("Tungsten test"));
    Run r = makeRun(spectral, Qv_ColorProfileIF::csNAME, parameter, Profiles{nullptr, srgb.get()});
    QCOMPARE(r.results->count(), 1);
    QCOMPARE(r.result().size(), QSize(3, 2));
    r.worker.reset();
    QVERIFY(file.remove());
}

void TestResultWorker::cancelledWorkerSendsNothing()
{
    const RawImage spectral = rawImage(8, 8, 31, 8, [](int, int, int) { return 200; });
    P parameter;
    parameter.setImageType(P::imageTypeSpectral);
    Run r = makeRun(spectral, Qv_ColorProfileIF::csNAME, parameter, Profiles{nullptr, srgb.get()}, QString(), false);
    // Cancelled in the middle of the rows.
    QObject::connect(r.worker.get(), &Qv_Tarvik_ResultWorker::progress, r.worker.get(), [&r](int percent) {
        if (percent > 0)
            r.worker->requestCancel();
    });
    r.worker->makeResult();
    QCOMPARE(r.results->count(), 0);
    QCOMPARE(r.progress->last().at(0).toInt(), 0);
    QVERIFY(r.progress->count() < 8 + 2);
}

void TestResultWorker::spotStrips_data()
{
    QTest::addColumn<int>("outputType");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("refused"); // why there is no picture; empty: mixed
    QTest::newRow("24 strips over 10 rows")
        << int(P::outputTypeSpotsOnly) << 10 << QStringList{"ORANGE", "BLUE"} << QString();
    QTest::newRow("24 strips over 30 rows")
        << int(P::outputTypeSpotsOnly) << 30 << QStringList{"ORANGE", "BLUE"} << QString();
    QTest::newRow("process colour and spots over 5 rows")
        << int(P::outputTypeCMYKandSpots) << 5 << QStringList{"ORANGE", "BLUE"} << QString();
    QTest::newRow("no spot names") << int(P::outputTypeSpotsOnly) << 10 << QStringList()
                                   << "No channel of the image is set up as a spot colour";
    QTest::newRow("unknown list file")
        << int(P::outputTypeSpotsOnly) << 10 << QStringList{"ORANGE"} << "The spot list could not be read";
    QTest::newRow("the first spot not in the list")
        << int(P::outputTypeSpotsOnly) << 10 << QStringList{"VIOLET", "BLUE"}
        << "has no spot named \"VIOLET\" (channel 1 of the image)";
    QTest::newRow("a spot after one the list holds")
        << int(P::outputTypeSpotsOnly) << 10 << QStringList{"ORANGE", "VIOLET"}
        << "has no spot named \"VIOLET\" (channel 2 of the image)";
}

void TestResultWorker::spotStrips()
{
    QFETCH(int, outputType);
    QFETCH(int, rows);
    QFETCH(QStringList, names);
    QFETCH(QString, refused);
    const bool mixed = refused.isEmpty();
    // Two spot channels: full ORANGE ink on the left column, none on the right (paper).
    const RawImage tints = rawImage(2, rows, 2, 8, [](int x, int, int c) { return x == 0 && c == 0 ? 255 : 0; });
    P parameter;
    parameter.setUseOutputProfile(true);
    parameter.setOutputType(outputType);
    parameter.setSpotNameList(names);
    parameter.setChannelActiveList(std::vector<bool>{true, true});
    const QString list = QString(QTest::currentDataTag()) == QLatin1String("unknown list file")
                             ? dir.filePath("missing.CIE")
                             : spotListPath;
    Run r = makeRun(tints, Qv_ColorProfileIF::cs2CLR, parameter, Profiles{nullptr, srgb.get()}, list, false);
    SignalRelay checked(r.worker.get(), &Qv_Tarvik_ResultWorker::mixChecked);
    r.worker->makeResult();
    QCOMPARE(r.worker->hasSpotList(), mixed);
    QCOMPARE(r.results->count(), 1);
    // Said before the result, which the tab shows with it.
    QCOMPARE(checked.count(), 1);
    QCOMPARE(checked.first().at(0).toString(), r.worker->mixFailure());
    const QImage result = r.result();
    QVERIFY(r.map().isNull());
    if (!mixed) {
        // No picture of black or of no ink, but the reason.
        QVERIFY(result.isNull());
        QVERIFY2(r.worker->mixFailure().contains(refused), qPrintable(r.worker->mixFailure()));
        return;
    }
    QVERIFY2(r.worker->mixFailure().isEmpty(), qPrintable(r.worker->mixFailure()));
    QCOMPARE(result.size(), QSize(2, rows));
    for (int y = 0; y < rows; ++y) {
        // Paper is light, the solid ink darker, and every row was mixed.
        QVERIFY(qGray(result.pixel(1, y)) > 180);
        QVERIFY(qGray(result.pixel(0, y)) < qGray(result.pixel(1, y)));
    }
}

void TestResultWorker::spotStripsCancelled()
{
    // A cancel while the strips run: every strip ends, the worker returns, nothing is sent.
    const RawImage tints = rawImage(16, 48, 2, 8, [](int x, int, int) { return x * 16; });
    P parameter;
    parameter.setUseOutputProfile(true);
    parameter.setOutputType(P::outputTypeSpotsOnly);
    parameter.setSpotNameList({"ORANGE", "BLUE"});
    parameter.setChannelActiveList(std::vector<bool>{true, true});
    Run r = makeRun(tints, Qv_ColorProfileIF::cs2CLR, parameter, Profiles{nullptr, srgb.get()}, spotListPath, false);
    QObject::connect(r.worker.get(), &Qv_Tarvik_ResultWorker::progress, r.worker.get(),
                     [&r](int percent) {
                         if (percent > 0)
                             r.worker->requestCancel();
                     },
                     Qt::DirectConnection);
    r.worker->makeResult();
    QCOMPARE(r.results->count(), 0);
    QCOMPARE(r.progress->last().at(0).toInt(), 0);
}

void TestResultWorker::bytesProfileWrittenForSpotMixing()
{
    // A process profile without a file gets a private temporary one for the spot list, which
    // goes with the worker.
    QFile file(dir.filePath("srgb.icc"));
    QVERIFY(srgb->save(file.fileName()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    Profile fromBytes(Qv_ColorProfileIF::createProfile(file.readAll()));
    QVERIFY(fromBytes && fromBytes->path().isEmpty());
    const RawImage image = rawImage(2, 2, 4, 8, [](int, int, int) { return 0; });
    P parameter;
    parameter.setImageType(P::imageTypeRGBSpace);
    parameter.setUseOutputProfile(true);
    parameter.setOutputType(P::outputTypeCMYKandSpots);
    parameter.setSpotNameList({"R", "G", "B", "ORANGE"});
    QString written;
    {
        Run r = makeRun(image, Qv_ColorProfileIF::csCMYK, parameter,
                        Profiles{nullptr, srgb.get(), fromBytes.get()}, spotListPath, false);
        written = r.worker->temporaryProfilePath();
        QVERIFY(!written.isEmpty());
        QVERIFY(QFile::exists(written));
        QVERIFY(written.endsWith(QLatin1String(".icc")));
        // The three process channels leave one spot channel to mix.
        QVERIFY(r.worker->hasSpotList());
        r.worker->makeResult();
        QCOMPARE(r.results->count(), 1);
    }
    QVERIFY(!QFile::exists(written));
}

void TestResultWorker::stopsWhenItsThreadIsInterrupted_data()
{
    QTest::addColumn<bool>("spots");
    QTest::newRow("spectral rows") << false;
    QTest::newRow("spot-mixing strips") << true;
}

// The program's teardown stops its worker threads by an interruption request and waits for
// them: a result far from done stops without sending anything.
void TestResultWorker::stopsWhenItsThreadIsInterrupted()
{
    QFETCH(bool, spots);
    P parameter;
    RawImage image;
    Space space = Qv_ColorProfileIF::csNAME;
    if (spots) {
        image = rawImage(3000, 3000, 2, 8, [](int x, int, int c) { return c == 0 ? x % 256 : 0; });
        parameter.setUseOutputProfile(true);
        parameter.setOutputType(P::outputTypeSpotsOnly);
        parameter.setSpotNameList({"ORANGE", "BLUE"});
        parameter.setChannelActiveList(std::vector<bool>{true, true});
        space = Qv_ColorProfileIF::cs2CLR;
    } else {
        image = rawImage(2000, 1500, 16, 8, [](int x, int, int) { return x % 256; });
        parameter.setImageType(P::imageTypeSpectral);
    }
    Run r = makeRun(image, space, parameter, Profiles{nullptr, srgb.get()}, spotListPath, false);
    QThread thread;
    r.worker->moveToThread(&thread);
    std::atomic<bool> running{false};
    connect(
        r.worker.get(), &Qv_Tarvik_ResultWorker::progress, r.worker.get(),
        [&running](int percent) {
            if (percent > 0)
                running = true;
        },
        Qt::DirectConnection);
    connect(&thread, &QThread::started, r.worker.get(), &Qv_Tarvik_ResultWorker::makeResult);
    connect(r.worker.get(), &Qv_Tarvik_ResultWorker::finished, &thread, &QThread::quit, Qt::DirectConnection);
    thread.start();
    TARVIK_TRY_VERIFY(running, "the result worker reported no progress");
    thread.requestInterruption();
    thread.quit();
    QVERIFY2(thread.wait(workdeadline::ms()), "the result worker did not stop after the stop request");
    QCOMPARE(r.results->count(), 0);
}

QTEST_MAIN(TestResultWorker)
#include "tst_resultworker.moc"
