#pragma once

// What the file-profile test programs share: files that declare their colours in many ways, and
// the profiles Little CMS makes of what they declare.
//
// What a file declares of its colours through its own format (a PNG's sRGB, gAMA and cHRM
// chunks, Exif ColorSpace and InteropIndex) is read as that colour space by every path; an
// embedded profile wins over the declarations, a damaged chunk declares nothing, and a file that
// says nothing takes the default of the Preferences (sRGB here, so that Adobe RGB shows as
// declared).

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
#include "tests/support/LcmsProfiles.h"

#include "../../image/TestFiles.h"
#include "../../image/TestJpeg.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "tests/support/DeclaredColourFiles.h"
#include "tests/support/TiffLabPixel.h"
#include "tests/support/WorkDeadline.h"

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
inline QString outside(const QVector<double>& got, const QVector<double>& expected, double tolerance)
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

inline QVector<double> lab(const Qv_ColorimetryIF::LabColor& colour)
{
    return {colour.L, colour.a, colour.b};
}

// Opens path in the window's first tab; true once the tab shows it.
inline bool shownInTab(Qv_Tarvik_CollectionWindow& window, const QString& path)
{
    window.catchAddTab(path, true);
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    return tab && QTest::qWaitFor([tab] { return !tab->shownImagePath().isEmpty(); }, workdeadline::ms());
}

inline QByteArray profileBytes(Qv_ColorProfileIF* made)
{
    std::unique_ptr<Qv_ColorProfileIF> profile(made);
    return profile ? profile->buffer() : QByteArray();
}

inline QString descriptionOf(Qv_ColorProfileIF* made)
{
    std::unique_ptr<Qv_ColorProfileIF> profile(made);
    return profile ? profile->description() : QString();
}

// What the declarations mean, made here by Little CMS alone: grey with sRGB's tone curve at
// D50, grey of a gamma at D50, and RGB of a gamma and chromaticities (white adapted to D50).
inline QByteArray srgbGreyReference()
{
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    const QByteArray bytes = lcmsprofiles::toBytes(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

inline QByteArray greyReference(double exponent)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, exponent);
    const QByteArray bytes = lcmsprofiles::toBytes(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

inline QByteArray rgbReference(double exponent, const double xy[8])
{
    const cmsCIExyY white{xy[0], xy[1], 1.0};
    const cmsCIExyYTRIPLE primaries{{xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}, {xy[6], xy[7], 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, exponent);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const QByteArray bytes = lcmsprofiles::toBytes(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

inline bool isGrey(const QByteArray& profile)
{
    cmsHPROFILE h = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    const bool grey = h && cmsGetColorSpace(h) == cmsSigGrayData;
    cmsCloseProfile(h);
    return grey;
}

// The Lab of 8-bit samples (RGB, or the first as grey under a grey profile) under a profile, by
// Little CMS alone (D50, relative colorimetric).
inline Qv_ColorimetryIF::LabColor labUnder(const QByteArray& profile, const unsigned char rgb[3])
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
inline double largestDifference(const QByteArray& a, const QByteArray& b)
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
inline void convertByLcms(const QByteArray& from, const QByteArray& to, const unsigned char in[3], unsigned char out[3])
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
inline QVector<double> firstPixel(const QString& path)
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
inline std::vector<unsigned char> flatBlocks()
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

inline BlockJpegs addConversionColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("reference");
    const std::vector<unsigned char> rgb = flatBlocks();
    return {writeRgbJpeg(64, 8, rgb, JpegForm{1, 1, false, 0, false, 100}),
            writeRgbJpeg(64, 8, rgb, JpegForm{1, 1, false, 0, true, 100})};
}

} // namespace

class FileProfileTest : public QObject
{
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The profile a row's pixels are read through: its reference, else the default.
    QByteArray readThrough(const QByteArray& reference) const
    {
        return reference.isEmpty() ? m_srgb : reference;
    }

    // The profiles the rows name, and the sRGB default of the Preferences.
    void setUpProfiles()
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

    // One row for each way a file declares its colours, or fails to: the file's name and bytes,
    // the origin of its profile, what its pixels mean (empty: the default) and the name shown.
    void addDeclaredFiles()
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
        // Adobe RGB says nothing of grey pixels, and no default stands in for them: the tab says so.
        QTest::newRow("grey JPEG uncalibrated with InteropIndex R03")
            << "greyadobe.jpg" << D::withApp1(greyJpeg, D::exifBlock(0xFFFF, "R03")) << Origin::None
            << QByteArray() << "<none: no default profile for grey images>";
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

    QTemporaryDir m_dir;
    QByteArray m_p3, m_srgb, m_adobe;
};
