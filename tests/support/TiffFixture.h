#pragma once

#include <QFile>
#include <QString>

#include <tiffio.h>

// A TIFF created for writing with the tags every RGB fixture of the tests and benchmarks sets:
// its size, three interleaved channels of `bits` bits, `rowsPerStrip` rows a strip and
// `compression`. The caller adds what its fixture is about, writes the strips and closes it.
// Null when the file cannot be created.
inline TIFF* createRgbTiff(const QString& path, quint32 width, quint32 height, int bits, quint32 rowsPerStrip,
                           quint16 compression = COMPRESSION_NONE)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return nullptr;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    return tif;
}
