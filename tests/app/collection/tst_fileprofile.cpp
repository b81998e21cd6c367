#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/pipeline/Qv_Tarvik_FileProfile.h"
#include "image/core/Image.h"
#include "image/jpeg/JpegRows.h"
#include "image/tiff/TiffRows.h"

#include "../../image/TestFiles.h"
#include "../../image/TestJpeg.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "tests/support/DeclaredColourFiles.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>
#include <tiffio.h>

#include <memory>

static FreshHome freshHome;

using Origin = Qv_Tarvik_FileProfile::Origin;
namespace D = DeclaredColourFiles;

Q_DECLARE_METATYPE(Origin)

namespace {

// Skin, as phones store it, and a mid grey.
const QByteArray cSamples("\xC8\x96\x78\x80\x80\x80", 6);

QByteArray profileBytes(Qv_ColorProfileIF* made)
{
    std::unique_ptr<Qv_ColorProfileIF> profile(made);
    return profile ? profile->buffer() : QByteArray();
}

QString descriptionOf(Qv_ColorProfileIF* made)
{
    std::unique_ptr<Qv_ColorProfileIF> profile(made);
    return profile ? profile->description() : QString();
}

// The Lab of 8-bit RGB under a profile, by Little CMS alone (D50, relative colorimetric).
Qv_ColorimetryIF::LabColor labUnder(const QByteArray& profile, const unsigned char rgb[3])
{
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(source, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCIELab out{-1, 0, 0};
    if (t)
        cmsDoTransform(t, rgb, &out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(source);
    return {out.L, out.a, out.b};
}

// Little CMS's own conversion of one 8-bit RGB pixel between two profiles (relative colorimetric).
void convertByLcms(const QByteArray& from, const QByteArray& to, const unsigned char in[3], unsigned char out[3])
{
    cmsHPROFILE a = cmsOpenProfileFromMem(from.constData(), cmsUInt32Number(from.size()));
    cmsHPROFILE b = cmsOpenProfileFromMem(to.constData(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_8, b, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    out[0] = out[1] = out[2] = 0;
    if (t)
        cmsDoTransform(t, in, out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(b);
    cmsCloseProfile(a);
}

// The first pixel of an 8- or 16-bit RGB TIFF, on the 8-bit scale; -1s when it cannot be read.
QVector<double> firstPixel(const QString& path)
{
    QVector<double> pixel(3, -1.0);
    TIFF* tif = TIFFOpen(path.toUtf8().constData(), "r");
    if (!tif)
        return pixel;
    quint16 bits = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    QByteArray row(int(TIFFScanlineSize(tif)), '\0');
    if (samples == 3 && (bits == 8 || bits == 16) && TIFFReadScanline(tif, row.data(), 0, 0) == 1)
        for (int c = 0; c < 3; ++c)
            pixel[c] = bits == 8 ? uchar(row.at(c)) : reinterpret_cast<const quint16*>(row.constData())[c] / 257.0;
    TIFFClose(tif);
    return pixel;
}

} // namespace

// A file that declares sRGB through its own format (a PNG's sRGB chunk, Exif ColorSpace 1) is
// read as sRGB by every path; an embedded profile wins over the declaration, and a file that
// says nothing (or "uncalibrated") takes the default of the Preferences.
class TestFileProfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void profileTaken_data();
    void profileTaken();
    void panelsAndReadout_data() { profileTaken_data(); }
    void panelsAndReadout();
    void greyFilesDeclareNoRgbProfile();
    void hotFolderConvertsThroughIt_data();
    void hotFolderConvertsThroughIt();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QByteArray m_p3;
};

void TestFileProfile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // An embedded profile other than both sRGB and the default shows which one was taken.
    m_p3 = profileBytes(Qv_ColorProfileIF::createDCIP3Profile());
    QVERIFY(m_p3.size() > 128);
}

void TestFileProfile::profileTaken_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Origin>("origin");
    const std::vector<unsigned char> rgb(cSamples.begin(), cSamples.end());
    const QByteArray jpeg = writeRgbJpeg(2, 1, rgb, JpegForm{1, 1, false, 0, false, 100});
    const QByteArray jpegP3 = writeRgbJpeg(2, 1, rgb, JpegForm{1, 1, false, 0, false, 100}, m_p3);
    const auto tiff = [&](quint16 colorSpace, const QByteArray& icc) {
        TestTiff t;
        t.width = 2;
        t.height = 1;
        t.rowsPerStrip = 1;
        t.pixels = cSamples;
        t.exif = true;
        t.exifColorSpace = colorSpace;
        t.icc = icc;
        const QString file = path(QStringLiteral("fixture-%1-%2.tif").arg(colorSpace).arg(icc.size()));
        return t.write(file) ? readFile(file) : QByteArray();
    };

    QTest::newRow("PNG with an sRGB chunk") << "web.png" << D::png(cSamples, false, {D::srgbChunk()})
                                            << Origin::Declared;
    QTest::newRow("PNG with iCCP, then sRGB")
        << "both.png" << D::png(cSamples, false, {D::iccpChunk(m_p3), D::srgbChunk()}) << Origin::Embedded;
    QTest::newRow("PNG with sRGB, then iCCP")
        << "both2.png" << D::png(cSamples, false, {D::srgbChunk(), D::iccpChunk(m_p3)}) << Origin::Embedded;
    QTest::newRow("untagged PNG") << "plain.png" << D::png(cSamples, false, {}) << Origin::None;
    // The file meant a profile of its own: the declaration does not stand in for it.
    QByteArray damaged = D::iccpChunk(m_p3);
    damaged.truncate(damaged.size() / 2);
    damaged = D::pngChunk("iCCP", damaged.mid(8));
    QTest::newRow("PNG with a damaged iCCP and sRGB")
        << "damaged.png" << D::png(cSamples, false, {damaged, D::srgbChunk()}) << Origin::None;
    QTest::newRow("JPEG with Exif ColorSpace 1")
        << "phone.jpg" << D::withApp1(jpeg, D::exifColorSpaceBlock(1)) << Origin::Declared;
    QTest::newRow("JPEG with Exif ColorSpace uncalibrated")
        << "wide.jpg" << D::withApp1(jpeg, D::exifColorSpaceBlock(0xFFFF)) << Origin::None;
    QTest::newRow("JPEG with Exif ColorSpace 1 and a profile")
        << "tagged.jpg" << D::withApp1(jpegP3, D::exifColorSpaceBlock(1)) << Origin::Embedded;
    QTest::newRow("JPEG without a suffix") << "noext" << D::withApp1(jpeg, D::exifColorSpaceBlock(1))
                                           << Origin::Declared;
    QTest::newRow("TIFF with Exif ColorSpace 1") << "scan.tif" << tiff(1, {}) << Origin::Declared;
    QTest::newRow("TIFF with a dot and no suffix") << "scan." << tiff(1, {}) << Origin::Declared;
    QTest::newRow("TIFF with Exif ColorSpace 1 and a profile") << "proof.tif" << tiff(1, m_p3) << Origin::Embedded;
    QTest::newRow("TIFF with Exif ColorSpace uncalibrated") << "wide.tif" << tiff(0xFFFF, {}) << Origin::None;
}

// The profile each reader's metadata give, loaded whole (tab, export, densitometer) and as the
// hot folder streams TIFF and JPEG rows.
void TestFileProfile::profileTaken()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Origin, origin);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(writeFile(path(name), bytes));
    const QString expected = origin == Origin::Declared   ? descriptionOf(Qv_ColorProfileIF::createSRGBProfile())
                             : origin == Origin::Embedded ? descriptionOf(Qv_ColorProfileIF::createDCIP3Profile())
                                                          : QString();

    Image whole;
    QCOMPARE(whole.loadImage(path(name)), int(Image::cLoadOk));
    QCOMPARE(whole._header.kind, int(ImageKind::Rgb));
    const Qv_Tarvik_FileProfile own = Qv_Tarvik_FileProfile::of(whole, whole._rawImage.getChannels());
    QCOMPARE(own.origin(), origin);
    QVERIFY(own.failure().isEmpty());
    QCOMPARE(own.profile() ? own.profile()->description() : QString(), expected);
    if (own.profile())
        QCOMPARE(Qv_Tarvik_FileProfile::name(*own.profile(), own.origin()),
                 origin == Origin::Declared ? QStringLiteral("sRGB (declared by the file)") : expected);

    ImageHeader streamed;
    std::unique_ptr<TiffRows> tiffRows =
        name.endsWith(QLatin1String(".tif")) ? TiffRows::open(path(name), streamed) : nullptr;
    std::unique_ptr<JpegRows> jpegRows = tiffRows ? nullptr : JpegRows::open(path(name), streamed);
    if (!tiffRows && !jpegRows)
        return;
    const int channels = tiffRows ? tiffRows->channels() : jpegRows->channels();
    const Qv_Tarvik_FileProfile rows = Qv_Tarvik_FileProfile::of(streamed, channels);
    QCOMPARE(rows.origin(), origin);
    QCOMPARE(rows.profile() ? rows.profile()->description() : QString(), expected);
}

// The image tab and the collection's image panel name the profile and where it came from, and
// the densitometer reads the pixels through it.
void TestFileProfile::panelsAndReadout()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Origin, origin);
    QVERIFY(writeFile(path(name), bytes));
    Qv_Tarvik_CollectionWindow window;
    window.catchAddTab(path(name), true);
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    QVERIFY(tab);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->shownImagePath().isEmpty(), 20000);
    QCOMPARE(tab->embeddedProfileOrigin(), origin);
    // The export is handed the tab's own profile.
    QCOMPARE(tab->embeddedProfile() != nullptr, origin != Origin::None);

    const QString p3 = descriptionOf(Qv_ColorProfileIF::createDCIP3Profile());
    const QString tabText = tab->findChild<QLabel*>("stxEmbeddedProfile")->text();
    const QString panel = window.findChild<Qv_Tarvik_ElidedLabel*>("lblImageProfile")->fullText();
    QByteArray readAs;
    switch (origin) {
    case Origin::Declared:
        QCOMPARE(tabText, QStringLiteral("sRGB (declared by the file)"));
        QCOMPARE(panel, QStringLiteral("sRGB (declared by the file)"));
        readAs = profileBytes(Qv_ColorProfileIF::createSRGBProfile());
        break;
    case Origin::Embedded:
        QCOMPARE(tabText, p3);
        QCOMPARE(panel, QStringLiteral("Embedded: ") + p3);
        readAs = m_p3;
        break;
    case Origin::None: {
        // The default of the Preferences: Adobe RGB (1998) on a fresh start, named as assumed.
        const QString adobe = descriptionOf(Qv_ColorProfileIF::createAdobeRGBProfile());
        const QString assumed = adobe + QStringLiteral(" (assumed: the file names no colour space)");
        QCOMPARE(tabText, assumed);
        QCOMPARE(panel, assumed);
        readAs = profileBytes(Qv_ColorProfileIF::createAdobeRGBProfile());
        break;
    }
    }

    Qv_ColorimetryIF::LabColor read{-1, 0, 0};
    connect(&window.densitometer(), &Qv_Tarvik_Densitometer::imagePixel, this,
            [&read](QPoint, int, QVector<double>, Qv_ColorimetryIF::LabColor lab) { read = lab; });
    window.densitometer().setImagePixel(QPoint(0, 0), int(Qv_ColorProfileIF::csRGB),
                                        {200 / 255.0, 150 / 255.0, 120 / 255.0}, {1.0, 1.0, 1.0});
    const unsigned char skin[3] = {200, 150, 120};
    const Qv_ColorimetryIF::LabColor expected = labUnder(readAs, skin);
    QVERIFY(expected.L > 0);
    QVERIFY2(std::abs(read.L - expected.L) < 0.2 && std::abs(read.a - expected.a) < 0.2 &&
                 std::abs(read.b - expected.b) < 0.2,
             qPrintable(QStringLiteral("read %1 %2 %3, expected %4 %5 %6")
                            .arg(read.L)
                            .arg(read.a)
                            .arg(read.b)
                            .arg(expected.L)
                            .arg(expected.a)
                            .arg(expected.b)));
}

void TestFileProfile::greyFilesDeclareNoRgbProfile()
{
    // An sRGB chunk or Exif ColorSpace 1 on a grey file gives it no RGB profile: the grey
    // default applies.
    QVERIFY(writeFile(path("grey.png"), D::png(cSamples, true, {D::srgbChunk()})));
    const std::vector<unsigned char> rgb(cSamples.begin(), cSamples.end());
    QVERIFY(writeFile(path("grey.jpg"), D::withApp1(writeRgbJpeg(2, 1, rgb, JpegForm{1, 1, false, 0, true, 100}),
                                                     D::exifColorSpaceBlock(1))));
    for (const char* name : {"grey.png", "grey.jpg"}) {
        Image image;
        QCOMPARE(image.loadImage(path(QLatin1String(name))), int(Image::cLoadOk));
        QCOMPARE(image._header.kind, int(ImageKind::Grey));
        const Qv_Tarvik_FileProfile own = Qv_Tarvik_FileProfile::of(image, image._rawImage.getChannels());
        QCOMPARE(own.origin(), Origin::None);
        QVERIFY(!own.profile());
    }
}

void TestFileProfile::hotFolderConvertsThroughIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("declared");
    // Flat 8 × 8 blocks, so that a JPEG at full quality keeps its samples.
    QByteArray flat;
    for (int i = 0; i < 8; ++i)
        flat += cSamples.left(3).repeated(8);
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 8; ++i)
        rgb.insert(rgb.end(), flat.begin(), flat.end());
    const QByteArray jpeg = writeRgbJpeg(64, 8, rgb, JpegForm{1, 1, false, 0, false, 100});
    QTest::newRow("JPEG with Exif ColorSpace 1") << "phone.jpg" << D::withApp1(jpeg, D::exifColorSpaceBlock(1))
                                                 << true;
    QTest::newRow("JPEG without a suffix") << "phone" << D::withApp1(jpeg, D::exifColorSpaceBlock(1)) << true;
    QTest::newRow("PNG with an sRGB chunk") << "web.png" << D::png(cSamples, false, {D::srgbChunk()}) << true;
    QTest::newRow("JPEG with Exif ColorSpace uncalibrated")
        << "wide.jpg" << D::withApp1(jpeg, D::exifColorSpaceBlock(0xFFFF)) << false;
    QTest::newRow("untagged PNG") << "plain.png" << D::png(cSamples, false, {}) << false;
}

// Into sRGB: a file that declares sRGB keeps its samples, one that says nothing is converted
// from the default (Adobe RGB on a fresh start).
void TestFileProfile::hotFolderConvertsThroughIt()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, declared);
    QTemporaryDir folder;
    const QString input = folder.filePath("in"), processed = folder.filePath("in/processed"),
                  done = folder.filePath("in/done"), error = folder.filePath("in/error");
    for (const QString& f : {input, processed, done, error})
        QVERIFY(QDir().mkpath(f));
    const QByteArray srgb = profileBytes(Qv_ColorProfileIF::createSRGBProfile());
    const QString srgbPath = folder.filePath("srgb.icc");
    QVERIFY(writeFile(srgbPath, srgb));
    QVERIFY(writeFile(input + "/" + name, bytes));
    Qv_Tarvik_ImageParameter p;
    p.setImageType(Qv_Tarvik_ImageParameter::imageTypeDefault);
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(true);
    p.setOutputType(Qv_Tarvik_ImageParameter::outputTypeRGBPrinter);
    p.setOutputProfilePath(srgbPath);
    p.setOutputRenderIntent(1);
    Qv_Tarvik_HotfolderWorker worker(p, input, processed, done, error);
    const QString output = processed + "/result.tif";
    QVERIFY(worker.processImage(input + "/" + name, output));

    const unsigned char skin[3] = {200, 150, 120};
    unsigned char expected[3] = {200, 150, 120};
    if (!declared)
        convertByLcms(profileBytes(Qv_ColorProfileIF::createAdobeRGBProfile()), srgb, skin, expected);
    const QVector<double> got = firstPixel(output);
    QVERIFY2(std::abs(got[0] - expected[0]) <= 1.5 && std::abs(got[1] - expected[1]) <= 1.5 &&
                 std::abs(got[2] - expected[2]) <= 1.5,
             qPrintable(QStringLiteral("got %1 %2 %3, expected %4 %5 %6")
                            .arg(got[0])
                            .arg(got[1])
                            .arg(got[2])
                            .arg(expected[0])
                            .arg(expected[1])
                            .arg(expected[2])));
}

QTEST_MAIN(TestFileProfile)
#include "tst_fileprofile.moc"
