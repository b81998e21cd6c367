/*
 * Checks the preview colour path from end to end: the XYZ and RGB conversions, the nColor2RGB ink
 * model that turns ink coverages into screen RGB, and the pixmaps that
 * Image::createPixmapFromRawImage builds from raw samples. Each test builds its input image
 * through imageOf, so the header kind, the camera-raw flag and the sample width are set the way a
 * reader would set them. The expected ink colours are themselves computed through xyz2rgb, so
 * those tests pin down the ink arithmetic rather than the matrix. The pretty pixmap and
 * convertToPrettyColor depend on the black, white and gamma that a pixmap build measures, so that
 * build has to come first.
 */
#include "image/core/Image.h"
#include "image/preview/ColorPreview.h"
#include "image/preview/nColor2RGB.h"

#include <QtTest>
#include <cmath>

namespace {

// An image of those samples, as a reader of that kind gives it.
Image imageOf(ImageKind::Kind kind, uint width, uint height, ushort channels, ushort bits, const void* samples,
              bool cameraRaw = false)
{
    // The header carries only the kind and the camera-raw flag; the pretty-pixmap tests below
    // depend on that flag.
    ImageHeader header;
    header.kind = kind;
    header.cameraRaw = cameraRaw;
    RawImage pixels;
    // Allocation comes before setData, so a null samples pointer still gives a sized, drawable
    // image; the Lab and cancel tests rely on this.
    pixels.allocate(width, height, channels, bits);
    // The bit depth picks the setData overload: 8 reads bytes, and any other depth reads 16-bit
    // words.
    if (samples && bits == 8)
        pixels.setData(static_cast<const uchar*>(samples));
    else if (samples)
        pixels.setData(static_cast<const ushort*>(samples));
    return Image(header, std::move(pixels));
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void xyzToRgb_data();
    void xyzToRgb();
    void rgbRoundTrip();
    void inks_data();
    void inks();
    void setPrimary();
    void separatedPixmap();
    void rgbPixmaps_data();
    void rgbPixmaps();
    void cancelKeepsPixmaps();
    void prettyColor();
};

// Each row gives an XYZ triple and the output in 0..1 that xyz2rgb must match within 1e-4.
void TestPreview::xyzToRgb_data()
{
    QTest::addColumn<double>("X");
    QTest::addColumn<double>("Y");
    QTest::addColumn<double>("Z");
    QTest::addColumn<double>("R");
    QTest::addColumn<double>("G");
    QTest::addColumn<double>("B");
    // D50: the linear G and B exceed 1 and are limited.
    QTest::newRow("D50 white") << 0.9642 << 1.0 << 0.8249 << 0.99262 << 1.0 << 1.0;
    QTest::newRow("black") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    // Linear values at or below 0.00304 are scaled, not raised to a power.
    QTest::newRow("near black") << 0.001 / 3.122657 << 0.0 << 0.0 << 0.01292 << 0.0 << 0.0721107 * 0.001 / 3.122657 * 12.92;
    // Pure Y: the expected R and B of 0 show that negative results are limited to 0, while G is
    // limited to 1.
    QTest::newRow("negative limited") << 0.0 << 1.0 << 0.0 << 0.0 << 1.0 << 0.0;
}

void TestPreview::xyzToRgb()
{
    QFETCH(double, X);
    QFETCH(double, Y);
    QFETCH(double, Z);
    QFETCH(double, R);
    QFETCH(double, G);
    QFETCH(double, B);
    // Starting at -1 makes any component that xyz2rgb leaves unwritten fail the compare.
    double r = -1, g = -1, b = -1;
    xyz2rgb(X, Y, Z, r, g, b);
    QVERIFY2(std::abs(r - R) < 1e-4, qPrintable(QString::number(r)));
    QVERIFY2(std::abs(g - G) < 1e-4, qPrintable(QString::number(g)));
    QVERIFY2(std::abs(b - B) < 1e-4, qPrintable(QString::number(b)));
}

void TestPreview::rgbRoundTrip()
{
    // The two matrices are close inverses: grey and primaries come back within a few thousandths.
    for (const auto& rgb : {std::array<double, 3>{0.5, 0.5, 0.5}, std::array<double, 3>{0.8, 0.2, 0.1},
                            std::array<double, 3>{0.02, 0.3, 0.9}}) {
        double X, Y, Z, r, g, b;
        rgb2xyz(rgb[0], rgb[1], rgb[2], X, Y, Z);
        xyz2rgb(X, Y, Z, r, g, b);
        QVERIFY(std::abs(r - rgb[0]) < 0.005);
        QVERIFY(std::abs(g - rgb[1]) < 0.005);
        QVERIFY(std::abs(b - rgb[2]) < 0.005);
    }
    // With all inputs at 1 the result is fixed exactly, so it is checked to 1e-9 rather than
    // within the round trip's tolerance.
    double X, Y, Z;
    rgb2xyz(1, 1, 1, X, Y, Z);
    QVERIFY(std::abs(X - 0.9691) < 1e-9);
    QVERIFY(std::abs(Y - 0.9996) < 1e-9);
    QVERIFY(std::abs(Z - 0.8231) < 1e-9);
}

void TestPreview::inks_data()
{
    QTest::addColumn<QVector<double>>("coverage");
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("G");
    QTest::addColumn<int>("B");
    // Rounds each component to the nearest value in 0..255, e.g. 252 for the paper's green.
    auto expected = [](double X, double Y, double Z) {
        double r, g, b;
        xyz2rgb(X, Y, Z, r, g, b);
        return std::array<int, 3>{int(std::floor(r * 255 + 0.5)), int(std::floor(g * 255 + 0.5)),
                                  int(std::floor(b * 255 + 0.5))};
    };
    // The paper is XYZ (1, 1, 1); the preview matrix takes it to a faint magenta, not quite white.
    const auto paper = expected(1, 1, 1);
    QCOMPARE(paper, (std::array<int, 3>{255, 252, 255}));
    QTest::newRow("paper") << QVector<double>{0, 0, 0, 0, 0} << paper[0] << paper[1] << paper[2];
    // Full ink 0 keeps X at 0.8 of the paper and takes Y and Z to zero.
    const auto full0 = expected(0.8, 0, 0);
    QTest::newRow("ink 0 full") << QVector<double>{1, 0, 0, 0, 0} << full0[0] << full0[1] << full0[2];
    // Coverage 0.5 counts as 0.25.
    const auto half3 = expected(1 - 0.25 * 0.92, 1 - 0.25 * 0.92, 1 - 0.25 * 0.92);
    QTest::newRow("ink 3 half") << QVector<double>{0, 0, 0, 0.5, 0} << half3[0] << half3[1] << half3[2];
    // Further inks default to the paper: they change nothing.
    QTest::newRow("ink 4 full") << QVector<double>{0, 0, 0, 0, 1} << paper[0] << paper[1] << paper[2];
    // Inks multiply: ink 0 leaves X at 0.8, and full ink 3 keeps 0.08 (1 - 0.92) of that, giving
    // 0.064; Y and Z are already zero from ink 0.
    const auto both = expected(0.8 * 0.08, 0, 0);
    QTest::newRow("inks 0 and 3") << QVector<double>{1, 0, 0, 1, 0} << both[0] << both[1] << both[2];
}

void TestPreview::inks()
{
    QFETCH(QVector<double>, coverage);
    QFETCH(int, R);
    QFETCH(int, G);
    QFETCH(int, B);
    // Five inks, so every coverage row holds five values.
    nColor2RGB model(5);
    int r = -1, g = -1, b = -1;
    model.convert(coverage.constData(), r, g, b);
    QCOMPARE(r, R);
    QCOMPARE(g, G);
    QCOMPARE(b, B);
}

void TestPreview::setPrimary()
{
    nColor2RGB model(2);
    const double full[2] = {1, 0};
    int before[3], after[3];
    model.convert(full, before[0], before[1], before[2]);
    // Indexes 2 and 5 are at or past the ink count of 2, so neither call may change the colour of
    // full ink 0.
    model.setPrimary(2, 10.0, 10.0, 10.0);  // the ink count: ignored
    model.setPrimary(5, 0, 0, 0);
    model.convert(full, after[0], after[1], after[2]);
    QCOMPARE(after[0], before[0]);
    QCOMPARE(after[1], before[1]);
    // XYZ in percent.
    model.setPrimary(0, 50.0, 50.0, 50.0);
    double r, g, b, er, eg, eb;
    model.convert(full, r, g, b);
    xyz2rgb(0.5, 0.5, 0.5, er, eg, eb);
    QCOMPARE(r, er);
    QCOMPARE(b, eb);
    // 8-bit RGB: white paper-coloured ink leaves the paper as it is (within the matrices).
    model.setPrimary(0, 255, 255, 255);
    int ir, ig, ib;
    model.convert(full, ir, ig, ib);
    QVERIFY(ir >= 253 && ig >= 253 && ib >= 253);
}

void TestPreview::separatedPixmap()
{
    // Two pixels with four 8-bit channels: the first carries no ink, and the second has full
    // channel 0.
    const uchar samples[8] = {0, 0, 0, 0, 255, 0, 0, 0};
    Image image = imageOf(ImageKind::Separated, 2, 1, 4, 8, samples);
    image.createPixmapFromRawImage();
    QCOMPARE(image.previews().pixmap.size(), QSize(2, 1));
    // A separated image gets only the plain pixmap, never a pretty one.
    QVERIFY(image.previews().prettyPixmap.isNull());
    QCOMPARE(image.previews().pixmap.pixel(0, 0), qRgb(255, 252, 255));
    // Full cyan: the ink set from RGB (0, 255, 255).
    nColor2RGB inks(4);
    inks.setPrimary(0, 0, 255, 255);
    const double cyan[4] = {1, 0, 0, 0};
    int r, g, b;
    inks.convert(cyan, r, g, b);
    QCOMPARE(image.previews().pixmap.pixel(1, 0), qRgb(r, g, b));
    // The bounds also check the colour itself, so a wrong ink model that both sides shared would
    // still fail.
    QVERIFY(r < 40 && g > 200 && b > 200);

    // 16-bit separations with fewer than four channels read the missing ones as no ink.
    const ushort none[2] = {0, 0};
    // Two 16-bit channels, both zero: the absent channels 2 and 3 count as no coverage, so the
    // paper colour comes out again.
    Image two = imageOf(ImageKind::Separated, 1, 1, 2, 16, none);
    two.createPixmapFromRawImage();
    QCOMPARE(two.previews().pixmap.pixel(0, 0), qRgb(255, 252, 255));
}

void TestPreview::rgbPixmaps_data()
{
    QTest::addColumn<bool>("isRaw");
    QTest::addColumn<bool>("pretty");
    QTest::newRow("16-bit raw file") << true << true;
    QTest::newRow("16-bit other file") << false << false;
}

void TestPreview::rgbPixmaps()
{
    QFETCH(bool, isRaw);
    QFETCH(bool, pretty);
    // Channel 0 spans 1000..3000, channel 1 is flat, channel 2 spans 0..65535.
    const ushort samples[6] = {1000, 500, 0, 3000, 500, 65535};
    Image image = imageOf(ImageKind::Rgb, 2, 1, 3, 16, samples, isRaw);
    QVector<double> fractions;
    // With the split 0.5..0.7, the build reports a single fraction: the upper end of the split.
    image.setProgressSplit(0.5, 0.7);
    image.loadHooks().progress = [](void* user, double f) { static_cast<QVector<double>*>(user)->append(f); };
    image.loadHooks().user = &fractions;
    image.createPixmapFromRawImage();
    QCOMPARE(fractions, QVector<double>({0.7}));
    // The plain pixmap keeps the top byte of each 16-bit sample: 1000 >> 8 is 3, 3000 >> 8 is 11
    // and 500 >> 8 is 1.
    QCOMPARE(image.previews().pixmap.pixel(0, 0), qRgb(1000 >> 8, 500 >> 8, 0));
    QCOMPARE(image.previews().pixmap.pixel(1, 0), qRgb(3000 >> 8, 500 >> 8, 255));
    QCOMPARE(image.previews().prettyValid, pretty);
    QCOMPARE(image.previews().prettyPixmap.isNull(), !pretty);
    if (pretty) {
        // Channel 0's black and white are its smallest and largest samples, 1000 and 3000, which
        // gives a scale of 1/2000.
        QCOMPARE(image.previews().prettyBlack[0], 1000);
        QCOMPARE(image.previews().prettyWhite[0], 3000);
        QCOMPARE(image.previews().prettyScale[0], 1.0 / 2000.0);
        QCOMPARE(image.previews().prettyGamma, 1.0 / 2.2);
        // Stretched to the full range; a flat channel stays at black rather than dividing by zero.
        QCOMPARE(image.previews().prettyPixmap.pixel(0, 0), qRgb(0, 0, 0));
        // For pixel 1, channel 0 gives (3000 - 1000) / 2000 = 1, drawn as 255; channel 2 reaches
        // its own maximum of 65535 and is also drawn as 255.
        QCOMPARE(image.previews().prettyPixmap.pixel(1, 0), qRgb(255, 0, 255));
    }

    // 8-bit samples are copied.
    const uchar rgb[3] = {10, 20, 30};
    Image eight = imageOf(ImageKind::Rgb, 1, 1, 3, 8, rgb);
    eight.createPixmapFromRawImage();
    QCOMPARE(eight.previews().pixmap.pixel(0, 0), qRgb(10, 20, 30));

    // Other kinds draw nothing meaningful, but draw.
    Image lab = imageOf(ImageKind::Lab, 1, 1, 3, 16, nullptr);
    // The Lab image announces itself on the debug output; ignoreMessage makes that exact message
    // expected rather than a failure.
    QTest::ignoreMessage(QtDebugMsg, "an image of a kind the preview does not draw");
    lab.createPixmapFromRawImage();
    QCOMPARE(lab.previews().pixmap.size(), QSize(1, 1));
}

void TestPreview::cancelKeepsPixmaps()
{
    Image image = imageOf(ImageKind::Rgb, 2, 3, 3, 8, nullptr);
    image.createPixmapFromRawImage();
    // The cache key changes whenever a pixmap is replaced, so an equal key shows that the
    // cancelled build left the first pixmap in place.
    const qint64 before = image.previews().pixmap.cacheKey();
    QCOMPARE(image.previews().pixmap.size(), QSize(2, 3));
    image.loadHooks().cancel = [](void*) { return true; };
    image.createPixmapFromRawImage();
    QCOMPARE(image.previews().pixmap.cacheKey(), before);
    QVERIFY(image.previews().prettyPixmap.isNull());
}

void TestPreview::prettyColor()
{
    double values[4] = {0.5, 0.5, 0.5, 0.5};
    const ushort samples[6] = {0, 0, 0, 65535, 65535, 65535};
    Image image = imageOf(ImageKind::Rgb, 2, 1, 3, 16, samples, true);
    // No black, white or gamma exists before a pixmap build, so the conversion refuses.
    QVERIFY(!image.convertToPrettyColor(values, 2));  // no normalisation measured yet
    image.createPixmapFromRawImage();
    QVERIFY(image.previews().prettyValid);
    // Four values are more than the image's three channels, so the call is refused, and a null
    // array is refused too.
    QVERIFY(!image.convertToPrettyColor(values, 4));
    QVERIFY(!image.convertToPrettyColor(nullptr, 1));
    // A count of zero succeeds and changes nothing.
    QVERIFY(image.convertToPrettyColor(values, 0));
    QCOMPARE(values[0], 0.5);
    // Only the first three values are converted: with black 0 and white 65535 the result is the
    // value raised to 1/2.2, and values[3] is left as it was.
    QVERIFY(image.convertToPrettyColor(values, 3));
    QVERIFY(std::abs(values[0] - std::pow(0.5, 1 / 2.2)) < 1e-9);
    QCOMPARE(values[3], 0.5);
    // Below black: 0, not the power of a negative number.
    const ushort raised[6] = {1000, 0, 0, 65535, 65535, 65535};
    Image above = imageOf(ImageKind::Rgb, 2, 1, 3, 16, raised, true);
    above.createPixmapFromRawImage();
    QCOMPARE(above.previews().prettyBlack[0], 1000);
    values[0] = 0.0;
    // A value of 0 lies below the raised black of 1000, so it is limited to 0 before the power is
    // taken.
    QVERIFY(above.convertToPrettyColor(values, 1));
    QCOMPARE(values[0], 0.0);
}

QTEST_GUILESS_MAIN(TestPreview)
#include "tst_preview.moc"
