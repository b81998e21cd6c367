/*
 * Reads camera details from TIFF-style directories, each a 2-byte entry count followed by 12-byte
 * entries of tag, type, value count and a 4-byte field holding the value or an offset to it.
 * loadExifFromTiffBuffer walks a buffer's first directory for resolution, orientation, make and
 * model, and hands the Exif directory on to loadExifFromIfdBuffer; loadExifFromTiffFile reads the
 * same entries from a file. Both go through readExifEntries, which reports the Interoperability
 * directory's offset for readInteropIndex to read afterwards. Offsets count from the start of the
 * buffer or file.
 */
#include "image/exif/ExifParsers.h"

#include "image/core/ByteView.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

enum : quint16
{
    cTagMake = 271,
    cTagModel = 272,
    cTagOrientation = 274,
    cTagXResolution = 282,
    cTagYResolution = 283,
    cTagResolutionUnit = 296,
    cTagExposureTime = 33434,
    cTagFNumber = 33437,
    cTagExifIfd = 34665,
    cTagIsoSpeed = 34855,
    cTagShutterSpeed = 37377,
    cTagAperture = 37378,
    cTagFocalLength = 37386,
    cTagColorSpace = 40961,
    cTagInteropIfd = 40965,
    cTagInteropIndex = 1,
};
constexpr quint16 cTypeAscii = 2;
constexpr quint16 cTypeShort = 3;
constexpr quint16 cTypeLong = 4;
constexpr quint16 cTypeRational = 5;
constexpr quint16 cTypeIfd = 13;

// Tags whose single rational goes to an ExifInfo field; null for every other tag, which
// readExifEntries then tests one by one.
ExifInfo::Rational* rationalField(ExifInfo* exif, quint16 tag)
{
    switch (tag) {
    case cTagExposureTime: return &exif->exposureTime;
    case cTagFNumber: return &exif->fNumber;
    case cTagShutterSpeed: return &exif->shutterSpeedValue;
    case cTagAperture: return &exif->apertureValue;
    case cTagFocalLength: return &exif->focalLength;
    default: return nullptr;
    }
}

quint32 get32(const uchar* p, bool big)
{
    return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

quint16 get16(const uchar* p, bool big)
{
    return big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
}

// Unsigned rationals above 2^31 - 1 (writers use denominators of 2^31) are halved until they
// fit the signed fields, which keeps their value.
bool readPairs(const uchar* buffer, bool big, uint count, ExifInfo::Rational* out, bool isSigned = false)
{
    if (!buffer || !out)
        return false;
    for (uint i = 0; i < count; ++i) {
        quint32 numerator = get32(buffer + 8 * quint64(i), big);
        quint32 denominator = get32(buffer + 8 * quint64(i) + 4, big);
        // For example 4000000000/2147483648 is halved once to 2000000000/1073741824, both within
        // the signed range. Signed pairs are cast as they stand, so a stored 0xFFFFFFFF becomes
        // -1.
        while (!isSigned && (numerator > 0x7FFFFFFFu || denominator > 0x7FFFFFFFu)) {
            numerator >>= 1;
            denominator >>= 1;
        }
        out[i].numerator = qint32(numerator);
        out[i].denominator = qint32(denominator);
    }
    return true;
}

bool readPairsFromFile(QFile* file, quint64 offset, bool big, uint count, ExifInfo::Rational* out,
                       bool isSigned = false)
{
    if (!file || !out || offset > quint64(std::numeric_limits<qint64>::max()) || !file->seek(qint64(offset)))
        return false;
    const qint64 bytes = 8 * qint64(count);
    // A count whose bytes exceed the whole file is refused before anything is read; a short read
    // at the file's end is caught next.
    if (bytes > file->size())
        return false;
    const QByteArray data = file->read(bytes);
    if (data.size() != bytes)
        return false;
    return readPairs(reinterpret_cast<const uchar*>(data.constData()), big, count, out, isSigned);
}

// One IFD's Exif entries; rational(offset, out, isSigned) reads the pair a value field points to.
// The Interoperability directory's offset goes to interop (0 where there is none): the caller
// reads it where it has the bytes.
template <typename ReadRational>
void readExifEntries(ExifInfo* exif, const uchar* entries, quint32 count, bool big, ReadRational rational,
                     quint32* interop)
{
    *interop = 0;
    for (quint32 i = 0; i < count; ++i) {
        const uchar* e = entries + 12 * quint64(i);
        const quint16 tag = get16(e, big);
        // Only entries with exactly one value are read, so each value sits in, or behind, the
        // 4-byte field at e + 8.
        if (get32(e + 4, big) != 1)
            continue;
        if (ExifInfo::Rational* field = rationalField(exif, tag)) {
            ExifInfo::Rational value;
            // The shutter speed is the one signed rational here; a pair that cannot be read leaves
            // the field as it was.
            if (rational(get32(e + 8, big), &value, tag == cTagShutterSpeed))
                *field = value;
        } else if (tag == cTagIsoSpeed) {
            // The ISO value is taken from the field's first two bytes, whatever the entry's type.
            exif->isoSpeedRatings = get16(e + 8, big);
        } else if (tag == cTagColorSpace && get16(e + 2, big) == cTypeShort) {
            exif->colorSpace = get16(e + 8, big);
        } else if (tag == cTagInteropIfd &&
                   (get16(e + 2, big) == cTypeLong || get16(e + 2, big) == cTypeIfd)) {
            *interop = get32(e + 8, big);
        }
    }
}

// The InteropIndex of the Interoperability directory at offset in view: a text of three letters
// and its zero, held in the entry itself. The directory points nowhere further.
void readInteropIndex(ExifInfo* exif, const ByteView& view, quint64 offset)
{
    quint16 count = 0;
    if (!view.u16(offset, &count))
        return;
    for (quint32 i = 0; i < count; ++i) {
        const quint64 e = offset + 2 + 12 * quint64(i);
        quint16 tag = 0, type = 0;
        quint32 n = 0;
        if (!view.contains(e, 12))
            return;
        view.u16(e, &tag);
        view.u16(e + 2, &type);
        view.u32(e + 4, &n);
        // Three letters and a zero fit in the entry's own value field, so the 12 bytes already
        // checked cover the four copied.
        if (tag == cTagInteropIndex && type == cTypeAscii && n == 4 && view.at(e + 8)[3] == 0) {
            std::memcpy(exif->interopIndex, view.at(e + 8), 4);
            return;
        }
    }
}

// The directory at offset of the file, its count and entries, read whole; empty where it does
// not lie within the file.
QByteArray directoryFromFile(QFile* file, quint64 offset, bool big)
{
    uchar countBytes[2];
    // The file is moved back to offset so that the result starts with the count itself, as the
    // callers expect.
    if (offset > quint64(file->size()) || !file->seek(qint64(offset)) ||
        file->read(reinterpret_cast<char*>(countBytes), 2) != 2 || !file->seek(qint64(offset)))
        return QByteArray();
    // For example a count of 3 asks for 2 + 36 = 38 bytes; fewer, at the file's end, give an empty
    // result.
    const qint64 want = 2 + 12 * qint64(get16(countBytes, big));
    const QByteArray ifd = file->read(want);
    return ifd.size() == want ? ifd : QByteArray();
}

} // namespace

namespace ExifParsers {

bool getRationalFromTiffBuf(const uchar* buffer, bool bigEndian, uint count, ExifInfo::Rational* out)
{
    return readPairs(buffer, bigEndian, count, out);
}

bool getSRationalFromTiffBuf(const uchar* buffer, bool bigEndian, uint count, ExifInfo::Rational* out)
{
    return readPairs(buffer, bigEndian, count, out, true);
}

bool getRationalFromTiffFile(QFile* file, quint64 offset, bool bigEndian, uint count, ExifInfo::Rational* out)
{
    return readPairsFromFile(file, offset, bigEndian, count, out);
}

bool getSRationalFromTiffFile(QFile* file, quint64 offset, bool bigEndian, uint count, ExifInfo::Rational* out)
{
    return readPairsFromFile(file, offset, bigEndian, count, out, true);
}

bool getStringFromTiffBuf(const uchar* buffer, uint count, QString* out)
{
    // A text needs at least its terminating zero, so an empty count is refused.
    if (!buffer || !out || count == 0)
        return false;
    // Only the count bytes of the entry are looked at: a text without its terminator is refused.
    uint length = 0;
    while (length < count && buffer[length] != 0)
        ++length;
    // Exactly one zero, at the end: "abc" with count 4 passes, while "ab" followed by two zeros in
    // count 4 stops at length 2 and is refused.
    if (count != length + 1)
        return false;
    *out = QString::fromLatin1(reinterpret_cast<const char*>(buffer), int(length));
    return true;
}

bool loadExifFromTiffFile(ExifInfo* exif, QFile* file, quint64 ifdOffset, bool bigEndian)
{
    if (!exif || !file)
        return false;
    // Unlike the Interoperability directory below, an Exif directory that cannot be read whole
    // makes the load fail.
    const QByteArray ifd = directoryFromFile(file, ifdOffset, bigEndian);
    if (ifd.isEmpty())
        return false;
    const uchar* bytes = reinterpret_cast<const uchar*>(ifd.constData());
    quint32 interop = 0;
    readExifEntries(
        exif, bytes + 2, get16(bytes, bigEndian), bigEndian,
        [&](quint32 offset, ExifInfo::Rational* out, bool isSigned) {
            return readPairsFromFile(file, offset, bigEndian, 1, out, isSigned);
        },
        &interop);
    // The Interoperability directory is read into its own buffer, so its entries are looked up
    // from 0 within it.
    if (interop != 0) {
        const QByteArray interopIfd = directoryFromFile(file, interop, bigEndian);
        readInteropIndex(exif,
                         ByteView(reinterpret_cast<const uchar*>(interopIfd.constData()),
                                  quint64(interopIfd.size()), bigEndian),
                         0);
    }
    return true;
}

bool loadExifFromIfdBuffer(ExifInfo* exif, const uchar* buffer, quint64 ifdOffset, quint64 length,
                                  bool bigEndian)
{
    const ByteView view(buffer, length, bigEndian);
    quint16 count = 0;
    if (!exif || !buffer || !view.u16(ifdOffset, &count))
        return false;
    // Entries that would reach past the buffer are not read.
    const quint32 whole = quint32(std::min<quint64>(count, (length - ifdOffset - 2) / 12));
    quint32 interop = 0;
    readExifEntries(
        exif, buffer + ifdOffset + 2, whole, bigEndian,
        [&](quint32 offset, ExifInfo::Rational* out, bool isSigned) {
            // Offsets point into the whole buffer, not the directory, and each pair is checked to
            // lie within it.
            return view.contains(offset, 8) && readPairs(buffer + offset, bigEndian, 1, out, isSigned);
        },
        &interop);
    if (interop != 0)
        readInteropIndex(exif, view, interop);
    return true;
}

bool loadExifFromTiffBuffer(ExifInfo* exif, const uchar* buffer, quint64 length, QString* make,
                                   QString* model)
{
    if (!exif || !buffer || length < 8)
        return false;
    bool big = false;
    // "MM" marks big-endian data and "II" little-endian; any other start is no TIFF header.
    if (buffer[0] == 'M' && buffer[1] == 'M')
        big = true;
    else if (!(buffer[0] == 'I' && buffer[1] == 'I'))
        return false;
    const ByteView view(buffer, length, big);
    quint16 version = 0;
    quint32 ifd = 0;
    view.u16(2, &version);
    view.u32(4, &ifd);
    if (version != 42)
        return false;
    quint16 count = 0;
    // A first directory that is empty or out of reach still counts as success, with nothing
    // filled.
    if (!view.u16(ifd, &count) || count == 0)
        return true;
    for (quint32 i = 0; i < count; ++i) {
        const quint64 e = quint64(ifd) + 2 + 12 * quint64(i);
        // The walk stops at the first entry that would reach past the buffer; the entries before
        // it stay read.
        if (!view.contains(e, 12))
            break;
        quint16 tag = 0, type = 0;
        quint32 n = 0, value = 0;
        view.u16(e, &tag);
        view.u16(e + 2, &type);
        view.u32(e + 4, &n);
        view.u32(e + 8, &value);
        if (tag == cTagExifIfd) {
            // The Exif directory's offset counts from the buffer's start, and whether it reads or
            // not, the walk goes on.
            loadExifFromIfdBuffer(exif, buffer, value, length, big);
        } else if ((tag == cTagXResolution || tag == cTagYResolution) && type == cTypeRational && n == 1) {
            if (view.contains(value, 8))
                getRationalFromTiffBuf(buffer + value, big, 1,
                                       tag == cTagXResolution ? &exif->xResolution : &exif->yResolution);
        } else if (tag == cTagResolutionUnit && type == cTypeShort && n == 1) {
            view.u16(e + 8, &exif->resolutionUnit);
        } else if (tag == cTagOrientation && type == cTypeShort && n == 1) {
            quint16 orientation = 0;
            // Orientation values outside 1 to 8 leave the field as it was.
            if (view.u16(e + 8, &orientation) && orientation >= 1 && orientation <= 8)
                exif->orientation = orientation;
        } else if ((tag == cTagMake && make) || (tag == cTagModel && model)) {
            if (n == 0 || type != cTypeAscii)
                continue;
            // Texts of up to four bytes are held in the value field itself; longer ones lie at the
            // offset it gives.
            const quint64 at = n <= 4 ? e + 8 : value;
            if (!view.contains(at, n))
                continue;
            QString text;
            if (getStringFromTiffBuf(buffer + at, n, &text))
                *(tag == cTagMake ? make : model) = text;
        }
    }
    return true;
}

} // namespace ExifParsers
