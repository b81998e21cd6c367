#pragma once

#include "colour/maths/files/FileStamp.h"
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
// inode) and had then been left alone for a while (FileStamp::unchangedAt()).
namespace DcpFileCache {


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
