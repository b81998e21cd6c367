#pragma once

// Appenders of big-endian values, for tests and benchmarks that write binary files byte by byte.

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace bigendian {

inline void be16(QByteArray& b, quint16 v)
{
    char s[2];
    qToBigEndian(v, s);
    b.append(s, 2);
}

inline void be32(QByteArray& b, quint32 v)
{
    char s[4];
    qToBigEndian(v, s);
    b.append(s, 4);
}

inline void be64(QByteArray& b, quint64 v)
{
    char s[8];
    qToBigEndian(v, s);
    b.append(s, 8);
}

inline void beF32(QByteArray& b, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    be32(b, bits);
}

inline void beF64(QByteArray& b, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    be64(b, bits);
}

} // namespace bigendian
