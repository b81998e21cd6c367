#include "image/tiff/TiffTagBounds.h"

#include "colour/maths/files/ProfileLimit.h"
#include "image/core/ContainerLimits.h"
#include "image/core/LoadReasons.h"
#include "image/tiff/TiffOpen.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

constexpr quint16 cTagIccProfile = 34675;

quint64 numberAt(const uchar* p, int bytes, bool big)
{
    switch (bytes) {
    case 2: return big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    case 4: return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    default: return big ? qFromBigEndian<quint64>(p) : qFromLittleEndian<quint64>(p);
    }
}

// The bytes of one value of a TIFF type; 0 for a type libtiff does not know, whose values it
// reads none of.
quint64 typeBytes(quint16 type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;     // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                     // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;   // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: case 16: case 17: case 18: return 8; // rationals, DOUBLE, 8-byte
    default: return 0;
    }
}

// The arrays of where the strips or tiles lie: libtiff reads no more of them than the image has
// strips or tiles, so their size follows the pixels, which may be large.
bool locatesPixels(quint16 tag)
{
    return tag == 273 || tag == 279 || tag == 324 || tag == 325;
}

// The tags the pixels or their colours are read by: the image's size and samples, their
// compression and coding, resolution and orientation, the transfer curves and the profile.
// Without one of them the picture would be read otherwise than it is meant.
bool neededForPixels(quint16 tag)
{
    switch (tag) {
    case 256: case 257: case 258: case 259: case 262: case 266: case 273: case 274: case 277:
    case 278: case 279: case 282: case 283: case 284: case 296: case 301: case 317: case 320:
    case 322: case 323: case 324: case 325: case 338: case 339: case 340: case 341: case 347:
    case 512: case 513: case 514: case 515: case 517: case 518: case 519: case 520: case 521:
    case 529: case 530: case 531: case 532: case cTagIccProfile:
        return true;
    default:
        return false;
    }
}

// The most the program reads of a tag's value. The other tags the pixels are read by hold a
// value a sample or a curve of 2^16 entries for each colour (384 KB at most): the bound of a
// metadata block is far beyond what any of them needs.
quint64 limitOf(quint16 tag, quint16 type)
{
    if (locatesPixels(tag))
        return std::numeric_limits<quint64>::max();
    if (tag == cTagIccProfile)
        return cMaxProfileBytes;
    if (type == 2)
        return cMaxMetadataTextBytes;
    return cMaxMetadataBlockBytes;
}

// Megabytes for the words of a refusal, rounded up so that a value over a limit never reads
// as the limit.
quint64 megabytes(quint64 bytes)
{
    return bytes / (1u << 20) + (bytes % (1u << 20) != 0);
}

QString tooLarge(quint16 tag, quint64 bytes, quint64 limit)
{
    if (tag == cTagIccProfile)
        return QCoreApplication::translate(
                   "Image", "the TIFF file's ICC profile (tag 34675) holds %1 MB, more than the program reads (%2 MB)")
            .arg(megabytes(bytes))
            .arg(limit >> 20);
    return QCoreApplication::translate("Image", "the TIFF tag %1 holds %2 MB, more than the program reads for it (%3 MB)")
        .arg(tag)
        .arg(megabytes(bytes))
        .arg(limit >> 20);
}

bool readAt(int fd, quint64 offset, uchar* to, quint64 count, quint64 fileSize)
{
    return offset <= fileSize && count <= fileSize - offset && readFileBytes(fd, to, count, offset);
}

// The byte order, the form and the first directory's offset of a TIFF; with cameraMarks, also of
// the camera raws that change only the TIFF's mark (ORF, RW2). False for any other file.
bool readHeader(int fd, quint64 fileSize, bool cameraMarks, bool* big, bool* bigTiff, quint64* first)
{
    uchar head[16];
    if (!readAt(fd, 0, head, 8, fileSize) || !(head[0] == head[1] && (head[0] == 'I' || head[0] == 'M')))
        return false;
    *big = head[0] == 'M';
    const quint64 mark = numberAt(head + 2, 2, *big);
    *bigTiff = mark == 43;
    if (*bigTiff) {
        if (!readAt(fd, 8, head + 8, 8, fileSize))
            return false;
        *first = numberAt(head + 8, 8, *big);
        return true;
    }
    *first = numberAt(head + 4, 4, *big);
    return mark == 42 || (cameraMarks && (mark == 0x4F52 || mark == 0x5352 || mark == 0x55));
}

// The entries of the directory at `at`, read whole; false where they do not lie within the file.
// A classic directory holds at most 65535 entries; libtiff refuses a BigTIFF one of more than a
// few thousand by itself.
bool readEntries(int fd, quint64 fileSize, quint64 at, bool big, bool bigTiff, QByteArray* entries)
{
    const int countBytes = bigTiff ? 8 : 2, entryBytes = bigTiff ? 20 : 12;
    uchar countField[8];
    if (!readAt(fd, at, countField, quint64(countBytes), fileSize))
        return false;
    const quint64 count = numberAt(countField, countBytes, big);
    if (count > 0xFFFF)
        return false;
    entries->resize(int(count * quint64(entryBytes)));
    return readAt(fd, at + quint64(countBytes), reinterpret_cast<uchar*>(entries->data()), quint64(entries->size()),
                  fileSize);
}

} // namespace

namespace TiffTagBounds {

Directory weigh(int fd, quint64 fileSize)
{
    Directory result;
    bool big = false, bigTiff = false;
    quint64 at = 0;
    if (!readHeader(fd, fileSize, false, &big, &bigTiff, &at))
        return result;
    const int countBytes = bigTiff ? 8 : 2, entryBytes = bigTiff ? 20 : 12, fieldBytes = bigTiff ? 8 : 4;
    QByteArray entries;
    if (!readEntries(fd, fileSize, at, big, bigTiff, &entries))
        return result;
    const quint64 count = quint64(entries.size() / entryBytes);
    const quint64 entriesAt = at + quint64(countBytes);
    // The next directory's offset, where the file has it: libtiff reads on without it.
    QByteArray next(fieldBytes, '\0');
    if (!readAt(fd, entriesAt + quint64(entries.size()), reinterpret_cast<uchar*>(next.data()), quint64(fieldBytes),
                fileSize))
        next.clear();

    QByteArray kept;
    for (quint64 i = 0; i < count; ++i) {
        const uchar* e = reinterpret_cast<const uchar*>(entries.constData()) + i * quint64(entryBytes);
        const quint16 tag = quint16(numberAt(e, 2, big));
        const quint16 type = quint16(numberAt(e + 2, 2, big));
        const quint64 values = numberAt(e + 4, fieldBytes, big);
        const quint64 size = typeBytes(type);
        const bool inEntry = size == 0 || values <= quint64(fieldBytes) / size;
        if (!inEntry) {
            const quint64 offset = numberAt(e + 4 + fieldBytes, fieldBytes, big);
            if (values > fileSize / size || offset > fileSize || values * size > fileSize - offset) {
                result.refusal = fileEndsEarlyReason();
                return result;
            }
            const quint64 bytes = values * size;
            const quint64 limit = limitOf(tag, type);
            if (bytes > limit && neededForPixels(tag)) {
                result.refusal = tooLarge(tag, bytes, limit);
                return result;
            }
            if (bytes > limit) {
                result.skipped.push_back({tag, bytes, limit});
                continue;
            }
        }
        kept.append(reinterpret_cast<const char*>(e), entryBytes);
    }
    if (result.skipped.empty())
        return result;
    QByteArray keptCount(countBytes, '\0');
    const quint64 keptEntries = quint64(kept.size() / entryBytes);
    if (bigTiff)
        big ? qToBigEndian<quint64>(keptEntries, keptCount.data()) : qToLittleEndian<quint64>(keptEntries, keptCount.data());
    else
        big ? qToBigEndian<quint16>(quint16(keptEntries), keptCount.data())
            : qToLittleEndian<quint16>(quint16(keptEntries), keptCount.data());
    result.at = at;
    result.shown = keptCount + kept + next + QByteArray(int(entries.size() - kept.size()), '\0');
    return result;
}

QString oversizedProfile(int fd, quint64 fileSize)
{
    bool big = false, bigTiff = false;
    quint64 first = 0;
    if (!readHeader(fd, fileSize, true, &big, &bigTiff, &first))
        return QString();
    const int countBytes = bigTiff ? 8 : 2, entryBytes = bigTiff ? 20 : 12, fieldBytes = bigTiff ? 8 : 4;
    // Cameras write a handful of directories; a chain or tree of more is walked this far.
    constexpr int cMostDirectories = 64;
    std::vector<quint64> pending{first}, seen;
    while (!pending.empty() && int(seen.size()) < cMostDirectories) {
        const quint64 at = pending.back();
        pending.pop_back();
        QByteArray entries;
        if (at == 0 || std::find(seen.begin(), seen.end(), at) != seen.end() ||
            !readEntries(fd, fileSize, at, big, bigTiff, &entries))
            continue;
        seen.push_back(at);
        for (int i = 0; i + entryBytes <= entries.size(); i += entryBytes) {
            const uchar* e = reinterpret_cast<const uchar*>(entries.constData()) + i;
            const quint16 tag = quint16(numberAt(e, 2, big));
            const quint64 size = typeBytes(quint16(numberAt(e + 2, 2, big)));
            const quint64 values = numberAt(e + 4, fieldBytes, big);
            if (tag == cTagIccProfile && size != 0 && values > cMaxProfileBytes / size)
                return tooLarge(tag, values > std::numeric_limits<quint64>::max() / size
                                         ? std::numeric_limits<quint64>::max()
                                         : values * size,
                                cMaxProfileBytes);
            // SubIFDs: where a DNG keeps its raw image, and its profile with it.
            if (tag != 330 || (size != 4 && size != 8))
                continue;
            const quint64 listed = std::min<quint64>(values, cMostDirectories);
            const bool inEntry = values * size <= quint64(fieldBytes);
            const quint64 listAt = inEntry ? 0 : numberAt(e + 4 + fieldBytes, fieldBytes, big);
            for (quint64 k = 0; k < listed; ++k) {
                uchar pointer[8];
                if (inEntry)
                    pending.push_back(numberAt(e + 4 + fieldBytes + k * size, int(size), big));
                else if (readAt(fd, listAt + k * size, pointer, size, fileSize))
                    pending.push_back(numberAt(pointer, int(size), big));
            }
        }
        uchar next[8];
        if (readAt(fd, at + quint64(countBytes) + quint64(entries.size()), next, quint64(fieldBytes), fileSize))
            pending.push_back(numberAt(next, fieldBytes, big));
    }
    return QString();
}

} // namespace TiffTagBounds
