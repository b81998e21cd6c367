#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstring>
#include <vector>

#include <tiffio.h>

// An 8-bit RGB TIFF of one uncompressed strip whose directory (and profile) come before its rows,
// as some writers lay it out: a copy cut anywhere in the rows still opens. With xmpPastTheEnd,
// the directory also holds an XMP packet of that many bytes from the end of the file on.
inline QByteArray directoryFirstTiff(int width, int height, const QByteArray& rgb, const QByteArray& icc,
                                     quint32 xmpPastTheEnd = 0)
{
    const quint16 entries = xmpPastTheEnd > 0 ? 11 : 10;
    const quint32 bitsAt = 8 + 2 + entries * 12 + 4;
    const quint32 iccAt = bitsAt + 6;
    const quint32 rowsAt = iccAt + quint32(icc.size());
    std::vector<char> b(rowsAt, '\0');
    char* p = b.data();
    std::memcpy(p, "II*\0", 4);
    qToLittleEndian<quint32>(8, p + 4);
    qToLittleEndian<quint16>(entries, p + 8);
    int i = 0;
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        char* e = p + 10 + 12 * i++;
        qToLittleEndian<quint16>(tag, e);
        qToLittleEndian<quint16>(type, e + 2);
        qToLittleEndian<quint32>(count, e + 4);
        if (type == 3 && count == 1)
            qToLittleEndian<quint16>(quint16(value), e + 8);
        else
            qToLittleEndian<quint32>(value, e + 8);
    };
    entry(TIFFTAG_IMAGEWIDTH, 4, 1, quint32(width));
    entry(TIFFTAG_IMAGELENGTH, 4, 1, quint32(height));
    entry(TIFFTAG_BITSPERSAMPLE, 3, 3, bitsAt);
    entry(TIFFTAG_COMPRESSION, 3, 1, COMPRESSION_NONE);
    entry(TIFFTAG_PHOTOMETRIC, 3, 1, PHOTOMETRIC_RGB);
    entry(TIFFTAG_STRIPOFFSETS, 4, 1, rowsAt);
    entry(TIFFTAG_SAMPLESPERPIXEL, 3, 1, 3);
    entry(TIFFTAG_ROWSPERSTRIP, 4, 1, quint32(height));
    entry(TIFFTAG_STRIPBYTECOUNTS, 4, 1, quint32(rgb.size()));
    if (xmpPastTheEnd > 0)
        entry(TIFFTAG_XMLPACKET, 1, xmpPastTheEnd, rowsAt + quint32(rgb.size()));
    entry(TIFFTAG_ICCPROFILE, 7, quint32(icc.size()), iccAt);
    for (int k = 0; k < 3; ++k)
        qToLittleEndian<quint16>(8, p + bitsAt + 2 * k);
    std::memcpy(p + iccAt, icc.constData(), size_t(icc.size()));
    return QByteArray(b.data(), int(b.size())) + rgb;
}
