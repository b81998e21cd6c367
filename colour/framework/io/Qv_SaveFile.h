#pragma once

#include <QByteArray>
#include <QString>

#include <string>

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
// sticky folder that everyone may write to: then nothing is written); a replaced file keeps its
// permission bits, a new one gets the mode the creation mask gives.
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

// The same replacement for writers that need a file name of their own (libtiff, QSettings)
// rather than a QIODevice: a new, empty file beside the target, with the replaced file's
// permission bits or, for a new one, the creation mask's. The caller writes it by name (or
// through descriptor()) and commits; anything else removes it and leaves the target untouched.
class Pending
{
public:
    explicit Pending(const QString& path, Place place = Place::Replace);
    ~Pending();
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    bool isOpen() const { return !m_fileName.isEmpty(); }
    // The temporary file to write; empty when it could not be created.
    const QString& fileName() const { return m_fileName; }
    // The temporary file, open for reading and writing; -1 when it could not be created. It
    // stays with the object.
    int descriptor() const { return m_fd; }
    // Why the file could not be created, in words for the user (a link not followed where
    // others write, or the system's reason); empty while it is open.
    const QString& errorString() const { return m_errorString; }
    // The system's error number of that failure, or of a failed commit (ENOSPC for a full
    // disk); 0 while neither failed.
    int error() const { return m_error; }
    // Puts the written file in place of the target in one step, once its data reached the disk;
    // false, the target untouched and the temporary file removed, when that fails (with NewOnly
    // also when the name is taken meanwhile).
    bool commit();
    void discard();

private:
    std::string m_target; // in the file system's encoding
    Place m_place;
    QString m_fileName;
    int m_fd = -1; // holds the temporary file's lock
    int m_error = 0;
    QString m_errorString;
};

} // namespace Qv_SaveFile
