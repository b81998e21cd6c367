#pragma once

#include <QtGlobal>

#include <functional>

class FileWindow;

// The directories of a TIFF file (camera raws laid out as TIFF among them), walked once each:
// the first, the next ones in their chain and those that the entries of chosen tags point to.
// A file decides how much of it is walked no more than the walk's budgets allow: directories
// that point to each other are visited once, and the directories, the entries read and the
// pointers followed have each one bound for the whole walk, whatever the directories claim.
namespace TiffDirectoryWalk {

// What the header of a TIFF says; `known` false for a file that is no TIFF.
struct Header
{
    bool known = false;
    bool big = false;     // Motorola byte order
    bool bigTiff = false; // 8-byte counts and offsets
    quint64 first = 0;    // where the first directory lies
};

// The header of the file; with cameraMarks, also of the camera raws that change only the TIFF's
// mark (ORF, RW2).
Header readHeader(FileWindow& file, bool cameraMarks);

// A number of 2, 4 or 8 bytes in the file's byte order.
quint64 numberAt(const uchar* p, int bytes, bool big);

// The bytes of one value of a TIFF type; 0 for a type libtiff does not know, whose values it
// reads none of.
quint64 typeBytes(quint16 type);

// Whether `count` values of `size` bytes fit the entry's own field of fieldBytes, computed
// without overflow.
inline bool fitsField(quint64 count, quint64 size, quint64 fieldBytes)
{
    return size == 0 || count <= fieldBytes / size;
}

struct Entry
{
    quint16 tag = 0;
    quint16 type = 0;
    quint64 count = 0;
    // Where the value lies: in the entry's own field, or at the offset that field gives.
    bool inEntry = true;
    quint64 valueAt = 0;
};

// How a walk ended.
struct Walked
{
    // A visitor asked to stop.
    bool stopped = false;
    // A budget ran out before the structure did: what is left was not walked.
    bool exhausted = false;
};

// Walks the file from its first directory. `followed` says which tags' entries list directories
// to walk as well (of 4-byte values, or 8-byte ones in a BigTIFF). `directory` is told where each
// directory lies and how many entries of it are walked (those inside the file and the budget),
// `entry` is given each of them; either stops the walk by returning false.
Walked walk(FileWindow& file, const Header& header, const std::function<bool(quint16 tag)>& followed,
            const std::function<bool(quint64 at, quint64 entries)>& directory,
            const std::function<bool(const Entry&)>& entry);

} // namespace TiffDirectoryWalk
