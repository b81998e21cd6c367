#pragma once

#include "colour/maths/files/HeldReplacement.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

class QIODevice;
class QSaveFile;

// Replacing a user's file in one step, so that a failed or interrupted write leaves the old
// file whole and is reported as a failure.
//
// QSaveFile alone is not enough: when its buffered data reach the disk only in part (the disk
// fills up), commit() still renames the short temporary file over the target and answers
// true. These functions flush first and abandon the write when the flush fails.
namespace Qv_SaveFile {

// Flushes `file`, then commits it; on any earlier write error or a failed flush the temporary
// file is discarded, the target is left untouched and the answer is false.
bool commit(QSaveFile& file);

// Writes `bytes` to `path` in one replacement, as Pending makes it. Through a symbolic
// link the file it points to is replaced and the link stays (not a link another user put in a
// sticky folder that everyone may write to: then nothing is written); the user's own replaced
// file keeps its permission bits, any other result gets the mode the creation mask gives.
bool write(const QString& path, const QByteArray& bytes);

// Writes `bytes` to a device another writer opened and will commit (the save file of a settings
// store), flushing a file device so that data that reached the disk only in part count as a
// failed write.
bool writeDevice(QIODevice& device, const QByteArray& bytes);

// What a pending file may put in place.
enum class Place
{
    // The file `path` finally names (symbolic links followed, except a link another user put in
    // a sticky folder that everyone may write to), replaced whole.
    Replace,
    // A new file under `path` itself: nothing of any kind there, not even a link, is replaced or
    // followed. For folders whose content others control.
    NewOnly
};

// write() that says why it failed in *why (the system's reason, or the replacement's own) when
// *why is given; with Place::NewOnly nothing at `path` is replaced or followed.
bool write(const QString& path, const QByteArray& bytes, QString* why, Place place = Place::Replace);

// Writes all `count` bytes at `data` to the descriptor, through short writes and interruptions;
// empty, or the system's reason in words for the user (a write that takes nothing: no room).
QString writeWhole(int fd, const char* data, std::size_t count);

// The same replacement for writers that need a file name of their own (libtiff) rather than a
// QIODevice: a new, empty file beside the target, with the permission bits of the user's own
// file it replaces or, for any other, the creation mask's (never set-uid, set-gid or sticky). The
// caller writes it by name or through descriptor(), and commits; anything else removes it and
// leaves the target untouched. The folder is held from the check of the path to the rename: the
// commit renames only the file written here, within that folder, and fails when the folder no
// longer lies at its path. A writer that puts a file of its own under the temporary name
// (QSettings, another save) is not served: its file is not the one written here.
class Pending
{
public:
    explicit Pending(const QString& path, Place place = Place::Replace);
    ~Pending();
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    bool isOpen() const { return m_file.isOpen(); }
    // The temporary file to write by name; empty when it could not be created. The name is of
    // the file made here (/proc/self/fd), not a path that others could lead elsewhere.
    QString fileName() const;
    // The temporary file, open for reading and writing; -1 when it could not be created. It
    // stays with the object.
    int descriptor() const { return m_file.descriptor(); }
    // Why the file could not be created or put in place, in words for the user (a link not
    // followed where others write, a folder moved or a temporary file replaced meanwhile, or the
    // system's reason); empty while nothing failed.
    const QString& errorString() const { return m_errorString; }
    // The system's error number of that failure, or of a failed commit (ENOSPC for a full
    // disk); 0 while neither failed.
    int error() const { return m_file.error(); }
    // Puts the written file in place of the target in one step, once its data reached the disk;
    // false, the target untouched and the temporary file removed, when that fails (with NewOnly
    // also when the name is taken meanwhile). lastCheck, when given, is asked after the final
    // sync, right before the rename: false puts nothing in place (error() ECANCELED).
    bool commit(const std::function<bool()>& lastCheck = {});
    void discard();

private:
    void explain();

    HeldReplacement m_file;
    QString m_errorString;
};

} // namespace Qv_SaveFile
