#include "image/tiff/TiffRows.h"

#include "image/core/Image.h"
#include "image/tiff/TiffOpen.h"

#include <tiffio.h>

std::unique_ptr<TiffRows> TiffRows::open(const QString& path, Image& metadata)
{
    TIFF* tif = openTiffForReading(path);
    if (!tif)
        return nullptr;
    std::unique_ptr<TiffRows> rows(new TiffRows);
    rows->m_tiff = tif;
    quint16 bps = 0, spp = 0, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
    quint16 compression = COMPRESSION_NONE;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &rows->m_width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows->m_height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    const bool kind = hasPhotometric && ((photometric == PHOTOMETRIC_RGB && spp == 3) ||
                                         (photometric == PHOTOMETRIC_SEPARATED && spp == 4));
    const quint64 rowBytes = quint64(rows->m_width) * spp * (bps / 8);
    // JPEG-compressed YCbCr is turned into RGB by the loader: not rows as they are.
    if (!kind || format != SAMPLEFORMAT_UINT || (bps != 8 && bps != 16) || planar != PLANARCONFIG_CONTIG ||
        TIFFIsTiled(tif) || compression == COMPRESSION_JPEG || rows->m_width == 0 || rows->m_height == 0 ||
        quint64(TIFFScanlineSize64(tif)) != rowBytes)
        return nullptr;
    if (compression == COMPRESSION_NONE) {
        const quint64 fileSize = quint64(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
        if (rowBytes > fileSize || quint64(rows->m_height) > fileSize / rowBytes)
            return nullptr;
    }
    rows->m_channels = spp;
    rows->m_bits = bps;
    metadata.readTiffMetadata(tif, &path);
    return rows;
}

TiffRows::~TiffRows()
{
    if (m_tiff)
        TIFFClose(m_tiff);
}

bool TiffRows::read(quint32 count, unsigned char* rows)
{
    if (!m_tiff || count > m_height - m_next)
        return false;
    const quint64 rowBytes = quint64(m_width) * quint64(m_channels) * quint64(m_bits / 8);
    for (quint32 i = 0; i < count; ++i, ++m_next)
        if (TIFFReadScanline(m_tiff, rows + i * rowBytes, m_next, 0) != 1)
            return false;
    return true;
}
