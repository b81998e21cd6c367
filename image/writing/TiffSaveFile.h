#pragma once

#include "colour/framework/io/Qv_SaveFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

typedef struct tiff TIFF;
struct TiffWriteAccess;
class FileSyncer;

// A TIFF file written beside its target under a private temporary name and renamed over the
// target only when it is complete, so that a failed or cancelled write leaves an old file whole
// and no partial file behind. Destroying it without commit() removes the temporary file. Through
// a symbolic link the file it points to is replaced; the user's own replaced file keeps its
// permissions (Qv_SaveFile::Pending says which). With Place::NewOnly it only ever becomes a new
// file under the target's own name.
class TiffSaveFile
{
public:
    explicit TiffSaveFile(const QString& targetPath, Qv_SaveFile::Place place = Qv_SaveFile::Place::Replace);
    ~TiffSaveFile();

    TiffSaveFile(const TiffSaveFile&) = delete;
    TiffSaveFile& operator=(const TiffSaveFile&) = delete;

    // The open libtiff handle, or null when the file could not be created.
    TIFF* tiff() const { return m_tiff; }
    // Sends what the file holds so far on to the disk, in a thread of its own, while the caller
    // writes the next part. The sync before commit()'s rename then waits only for the last part
    // instead of the whole file, which on a virtual machine's disk takes long for a large one;
    // the waiting thread takes no processor time from the caller. Meant for a large file written
    // part by part, after each part. commit() fails when one of these syncs did.
    void syncWhileWriting();
    // Counts bytes the caller wrote, and sends them on with syncWhileWriting() every
    // FileSyncer::cRequestEveryBytes.
    void wrote(quint64 bytes);
    // Appends rows as they stand to the file's one uncompressed strip, with no copy through
    // libtiff's buffer, and counts them with wrote(); false when the write failed.
    bool appendToStrip(const unsigned char* data, quint64 bytes);
    // Sets room aside on the disk for `bytes` more bytes after what the file holds, before they
    // are written: a full disk shows before any work is spent on them, and writes into room set
    // aside take less time than writes that find it as they go. The file's size stays as it is.
    // False (error() says why) when there is no room; true when the room is there or the file
    // system cannot set it aside, where the writes find it as before.
    bool reserve(quint64 bytes);
    // Closes the file and puts it in place of the target; false (and nothing in place) when
    // closing or renaming fails, or when lastCheck, asked once the file is synced and right
    // before the rename, answers false (error() ECANCELED).
    bool commit(const std::function<bool()>& lastCheck = {});
    // Only closes it, complete, still under its temporary name, for a step that reads it before
    // the commit; false (and the file removed) when the flush fails.
    bool close();
    // The temporary file.
    const Qv_SaveFile::Pending& pending() const { return m_file; }
    // The system's error number of the first failure to create, write, sync or put the file in
    // place (ENOSPC or EDQUOT when there was no room for it); 0 while none failed.
    int error() const;
    // The system's words for error() where the write itself failed, else what the temporary
    // file's creation or placing said; empty while nothing failed.
    QString errorString() const;
    // Closes and removes the temporary file.
    void discard();

private:
    // Ends the syncs of syncWhileWriting(); false when one failed.
    bool stopSyncing();

    Qv_SaveFile::Pending m_file;
    std::unique_ptr<TiffWriteAccess> m_io;
    std::unique_ptr<FileSyncer> m_syncer;
    TIFF* m_tiff = nullptr;
    bool m_closed = false;
    // Written since the last sync was asked for.
    std::uint64_t m_unsent = 0;
};
