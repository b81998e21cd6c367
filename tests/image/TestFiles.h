#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

// Small helpers for tests that write, read and damage files.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Offset of the 12-byte entry of `tag` in the first directory of a classic little-endian TIFF,
// or -1.
inline int tiffEntryOffset(const QByteArray& tiff, quint16 tag)
{
    const char* p = tiff.constData();
    const quint32 ifd = qFromLittleEndian<quint32>(p + 4);
    const quint16 count = qFromLittleEndian<quint16>(p + ifd);
    for (quint16 i = 0; i < count; ++i) {
        const int entry = int(ifd + 2 + 12 * i);
        if (qFromLittleEndian<quint16>(p + entry) == tag)
            return entry;
    }
    return -1;
}

// Overwrites the value of a one-value SHORT or LONG entry (its type decides the width).
inline bool patchTiffEntry(QByteArray& tiff, quint16 tag, quint32 value)
{
    const int entry = tiffEntryOffset(tiff, tag);
    if (entry < 0)
        return false;
    const quint16 type = qFromLittleEndian<quint16>(tiff.constData() + entry + 2);
    if (type == 3)
        qToLittleEndian<quint16>(quint16(value), tiff.data() + entry + 8);
    else
        qToLittleEndian<quint32>(value, tiff.data() + entry + 8);
    return true;
}
