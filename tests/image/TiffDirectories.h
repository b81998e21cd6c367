#pragma once

#include <QByteArray>
#include <QtEndian>

// TIFF files whose directories point to more directories than any writer makes, built byte by
// byte: what a walk over the directories must bound.

// A BigTIFF whose one directory holds one SubIFD entry of `count` LONGs
// that lie in its field: 52 bytes.
inline QByteArray subIfdClaiming(quint64 count)
{
    uchar b[52] = {'I', 'I'};
    qToLittleEndian<quint16>(43, b + 2);
    qToLittleEndian<quint16>(8, b + 4);
    qToLittleEndian<quint64>(16, b + 8);
    qToLittleEndian<quint64>(1, b + 16);
    qToLittleEndian<quint16>(330, b + 24);
    qToLittleEndian<quint16>(4, b + 26);
    qToLittleEndian<quint64>(count, b + 28);
    return QByteArray(reinterpret_cast<const char*>(b), int(sizeof b));
}

// A TIFF whose one directory holds `entries` SubIFD entries, each listing
// the same 64 directories: the directory itself.
inline QByteArray sharedSubIfdList(int entries)
{
    const quint32 listAt = 8 + 2 + 12 * quint32(entries) + 4;
    QByteArray bytes(int(listAt + 64 * 4), '\0');
    uchar* b = reinterpret_cast<uchar*>(bytes.data());
    b[0] = b[1] = 'I';
    qToLittleEndian<quint16>(42, b + 2);
    qToLittleEndian<quint32>(8, b + 4);
    qToLittleEndian<quint16>(quint16(entries), b + 8);
    for (int i = 0; i < entries; ++i) {
        uchar* e = b + 10 + 12 * i;
        qToLittleEndian<quint16>(330, e);
        qToLittleEndian<quint16>(4, e + 2);
        qToLittleEndian<quint32>(64, e + 4);
        qToLittleEndian<quint32>(listAt, e + 8);
    }
    for (int k = 0; k < 64; ++k)
        qToLittleEndian<quint32>(8, b + listAt + 4 * quint32(k));
    return bytes;
}
