/*
 * Opens and reads profile files and turns every failure into a translated reason for the user.
 * open checks the descriptor's size against a limit, and readAll reads that same descriptor whole
 * into one array. read chains the two, or serves a built-in profile when the path starts with the
 * resource prefix. reason maps the file's fault, and for a failed open its errno, to a message.
 */
#include "colour/profiles/core/ProfileFile.h"
#include "colour/framework/io/OpenedFileNames.h"

#include "colour/profiles/core/Qv_ColorResource.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>

#include <limits>
#include <new>

namespace {

QString tooLarge(std::uint64_t limit)
{
    // The limit in units of 2^20 bytes, rounded down: 16777216 gives 16.
    return QCoreApplication::translate("ProfileFile", "the profile file is larger than the program reads (%1 MB)")
        .arg(limit >> 20);
}

QString noMemory()
{
    return QCoreApplication::translate("ProfileFile", "there is not enough memory to read the profile file");
}

bool failed(const QString& reason, QString* why)
{
    if (why)
        *why = reason;
    return false;
}

} // namespace

QString ProfileFile::reason(const OpenedFile& file, std::uint64_t limit)
{
    // The fault is checked first; only a failed open falls through to errno.
    switch (file.fault()) {
    case OpenedFile::Fault::None:
        return {};
    case OpenedFile::Fault::NotRegular:
        return QCoreApplication::translate("ProfileFile", "the profile file cannot be read: it is not a regular file");
    case OpenedFile::Fault::TooLarge:
        return tooLarge(limit);
    case OpenedFile::Fault::Shortened:
        return QCoreApplication::translate("ProfileFile",
                                           "the profile file gave fewer bytes than its size: it was cut short while "
                                           "it was read, or cannot be read");
    case OpenedFile::Fault::OutOfMemory:
        return noMemory();
    case OpenedFile::Fault::CannotOpen:
        break;
    }
    // A profile deleted or moved away, and one the user may not read, are told apart: each
    // has its own way back.
    switch (file.error()) {
    case ENOENT:
    case ENOTDIR:
        return QCoreApplication::translate("ProfileFile", "the profile file cannot be read: no such file");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("ProfileFile",
                                           "the profile file cannot be read: no permission to read it");
    default:
        return QCoreApplication::translate("ProfileFile", "the profile file cannot be read");
    }
}

bool ProfileFile::open(const QString& path, OpenedFile* file, QString* why, std::uint64_t limit)
{
    *file = openForReading(path);
    if (!file->isOpen())
        return failed(reason(*file, limit), why);
    // An oversized file is closed at once by resetting *file, before any of its bytes are read.
    if (file->size() > limit) {
        *file = OpenedFile();
        return failed(tooLarge(limit), why);
    }
    return true;
}

bool ProfileFile::readAll(OpenedFile& file, QByteArray* out, QString* why)
{
    *out = QByteArray();
    // *out was emptied first, so every failure leaves it empty.
    if (!file.isOpen())
        return failed(reason(file), why);
    // open() held the size to its limit; a byte array holds no more than this either.
    if (file.size() > std::uint64_t(std::numeric_limits<int>::max()))
        return failed(tooLarge(cMaxProfileBytes), why);
    // Read straight into the array the caller keeps: a profile near the limit is not held twice.
    QByteArray bytes;
    try {
        // The int cast is in range after the check above; resize may throw bad_alloc.
        bytes.resize(int(file.size()));
    } catch (const std::bad_alloc&) {
        return failed(noMemory(), why);
    }
    // An empty file skips the read and gives an empty array with success.
    if (!bytes.isEmpty() && !file.readAt(0, bytes.data(), std::size_t(bytes.size())))
        return failed(reason(file), why);
    *out = bytes;
    return true;
}

bool ProfileFile::read(const QString& path, QByteArray* out, QString* why)
{
    if (path.startsWith(Qv_ColorResource::cICCProfileBasePath, Qt::CaseSensitive)) {
        *out = Qv_ColorResource::ICCProfileBuffer(path);
        // An unknown built-in name gives an empty buffer, which is reported as a failure.
        return !out->isEmpty() ||
               failed(QCoreApplication::translate("ProfileFile", "the program holds no such built-in profile"), why);
    }
    OpenedFile file;
    // readAll runs only when open succeeded; either call fills *why.
    return open(path, &file, why) && readAll(file, out, why);
}
