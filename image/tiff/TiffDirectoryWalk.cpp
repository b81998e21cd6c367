#include "image/tiff/TiffDirectoryWalk.h"

#include "image/core/FileWindow.h"

#include <QtEndian>

#include <algorithm>
#include <deque>
#include <set>

namespace {

// Cameras write a handful of directories, and metadata tools a few dozen at most; a walk goes
// no further than this, which no honest file comes near.
constexpr size_t cMostDirectories = 1024;
// The entries read over the whole walk: a directory holds at most 65,535 (a BigTIFF's count may
// claim more than its file holds, which is cut at the end), and directories that overlap may
// hold the same ones again.
constexpr quint64 cMostEntries = quint64(1) << 20;
// The pointers to directories read over the whole walk: many entries may share one list.
constexpr quint64 cMostPointers = 4096;

} // namespace

namespace TiffDirectoryWalk {

quint64 numberAt(const uchar* p, int bytes, bool big)
{
    switch (bytes) {
    case 2: return big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    case 4: return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    default: return big ? qFromBigEndian<quint64>(p) : qFromLittleEndian<quint64>(p);
    }
}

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

Header readHeader(FileWindow& file, bool cameraMarks)
{
    Header header;
    uchar head[16];
    if (!file.read(0, head, 8) || !(head[0] == head[1] && (head[0] == 'I' || head[0] == 'M')))
        return header;
    header.big = head[0] == 'M';
    const quint64 mark = numberAt(head + 2, 2, header.big);
    header.bigTiff = mark == 43;
    if (header.bigTiff) {
        if (!file.read(8, head + 8, 8))
            return header;
        header.first = numberAt(head + 8, 8, header.big);
        header.known = true;
        return header;
    }
    header.first = numberAt(head + 4, 4, header.big);
    header.known = mark == 42 || (cameraMarks && (mark == 0x4F52 || mark == 0x5352 || mark == 0x55));
    return header;
}

Walked walk(FileWindow& file, const Header& header, const std::function<bool(quint16 tag)>& followed,
            const std::function<bool(quint64 at, quint64 entries)>& directory,
            const std::function<bool(const Entry&)>& entry)
{
    Walked walked;
    const bool big = header.big;
    const int countBytes = header.bigTiff ? 8 : 2, entryBytes = header.bigTiff ? 20 : 12,
              fieldBytes = header.bigTiff ? 8 : 4;
    quint64 entriesLeft = cMostEntries, pointersLeft = cMostPointers;
    std::deque<quint64> pending{header.first};
    std::set<quint64> seen;
    while (!pending.empty()) {
        const quint64 at = pending.front();
        pending.pop_front();
        if (at == 0 || seen.count(at) != 0)
            continue;
        if (seen.size() >= cMostDirectories) {
            walked.exhausted = true;
            return walked;
        }
        seen.insert(at);
        uchar countField[8];
        if (!file.read(at, countField, size_t(countBytes)))
            continue;
        const quint64 claimed = numberAt(countField, countBytes, big);
        const quint64 room = (file.size() - at - quint64(countBytes)) / quint64(entryBytes);
        const quint64 inFile = std::min(claimed, room);
        const quint64 count = std::min(inFile, entriesLeft);
        entriesLeft -= count;
        if (count < inFile)
            walked.exhausted = true;
        if (!directory(at, count)) {
            walked.stopped = true;
            return walked;
        }
        uchar e[20];
        for (quint64 i = 0; i < count; ++i) {
            const quint64 entryAt = at + quint64(countBytes) + i * quint64(entryBytes);
            if (!file.read(entryAt, e, size_t(entryBytes)))
                break;
            Entry found;
            found.tag = quint16(numberAt(e, 2, big));
            found.type = quint16(numberAt(e + 2, 2, big));
            found.count = numberAt(e + 4, fieldBytes, big);
            const quint64 size = typeBytes(found.type);
            found.inEntry = fitsField(found.count, size, quint64(fieldBytes));
            found.valueAt = found.inEntry ? entryAt + 4 + quint64(fieldBytes) : numberAt(e + 4 + fieldBytes, fieldBytes, big);
            if (!entry(found)) {
                walked.stopped = true;
                return walked;
            }
            if (!followed(found.tag) || (size != 4 && !(size == 8 && header.bigTiff)))
                continue;
            if (!file.contains(found.valueAt, 0))
                continue;
            // A list that runs past the end is read up to there.
            const quint64 listed = std::min(found.count, (file.size() - found.valueAt) / size);
            const quint64 pointers = std::min(listed, pointersLeft);
            pointersLeft -= pointers;
            if (pointers < listed)
                walked.exhausted = true;
            for (quint64 k = 0; k < pointers; ++k) {
                uchar pointer[8];
                if (!file.read(found.valueAt + k * size, pointer, size_t(size)))
                    break;
                pending.push_back(numberAt(pointer, int(size), big));
            }
        }
        if (walked.exhausted)
            return walked;
        uchar next[8];
        if (file.read(at + quint64(countBytes) + count * quint64(entryBytes), next, size_t(fieldBytes)))
            pending.push_back(numberAt(next, fieldBytes, big));
    }
    return walked;
}

} // namespace TiffDirectoryWalk
