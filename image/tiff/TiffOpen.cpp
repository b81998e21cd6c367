#include "image/tiff/TiffOpen.h"

#include "image/core/RawImage.h"

#include <QDebug>
#include <QFile>
#include <cstdio>
#include <tiffio.h>

namespace {

int reportTiffMessage(TIFF*, void*, const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    qDebug("TIFF: %s: %s", module ? module : "", text);
    return 1;
}

int dropTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

TIFF* openTiffForReading(const QString& path)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, reportTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropTiffWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(RawImage::cMaxBufferBytes - 1));
    // "m" keeps libtiff from mapping the file: a file truncated by another process must give a
    // read error, not a bus error.
    TIFF* tiff = TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

bool readTiffLayout(TIFF* tif, TiffLayout& layout, QString& why)
{
    TiffLayout l;
    quint16 planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.length);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);

    if (planar != PLANARCONFIG_CONTIG) {
        why = QStringLiteral("Planes: not contiguous, bad.");
        return false;
    }
    if (TIFFIsTiled(tif)) {
        why = QStringLiteral("TIFF: tiled layout, not supported");
        return false;
    }
    // CIELab's a* and b* are signed by nature: a writer that says so (SampleFormat 2, as libvips
    // writes) stores the same bits as one that does not, L* too on its full unsigned scale.
    if (l.photometric == PHOTOMETRIC_CIELAB && l.sampleFormat == SAMPLEFORMAT_INT && l.bps == 16)
        l.sampleFormat = SAMPLEFORMAT_UINT;
    const bool integer8or16 = l.sampleFormat == SAMPLEFORMAT_UINT && (l.bps == 8 || l.bps == 16);
    const bool float32 = l.sampleFormat == SAMPLEFORMAT_IEEEFP && l.bps == 32;
    if (!integer8or16 && !float32) {
        why = QString::asprintf("TIFF: %d-bit samples of format %d, not supported", int(l.bps), int(l.sampleFormat));
        return false;
    }
    if (l.width == 0 || l.length == 0 || l.spp == 0) {
        why = QStringLiteral("TIFF: empty image");
        return false;
    }
    const bool threeComponents = l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_CIELAB ||
                                 l.photometric == PHOTOMETRIC_ICCLAB || l.photometric == PHOTOMETRIC_YCBCR;
    if (threeComponents && l.spp < 3) {
        // Readers of RGB and Lab images take three channels for granted.
        why = QString::asprintf("TIFF: photometric interpretation %d with %d samples, not supported",
                                int(l.photometric), int(l.spp));
        return false;
    }
    if (l.compression == COMPRESSION_JPEG && l.photometric == PHOTOMETRIC_YCBCR) {
        // libtiff turns the JPEG data into RGB itself.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        l.photometric = PHOTOMETRIC_RGB;
    }

    l.rowBytes = (quint64(l.spp) * l.width * l.bps + 7) / 8;
    if (quint64(TIFFScanlineSize64(tif)) != l.rowBytes) {
        why = QStringLiteral("TIFF: packed or subsampled rows, not supported");
        return false;
    }
    l.fileSize = quint64(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
    if (l.compression == COMPRESSION_NONE &&
        (l.rowBytes > l.fileSize || quint64(l.length) > l.fileSize / l.rowBytes)) {
        why = QStringLiteral("TIFF: the file is shorter than its image");
        return false;
    }
    layout = l;
    return true;
}
