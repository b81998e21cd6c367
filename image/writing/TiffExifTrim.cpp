#include "image/writing/TiffExifTrim.h"

#include "image/tiff/TiffOpen.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace TiffExifTrim {

namespace {

constexpr quint16 cExifIfdTag = 34665;
constexpr quint16 cLong = 4;
constexpr quint16 cIfd = 13;
constexpr quint64 cEntryBytes = 12;

struct Order
{
    bool big = false;
    quint16 u16(const uchar* p) const { return big ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]); }
    quint32 u32(const uchar* p) const
    {
        return big ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                   : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
    }
    void put16(uchar* p, quint16 v) const
    {
        p[big ? 0 : 1] = uchar(v >> 8);
        p[big ? 1 : 0] = uchar(v);
    }
};

// The directory at offset: its count, entries and next-directory offset, all within size.
bool readDirectory(int fd, quint64 offset, quint64 size, const Order& order, std::vector<uchar>& bytes)
{
    uchar head[2];
    if (offset < 8 || offset > size || size - offset < 2 || !readFileBytes(fd, head, 2, offset))
        return false;
    const quint64 count = order.u16(head);
    const quint64 length = 2 + count * cEntryBytes + 4;
    if (length > size - offset)
        return false;
    bytes.resize(std::size_t(length));
    return readFileBytes(fd, bytes.data(), bytes.size(), offset);
}

} // namespace

bool removeExifEntries(int fd, std::initializer_list<quint16> tags, QString* why)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 8) {
        *why = QCoreApplication::translate("TiffExifTrim", "the file is too short to be a TIFF");
        return false;
    }
    const quint64 size = quint64(st.st_size);
    uchar header[8];
    if (!readFileBytes(fd, header, sizeof header, 0)) {
        *why = QCoreApplication::translate("TiffExifTrim", "the file could not be read");
        return false;
    }
    Order order;
    if (header[0] == 'M' && header[1] == 'M')
        order.big = true;
    else if (header[0] != 'I' || header[1] != 'I') {
        *why = QCoreApplication::translate("TiffExifTrim", "the file is not a TIFF");
        return false;
    }
    if (order.u16(header + 2) != 42) {
        *why = QCoreApplication::translate("TiffExifTrim", "the file is not a classic TIFF");
        return false;
    }
    std::vector<uchar> first;
    if (!readDirectory(fd, order.u32(header + 4), size, order, first)) {
        *why = QCoreApplication::translate("TiffExifTrim",
                                           "the first directory of the file lies beyond its end");
        return false;
    }
    quint64 exifOffset = 0;
    const quint64 firstCount = order.u16(first.data());
    for (quint64 i = 0; i < firstCount; ++i) {
        const uchar* entry = first.data() + 2 + i * cEntryBytes;
        const quint16 type = order.u16(entry + 2);
        if (order.u16(entry) == cExifIfdTag && (type == cLong || type == cIfd) && order.u32(entry + 4) == 1)
            exifOffset = order.u32(entry + 8);
    }
    if (exifOffset == 0)
        return true;
    std::vector<uchar> exif;
    if (!readDirectory(fd, exifOffset, size, order, exif)) {
        *why =
            QCoreApplication::translate("TiffExifTrim", "the Exif directory of the file lies beyond its end");
        return false;
    }
    const quint64 count = order.u16(exif.data());
    std::vector<uchar> kept(exif.size(), 0);
    quint64 keptCount = 0;
    for (quint64 i = 0; i < count; ++i) {
        const uchar* entry = exif.data() + 2 + i * cEntryBytes;
        if (std::find(tags.begin(), tags.end(), order.u16(entry)) != tags.end())
            continue;
        std::copy(entry, entry + cEntryBytes, kept.data() + 2 + keptCount * cEntryBytes);
        ++keptCount;
    }
    if (keptCount == count)
        return true;
    order.put16(kept.data(), quint16(keptCount));
    const uchar* next = exif.data() + 2 + count * cEntryBytes;
    std::copy(next, next + 4, kept.data() + 2 + keptCount * cEntryBytes);
    if (!writeFileBytes(fd, kept.data(), kept.size(), exifOffset)) {
        *why = QCoreApplication::translate("TiffExifTrim", "the file could not be written");
        return false;
    }
    return true;
}

} // namespace TiffExifTrim
