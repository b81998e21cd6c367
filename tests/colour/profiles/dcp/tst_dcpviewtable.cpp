#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/DcpViewTable.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/LcmsMatrixShaperEncoder.h"
#include "tests/colour/profiles/dcp/DcpFixtures.h"

#include <QImage>
#include <QtTest>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using C = Qv_ColorimetryIF;
using CS = Qv_ColorProfileIF;
using Dcp = std::unique_ptr<Qv_ColorProfileDCP>;
using Image = std::unique_ptr<Qv_ColorImageIF>;

std::uint16_t wordAt(const Qv_ColorImageIF& image, int x, int k)
{
    std::uint16_t w;
    std::memcpy(&w, image.data(0, x, k), 2);
    return w;
}

// A 16-bit CIELab pixel in the version 2 encoding.
cmsCIELab labAt(const Qv_ColorImageIF& image, int x)
{
    return {wordAt(image, x, 0) * 100.0 / 65280.0, wordAt(image, x, 1) / 256.0 - 128.0,
            wordAt(image, x, 2) / 256.0 - 128.0};
}

} // namespace

// The screen's camera conversion against the profile's exact one: the camera values of a grid
// over the whole 16-bit cube, greys and the clipped highlights among them.
class TestDcpViewTable : public QObject
{
    Q_OBJECT
private slots:
    void agreesWithTheExactConversion_data()
    {
        QTest::addColumn<QString>("profile"); // a name of rawtherapee-data's, or a fixture's
        QTest::addColumn<double>("redFactor");
        QTest::addColumn<double>("blueFactor");
        QTest::addColumn<double>("kelvin");
        for (const char* name : {"Canon EOS 20D", "Fujifilm X-E1", "NIKON D750", "SONY ILCE-7M3"}) {
            QTest::addRow("%s, daylight", name) << QString::fromLatin1(name) << 2.0 << 1.6 << 5200.0;
            QTest::addRow("%s, tungsten", name) << QString::fromLatin1(name) << 1.25 << 2.5 << 3000.0;
        }
        QTest::newRow("3-D map with an sRGB value axis, curve") << "fixture 3-D" << 1.8 << 1.4 << 4000.0;
        QTest::newRow("matrix only") << "fixture matrix" << 1.8 << 1.4 << 4000.0;
    }
    void agreesWithTheExactConversion()
    {
        QFETCH(QString, profile);
        QFETCH(double, redFactor);
        QFETCH(double, blueFactor);
        QFETCH(double, kelvin);
        Dcp p;
        if (profile.startsWith(QLatin1String("fixture"))) {
            DcpFixture fx;
            fx.forward = true;
            if (profile.endsWith(QLatin1String("3-D")))
                fx.hue = 18, fx.saturation = 6, fx.value = 8, fx.srgbEncoding = true;
            else
                fx.toneCurve = false;
            p.reset(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        } else {
            const QString path = QStringLiteral("/usr/share/rawtherapee/dcpprofiles/%1.dcp").arg(profile);
            if (!QFile::exists(path))
                QSKIP("camera profiles of rawtherapee-data not installed");
            p.reset(Qv_ColorProfileDCP::createProfile(path));
        }
        QVERIFY(p);
        p->setTemperature(kelvin);
        const double factors[3] = {redFactor, 1.0, blueFactor};
        const std::unique_ptr<DcpViewTable> table = DcpViewTable::create(*p, factors);
        QVERIFY(table);

        // 24 values a channel from black to full, and greys of the white balance.
        constexpr int steps = 24;
        QVector<C::rgbColor> colours;
        for (int r = 0; r < steps; ++r)
            for (int g = 0; g < steps; ++g)
                for (int b = 0; b < steps; ++b)
                    colours.append({std::pow(r / (steps - 1.0), 2.2), std::pow(g / (steps - 1.0), 2.2),
                                    std::pow(b / (steps - 1.0), 2.2)});
        for (int i = 1; i <= 40; ++i) {
            const double v = std::pow(i / 40.0, 2.2);
            colours.append({v / redFactor, v, v / blueFactor});
        }
        const int n = colours.size();
        const Image camera(Qv_ColorImageIF::createColorImage(n, 1, CS::csRGB, 16, 3, 0, false));
        const Image lab(Qv_ColorImageIF::createColorImage(n, 1, CS::csLab, 16, 3, 0, false));
        const Image xyzWords(Qv_ColorImageIF::createColorImage(n, 1, CS::csXYZ, 16, 3, 0, false));
        QVERIFY(camera && lab && xyzWords);
        for (int i = 0; i < n; ++i) {
            double* c[3] = {&colours[i].r, &colours[i].g, &colours[i].b};
            for (int k = 0; k < 3; ++k) {
                const auto w = std::uint16_t(std::lround(*c[k] * 65535.0));
                std::memcpy(camera->data(0, i, k), &w, 2);
                *c[k] = w / 65535.0;
            }
        }
        // The device values of a working space as Little CMS gives them from the XYZ words.
        const std::unique_ptr<Qv_ColorProfileIF> space(redFactor > 1.5 ? CS::createSRGBProfile()
                                                                         : CS::createAdobeRGBProfile());
        const std::unique_ptr<LcmsMatrixShaperEncoder> encoder = LcmsMatrixShaperEncoder::create(*space);
        QVERIFY(space && encoder);
        const Image device(Qv_ColorImageIF::createColorImage(n, 1, CS::csRGB, 16, 3, 0, false));
        QVERIFY(table->convert(*camera, 0, 1, {lab.get(), xyzWords.get(), device.get(), encoder.get()}));
        // The XYZ words are those of the profile's image conversion, which files and readouts
        // take, but for the last bit.
        const Image imageWords(Qv_ColorImageIF::createColorImage(n, 1, CS::csXYZ, 16, 3, 0, false));
        QVERIFY(imageWords && p->matchImage(*camera, *imageWords, factors));
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                QVERIFY2(std::abs(int(wordAt(*xyzWords, i, k)) - int(wordAt(*imageWords, i, k))) <= 1,
                         qPrintable(QStringLiteral("pixel %1, channel %2: %3 for %4")
                                        .arg(i).arg(k).arg(wordAt(*xyzWords, i, k)).arg(wordAt(*imageWords, i, k))));
        QVector<C::xyzColor> xyz(n);
        QVERIFY(p->matchColors(colours.constData(), xyz.data(), n, factors));
        {
            const QByteArray bytes = space->buffer();
            cmsHPROFILE to = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
            cmsHPROFILE from = cmsCreateXYZProfile();
            cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_XYZ_DBL, to, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
            QVERIFY(t);
            int worstWord = 0;
            for (int i = 0; i < n; ++i) {
                const cmsCIEXYZ words{wordAt(*xyzWords, i, 0) / 32768.0, wordAt(*xyzWords, i, 1) / 32768.0,
                                      wordAt(*xyzWords, i, 2) / 32768.0};
                double rgb[3];
                cmsDoTransform(t, &words, rgb, 1);
                for (int k = 0; k < 3; ++k) {
                    const double want = std::min(1.0, std::max(0.0, rgb[k])) * 65535.0;
                    // The steepest curve's first steps aside, where a word is a far smaller change.
                    if (want > 1000.0)
                        worstWord = std::max(worstWord, int(std::abs(want - wordAt(*device, i, k)) + 0.5));
                }
            }
            cmsDeleteTransform(t);
            cmsCloseProfile(from);
            cmsCloseProfile(to);
            // Little CMS reads a sampled tone curve (the built-in sRGB's) at whole 16-bit steps of
            // its input, the table between them: a few words apart where the curve is steep.
            QVERIFY2(worstWord <= 8, qPrintable(QStringLiteral("device words off by %1").arg(worstWord)));
        }

        double worst = 0.0, sum = 0.0, worstGrey = 0.0, worstLabWord = 0.0;
        int worstAt = 0;
        for (int i = 0; i < n; ++i) {
            // An image holds no negative XYZ: they are 0 there.
            const cmsCIEXYZ exact{std::max(0.0, xyz[i].x), std::max(0.0, xyz[i].y), std::max(0.0, xyz[i].z)};
            cmsCIELab want;
            cmsXYZ2Lab(cmsD50_XYZ(), &want, &exact);
            const cmsCIEXYZ words{wordAt(*xyzWords, i, 0) / 32768.0, wordAt(*xyzWords, i, 1) / 32768.0,
                                  wordAt(*xyzWords, i, 2) / 32768.0};
            cmsCIELab got;
            cmsXYZ2Lab(cmsD50_XYZ(), &got, &words);
            const double d = cmsCIE2000DeltaE(&want, &got, 1.0, 1.0, 1.0);
            sum += d;
            if (d > worst)
                worst = d, worstAt = i;
            // The CIELab image is CIELab of the XYZ words, where its encoding holds it.
            const cmsCIELab encoded = labAt(*lab, i);
            if (got.L <= 100.0 && std::abs(got.a) < 127.9 && std::abs(got.b) < 127.9)
                worstLabWord = std::max({worstLabWord, std::abs(encoded.L - got.L), std::abs(encoded.a - got.a),
                                         std::abs(encoded.b - got.b)});
            if (i >= steps * steps * steps)
                worstGrey = std::max({worstGrey, std::abs(encoded.a), std::abs(encoded.b)});
        }
        const C::rgbColor& c = colours[worstAt];
        const QString what = QStringLiteral("mean CIEDE2000 %1, largest %2 at camera %3 %4 %5; greys' largest "
                                            "|a*|, |b*| %6; CIELab words off by %7")
                                 .arg(sum / n).arg(worst).arg(c.r).arg(c.g).arg(c.b).arg(worstGrey).arg(worstLabWord);
        qInfo("%s", qPrintable(what));
        QVERIFY2(worst <= 0.5, qPrintable(what));
        QVERIFY2(worstLabWord <= 0.01, qPrintable(what));
        // Greys stay grey but for a step of the XYZ words in the shadows (the fixtures' forward
        // matrices are not made to take a camera neutral to D50).
        if (!profile.startsWith(QLatin1String("fixture")))
            QVERIFY2(worstGrey <= 0.15, qPrintable(what));
    }

    // The device values of rows written into a band of rows, as the screen converts a band at
    // a time, are those of the same rows of a whole image: every band's rows in their place.
    void deviceValuesInBands()
    {
        const Dcp p(Qv_ColorProfileDCP::createProfile(DcpFixture().bytes()));
        QVERIFY(p);
        const double factors[3] = {1.8, 1.0, 1.4};
        const std::unique_ptr<DcpViewTable> table = DcpViewTable::create(*p, factors);
        const std::unique_ptr<Qv_ColorProfileIF> space(CS::createSRGBProfile());
        const std::unique_ptr<LcmsMatrixShaperEncoder> encoder = LcmsMatrixShaperEncoder::create(*space);
        QVERIFY(table && encoder);
        constexpr int w = 300, h = 7;
        const Image camera(Qv_ColorImageIF::createColorImage(w, h, CS::csRGB, 16, 3, 0, false));
        const Image whole(Qv_ColorImageIF::createColorImage(w, h, CS::csRGB, 16, 3, 0, false));
        const Image band(Qv_ColorImageIF::createColorImage(w, 3, CS::csRGB, 16, 3, 0, false));
        const Image labBand(Qv_ColorImageIF::createColorImage(w, 3, CS::csLab, 16, 3, 0, false));
        QVERIFY(camera && whole && band && labBand);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    const auto v = std::uint16_t((x * 211 + y * 7919 + k * 30011) % 65536);
                    std::memcpy(camera->data(y, x, k), &v, 2);
                }
        QVERIFY(table->convert(*camera, 0, h, {nullptr, nullptr, whole.get(), encoder.get()}));
        for (int first = 0; first < h; first += 3) {
            const int end = std::min(h, first + 3);
            QVERIFY(table->convert(*camera, first, end, {nullptr, nullptr, band.get(), encoder.get(), first}));
            for (int y = first; y < end; ++y)
                QVERIFY2(std::memcmp(band->data(y - first), whole->data(y), std::size_t(w) * 6) == 0,
                         qPrintable(QStringLiteral("row %1").arg(y)));
        }
        // A band holds only the rows from its first on, and only as many as it has.
        QVERIFY(!table->convert(*camera, 2, 5, {nullptr, nullptr, band.get(), encoder.get(), 3}));
        QVERIFY(!table->convert(*camera, 3, 7, {nullptr, nullptr, band.get(), encoder.get(), 3}));
        // CIELab and XYZ go to whole images only.
        QVERIFY(!table->convert(*camera, 0, 3, {labBand.get()}));
    }

    // Camera images of 8 bits, in a 32-bit picture (blue first, a fourth byte) and with an
    // extra channel give the XYZ words of the packed 16-bit image of the same values (a byte
    // b is the word 257 b), which the exact conversion holds above.
    void cameraLayouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("8-bit, packed") << 0;
        QTest::newRow("8-bit, a 32-bit picture") << 1;
        QTest::newRow("16-bit, an extra channel") << 2;
    }
    void cameraLayouts()
    {
        QFETCH(int, layout);
        DcpFixture fx;
        fx.forward = true;
        fx.hue = 18, fx.saturation = 6, fx.value = 8, fx.srgbEncoding = true;
        const Dcp p(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        QVERIFY(p);
        const double factors[3] = {1.8, 1.0, 1.4};
        const std::unique_ptr<DcpViewTable> table = DcpViewTable::create(*p, factors);
        QVERIFY(table);
        constexpr int w = 300; // more than one run of pixels
        const auto byteAt = [](int x, int k) { return (x * 37 + k * 101 + x / 7) % 256; };
        const Image packed(Qv_ColorImageIF::createColorImage(w, 1, CS::csRGB, 16, 3, 0, false));
        QImage picture(w, 1, QImage::Format_RGB32);
        Image camera;
        if (layout == 0)
            camera.reset(Qv_ColorImageIF::createColorImage(w, 1, CS::csRGB, 8, 3, 0, false));
        else if (layout == 1)
            camera.reset(Qv_ColorImageIF::createColorImage(picture, CS::csRGB));
        else
            camera.reset(Qv_ColorImageIF::createColorImage(w, 1, CS::csRGB, 16, 3, 1, false));
        QVERIFY(packed && camera);
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) {
                const auto word = std::uint16_t(257 * byteAt(x, k));
                std::memcpy(packed->data(0, x, k), &word, 2);
                if (camera->isByteEntry())
                    *camera->data(0, x, k) = static_cast<unsigned char>(byteAt(x, k));
                else
                    std::memcpy(camera->data(0, x, k), &word, 2);
            }
        const Image want(Qv_ColorImageIF::createColorImage(w, 1, CS::csXYZ, 16, 3, 0, false));
        const Image got(Qv_ColorImageIF::createColorImage(w, 1, CS::csXYZ, 16, 3, 0, false));
        QVERIFY(want && got);
        QVERIFY(table->convert(*packed, 0, 1, {nullptr, want.get()}));
        QVERIFY(table->convert(*camera, 0, 1, {nullptr, got.get()}));
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                QVERIFY2(std::abs(int(wordAt(*got, x, k)) - int(wordAt(*want, x, k))) <= 1,
                         qPrintable(QStringLiteral("pixel %1, channel %2: %3 for %4")
                                        .arg(x).arg(k).arg(wordAt(*got, x, k)).arg(wordAt(*want, x, k))));
    }

    void refusals()
    {
        const Dcp p(Qv_ColorProfileDCP::createProfile(DcpFixture().bytes()));
        const std::unique_ptr<DcpViewTable> table = DcpViewTable::create(*p, nullptr);
        QVERIFY(table);
        const Image camera(Qv_ColorImageIF::createColorImage(4, 2, CS::csRGB, 16, 3, 0, false));
        const Image lab(Qv_ColorImageIF::createColorImage(4, 2, CS::csLab, 16, 3, 0, false));
        const Image small(Qv_ColorImageIF::createColorImage(4, 1, CS::csLab, 16, 3, 0, false));
        const Image bytes(Qv_ColorImageIF::createColorImage(4, 2, CS::csLab, 8, 3, 0, false));
        QVERIFY(table->convert(*camera, 0, 2, {lab.get()}));
        QVERIFY(!table->convert(*camera, 0, 1, {small.get()}));
        QVERIFY(!table->convert(*camera, 0, 2, {bytes.get()}));
        QVERIFY(!table->convert(*camera, 0, 3, {lab.get()}));
        QVERIFY(!table->convert(*camera, 0, 2, {lab.get(), camera.get()})); // XYZ words into an RGB image
        const Image rgb(Qv_ColorImageIF::createColorImage(4, 2, CS::csRGB, 16, 3, 0, false));
        QVERIFY(!table->convert(*camera, 0, 2, {nullptr, nullptr, rgb.get()})); // device values without encoder
        // Device values only of RGB matrix-shaper profiles.
        const std::unique_ptr<Qv_ColorProfileIF> labProfile(CS::createLabProfile());
        QVERIFY(labProfile && !LcmsMatrixShaperEncoder::create(*labProfile));
        QVERIFY(!LcmsMatrixShaperEncoder::create(*p));
        const std::unique_ptr<Qv_ColorProfileIF> press(
            CS::createProfile(QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc")));
        if (press)
            QVERIFY(!LcmsMatrixShaperEncoder::create(*press));
        // A grey camera profile has no camera matrix.
        DcpTestFile grey;
        grey.floats(50940, {0, 0, 1, 1});
        const Dcp g(Qv_ColorProfileDCP::createProfile(grey.bytes()));
        QVERIFY(g);
        QVERIFY(!DcpViewTable::create(*g, nullptr));
    }
};

int runDcpViewTableTests(int argc, char** argv)
{
    TestDcpViewTable t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dcpviewtable.moc"
