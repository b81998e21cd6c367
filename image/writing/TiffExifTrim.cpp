#include "image/writing/TiffExifTrim.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace TiffExifTrim {

namespace {

constexpr quint16 cExifIfdTag = 34665;
constexpr quint16 cLong = 4;
constexpr quint16 cIfd = 13;
constexpr quint64 cEntryBytes = 12;

bool readAt(int fd, quint64 offset, void* into, std::size_t bytes)
{
    auto* at = static_cast<char*>(into);
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, at, bytes, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        offset += quint64(n);
        bytes -= std::size_t(n);
    }
    return true;
}

bool writeAt(int fd, quint64 offset, const void* from, std::size_t bytes)
{
    const auto* at = static_cast<const char*>(from);
    while (bytes > 0) {
        const ssize_t n = ::pwrite(fd, at, bytes, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        offset += quint64(n);
        bytes -= std::size_t(n);
    }
    return true;
}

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
    if (offset < 8 || offset > size || size - offset < 2 || !readAt(fd, offset, head, 2))
        return false;
    const quint64 count = order.u16(head);
    const quint64 length = 2 + count * cEntryBytes + 4;
    if (length > size - offset)
        return false;
    bytes.resize(std::size_t(length));
    return readAt(fd, offset, bytes.data(), bytes.size());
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
    if (!readAt(fd, 0, header, sizeof header)) {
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
    if (!writeAt(fd, exifOffset, kept.data(), kept.size())) {
        *why = QCoreApplication::translate("TiffExifTrim", "the file could not be written");
        return false;
    }
    return true;
}

} // namespace TiffExifTrim
