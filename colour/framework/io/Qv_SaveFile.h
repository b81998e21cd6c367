#pragma once

#include <QByteArray>
#include <QString>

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

// Writes `bytes` to `path` through a QSaveFile with the checks of commit().
bool write(const QString& path, const QByteArray& bytes);

// Writes `bytes` to a device another writer opened and will commit (the save file of a settings
// store), flushing a file device so that data that reached the disk only in part count as a
// failed write.
bool writeDevice(QIODevice& device, const QByteArray& bytes);

} // namespace Qv_SaveFile
