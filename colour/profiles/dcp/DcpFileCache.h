#pragma once

#include "colour/profiles/dcp/DcpContent.h"

#include <QByteArray>
#include <QString>

class QFile;

// What the last camera-profile files read were parsed into, so that the many profile objects
// made of one file while a raw opens (the image tab, its panels, its clouds, the picture's
// worker) parse its megabytes of tables once. An entry is found only for the same path and the
// same bytes: reading a file again costs little beside parsing it, and bytes compared cannot
// miss a change that a file's times, kept to a clock tick, would. A few files are kept, the last
// used; their contents share their tables with the profiles made from them until either
// changes them.
namespace DcpFileCache {

// The whole of an open file, in a buffer of the calling thread's kept from call to call: memory
// taken afresh for every reading of the same megabytes costs more, page by page, than the
// reading. The bytes stay valid until the thread's next call.
QByteArray readWhole(QFile& file);
// The content kept for these bytes read from path; false when none is kept.
bool find(const QString& path, const QByteArray& bytes, DcpContent& content);
// Keeps what the bytes read from path were parsed into.
void keep(const QString& path, const QByteArray& bytes, const DcpContent& content);

} // namespace DcpFileCache
