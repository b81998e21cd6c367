#include "image/tiff/TiffTagBounds.h"

#include "colour/maths/files/ProfileLimit.h"
#include "image/core/ContainerLimits.h"
#include "image/core/LoadReasons.h"
#include "image/core/FileWindow.h"
#include "image/tiff/TiffDirectoryWalk.h"
#include "image/tiff/TiffOpen.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <set>

namespace {

constexpr quint16 cTagIccProfile = 34675;
// libtiff reads no directory of more entries than this, and refuses the file.
constexpr quint64 cMostLibtiffEntries = 4096;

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
    case 529: case 530: case 531: case 532: case cTagIccProfile: case 50674:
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

// The tags whose values the program asks libtiff for: those the pixels are read by, the
// camera's make and model, the IPTC record and where the Exif directory lies. libtiff reads the
// value of every tag of the directory as it opens the file, whether anyone asks for it or not:
// no other tag is shown to it.
bool readBack(quint16 tag)
{
    return neededForPixels(tag) || tag == 271 || tag == 272 || tag == 33723 || tag == 34665;
}

// The values of the first directory beside its pixels, all together: a profile of the largest
// size the program reads and one block of metadata.
constexpr quint64 cMaxDirectoryValueBytes = cMaxProfileBytes + cMaxMetadataBlockBytes;

bool readAt(int fd, quint64 offset, uchar* to, quint64 count, quint64 fileSize)
{
    return offset <= fileSize && count <= fileSize - offset && readFileBytes(fd, to, count, offset);
}

// The entries of the directory at `at`, read whole; false where they do not lie within the file,
// or where they are more than libtiff reads of a directory, which it refuses by itself.
bool readEntries(int fd, quint64 fileSize, quint64 at, bool big, bool bigTiff, QByteArray* entries)
{
    const int countBytes = bigTiff ? 8 : 2, entryBytes = bigTiff ? 20 : 12;
    uchar countField[8];
    if (!readAt(fd, at, countField, quint64(countBytes), fileSize))
        return false;
    const quint64 count = TiffDirectoryWalk::numberAt(countField, countBytes, big);
    if (count > cMostLibtiffEntries)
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
    FileWindow file(fd);
    const TiffDirectoryWalk::Header header = TiffDirectoryWalk::readHeader(file, false);
    if (!header.known)
        return result;
    const bool big = header.big, bigTiff = header.bigTiff;
    const quint64 at = header.first;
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

    // The entries libtiff is shown: the first of each tag the program reads back, whose value
    // lies in the file and within its own bound, then within the directory's budget.
    struct Kept
    {
        quint64 index;
        quint16 tag;
        quint64 bytes; // of a value outside the entry that is no list of strips or tiles
    };
    std::vector<Kept> kept;
    std::set<quint16> tags;
    for (quint64 i = 0; i < count; ++i) {
        const uchar* e = reinterpret_cast<const uchar*>(entries.constData()) + i * quint64(entryBytes);
        const quint16 tag = quint16(TiffDirectoryWalk::numberAt(e, 2, big));
        const quint16 type = quint16(TiffDirectoryWalk::numberAt(e + 2, 2, big));
        const quint64 values = TiffDirectoryWalk::numberAt(e + 4, fieldBytes, big);
        const quint64 size = TiffDirectoryWalk::typeBytes(type);
        // libtiff reads the first entry of a tag and passes over the others.
        if (!readBack(tag) || !tags.insert(tag).second)
            continue;
        if (TiffDirectoryWalk::fitsField(values, size, quint64(fieldBytes))) {
            kept.push_back({i, tag, 0});
            continue;
        }
        const quint64 offset = TiffDirectoryWalk::numberAt(e + 4 + fieldBytes, fieldBytes, big);
        const bool inFile = values <= fileSize / size && offset <= fileSize && values * size <= fileSize - offset;
        const quint64 bytes = values > std::numeric_limits<quint64>::max() / size ? std::numeric_limits<quint64>::max()
                                                                                    : values * size;
        if (!inFile && neededForPixels(tag)) {
            result.refusal = fileEndsEarlyReason();
            return result;
        }
        if (!inFile) {
            result.skipped.push_back({tag, bytes, fileSize - std::min(offset, fileSize), Directory::Skipped::PastEnd});
            continue;
        }
        const quint64 limit = limitOf(tag, type);
        if (bytes > limit && neededForPixels(tag)) {
            result.refusal = tooLarge(tag, bytes, limit);
            return result;
        }
        if (bytes > limit) {
            result.skipped.push_back({tag, bytes, limit, Directory::Skipped::TooLarge});
            continue;
        }
        kept.push_back({i, tag, locatesPixels(tag) ? 0 : bytes});
    }

    // The values the pixels are read by come first in the budget: where they pass it, the file
    // is refused; metadata takes what they leave, and a value that does not fit is left out.
    quint64 pixelBytes = 0;
    for (const Kept& k : kept)
        pixelBytes += neededForPixels(k.tag) ? k.bytes : 0;
    if (pixelBytes > cMaxDirectoryValueBytes) {
        result.refusal = QCoreApplication::translate(
                             "Image", "the TIFF file's directory holds %1 MB that its pixels are read by, more than "
                                      "the program reads (%2 MB)")
                             .arg(megabytes(pixelBytes))
                             .arg(cMaxDirectoryValueBytes >> 20);
        return result;
    }
    quint64 left = cMaxDirectoryValueBytes - pixelBytes;
    QByteArray shown;
    for (const Kept& k : kept) {
        if (!neededForPixels(k.tag) && k.bytes > left) {
            result.skipped.push_back({k.tag, k.bytes, left, Directory::Skipped::OverBudget});
            continue;
        }
        left -= neededForPixels(k.tag) ? 0 : k.bytes;
        shown.append(entries.constData() + k.index * quint64(entryBytes), entryBytes);
    }
    if (shown.size() == entries.size())
        return result;
    QByteArray keptCount(countBytes, '\0');
    const quint64 keptEntries = quint64(shown.size() / entryBytes);
    if (bigTiff)
        big ? qToBigEndian<quint64>(keptEntries, keptCount.data()) : qToLittleEndian<quint64>(keptEntries, keptCount.data());
    else
        big ? qToBigEndian<quint16>(quint16(keptEntries), keptCount.data())
            : qToLittleEndian<quint16>(quint16(keptEntries), keptCount.data());
    result.at = at;
    result.shown = keptCount + shown + next + QByteArray(int(entries.size() - shown.size()), '\0');
    return result;
}

QString oversizedProfile(int fd)
{
    FileWindow file(fd);
    const TiffDirectoryWalk::Header header = TiffDirectoryWalk::readHeader(file, true);
    if (!header.known)
        return QString();
    QString why;
    // SubIFDs: where a DNG keeps its raw image, and its profile with it.
    const auto subDirectories = [](quint16 tag) { return tag == 330; };
    const auto entry = [&](const TiffDirectoryWalk::Entry& e) {
        const quint64 size = TiffDirectoryWalk::typeBytes(e.type);
        if (e.tag != cTagIccProfile || size == 0 || e.count <= cMaxProfileBytes / size)
            return true;
        why = tooLarge(e.tag,
                       e.count > std::numeric_limits<quint64>::max() / size ? std::numeric_limits<quint64>::max()
                                                                            : e.count * size,
                       cMaxProfileBytes);
        return false;
    };
    const TiffDirectoryWalk::Walked walked = TiffDirectoryWalk::walk(
        file, header, subDirectories, [](quint64, quint64) { return true; }, entry);
    // A directory left unwalked may hold a profile the decoder reads whole.
    if (why.isEmpty() && walked.exhausted)
        why = QCoreApplication::translate("Image", "the TIFF file holds more directories, entries or links between "
                                                   "them than the program reads");
    return why;
}

} // namespace TiffTagBounds
