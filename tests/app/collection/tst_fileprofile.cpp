#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/core/Qv_Tarvik_Settings.h"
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
#include "tests/support/TiffLabPixel.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <memory>

static FreshHome freshHome;

using Origin = Qv_Tarvik_FileProfile::Origin;
namespace D = DeclaredColourFiles;

Q_DECLARE_METATYPE(Origin)

namespace {

// Skin, as phones store it, and a mid grey.
const QByteArray cSamples("\xC8\x96\x78\x80\x80\x80", 6);

// White and primaries (x, y): sRGB's, and wider ones a scanner might declare.
const double cSrgbXy[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
const double cWideXy[8] = {0.3127, 0.3290, 0.68, 0.31, 0.21, 0.71, 0.15, 0.06};

// Empty when each of the three values lies within tolerance of its expected one; else both
// triples, for the failure message.
QString outside(const QVector<double>& got, const QVector<double>& expected, double tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(got.value(i) - expected.value(i)) < tolerance))
            return QStringLiteral("got %1 %2 %3, expected %4 %5 %6")
                .arg(got.value(0))
                .arg(got.value(1))
                .arg(got.value(2))
                .arg(expected.value(0))
                .arg(expected.value(1))
                .arg(expected.value(2));
    return QString();
}

QVector<double> lab(const Qv_ColorimetryIF::LabColor& colour)
{
    return {colour.L, colour.a, colour.b};
}

// Opens path in the window's first tab; true once the tab shows it.
bool shownInTab(Qv_Tarvik_CollectionWindow& window, const QString& path)
{
    window.catchAddTab(path, true);
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    return tab && QTest::qWaitFor([tab] { return !tab->shownImagePath().isEmpty(); }, 20000);
}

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

// The bytes of a profile Little CMS made; the handle is closed.
QByteArray savedBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    QByteArray bytes;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(int(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(profile);
    return bytes;
}

// What the declarations mean, made here by Little CMS alone: grey with sRGB's tone curve at
// D50, grey of a gamma at D50, and RGB of a gamma and chromaticities (white adapted to D50).
QByteArray srgbGreyReference()
{
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    const QByteArray bytes = savedBytes(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

QByteArray greyReference(double exponent)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, exponent);
    const QByteArray bytes = savedBytes(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

QByteArray rgbReference(double exponent, const double xy[8])
{
    const cmsCIExyY white{xy[0], xy[1], 1.0};
    const cmsCIExyYTRIPLE primaries{{xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}, {xy[6], xy[7], 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, exponent);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const QByteArray bytes = savedBytes(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

bool isGrey(const QByteArray& profile)
{
    cmsHPROFILE h = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    const bool grey = h && cmsGetColorSpace(h) == cmsSigGrayData;
    cmsCloseProfile(h);
    return grey;
}

// The Lab of 8-bit samples (RGB, or the first as grey under a grey profile) under a profile, by
// Little CMS alone (D50, relative colorimetric).
Qv_ColorimetryIF::LabColor labUnder(const QByteArray& profile, const unsigned char rgb[3])
{
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const bool grey = source && cmsGetColorSpace(source) == cmsSigGrayData;
    cmsHTRANSFORM t = cmsCreateTransform(source, grey ? TYPE_GRAY_8 : TYPE_RGB_8, lab, TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCIELab out{-1, 0, 0};
    if (t)
        cmsDoTransform(t, rgb, &out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(source);
    return {out.L, out.a, out.b};
}

// The largest difference (ΔE*ab) between the Labs two profiles give a few samples.
double largestDifference(const QByteArray& a, const QByteArray& b)
{
    const unsigned char samples[][3] = {
        {200, 150, 120}, {128, 128, 128}, {30, 60, 90}, {250, 250, 245}, {5, 0, 2}};
    double largest = 0;
    for (const auto& rgb : samples) {
        const Qv_ColorimetryIF::LabColor x = labUnder(a, rgb), y = labUnder(b, rgb);
        largest = std::max(largest, std::sqrt((x.L - y.L) * (x.L - y.L) + (x.a - y.a) * (x.a - y.a) +
                                              (x.b - y.b) * (x.b - y.b)));
    }
    return largest;
}

// Little CMS's own conversion of one 8-bit pixel (RGB, or the first sample as grey under a grey
// profile) into RGB (relative colorimetric).
void convertByLcms(const QByteArray& from, const QByteArray& to, const unsigned char in[3], unsigned char out[3])
{
    cmsHPROFILE a = cmsOpenProfileFromMem(from.constData(), cmsUInt32Number(from.size()));
    cmsHPROFILE b = cmsOpenProfileFromMem(to.constData(), cmsUInt32Number(to.size()));
    const bool grey = a && cmsGetColorSpace(a) == cmsSigGrayData;
    cmsHTRANSFORM t = cmsCreateTransform(a, grey ? TYPE_GRAY_8 : TYPE_RGB_8, b, TYPE_RGB_8,
                                         INTENT_RELATIVE_COLORIMETRIC, 0);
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

// Flat 8 × 8 blocks of the first sample pixel, so that a JPEG at full quality keeps its samples.
std::vector<unsigned char> flatBlocks()
{
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 64 * 8; ++i)
        rgb.insert(rgb.end(), cSamples.begin(), cSamples.begin() + 3);
    return rgb;
}

// The columns of the conversion tables (file name, bytes, what the pixels mean: empty for the
// default), and the colour and grey JPEGs of flat blocks that their rows are made of.
struct BlockJpegs
{
    QByteArray rgb;
    QByteArray grey;
};

BlockJpegs addConversionColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("reference");
    const std::vector<unsigned char> rgb = flatBlocks();
    return {writeRgbJpeg(64, 8, rgb, JpegForm{1, 1, false, 0, false, 100}),
            writeRgbJpeg(64, 8, rgb, JpegForm{1, 1, false, 0, true, 100})};
}

} // namespace

// What a file declares of its colours through its own format (a PNG's sRGB, gAMA and cHRM
// chunks, Exif ColorSpace and InteropIndex) is read as that colour space by every path; an
// embedded profile wins over the declarations, a damaged chunk declares nothing, and a file that
// says nothing takes the default of the Preferences (sRGB here, so that Adobe RGB shows as
// declared).
class TestFileProfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void profileTaken_data();
    void profileTaken();
    void panelsAndReadout_data() { profileTaken_data(); }
    void panelsAndReadout();
    void exportConvertsThroughIt_data();
    void exportConvertsThroughIt();
    void hotFolderConvertsThroughIt_data();
    void hotFolderConvertsThroughIt();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The profile a row's pixels are read through: its reference, else the default.
    QByteArray readThrough(const QByteArray& reference) const
    {
        return reference.isEmpty() ? m_srgb : reference;
    }
    QTemporaryDir m_dir;
    QByteArray m_p3, m_srgb, m_adobe;
};

void TestFileProfile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // An embedded profile other than sRGB, Adobe RGB and the default shows which one was taken.
    m_p3 = profileBytes(Qv_ColorProfileIF::createDCIP3Profile());
    m_srgb = profileBytes(Qv_ColorProfileIF::createSRGBProfile());
    m_adobe = profileBytes(Qv_ColorProfileIF::createAdobeRGBProfile());
    QVERIFY(m_p3.size() > 128 && m_srgb.size() > 128 && m_adobe.size() > 128);
    // A photographer's default: sRGB.
    QVERIFY(writeFile(path("default sRGB.icc"), m_srgb));
    Qv_Tarvik_Settings::instance()->setDefaultRGBProfilePath(path("default sRGB.icc"));
}

void TestFileProfile::profileTaken_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Origin>("origin");
    QTest::addColumn<QByteArray>("reference"); // what the pixels mean; empty: the default
    QTest::addColumn<QString>("shown");        // the tab's name of the profile
    const std::vector<unsigned char> rgb(cSamples.begin(), cSamples.end());
    const QByteArray jpeg = writeRgbJpeg(2, 1, rgb, JpegForm{1, 1, false, 0, false, 100});
    const QByteArray greyJpeg = writeRgbJpeg(2, 1, rgb, JpegForm{1, 1, false, 0, true, 100});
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
    const QString p3 = descriptionOf(Qv_ColorProfileIF::createDCIP3Profile());
    const QString srgb = QStringLiteral("sRGB (declared by the file)");
    const QString none = QStringLiteral("<none>");
    const QByteArray linear = D::gamaChunk(100000), twoTwo = D::gamaChunk(45455);

    // sRGB, as the file says it.
    QTest::newRow("PNG with an sRGB chunk")
        << "web.png" << D::png(cSamples, false, {D::srgbChunk()}) << Origin::Declared << m_srgb << srgb;
    QTest::newRow("JPEG with Exif ColorSpace 1")
        << "phone.jpg" << D::withApp1(jpeg, D::exifColorSpaceBlock(1)) << Origin::Declared << m_srgb << srgb;
    QTest::newRow("JPEG with ColorSpace 1 and InteropIndex R98")
        << "r98.jpg" << D::withApp1(jpeg, D::exifBlock(1, "R98")) << Origin::Declared << m_srgb << srgb;
    QTest::newRow("JPEG without a suffix")
        << "noext" << D::withApp1(jpeg, D::exifColorSpaceBlock(1)) << Origin::Declared << m_srgb << srgb;
    QTest::newRow("TIFF with Exif ColorSpace 1")
        << "scan.tif" << tiff(1, {}) << Origin::Declared << m_srgb << srgb;
    QTest::newRow("TIFF with a dot and no suffix")
        << "scan." << tiff(1, {}) << Origin::Declared << m_srgb << srgb;
    // Grey files that declare sRGB: its tone curve at the D50 white.
    const QString srgbGrey = QStringLiteral("sRGB grey (declared by the file)");
    QTest::newRow("grey PNG with an sRGB chunk") << "grey.png" << D::png(cSamples, true, {D::srgbChunk()})
                                                 << Origin::Declared << srgbGreyReference() << srgbGrey;
    QTest::newRow("grey JPEG with Exif ColorSpace 1")
        << "grey.jpg" << D::withApp1(greyJpeg, D::exifColorSpaceBlock(1)) << Origin::Declared
        << srgbGreyReference() << srgbGrey;
    QTest::newRow("grey TIFF with Exif ColorSpace 1")
        << "grey.tif" << D::tiffWithExif(cSamples, true, 1, nullptr) << Origin::Declared
        << srgbGreyReference() << srgbGrey;
    // Adobe RGB, as cameras set to it say it.
    const QString adobe = QStringLiteral("Adobe RGB (1998) (declared by the file)");
    QTest::newRow("JPEG uncalibrated with InteropIndex R03")
        << "camera.jpg" << D::withApp1(jpeg, D::exifBlock(0xFFFF, "R03")) << Origin::DeclaredAdobeRgb
        << m_adobe << adobe;
    QTest::newRow("TIFF uncalibrated with InteropIndex R03")
        << "camera.tif" << D::tiffWithExif(cSamples, false, 0xFFFF, "R03") << Origin::DeclaredAdobeRgb
        << m_adobe << adobe;
    QTest::newRow("JPEG uncalibrated with InteropIndex R98")
        << "odd.jpg" << D::withApp1(jpeg, D::exifBlock(0xFFFF, "R98")) << Origin::None << QByteArray()
        << none;
    QTest::newRow("grey JPEG uncalibrated with InteropIndex R03")
        << "greyadobe.jpg" << D::withApp1(greyJpeg, D::exifBlock(0xFFFF, "R03")) << Origin::None
        << QByteArray() << none;
    // A PNG's gamma, with its chromaticities or sRGB's.
    QTest::newRow("PNG gamma 1.0 with chromaticities")
        << "linear.png" << D::png(cSamples, false, {linear, D::chrmChunk(cWideXy)}) << Origin::DeclaredGamma
        << rgbReference(1.0, cWideXy) << "RGB, gamma 1, chromaticities of the file (declared by the file)";
    QTest::newRow("PNG gamma 1/2.2 with wide chromaticities")
        << "wide.png" << D::png(cSamples, false, {twoTwo, D::chrmChunk(cWideXy)}) << Origin::DeclaredGamma
        << rgbReference(1.0 / 0.45455, cWideXy)
        << "RGB, gamma 2.2, chromaticities of the file (declared by the file)";
    QTest::newRow("PNG gamma 1/1.8 alone")
        << "mac.png" << D::png(cSamples, false, {D::gamaChunk(55556)}) << Origin::DeclaredGamma
        << rgbReference(1.0 / 0.55556, cSrgbXy) << "RGB, gamma 1.8, sRGB primaries (declared by the file)";
    QTest::newRow("grey PNG gamma 1.0")
        << "greylinear.png" << D::png(cSamples, true, {linear}) << Origin::DeclaredGamma << greyReference(1.0)
        << "Grey, gamma 1 (declared by the file)";
    // What libpng takes for sRGB is sRGB.
    QTest::newRow("PNG gamma 1/2.2 with sRGB's chromaticities")
        << "srgbish.png" << D::png(cSamples, false, {twoTwo, D::chrmChunk(cSrgbXy)}) << Origin::Declared
        << m_srgb << srgb;
    QTest::newRow("PNG gamma 1/2.2 alone")
        << "gamma.png" << D::png(cSamples, false, {twoTwo}) << Origin::Declared << m_srgb << srgb;
    QTest::newRow("PNG sRGB before gamma 1.0")
        << "first.png" << D::png(cSamples, false, {D::srgbChunk(), linear}) << Origin::Declared << m_srgb
        << srgb;
    // Nonsense declares nothing.
    const double flat[8] = {0.3127, 0.3290, 0.64, 0.33, 0.47, 0.315, 0.30, 0.30};
    const double outside[8] = {0.3127, 0.3290, 1.2, 0.33, 0.30, 0.60, 0.15, 0.06};
    QTest::newRow("PNG gamma 0") << "zero.png" << D::png(cSamples, false, {D::gamaChunk(0)}) << Origin::None
                                 << QByteArray() << none;
    QTest::newRow("PNG gamma 1.0 with a flat triangle")
        << "flat.png" << D::png(cSamples, false, {linear, D::chrmChunk(flat)}) << Origin::None << QByteArray()
        << none;
    QTest::newRow("PNG gamma 1.0 with a primary outside")
        << "outside.png" << D::png(cSamples, false, {linear, D::chrmChunk(outside)}) << Origin::None
        << QByteArray() << none;
    QTest::newRow("PNG chromaticities alone")
        << "chrm.png" << D::png(cSamples, false, {D::chrmChunk(cWideXy)}) << Origin::None << QByteArray()
        << none;
    // A damaged chunk declares nothing; one whose checksum holds but whose profile cannot be
    // unpacked still says the file meant a profile of its own.
    QTest::newRow("PNG with an iCCP of a bad checksum, then sRGB")
        << "crc.png" << D::png(cSamples, false, {D::damagedChunk(D::iccpChunk(m_p3)), D::srgbChunk()})
        << Origin::Declared << m_srgb << srgb;
    QTest::newRow("PNG with an sRGB chunk of a bad checksum")
        << "crcsrgb.png" << D::png(cSamples, false, {D::damagedChunk(D::srgbChunk())}) << Origin::None
        << QByteArray() << none;
    QTest::newRow("PNG with a gAMA of a bad checksum")
        << "crcgamma.png" << D::png(cSamples, false, {D::damagedChunk(linear)}) << Origin::None
        << QByteArray() << none;
    QByteArray cut = D::iccpChunk(m_p3);
    cut.truncate(cut.size() / 2);
    cut = D::pngChunk("iCCP", cut.mid(8));
    QTest::newRow("PNG with an iCCP cut short, and sRGB")
        << "damaged.png" << D::png(cSamples, false, {cut, D::srgbChunk()}) << Origin::None << QByteArray()
        << none;
    // The embedded profile wins over every declaration.
    QTest::newRow("PNG with iCCP, then sRGB")
        << "both.png" << D::png(cSamples, false, {D::iccpChunk(m_p3), D::srgbChunk()}) << Origin::Embedded
        << m_p3 << p3;
    QTest::newRow("PNG with sRGB, then iCCP")
        << "both2.png" << D::png(cSamples, false, {D::srgbChunk(), D::iccpChunk(m_p3)}) << Origin::Embedded
        << m_p3 << p3;
    QTest::newRow("PNG with gamma and chromaticities, then iCCP")
        << "both3.png" << D::png(cSamples, false, {linear, D::chrmChunk(cWideXy), D::iccpChunk(m_p3)})
        << Origin::Embedded << m_p3 << p3;
    QTest::newRow("JPEG with Exif ColorSpace 1 and a profile")
        << "tagged.jpg" << D::withApp1(jpegP3, D::exifColorSpaceBlock(1)) << Origin::Embedded << m_p3 << p3;
    QTest::newRow("JPEG with InteropIndex R03 and a profile")
        << "tagged2.jpg" << D::withApp1(jpegP3, D::exifBlock(0xFFFF, "R03")) << Origin::Embedded << m_p3
        << p3;
    QTest::newRow("TIFF with Exif ColorSpace 1 and a profile")
        << "proof.tif" << tiff(1, m_p3) << Origin::Embedded << m_p3 << p3;
    // Saying nothing, or "uncalibrated" alone: the default.
    QTest::newRow("untagged PNG") << "plain.png" << D::png(cSamples, false, {}) << Origin::None
                                  << QByteArray() << none;
    QTest::newRow("JPEG with Exif ColorSpace uncalibrated")
        << "wide.jpg" << D::withApp1(jpeg, D::exifColorSpaceBlock(0xFFFF)) << Origin::None << QByteArray()
        << none;
    QTest::newRow("TIFF with Exif ColorSpace uncalibrated")
        << "wide.tif" << tiff(0xFFFF, {}) << Origin::None << QByteArray() << none;
}

// The profile each reader's metadata give, loaded whole (tab, export, densitometer) and as the
// hot folder streams TIFF and JPEG rows, converts as the profile Little CMS makes of the
// declaration.
void TestFileProfile::profileTaken()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Origin, origin);
    QFETCH(QByteArray, reference);
    QFETCH(QString, shown);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(writeFile(path(name), bytes));

    const auto check = [&](const Qv_Tarvik_FileProfile& own, const char* how) {
        QVERIFY2(own.origin() == origin, how);
        QVERIFY2(own.failure().isEmpty(), qPrintable(own.failure()));
        QVERIFY2((own.profile() != nullptr) == (origin != Origin::None), how);
        if (!own.profile())
            return;
        const double off = largestDifference(own.profile()->buffer(), reference);
        QVERIFY2(off < 0.05, qPrintable(QStringLiteral("%1: %2 ΔE off").arg(how).arg(off)));
        QCOMPARE(Qv_Tarvik_FileProfile::name(*own.profile(), own.origin()), shown);
    };

    Image whole;
    QCOMPARE(whole.loadImage(path(name)), int(Image::cLoadOk));
    const bool grey = !reference.isEmpty() ? isGrey(reference) : whole.header().kind == ImageKind::Grey;
    QCOMPARE(whole.header().kind, int(grey ? ImageKind::Grey : ImageKind::Rgb));
    check(Qv_Tarvik_FileProfile::of(whole, whole.pixels().getChannels()), "loaded whole");
    if (QTest::currentTestFailed())
        return;

    ImageHeader streamed;
    std::unique_ptr<TiffRows> tiffRows =
        name.endsWith(QLatin1String(".tif")) ? TiffRows::open(path(name), streamed) : nullptr;
    std::unique_ptr<JpegRows> jpegRows = tiffRows ? nullptr : JpegRows::open(path(name), streamed);
    if (!tiffRows && !jpegRows)
        return;
    check(Qv_Tarvik_FileProfile::of(streamed, tiffRows ? tiffRows->channels() : jpegRows->channels()),
          "by rows");
}

// The image tab and the collection's image panel name the profile and where it came from, and
// the densitometer reads the pixels through it.
void TestFileProfile::panelsAndReadout()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Origin, origin);
    QFETCH(QByteArray, reference);
    QFETCH(QString, shown);
    QVERIFY(writeFile(path(name), bytes));
    Qv_Tarvik_CollectionWindow window;
    QVERIFY(shownInTab(window, path(name)));
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    QCOMPARE(tab->embeddedProfileOrigin(), origin);
    // The export is handed the tab's own profile.
    QCOMPARE(tab->embeddedProfile() != nullptr, origin != Origin::None);

    const QString panel = window.findChild<Qv_Tarvik_ElidedLabel*>("lblImageProfile")->fullText();
    Image image;
    QCOMPARE(image.loadImage(path(name)), int(Image::cLoadOk));
    const bool grey = image.header().kind == ImageKind::Grey;
    const QString tabText = tab->findChild<Qv_Tarvik_ElidedLabel*>("stxEmbeddedProfile")->fullText();
    if (origin == Origin::None && !grey) {
        // A file that says nothing is drawn through the Preferences' default (sRGB here), and
        // both the tab and the panel say it is assumed.
        const QString assumed = descriptionOf(Qv_ColorProfileIF::createSRGBProfile()) +
                                QStringLiteral(" (assumed: the file names no colour space)");
        QCOMPARE(tabText, assumed);
        QCOMPARE(panel, assumed);
    } else {
        QCOMPARE(tabText, shown);
    }
    if (origin == Origin::Embedded)
        QCOMPARE(panel, QStringLiteral("Embedded: ") + shown);
    else if (origin != Origin::None)
        QCOMPARE(panel, shown);
    // The Preferences have no grey default to read a grey file that says nothing by.
    if (origin == Origin::None && grey)
        return;

    Qv_ColorimetryIF::LabColor read{-1, 0, 0};
    connect(&window.densitometer(), &Qv_Tarvik_Densitometer::imagePixel, this,
            [&read](QPoint, int, QVector<double>, Qv_ColorimetryIF::LabColor lab) { read = lab; });
    if (grey)
        window.densitometer().setImagePixel(QPoint(0, 0), int(Qv_ColorProfileIF::csGRAY), {200 / 255.0},
                                            {1.0});
    else
        window.densitometer().setImagePixel(QPoint(0, 0), int(Qv_ColorProfileIF::csRGB),
                                            {200 / 255.0, 150 / 255.0, 120 / 255.0}, {1.0, 1.0, 1.0});
    const unsigned char skin[3] = {200, 150, 120};
    const Qv_ColorimetryIF::LabColor expected = labUnder(readThrough(reference), skin);
    QVERIFY(expected.L > 0);
    const QString off = outside(lab(read), lab(expected), 0.2);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

void TestFileProfile::exportConvertsThroughIt_data()
{
    const BlockJpegs jpegs = addConversionColumns();
    const QByteArray& jpeg = jpegs.rgb;
    const QByteArray& greyJpeg = jpegs.grey;
    QTest::newRow("grey PNG with an sRGB chunk")
        << "grey.png" << D::png(cSamples, true, {D::srgbChunk()}) << srgbGreyReference();
    QTest::newRow("grey JPEG with Exif ColorSpace 1")
        << "grey.jpg" << D::withApp1(greyJpeg, D::exifColorSpaceBlock(1)) << srgbGreyReference();
    QTest::newRow("JPEG uncalibrated with InteropIndex R03")
        << "camera.jpg" << D::withApp1(jpeg, D::exifBlock(0xFFFF, "R03")) << m_adobe;
    QTest::newRow("PNG gamma 1.0 with chromaticities")
        << "linear.png" << D::png(cSamples, false, {D::gamaChunk(100000), D::chrmChunk(cWideXy)})
        << rgbReference(1.0, cWideXy);
    QTest::newRow("untagged PNG") << "plain.png" << D::png(cSamples, false, {}) << QByteArray();
}

// The tab's export (into CIELab, with neither working space nor output profile) reads the file's
// pixels as it declares them.
void TestFileProfile::exportConvertsThroughIt()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, reference);
    QVERIFY(writeFile(path(name), bytes));
    Qv_Tarvik_CollectionWindow window;
    QVERIFY(shownInTab(window, path(name)));
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    const QString target = path("exported " + name + ".tif");
    tab->startExportWorker(target);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->isExporting(), 20000);
    QCOMPARE(tab->findChild<Qv_Tarvik_ElidedLabel*>("stxExported")->fullText(), "Exported to " + target);
    const Qv_ColorimetryIF::LabColor got = tifflab::pixel(target);
    // The pixel as the file holds it (a JPEG's may be off by a step).
    Image source;
    QCOMPARE(source.loadImage(path(name)), int(Image::cLoadOk));
    unsigned char pixel[3] = {0, 0, 0};
    std::copy_n(source.pixels().getRow8(0), source.pixels().getChannels(), pixel);
    const Qv_ColorimetryIF::LabColor expected = labUnder(readThrough(reference), pixel);
    const QString off = outside(lab(got), lab(expected), 0.3);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

void TestFileProfile::hotFolderConvertsThroughIt_data()
{
    const BlockJpegs jpegs = addConversionColumns();
    const QByteArray& jpeg = jpegs.rgb;
    const QByteArray& greyJpeg = jpegs.grey;
    QTest::newRow("JPEG with Exif ColorSpace 1")
        << "phone.jpg" << D::withApp1(jpeg, D::exifColorSpaceBlock(1)) << m_srgb;
    QTest::newRow("JPEG without a suffix")
        << "phone" << D::withApp1(jpeg, D::exifColorSpaceBlock(1)) << m_srgb;
    QTest::newRow("PNG with an sRGB chunk")
        << "web.png" << D::png(cSamples, false, {D::srgbChunk()}) << m_srgb;
    QTest::newRow("JPEG uncalibrated with InteropIndex R03")
        << "camera.jpg" << D::withApp1(jpeg, D::exifBlock(0xFFFF, "R03")) << m_adobe;
    QTest::newRow("TIFF uncalibrated with InteropIndex R03")
        << "camera.tif" << D::tiffWithExif(cSamples, false, 0xFFFF, "R03") << m_adobe;
    QTest::newRow("PNG gamma 1.0 with chromaticities")
        << "linear.png" << D::png(cSamples, false, {D::gamaChunk(100000), D::chrmChunk(cWideXy)})
        << rgbReference(1.0, cWideXy);
    QTest::newRow("PNG with an iCCP of a bad checksum, then sRGB")
        << "crc.png" << D::png(cSamples, false, {D::damagedChunk(D::iccpChunk(m_p3)), D::srgbChunk()})
        << m_srgb;
    QTest::newRow("grey PNG with an sRGB chunk")
        << "grey.png" << D::png(cSamples, true, {D::srgbChunk()}) << srgbGreyReference();
    QTest::newRow("grey JPEG with Exif ColorSpace 1")
        << "grey.jpg" << D::withApp1(greyJpeg, D::exifColorSpaceBlock(1)) << srgbGreyReference();
    QTest::newRow("grey PNG gamma 1.0")
        << "greylinear.png" << D::png(cSamples, true, {D::gamaChunk(100000)}) << greyReference(1.0);
    QTest::newRow("JPEG with Exif ColorSpace uncalibrated")
        << "wide.jpg" << D::withApp1(jpeg, D::exifColorSpaceBlock(0xFFFF)) << QByteArray();
    QTest::newRow("untagged PNG") << "plain.png" << D::png(cSamples, false, {}) << QByteArray();
}

// Into Adobe RGB: each file is converted from what it declares (the default, sRGB here, where it
// says nothing), as Little CMS converts it.
void TestFileProfile::hotFolderConvertsThroughIt()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, reference);
    QTemporaryDir folder;
    const QString input = folder.filePath("in"), processed = folder.filePath("in/processed"),
                  done = folder.filePath("in/done"), error = folder.filePath("in/error");
    for (const QString& f : {input, processed, done, error})
        QVERIFY(QDir().mkpath(f));
    const QString outputPath = folder.filePath("adobe.icc");
    QVERIFY(writeFile(outputPath, m_adobe));
    QVERIFY(writeFile(input + "/" + name, bytes));
    Qv_Tarvik_ImageParameter p;
    p.setImageType(Qv_Tarvik_ImageParameter::imageTypeDefault);
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(true);
    p.setOutputType(Qv_Tarvik_ImageParameter::outputTypeRGBPrinter);
    p.setOutputProfilePath(outputPath);
    p.setOutputRenderIntent(1);
    Qv_Tarvik_HotfolderWorker worker(p, input, processed, done, error);
    const QString output = processed + "/result.tif";
    QVERIFY2(worker.processImage(input + "/" + name, output), qPrintable(worker.lastReason()));

    const unsigned char skin[3] = {200, 150, 120};
    unsigned char expected[3] = {0, 0, 0};
    convertByLcms(readThrough(reference), m_adobe, skin, expected);
    const QVector<double> got = firstPixel(output);
    const QString off = outside(got, {double(expected[0]), double(expected[1]), double(expected[2])}, 1.5);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

QTEST_MAIN(TestFileProfile)
#include "tst_fileprofile.moc"
