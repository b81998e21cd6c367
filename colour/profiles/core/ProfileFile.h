#pragma once

#include "colour/maths/files/OpenedFile.h"
#include "colour/maths/files/ProfileLimit.h"

#include <QByteArray>
#include <QString>

// A profile file (ICC, camera profile, or a colour table read like one) read whole, once,
// through the descriptor that was checked. Links are followed, as users keep profiles behind
// them, but what they lead to must be a regular file no larger than cMaxProfileBytes: a FIFO,
// a device, a socket or a folder is refused at once, without waiting for a writer, and a file
// over the limit without a byte of it read. A file that gives fewer bytes than its size (cut
// while it was read) is refused, never taken in part. Every refusal has its reason in words
// for the user.
namespace ProfileFile {

// Opens `path` for one read: false, with the reason in *why, when it cannot be opened, is no
// regular file or is larger than `limit`.
bool open(const QString& path, OpenedFile* file, QString* why = nullptr,
          std::uint64_t limit = cMaxProfileBytes);

// The whole of a file opened by open(): false, *out empty and the reason in *why, when it
// could not be read whole.
bool readAll(OpenedFile& file, QByteArray* out, QString* why = nullptr);

// open() and readAll() in one. A path among the program's built-in profiles reads that
// profile.
bool read(const QString& path, QByteArray* out, QString* why = nullptr);

// Why the open or the last read of `file` failed, in words for the user; empty when it did not.
QString reason(const OpenedFile& file, std::uint64_t limit = cMaxProfileBytes);

} // namespace ProfileFile
