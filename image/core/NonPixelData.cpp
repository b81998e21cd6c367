#include "image/core/NonPixelData.h"

#include "image/core/FileWindow.h"
#include "image/png/PngChunks.h"
#include "image/tiff/TiffDirectoryWalk.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Where the first JPEG marker at or after `at` starts that is neither a stuffed 0xFF (FF 00) nor
// a restart (FF D0 to FF D7); the file's size when there is none.
quint64 nextMarker(FileWindow& file, quint64 at)
{
    std::vector<unsigned char> block(FileWindow::cWindow);
    while (at + 1 < file.size()) {
        const size_t want = size_t(std::min<quint64>(FileWindow::cWindow, file.size() - at));
        if (!file.read(at, block.data(), want))
            return file.size();
        for (size_t i = 0; i + 1 < want; ++i) {
            const unsigned char* p = static_cast<const unsigned char*>(std::memchr(block.data() + i, 0xFF, want - 1 - i));
            if (!p)
                break;
            i = size_t(p - block.data());
            const unsigned char next = p[1];
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
                return at + i;
        }
        // The last byte may be the first of a marker: the next block starts with it.
        at += want > 1 ? want - 1 : 1;
    }
    return file.size();
}

// The directories of a TIFF file, the next ones in their chain and those their SubIFDs, Exif,
// GPS and interoperability entries point to, and the values of their entries. A structure larger
// than the walk takes counts as more than enough.
NonPixelData::Count tiff(FileWindow& file, quint64 enough)
{
    NonPixelData::Count count;
    const TiffDirectoryWalk::Header header = TiffDirectoryWalk::readHeader(file, true);
    if (!header.known)
        return count;
    count.known = true;
    const quint64 countBytes = header.bigTiff ? 8 : 2, entryBytes = header.bigTiff ? 20 : 12,
                  offsetBytes = header.bigTiff ? 8 : 4;
    count.bytes = header.bigTiff ? 16 : 8;
    const auto pointsToDirectories = [](quint16 tag) {
        return tag == 330 || tag == 34665 || tag == 34853 || tag == 40965;
    };
    const auto directory = [&](quint64, quint64 entries) {
        count.bytes += countBytes + entries * entryBytes + offsetBytes;
        return count.bytes <= enough;
    };
    const auto entry = [&](const TiffDirectoryWalk::Entry& e) {
        // Values of a type libtiff does not know count a byte each; one larger than the file is
        // no more than the file.
        const quint64 size = std::max<quint64>(1, TiffDirectoryWalk::typeBytes(e.type));
        if (!TiffDirectoryWalk::fitsField(e.count, size, offsetBytes))
            count.bytes += e.count > file.size() / size ? file.size() : e.count * size;
        return count.bytes <= enough;
    };
    const TiffDirectoryWalk::Walked walked =
        TiffDirectoryWalk::walk(file, header, pointsToDirectories, directory, entry);
    if (walked.exhausted)
        count.bytes = std::max(count.bytes, enough + 1);
    return count;
}

// Everything of a JPEG but its entropy-coded scans: the segments before, between and after
// them, and whatever follows its end.
NonPixelData::Count jpeg(FileWindow& file, quint64 enough)
{
    NonPixelData::Count count{true, 2};
    quint64 at = 2;
    unsigned char b[2];
    while (at < file.size() && count.bytes <= enough) {
        if (!file.read(at, b, 2) || b[0] != 0xFF) {
            // Not a marker where one belongs: the rest is no picture the loader reads.
            count.bytes += file.size() - at;
            break;
        }
        if (b[1] == 0xFF) {
            ++at;
            continue;
        }
        if (b[1] == 0xD9) {
            count.bytes += file.size() - at;
            break;
        }
        if ((b[1] >= 0xD0 && b[1] <= 0xD7) || b[1] == 0x01) {
            count.bytes += 2;
            at += 2;
            continue;
        }
        unsigned char length[2];
        if (!file.read(at + 2, length, 2)) {
            count.bytes += file.size() - at;
            break;
        }
        const quint64 segment = std::min<quint64>(2 + qFromBigEndian<quint16>(length), file.size() - at);
        count.bytes += segment;
        at += segment;
        if (b[1] != 0xDA)
            continue;
        // The scan runs to the next marker that is neither a stuffed 0xFF nor a restart.
        at = nextMarker(file, at);
        if (at >= file.size())
            break;
    }
    return count;
}

// Every chunk of a PNG but its image data, and whatever follows its end.
NonPixelData::Count png(FileWindow& file, quint64 enough)
{
    NonPixelData::Count count{true, 8};
    PngChunks walk(file);
    PngChunks::Chunk chunk;
    while (count.bytes <= enough) {
        if (!walk.next(&chunk)) {
            count.bytes += file.size() - std::min(walk.position(), file.size());
            break;
        }
        const quint64 end = std::min(chunk.end(), file.size());
        if (!chunk.is("IDAT"))
            count.bytes += end - chunk.at;
        if (chunk.is("IEND") || end == file.size()) {
            count.bytes += file.size() - end;
            break;
        }
    }
    return count;
}

} // namespace

namespace NonPixelData {

Count of(int fd, quint64 enough)
{
    FileWindow file(fd);
    unsigned char head[8];
    if (!file.read(0, head, 8))
        return Count();
    if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))
        return tiff(file, enough);
    if (head[0] == 0xFF && head[1] == 0xD8)
        return jpeg(file, enough);
    if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return png(file, enough);
    return Count();
}

} // namespace NonPixelData
