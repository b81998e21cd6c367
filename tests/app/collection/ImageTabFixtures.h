#pragma once

// What the image tab's test programs share: the files they load, the warnings they read and a
// tab that has loaded an image.

#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_FixedDensiListWidget.h"

#include "../../image/TestDng.h"
#include "../../image/TestFiles.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "app/dialogs/Qv_Tarvik_ImageProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_MonitorProfileDialog.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "tests/colour/profiles/dcp/DcpFixtures.h"
#include "tests/support/DeclaredColourFiles.h"
#include "tests/support/LcmsProfiles.h"
#include "tests/support/MarkupCheck.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ResolutionFiles.h"
#include "tests/support/TiffLabPixel.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

using P = Qv_Tarvik_ImageParameter;
using Space = Qv_ColorProfileIF::eColorSpace;

namespace {

inline bool writePng(const QString& path, int w, int h, QImage::Format format, QRgb colour)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image.save(path, "PNG");
}

inline bool writeGreyTiff(const QString& path, int w, int h, uint8_t value)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    std::vector<uint8_t> row(size_t(w), value);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
        ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
    TIFFClose(tiff);
    return ok;
}

// A CIELab TIFF (L* over the full scale, a* and b* signed) of one colour, 8 or 16 bits.
inline bool writeLabTiff(const QString& path, int bits, double L, double a, double b)
{
    TestTiff t;
    t.width = 4;
    t.height = 2;
    t.rowsPerStrip = 2;
    t.bps = quint16(bits);
    t.photometric = PHOTOMETRIC_CIELAB;
    QByteArray pixel;
    if (bits == 8) {
        for (const uint8_t v : {uint8_t(std::lround(L * 2.55)), uint8_t(int8_t(std::lround(a))),
                                uint8_t(int8_t(std::lround(b)))})
            pixel.append(char(v));
    } else {
        const uint16_t v[3] = {uint16_t(std::lround(L * 655.35)), uint16_t(int16_t(std::lround(a * 256))),
                               uint16_t(int16_t(std::lround(b * 256)))};
        pixel = QByteArray(reinterpret_cast<const char*>(v), sizeof v);
    }
    t.pixels = pixel.repeated(int(t.width * t.height));
    return t.write(path);
}


// An RGB TIFF whose embedded profile carries the given description.
inline bool writeTiffWithProfile(const QString& path, const QString& description)
{
    cmsHPROFILE h = lcmsprofiles::rgbGamma22(4.3);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description.toLatin1().constData());
    cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    TestTiff t;
    t.icc = lcmsprofiles::toBytes(h);
    return !t.icc.isEmpty() && t.write(path);
}

// The warning window when one is up, else null; closeWarnings() closes it.
inline QMessageBox* shownWarning()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            if (box->isVisible())
                return box;
    return nullptr;
}

// The text of the warning window the tabs share; empty while none is shown.
inline QString warningText()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            if (box->isVisible() && !box->isModal())
                return box->text();
    return QString();
}

// Closes the shared warning window, so that the next warning starts a list of its own.
inline void closeWarnings()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            w->close();
}

// A TIFF cut short (its directory lies behind the pixels, so it is lost), a 16-bit grey PNG and
// a text file named like a TIFF: three files that cannot be loaded.
inline bool writeRefusedFiles(const QString& folder)
{
    const QString cut = folder + QStringLiteral("/cut.tif");
    if (!writeGreyTiff(cut, 64, 64, 10) || !QFile::resize(cut, 2000))
        return false;
    QImage indexed(8, 8, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(200, 10, 10)});
    indexed.fill(1);
    if (!indexed.save(folder + QStringLiteral("/palette.bmp"), "BMP"))
        return false;
    QFile text(folder + QStringLiteral("/text.tif"));
    return text.open(QIODevice::WriteOnly) && text.write("This is a text file and no picture.\n") > 0;
}

// A camera profile named "Own Camera", made for the camera of writeTestDng's raws.
inline bool writeOwnCameraProfile(const QString& path)
{
    DcpTestFile dcp;
    dcp.text(50708, "Tarvik Test Camera");
    dcp.matrix(50721, DcpFixture::colorMatrix1);
    dcp.shortValue(50778, 17);
    dcp.text(50936, "Own Camera");
    return QDir().mkpath(QFileInfo(path).absolutePath()) && writeFile(path, dcp.bytes());
}

// A shown tab of its own that has loaded an image.
inline std::unique_ptr<Qv_Tarvik_ImageMatcher> loadedTab(const QString& path, Qv_Tarvik_CollectionWindow* window = nullptr)
{
    std::unique_ptr<Qv_Tarvik_ImageMatcher> tab(new Qv_Tarvik_ImageMatcher(window));
    tab->resize(420, 360);
    tab->show();
    QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab->setImagePath(path, true);
    if (!loaded.wait(workdeadline::ms()) && loaded.isEmpty())
        return nullptr;
    return tab;
}


// The pixels of a written image as bytes, row after row; empty when it cannot be read.
inline QByteArray writtenPixels(const QString& path)
{
    Image written;
    if (written.loadImage(path) != Image::cLoadOk)
        return QByteArray();
    const RawImage& raw = written.pixels();
    return QByteArray(reinterpret_cast<const char*>(raw.getRow8(0)),
                      int(raw.getBytesPerRow() * raw.getHeight()));
}

} // namespace

// The folder a test program writes its files into, with the files most of its tests load.
class ImageTabTest : public QObject
{
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // An RGB-space set-up with an sRGB image profile saved beside the test files.
    P srgbImageParameter() const
    {
        std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createSRGBProfile());
        if (!srgb || !srgb->save(path("srgb.icc")))
            return P();
        P parameter;
        parameter.setImageType(P::imageTypeRGBSpace);
        parameter.setImageProfilePath(path("srgb.icc"));
        return parameter;
    }
    // An RGB and a grey picture in each of the formats read, and the files that cannot be loaded.
    bool writeCommonFiles() const
    {
        if (!dir.isValid() || !writePng(path("rgb.png"), 40, 30, QImage::Format_RGB888, qRgb(200, 100, 50)) ||
            !writePng(path("other.png"), 20, 10, QImage::Format_RGB888, qRgb(10, 20, 30)) ||
            !writeGreyTiff(path("grey.tif"), 16, 8, 77) || !writeRefusedFiles(dir.path()))
            return false;
        QImage grey16(8, 8, QImage::Format_Grayscale16);
        grey16.fill(Qt::gray);
        QImage grey8(16, 8, QImage::Format_Grayscale8);
        grey8.fill(90);
        return grey16.save(path("grey16.png"), "PNG") && grey8.save(path("grey.jpg"), "JPG");
    }
};
