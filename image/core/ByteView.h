#pragma once

#include <QtGlobal>
#include <cstring>

// A read-only window on bytes that came from a file. Every read names its offset and fails
// (returns false and leaves the output alone) when the value does not lie wholly inside.
class ByteView
{
public:
    ByteView(const uchar* data, quint64 size, bool bigEndian = false) : _data(data), _size(data ? size : 0), _big(bigEndian) {}

    quint64 size() const { return _size; }
    bool bigEndian() const { return _big; }
    // True when the bytes [offset, offset + count) lie inside, computed without overflow.
    bool contains(quint64 offset, quint64 count) const { return offset <= _size && count <= _size - offset; }
    const uchar* at(quint64 offset) const { return _data + offset; }

    bool u8(quint64 offset, quint8* out) const
    {
        if (!contains(offset, 1))
            return false;
        *out = _data[offset];
        return true;
    }
    bool u16(quint64 offset, quint16* out) const
    {
        if (!contains(offset, 2))
            return false;
        const uchar* p = _data + offset;
        *out = _big ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
        return true;
    }
    bool u32(quint64 offset, quint32* out) const
    {
        if (!contains(offset, 4))
            return false;
        const uchar* p = _data + offset;
        *out = _big ? (quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3])
                    : (quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]);
        return true;
    }
    bool bytesEqual(quint64 offset, const char* text, quint64 count) const
    {
        return contains(offset, count) && std::memcmp(_data + offset, text, count) == 0;
    }

private:
    const uchar* _data;
    quint64 _size;
    bool _big;
};
