#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <cstring>

// Files that say which colour space they hold through their own format, not by an embedded
// profile: PNG files with colour-space chunks in a chosen order, Exif blocks with a ColorSpace
// entry and an InteropIndex for JPEG files, and TIFF files holding such an Exif directory.
namespace DeclaredColourFiles {

inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray length(4, '\0'), crc(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    qToBigEndian<quint32>(crc32(type + data), crc.data());
    return length + type + data + crc;
}

// The zlib stream of bytes (qCompress puts the length in front of it).
inline QByteArray zlibStream(const QByteArray& bytes)
{
    return qCompress(bytes).mid(4);
}

// An sRGB chunk of rendering intent 0 (perceptual).
inline QByteArray srgbChunk()
{
    return pngChunk("sRGB", QByteArray(1, '\0'));
}

inline QByteArray iccpChunk(const QByteArray& profile)
{
    return pngChunk("iCCP", QByteArray("profile\0\0", 9) + zlibStream(profile));
}

// A gAMA chunk of the encoding exponent in hundred-thousandths (45455 for 1/2.2).
inline QByteArray gamaChunk(quint32 gamma)
{
    QByteArray data(4, '\0');
    qToBigEndian<quint32>(gamma, data.data());
    return pngChunk("gAMA", data);
}

// A cHRM chunk of the white, red, green and blue x, y given.
inline QByteArray chrmChunk(const double whiteRedGreenBlue[8])
{
    QByteArray data(32, '\0');
    for (int i = 0; i < 8; ++i)
        qToBigEndian<quint32>(quint32(whiteRedGreenBlue[i] * 100000.0 + 0.5), data.data() + 4 * i);
    return pngChunk("cHRM", data);
}

// The chunk with its checksum spoilt, as a bit flipped in transit leaves it.
inline QByteArray damagedChunk(QByteArray chunk)
{
    chunk[chunk.size() - 1] = char(chunk.at(chunk.size() - 1) ^ 0x5A);
    return chunk;
}

// An 8-bit PNG of `width` pixels in one row, three samples a pixel (or the first of each three,
// grey), with the chunks given put between its header and its data.
inline QByteArray png(const QByteArray& samples, bool grey, const QList<QByteArray>& chunks)
{
    const int channels = grey ? 1 : 3;
    const int width = samples.size() / 3;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(1u, header.data() + 4);
    header[8] = 8;
    header[9] = grey ? 0 : 2;
    QByteArray row(1, '\0');
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c)
            row += samples.at(x * 3 + c);
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    file += pngChunk("IHDR", header);
    for (const QByteArray& chunk : chunks)
        file += chunk;
    file += pngChunk("IDAT", zlibStream(row));
    file += pngChunk("IEND", QByteArray());
    return file;
}

// A little-endian IFD entry: tag, type, count and the four bytes of its value field.
inline QByteArray ifdEntry(quint16 tag, quint16 type, quint32 count, quint32 value)
{
    QByteArray entry(12, '\0');
    qToLittleEndian<quint16>(tag, entry.data());
    qToLittleEndian<quint16>(type, entry.data() + 2);
    qToLittleEndian<quint32>(count, entry.data() + 4);
    if (type == 3 && count == 1)
        qToLittleEndian<quint16>(quint16(value), entry.data() + 8);
    else
        qToLittleEndian<quint32>(value, entry.data() + 8);
    return entry;
}

// A little-endian IFD of the entries given (in ascending tag order) and no next directory.
inline QByteArray ifd(const QList<QByteArray>& entries)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(quint16(entries.size()), bytes.data());
    for (const QByteArray& e : entries)
        bytes += e;
    return bytes + QByteArray(4, '\0');
}

// The Exif directory, at offset `at` of a little-endian TIFF structure, holding ColorSpace and,
// where interopIndex is given, the Interoperability directory right after it with that
// InteropIndex (three letters).
inline QByteArray exifDirectories(quint32 at, quint16 colorSpace, const char* interopIndex)
{
    QList<QByteArray> entries = {ifdEntry(0xA001, 3, 1, colorSpace)};
    if (interopIndex)
        entries << ifdEntry(0xA005, 4, 1, at + 2 + 12 * 2 + 4);
    QByteArray bytes = ifd(entries);
    if (interopIndex) {
        quint32 text = 0;
        std::memcpy(&text, interopIndex, 3);
        bytes += ifd({ifdEntry(0x0001, 2, 4, qFromLittleEndian<quint32>(&text))});
    }
    return bytes;
}

// The APP1 payload of a JPEG ("Exif\0\0" and a little-endian TIFF structure) whose Exif
// directory holds only ColorSpace and, where interopIndex is given, the pointer to an
// Interoperability directory with that InteropIndex.
inline QByteArray exifBlock(quint16 colorSpace, const char* interopIndex)
{
    QByteArray tiff("II\x2A\0\x08\0\0\0", 8);
    // The first directory: one entry, the Exif directory's offset (8 + 18 = 26).
    tiff += ifd({ifdEntry(0x8769, 4, 1, 26)});
    tiff += exifDirectories(26, colorSpace, interopIndex);
    return QByteArray("Exif\0\0", 6) + tiff;
}

inline QByteArray exifColorSpaceBlock(quint16 colorSpace)
{
    return exifBlock(colorSpace, nullptr);
}

// An 8-bit little-endian TIFF of one row, three samples a pixel (or the first of each three,
// grey), with an Exif directory as exifBlock() makes it.
inline QByteArray tiffWithExif(const QByteArray& samples, bool grey, quint16 colorSpace,
                               const char* interopIndex)
{
    const quint32 channels = grey ? 1 : 3, width = quint32(samples.size() / 3);
    QByteArray pixels;
    for (quint32 x = 0; x < width; ++x)
        pixels += samples.mid(int(x * 3), int(channels));
    const int entries = 11;
    const quint32 first = 8, bits = first + 2 + 12 * entries + 4, exif = bits + 6;
    const QByteArray directories = exifDirectories(exif, colorSpace, interopIndex);
    const quint32 data = exif + quint32(directories.size());
    QByteArray tiff("II\x2A\0\x08\0\0\0", 8);
    tiff += ifd({ifdEntry(256, 4, 1, width), ifdEntry(257, 4, 1, 1),
                 ifdEntry(258, 3, channels, grey ? 8 : bits), ifdEntry(259, 3, 1, 1),
                 ifdEntry(262, 3, 1, grey ? 1 : 2), ifdEntry(273, 4, 1, data), ifdEntry(277, 3, 1, channels),
                 ifdEntry(278, 4, 1, 1), ifdEntry(279, 4, 1, quint32(pixels.size())), ifdEntry(284, 3, 1, 1),
                 ifdEntry(0x8769, 4, 1, exif)});
    tiff += QByteArray("\x08\0\x08\0\x08\0", 6);
    tiff += directories;
    return tiff + pixels;
}

// The JPEG with an APP1 segment of `payload` right after its start marker.
inline QByteArray withApp1(const QByteArray& jpeg, const QByteArray& payload)
{
    QByteArray segment("\xFF\xE1", 2);
    QByteArray length(2, '\0');
    qToBigEndian<quint16>(quint16(payload.size() + 2), length.data());
    return jpeg.left(2) + segment + length + payload + jpeg.mid(2);
}

} // namespace DeclaredColourFiles
