#include "image/core/NonPixelData.h"

#include "image/core/FileWindow.h"
#include "image/png/PngChunks.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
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
// GPS and interoperability entries point to.
class TiffWalk
{
public:
    TiffWalk(FileWindow& file, bool big, bool bigTiff, quint64 enough)
        : m_file(file), m_big(big), m_bigTiff(bigTiff), m_enough(enough)
    {}

    quint64 walk(quint64 first)
    {
        std::deque<quint64> pending{first};
        std::set<quint64> seen;
        while (!pending.empty() && seen.size() < kMostDirectories && m_bytes <= m_enough) {
            const quint64 at = pending.front();
            pending.pop_front();
            if (at == 0 || !seen.insert(at).second)
                continue;
            directory(at, pending);
        }
        return m_bytes;
    }

private:
    static constexpr size_t kMostDirectories = 1024;
    static constexpr quint64 kMostEntries = quint64(1) << 20;
    static constexpr size_t kMostPointers = 256;

    quint64 unsignedAt(const unsigned char* p, int bytes) const
    {
        switch (bytes) {
        case 2: return m_big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
        case 4: return m_big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
        default: return m_big ? qFromBigEndian<quint64>(p) : qFromLittleEndian<quint64>(p);
        }
    }

    static quint64 typeBytes(quint16 type)
    {
        switch (type) {
        case 3: case 8: return 2;              // SHORT, SSHORT
        case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
        case 5: case 10: case 12: case 16: case 17: case 18: return 8; // rationals, DOUBLE, 8-byte
        default: return 1;                     // BYTE, ASCII, SBYTE, UNDEFINED and unknown types
        }
    }

    static bool pointsToDirectories(quint16 tag)
    {
        return tag == 330 || tag == 34665 || tag == 34853 || tag == 40965;
    }

    void directory(quint64 at, std::deque<quint64>& pending)
    {
        const int countBytes = m_bigTiff ? 8 : 2, entryBytes = m_bigTiff ? 20 : 12, offsetBytes = m_bigTiff ? 8 : 4;
        unsigned char head[8];
        if (!m_file.read(at, head, size_t(countBytes)))
            return;
        const quint64 room = (m_file.size() - at - quint64(countBytes)) / quint64(entryBytes);
        const quint64 count = std::min({unsignedAt(head, countBytes), room, kMostEntries});
        m_bytes += quint64(countBytes) + count * quint64(entryBytes) + quint64(offsetBytes);
        unsigned char entry[20];
        for (quint64 i = 0; i < count && m_bytes <= m_enough; ++i) {
            const quint64 e = at + quint64(countBytes) + i * quint64(entryBytes);
            if (!m_file.read(e, entry, size_t(entryBytes)))
                return;
            const quint16 tag = quint16(unsignedAt(entry, 2));
            const quint16 type = quint16(unsignedAt(entry + 2, 2));
            const quint64 n = unsignedAt(entry + 4, offsetBytes);
            const unsigned char* field = entry + 4 + offsetBytes;
            const quint64 size = typeBytes(type);
            // A value larger than the file is no more than the file.
            const quint64 bytes = n > m_file.size() / size ? m_file.size() : n * size;
            const bool inside = bytes <= quint64(offsetBytes);
            if (!inside)
                m_bytes += bytes;
            if (!pointsToDirectories(tag) || (size != 4 && size != 8) || (size == 8 && !m_bigTiff))
                continue;
            const quint64 pointers = std::min<quint64>(n, kMostPointers);
            const quint64 valueAt = inside ? e + 4 + quint64(offsetBytes) : unsignedAt(field, offsetBytes);
            for (quint64 k = 0; k < pointers; ++k) {
                unsigned char pointer[8];
                if (!m_file.read(valueAt + k * size, pointer, size_t(size)))
                    break;
                pending.push_back(unsignedAt(pointer, int(size)));
            }
        }
        unsigned char next[8];
        const quint64 nextAt = at + quint64(countBytes) + count * quint64(entryBytes);
        if (m_file.read(nextAt, next, size_t(offsetBytes)))
            pending.push_back(unsignedAt(next, offsetBytes));
    }

    FileWindow& m_file;
    bool m_big;
    bool m_bigTiff;
    quint64 m_enough;
    quint64 m_bytes = 0;
};

NonPixelData::Count tiff(FileWindow& file, const unsigned char* head, quint64 enough)
{
    NonPixelData::Count count;
    const bool big = head[0] == 'M';
    const quint16 magic = big ? qFromBigEndian<quint16>(head + 2) : qFromLittleEndian<quint16>(head + 2);
    // Classic TIFF, and the camera raws that change only its magic number (ORF, RW2); BigTIFF.
    const bool bigTiff = magic == 43;
    if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x55 && !bigTiff)
        return count;
    count.known = true;
    quint64 first = 0;
    unsigned char offset[8];
    if (bigTiff) {
        if (!file.read(8, offset, 8))
            return count;
        first = big ? qFromBigEndian<quint64>(offset) : qFromLittleEndian<quint64>(offset);
    } else {
        first = big ? qFromBigEndian<quint32>(head + 4) : qFromLittleEndian<quint32>(head + 4);
    }
    count.bytes = quint64(bigTiff ? 16 : 8) + TiffWalk(file, big, bigTiff, enough).walk(first);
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
        return tiff(file, head, enough);
    if (head[0] == 0xFF && head[1] == 0xD8)
        return jpeg(file, enough);
    if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return png(file, enough);
    return Count();
}

} // namespace NonPixelData
