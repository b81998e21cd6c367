#pragma once

#include "colour/profiles/dcp/DcpContent.h"

#include <QByteArray>
#include <QString>

class OpenedFile;

// What the last camera-profile files read were parsed into, so that the many profile objects
// made of one file while a raw opens (the image tab, its panels, its clouds, the picture's
// worker) read and parse its megabytes of tables once. A few files are kept, the last used;
// their contents share their tables with the profiles made from them until either changes them.
//
// An entry is found for the same path with the same bytes, or without reading the file at all
// when the file still stands as it stood when its bytes were read (same size, times, device and
// inode) and had then been left alone for a while (see FileStamp::settled()). The times are
// kept to a clock tick only: a file rewritten in place within the tick it was read in keeps
// them, and only its bytes show the change, so the times alone are trusted only for a file
// whose last change lay well before that tick, as version control does with the files it
// watches.
namespace DcpFileCache {

// What identifies a file as it stood when it was looked at.
struct FileStamp
{
    // A file whose last change lay so long before it was looked at is one that any later change
    // gives another change time.
    static constexpr long long cSettledNs = 2000000000LL;

    bool known = false;
    long long size = 0, modifiedNs = 0, changedNs = 0;
    unsigned long long device = 0, inode = 0;
    long long takenNs = 0; // when it was looked at, by the wall clock the file times follow

    // The same file, unchanged: when it was looked at does not matter.
    bool sameFile(const FileStamp& o) const
    {
        return known && o.known && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs &&
               device == o.device && inode == o.inode;
    }
    bool settled() const { return known && takenNs - changedNs >= cSettledNs; }
};
FileStamp stampOf(int descriptor);
FileStamp stampOf(const QString& path);

// The whole of an opened file, as large as it was when it was opened, in a buffer of the calling
// thread's kept from call to call: memory taken afresh for every reading of the same megabytes
// costs more, page by page, than the reading. The bytes stay valid until the thread's next
// call. False, and no bytes, when the file gave fewer bytes than its size.
bool readWhole(OpenedFile& file, QByteArray* bytes);
// The content kept for path while the file stands as `now` says, unchanged since its kept
// bytes were read and settled then; false when that cannot be told without reading it.
bool findUnchanged(const QString& path, const FileStamp& now, DcpContent& content);
// The content kept for these bytes read from path, the file standing as `stamp` says when they
// were read (kept from now on, so that the next look needs no reading); false when none is kept.
bool find(const QString& path, const QByteArray& bytes, const FileStamp& stamp, DcpContent& content);
// Keeps what the bytes read from path, standing as `stamp` says, were parsed into.
void keep(const QString& path, const QByteArray& bytes, const FileStamp& stamp, const DcpContent& content);

} // namespace DcpFileCache
