#include "colour/pipeline/Qv_Tarvik_CameraGamutMap.h"
#include "colour/pipeline/Qv_Tarvik_ChainGamutMap.h"

#include "../../app/FreshHome.h"
#include "../profiles/dcp/DcpFixtures.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"
#include "tests/support/ShippedPress.h"

#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

static FreshHome freshHome;

using Profile = std::unique_ptr<Qv_ColorProfileIF>;
using Intent = Qv_ColorWorldIF::eRenderingIntent;

namespace {

bool bit(const QImage& map, int x, int y)
{
    return (map.constScanLine(y)[x >> 3] >> (x & 7)) & 1;
}

quint16 word(const Qv_ColorImageIF& image, int x, int y, int k)
{
    quint16 v;
    std::memcpy(&v, image.data(y, x, k), 2);
    return v;
}

// A colour clearly beyond what 16-bit CIELab (version 2 encoding) holds, L* above 100 or a* or
// b* outside -128..127, from its XYZ word (value x 32768) by Little CMS's CIELab of D50.
bool beyondCielab(const Qv_ColorImageIF& xyz, int x, int y)
{
    const cmsCIEXYZ colour{word(xyz, x, y, 0) / 32768.0, word(xyz, x, y, 1) / 32768.0, word(xyz, x, y, 2) / 32768.0};
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &colour);
    constexpr double clearly = 0.01;
    return lab.L > 100.0 + clearly || lab.a < -128.0 - clearly || lab.a > 127.0 + clearly ||
           lab.b < -128.0 - clearly || lab.b > 127.0 + clearly;
}

Qv_ChainLink link(const Qv_ColorProfileIF* profile, int intent)
{
    return {profile, Intent(intent), Qv_ColorMatchIF::c_blackPointComp_auto, Qv_ColorMatchIF::c_blackPointComp_auto};
}

} // namespace

class TestCameraGamutMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void coloursBeyondCielabKeepTheirExactVerdicts_data();
    void coloursBeyondCielabKeepTheirExactVerdicts();

private:
    QTemporaryDir dir;
    Profile srgb, lab, xyz;
};

void TestCameraGamutMap::initTestCase()
{
    QVERIFY(dir.isValid());
    srgb.reset(Qv_ColorProfileIF::createSRGBProfile());
    lab.reset(Qv_ColorProfileIF::createLabProfile());
    xyz.reset(Qv_ColorProfileIF::createXYZProfile());
    QVERIFY(srgb && lab && xyz);
}

void TestCameraGamutMap::coloursBeyondCielabKeepTheirExactVerdicts_data()
{
    QTest::addColumn<QString>("camera"); // "fixture", "plain fixture" or a profile's path
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("output"); // empty: an sRGB printer
    QTest::addColumn<int>("intent");
    QTest::addColumn<bool>("withWork");
    const QString eos = QStringLiteral("/usr/share/rawtherapee/dcpprofiles/Canon EOS 20D.dcp");
    const QString ghostscript = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    const QString shipped = shippedPress();
    QTest::newRow("fixture, gradient, relative, straight, Ghostscript")
        << "fixture" << "gradient" << ghostscript << 1 << false;
    QTest::newRow("fixture, gradient, absolute, through sRGB, shipped")
        << "fixture" << "gradient" << shipped << 3 << true;
    QTest::newRow("fixture, gradient, perceptual, straight, shipped")
        << "fixture" << "gradient" << shipped << 0 << false;
    QTest::newRow("fixture, gradient, relative, into an sRGB printer")
        << "fixture" << "gradient" << QString() << 1 << false;
    QTest::newRow("EOS 20D, gradient, absolute, through sRGB, Ghostscript")
        << eos << "gradient" << ghostscript << 3 << true;
    QTest::newRow("EOS 20D, gradient, relative, straight, shipped") << eos << "gradient" << shipped << 1 << false;
    // Lights brighter than the white, near neutral: the verdict turns among them at relative
    // intent, where they clip to the paper and differ from it by little or much.
    QTest::newRow("plain fixture, highlights, relative, straight, Ghostscript")
        << "plain fixture" << "highlights" << ghostscript << 1 << false;
    QTest::newRow("plain fixture, highlights, relative, straight, shipped")
        << "plain fixture" << "highlights" << shipped << 1 << false;
    QTest::newRow("plain fixture, highlights, perceptual, straight, shipped")
        << "plain fixture" << "highlights" << shipped << 0 << false;
    QTest::newRow("plain fixture, highlights, relative, into an sRGB printer")
        << "plain fixture" << "highlights" << QString() << 1 << false;
}

// A camera's colours that 16-bit CIELab cannot hold are judged from their XYZ words: whatever
// settles them first, each one's verdict is what the exact conversions from its XYZ give
// (the chain map over the XYZ words, which takes the exact conversions for every pixel).
// Through real and made-up camera profiles, on a gradient over the whole cube of camera values
// and on near-neutral lights up to a quarter above the white, in three requests of the same
// set-up (the first checks the table's cells, the second refines some, the third finds them
// refined).
void TestCameraGamutMap::coloursBeyondCielabKeepTheirExactVerdicts()
{
    QFETCH(QString, camera);
    QFETCH(QString, kind);
    QFETCH(QString, output);
    QFETCH(int, intent);
    QFETCH(bool, withWork);
    const bool fixtureProfile = camera.endsWith("fixture"), highlights = kind == "highlights";
    QString path = camera;
    if (fixtureProfile) {
        DcpFixture fixture;
        fixture.twoIlluminants = false;
        if (camera == "fixture") {
            fixture.hue = 6;
            fixture.saturation = 4;
            fixture.value = 2;
        } else {
            // A hue/sat map or a tone curve holds ProPhoto RGB to its range, and so the
            // lights to the white.
            fixture.toneCurve = false;
        }
        path = dir.filePath(camera + ".dcp");
        QVERIFY(fixture.save(path));
    }
    Profile cameraProfile(Qv_ColorProfileIF::createProfile(path));
    if (!fixtureProfile && !cameraProfile)
        QSKIP("camera profiles of rawtherapee-data not installed");
    QVERIFY(cameraProfile && cameraProfile->isDCP());
    Profile press(output.isEmpty() ? Qv_ColorProfileIF::createProfile(*srgb) : Qv_ColorProfileIF::createProfile(output));
    QVERIFY2(press && press->isValid(), qPrintable(output));

    constexpr int w = 320, h = 200;
    std::unique_ptr<Qv_ColorImageIF> image(
        Qv_ColorImageIF::createColorImage(w, h, Qv_ColorProfileIF::csRGB, 16, 3, 0, false));
    QVERIFY(image);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Highlights: grey from 70 to 100 % of the camera's range along x, each channel
            // off it by up to 3 % along y, in a pattern of its own.
            const double level = 0.7 + 0.3 * x / (w - 1);
            const double off[3] = {0.03 * std::sin(y * 0.11), 0.03 * std::cos(y * 0.07), 0.03 * std::sin(y * 0.05 + 1.0)};
            quint16 v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = highlights ? quint16(std::lround(std::min(1.0, level * (1.0 + off[k])) * 65535.0))
                       : k == 0   ? quint16(x * 65535 / (w - 1))
                       : k == 1   ? quint16(y * 65535 / (h - 1))
                                  : quint16((x + y) * 65535 / (w + h - 2));
            for (int k = 0; k < 3; ++k)
                std::memcpy(image->data(y, x, k), &v[k], 2);
        }
    // Highlights: a neutral a fifth below the camera's top, which takes the top to a quarter
    // above the white.
    const double gradientBalance[3] = {1.8, 1.0, 1.4}, highlightBalance[3] = {0.8, 0.8, 0.8};
    const double* balance = highlights ? highlightBalance : gradientBalance;
    constexpr double temperature = 5000.0;
    // The camera profile's own XYZ words of the pixels, which the map judges those colours from.
    Profile colours(Qv_ColorProfileIF::createProfile(*cameraProfile));
    colours->setTemperature(temperature);
    const auto* dcp = dynamic_cast<const Qv_ColorProfileDCPIF*>(colours.get());
    std::unique_ptr<Qv_ColorImageIF> xyzWords(
        Qv_ColorImageIF::createColorImage(w, h, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    QVERIFY(dcp && xyzWords && dcp->matchImage(*image, *xyzWords, balance));

    std::vector<Qv_ChainLink> after;
    if (withWork)
        after.push_back(link(srgb.get(), 1));
    after.push_back(link(press.get(), intent));
    std::vector<Qv_ChainLink> fromXyz{link(xyz.get(), 1)};
    fromXyz.insert(fromXyz.end(), after.begin(), after.end());
    // The collection window's gamut warning (Qv_Tarvik_ResultWorker::cGamutWarningDeltaE).
    constexpr double threshold = 1.0;
    const QImage exact = Qv_Tarvik_ChainGamutMap::create(*xyzWords, fromXyz, *lab, threshold, 2);
    QCOMPARE(exact.size(), QSize(w, h));

    Qv_TransformCache::clear();
    for (const char* request : {"first", "repeated", "third"}) {
        const QImage map = Qv_Tarvik_CameraGamutMap::create(*image, *cameraProfile, temperature, balance, after, *lab,
                                                            threshold, 3);
        QCOMPARE(map.size(), QSize(w, h));
        int beyond = 0, marked = 0, wrong = 0;
        QString first;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!beyondCielab(*xyzWords, x, y))
                    continue;
                ++beyond;
                marked += bit(exact, x, y) ? 1 : 0;
                if (bit(map, x, y) == bit(exact, x, y))
                    continue;
                if (wrong++ == 0)
                    first = QString("XYZ words %1/%2/%3 %4")
                                .arg(word(*xyzWords, x, y, 0))
                                .arg(word(*xyzWords, x, y, 1))
                                .arg(word(*xyzWords, x, y, 2))
                                .arg(bit(exact, x, y) ? "unmarked" : "marked");
            }
        QVERIFY2(wrong == 0, qPrintable(QString("%1 request: %2 of %3 colours beyond CIELab judged otherwise, the first %4")
                                            .arg(request)
                                            .arg(wrong)
                                            .arg(beyond)
                                            .arg(first)));
        // Enough of the image lies beyond CIELab for the comparison to mean something.
        QVERIFY2(beyond > w * h / 40, qPrintable(QString::number(beyond)));
        QVERIFY2(marked > 0, qPrintable(QString("%1 of %2").arg(marked).arg(beyond)));
        // Among the highlights the verdict turns.
        if (highlights)
            QVERIFY2(marked > beyond / 20 && marked < beyond * 19 / 20,
                     qPrintable(QString("%1 of %2").arg(marked).arg(beyond)));
    }
}

QTEST_GUILESS_MAIN(TestCameraGamutMap)
#include "tst_cameragamutmap.moc"
