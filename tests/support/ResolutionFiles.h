#pragma once

#include "tests/image/TestDng.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <cstdio>
#include <jpeglib.h>
#include <tiffio.h>
#include <vector>

// Small 8-bit RGB sources that state a print resolution the way each file kind does, and what a
// written TIFF states, for following a resolution from a file into a result.
namespace resolutionfiles {

// Pixels per unit across and down; unit as a TIFF ResolutionUnit (2 inch, 3 centimetre).
struct Resolution
{
    float x = 0.0f;
    float y = 0.0f;
    int unit = 0;
};

// What the TIFF at path says (unit 2 where it says none, as TIFF readers take it); x = 0 when it
// cannot be read or has no XResolution.
inline Resolution ofTiff(const QString& path)
{
    Resolution r;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return r;
    quint16 unit = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &r.x) != 1 || TIFFGetField(tif, TIFFTAG_YRESOLUTION, &r.y) != 1)
        r.x = r.y = 0.0f;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    r.unit = unit;
    TIFFClose(tif);
    return r;
}

inline std::vector<unsigned char> rgbRamp(int width, int height)
{
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>((i * 29 + i / 7) % 251);
    return rgb;
}

inline bool writeTiff(const QString& path, float x, float y, int unit)
{
    const int width = 8, height = 6;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, x);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, y);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
    std::vector<unsigned char> rgb = rgbRamp(width, height);
    const tmsize_t bytes = tmsize_t(rgb.size());
    const bool ok = TIFFWriteEncodedStrip(tif, 0, rgb.data(), bytes) == bytes;
    TIFFClose(tif);
    return ok;
}

// An Exif block (the APP1 payload after "Exif\0\0") whose first directory holds only the
// resolution: little-endian, XResolution x/1, YResolution y/1, ResolutionUnit unit.
inline QByteArray exifResolutionBlock(quint32 x, quint32 y, quint16 unit)
{
    QByteArray b(8 + 2 + 3 * 12 + 4 + 16, '\0');
    char* p = b.data();
    std::memcpy(p, "II*\0", 4);
    qToLittleEndian<quint32>(8, p + 4);
    qToLittleEndian<quint16>(3, p + 8);
    const quint32 values = 8 + 2 + 3 * 12 + 4;
    auto entry = [&](int i, quint16 tag, quint16 type, quint32 value) {
        char* e = p + 10 + 12 * i;
        qToLittleEndian<quint16>(tag, e);
        qToLittleEndian<quint16>(type, e + 2);
        qToLittleEndian<quint32>(1, e + 4);
        qToLittleEndian<quint32>(value, e + 8);
    };
    entry(0, 282, 5, values);
    entry(1, 283, 5, values + 8);
    entry(2, 296, 3, unit);  // a SHORT sits in the first two bytes of the value field
    qToLittleEndian<quint32>(x, p + values);
    qToLittleEndian<quint32>(1, p + values + 4);
    qToLittleEndian<quint32>(y, p + values + 8);
    qToLittleEndian<quint32>(1, p + values + 12);
    return b;
}

// A JPEG whose JFIF header holds the density (densityUnit 0: only the aspect ratio, 1 per inch,
// 2 per centimetre), with an Exif block after it when one is given.
inline bool writeJpeg(const QString& path, int densityUnit, int x, int y, const QByteArray& exif = QByteArray())
{
    const int width = 8, height = 6;
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.write_JFIF_header = TRUE;
    info.density_unit = UINT8(densityUnit);
    info.X_density = UINT16(x);
    info.Y_density = UINT16(y);
    jpeg_start_compress(&info, TRUE);
    if (!exif.isEmpty()) {
        const QByteArray app1 = QByteArray("Exif\0\0", 6) + exif;
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.constData()),
                          unsigned(app1.size()));
    }
    std::vector<unsigned char> rgb = rgbRamp(width, height);
    for (int row = 0; row < height; ++row) {
        JSAMPROW rows[1] = {rgb.data() + size_t(row) * width * 3};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0;
}

// A PNG whose pHYs chunk gives pixels per metre.
inline bool writePng(const QString& path, int xPerMetre, int yPerMetre)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 30, y * 40, 200 - x * 10));
    picture.setDotsPerMeterX(xPerMetre);
    picture.setDotsPerMeterY(yPerMetre);
    return picture.save(path, "PNG");
}

// A camera raw (DNG) whose first directory states a resolution, as cameras write one for the
// preview they keep there.
inline bool writeDng(const QString& path, float x)
{
    if (!writeTestDng(path, 64, 48))
        return false;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r+");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, x);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, x);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const bool ok = TIFFRewriteDirectory(tif) == 1;
    TIFFClose(tif);
    return ok;
}

// Writes the source kind named ("tiff-inch", "tiff-cm", "jpeg-jfif-inch", "jpeg-jfif-cm",
// "jpeg-exif", "png", "raw") at path, stating 300 × 150 per inch or 120 × 60 per centimetre
// (240 per inch in the Exif block; 11811 × 5906 per metre in the PNG; 300 per inch in the raw).
inline bool writeSource(const QString& path, const QString& kind)
{
    if (kind == QLatin1String("tiff-inch"))
        return writeTiff(path, 300.0f, 150.0f, RESUNIT_INCH);
    if (kind == QLatin1String("tiff-cm"))
        return writeTiff(path, 120.0f, 60.0f, RESUNIT_CENTIMETER);
    if (kind == QLatin1String("jpeg-jfif-inch"))
        return writeJpeg(path, 1, 300, 150);
    if (kind == QLatin1String("jpeg-jfif-cm"))
        return writeJpeg(path, 2, 120, 60);
    if (kind == QLatin1String("jpeg-exif"))
        return writeJpeg(path, 0, 1, 1, exifResolutionBlock(240, 240, 2));
    if (kind == QLatin1String("png"))
        return writePng(path, 11811, 5906);
    if (kind == QLatin1String("raw"))
        return writeDng(path, 300.0f);
    return false;
}

} // namespace resolutionfiles
