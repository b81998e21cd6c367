/*
 * Edits the Exif directory of a classic TIFF through a file descriptor, without libtiff. It reads
 * the header for the byte order, the magic 42 and the first directory's offset, finds the Exif
 * pointer entry (tag 34665) there, and reads the Exif directory whole. Removal rebuilds that
 * directory without the chosen entries and writes it over itself; setting a SHORT overwrites only
 * the four value bytes of the matching entry. Each public call reads everything afresh and keeps
 * no state.
 */
#include "image/writing/TiffExifTrim.h"

#include "image/core/ByteView.h"
#include "image/tiff/TiffOpen.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace TiffExifTrim {

namespace {

constexpr quint16 cExifIfdTag = 34665;
constexpr quint16 cShort = 3;
constexpr quint16 cLong = 4;
constexpr quint16 cIfd = 13;
// Each directory entry is 12 bytes: tag (2), type (2), count (4) and a value or offset (4).
constexpr quint64 cEntryBytes = 12;

// The directory at offset: its count, entries and next-directory offset, all within size.
bool readDirectory(int fd, quint64 offset, quint64 size, bool big, std::vector<uchar>& bytes)
{
    uchar head[2];
    quint16 count = 0;
    // Offset 8 is the first byte after the header, so a directory cannot overlap it. The
    // subtractions follow the offset ≤ size check, so they cannot wrap.
    if (offset < 8 || offset > size || size - offset < 2 || !readFileBytes(fd, head, 2, offset) ||
        !ByteView(head, 2, big).u16(0, &count))
        return false;
    // The length covers the count, the entries and the 4-byte next-directory offset. For example,
    // 3 entries give 2 + 36 + 4 = 42 bytes, all of which must lie before the end of the file.
    const quint64 length = 2 + quint64(count) * cEntryBytes + 4;
    if (length > size - offset)
        return false;
    bytes.resize(std::size_t(length));
    return readFileBytes(fd, bytes.data(), bytes.size(), offset);
}

// The Exif directory of the classic TIFF behind fd, read whole, with where it lies and the
// file's byte order; offset 0 where the file has none. False, with the reason, where the file is
// not a classic TIFF whose first directory and Exif directory lie within it.
bool readExifDirectory(int fd, quint32* offset, bool* bigEndian, std::vector<uchar>& exif, QString* why)
{
    *offset = 0;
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
    const bool big = header[0] == 'M' && header[1] == 'M';
    *bigEndian = big;
    if (!big && (header[0] != 'I' || header[1] != 'I')) {
        *why = QCoreApplication::translate("TiffExifTrim", "the file is not a TIFF");
        return false;
    }
    const ByteView head(header, sizeof header, big);
    quint16 magic = 0;
    quint32 firstOffset = 0;
    // Magic 42 marks a classic TIFF with 32-bit offsets; any other value, including 43 for
    // BigTIFF, is refused.
    if (!head.u16(2, &magic) || magic != 42 || !head.u32(4, &firstOffset)) {
        *why = QCoreApplication::translate("TiffExifTrim", "the file is not a classic TIFF");
        return false;
    }
    std::vector<uchar> first;
    if (!readDirectory(fd, firstOffset, size, big, first)) {
        *why = QCoreApplication::translate("TiffExifTrim",
                                           "the first directory of the file lies beyond its end");
        return false;
    }
    // Each directory was read whole: every entry lies within its view.
    const ByteView firstView(first.data(), first.size(), big);
    quint16 firstCount = 0;
    firstView.u16(0, &firstCount);
    quint32 exifOffset = 0;
    // Every entry is examined, so when several carry the Exif tag, the last well-formed one wins.
    // Entries of another type or count are passed over.
    for (quint64 i = 0; i < firstCount; ++i) {
        const quint64 entry = 2 + i * cEntryBytes;
        quint16 tag = 0, type = 0;
        quint32 count = 0, value = 0;
        if (firstView.u16(entry, &tag) && tag == cExifIfdTag && firstView.u16(entry + 2, &type) &&
            (type == cLong || type == cIfd) && firstView.u32(entry + 4, &count) && count == 1 &&
            firstView.u32(entry + 8, &value))
            exifOffset = value;
    }
    // Having no Exif directory is not a failure: the result is true with *offset left at 0, which
    // both callers take as nothing to do.
    if (exifOffset == 0)
        return true;
    if (!readDirectory(fd, exifOffset, size, big, exif)) {
        *why =
            QCoreApplication::translate("TiffExifTrim", "the Exif directory of the file lies beyond its end");
        return false;
    }
    *offset = exifOffset;
    return true;
}

} // namespace

bool removeExifEntries(int fd, std::initializer_list<quint16> tags, QString* why)
{
    quint32 exifOffset = 0;
    bool big = false;
    std::vector<uchar> exif;
    if (!readExifDirectory(fd, &exifOffset, &big, exif, why))
        return false;
    if (exifOffset == 0)
        return true;
    const ByteView exifView(exif.data(), exif.size(), big);
    quint16 count = 0;
    exifView.u16(0, &count);
    // The buffer is the same size as the original and zero-filled, so once entries are removed,
    // the freed bytes at its end are zeros.
    std::vector<uchar> kept(exif.size(), 0);
    quint16 keptCount = 0;
    for (quint64 i = 0; i < count; ++i) {
        const quint64 entry = 2 + i * cEntryBytes;
        quint16 tag = 0;
        exifView.u16(entry, &tag);
        if (std::find(tags.begin(), tags.end(), tag) != tags.end())
            continue;
        std::copy(exif.data() + entry, exif.data() + entry + cEntryBytes,
                  kept.data() + 2 + keptCount * cEntryBytes);
        ++keptCount;
    }
    // When nothing matched, the file is not written.
    if (keptCount == count)
        return true;
    if (big)
        qToBigEndian(keptCount, kept.data());
    else
        qToLittleEndian(keptCount, kept.data());
    // Example: with 5 entries and 2 removed, the next-directory offset at 2 + 60 = 62 moves to 2 +
    // 36 = 38, and bytes 42 to 65 stay zero.
    const uchar* next = exif.data() + 2 + quint64(count) * cEntryBytes;
    std::copy(next, next + 4, kept.data() + 2 + quint64(keptCount) * cEntryBytes);
    // The whole rebuilt directory is written in one go at its old offset, so the first directory's
    // pointer to it stays right.
    if (!writeFileBytes(fd, kept.data(), kept.size(), exifOffset)) {
        *why = QCoreApplication::translate("TiffExifTrim", "the file could not be written");
        return false;
    }
    return true;
}

bool setExifShort(int fd, quint16 tag, quint16 value, QString* why)
{
    quint32 exifOffset = 0;
    bool big = false;
    std::vector<uchar> exif;
    if (!readExifDirectory(fd, &exifOffset, &big, exif, why))
        return false;
    const ByteView exifView(exif.data(), exif.size(), big);
    quint16 count = 0;
    exifView.u16(0, &count);
    // An exifOffset of 0 skips the loop, so a file without an Exif directory is left untouched and
    // true is returned.
    for (quint64 i = 0; exifOffset != 0 && i < count; ++i) {
        const quint64 entry = 2 + i * cEntryBytes;
        quint16 found = 0, type = 0;
        quint32 values = 0;
        exifView.u16(entry, &found);
        exifView.u16(entry + 2, &type);
        exifView.u32(entry + 4, &values);
        // Only an entry of type SHORT holding one value is changed; an entry with the tag but
        // another type is left as it is.
        if (found != tag || type != cShort || values != 1)
            continue;
        // The value sits in the entry, in its first two bytes; the other two stay zero.
        uchar field[4] = {0, 0, 0, 0};
        if (big)
            qToBigEndian(value, field);
        else
            qToLittleEndian(value, field);
        // entry is the entry's offset inside the directory, so exifOffset + entry + 8 is its value
        // field in the file.
        if (!writeFileBytes(fd, field, sizeof field, exifOffset + entry + 8)) {
            *why = QCoreApplication::translate("TiffExifTrim", "the file could not be written");
            return false;
        }
        return true;
    }
    return true;
}

} // namespace TiffExifTrim
