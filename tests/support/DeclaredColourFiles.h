#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <cstring>

// Files that say which colour space they hold through their own format, not by an embedded
// profile: PNG files with colour-space chunks in a chosen order, and Exif blocks with a
// ColorSpace entry for JPEG files.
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

// The APP1 payload of a JPEG ("Exif\0\0" and a little-endian TIFF structure) whose Exif
// directory holds only ColorSpace.
inline QByteArray exifColorSpaceBlock(quint16 colorSpace)
{
    unsigned char tiff[8 + 2 + 12 + 4 + 2 + 12 + 4] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // The first directory: one entry, the Exif directory's offset (26).
    const unsigned char first[] = {1, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 26, 0, 0, 0};
    // The Exif directory: ColorSpace (40961), one SHORT.
    const unsigned char exif[] = {1, 0, 0x01, 0xA0, 3, 0, 1, 0, 0, 0};
    std::memcpy(tiff + 8, first, sizeof first);
    std::memcpy(tiff + 26, exif, sizeof exif);
    tiff[36] = static_cast<unsigned char>(colorSpace & 0xFF);
    tiff[37] = static_cast<unsigned char>(colorSpace >> 8);
    return QByteArray("Exif\0\0", 6) + QByteArray(reinterpret_cast<const char*>(tiff), int(sizeof tiff));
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
