#pragma once

#include "app/batch/Qv_Tarvik_HotfolderFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

#include <sys/types.h>

// One folder of a running hot folder, held open. Whoever may drop files into a hot folder may also
// rename its sub-folders or put links in their place; names are therefore resolved through the
// folder that was opened (handlePath()), never again through its path, and isInPlace() tells
// whether the path still leads to it.
class Qv_Tarvik_HotfolderFolder
{
public:
    Qv_Tarvik_HotfolderFolder() = default;
    ~Qv_Tarvik_HotfolderFolder();
    Qv_Tarvik_HotfolderFolder(const Qv_Tarvik_HotfolderFolder&) = delete;
    Qv_Tarvik_HotfolderFolder& operator=(const Qv_Tarvik_HotfolderFolder&) = delete;

    // Opens the folder at path; a link there is followed only with followLink (the input folder,
    // which the user chose). A link on the way is followed as the saves follow one: in a sticky
    // folder that everyone may write to, only the user's own or the folder owner's where that is
    // the user or root. False, with the reason in words for the user, when it is no folder or
    // is reached only through a link not followed.
    bool open(const QString& path, bool followLink, QString* why);
    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }
    // A path under which the names of the opened folder are found, whatever has been put under
    // path() since; also for programs the worker starts.
    const QString& handlePath() const { return m_handle; }
    // The path still names this very folder, and not through a link (unless the folder was
    // opened through a link at its very name, which then still leads to it).
    bool isInPlace() const;

    // A file's size and modification time as the file system gives them, compared as they are:
    // turning a time into a date of the local time zone costs a look at the zone's rules each
    // time, which a folder of thousands of files cannot afford.
    struct FileState
    {
        qint64 size = -1;
        // Nanoseconds since the epoch.
        qint64 modified = 0;
        // Which file it is: its inode, and the time that inode last changed (nanoseconds), which
        // nobody can set back. Not compared by ==: a file settles by its size and time alone.
        quint64 inode = 0;
        qint64 changed = 0;
        bool operator==(const FileState& o) const { return size == o.size && modified == o.modified; }
        // The very file it was, untouched since: a file removed and another put under its name
        // with the same size and time is another.
        bool isSameAs(const FileState& o) const { return *this == o && inode == o.inode && changed == o.changed; }
    };
    struct Entry
    {
        QString name;
        FileState state;
    };
    // The regular files of the folder itself that the user may read, read through the folder
    // opened, whatever has been put under its path since; hidden names are passed over. Names
    // that are not text in the file-name encoding (not valid UTF-8) go to *undecodable when
    // given, not to *files: Qt hands such a name on changed, and nothing can be opened under it.
    // False, with both emptied and *why (when given) saying why in words for the user, when the
    // folder cannot be read, or its listing ended with an error (an I/O error, a share's handle
    // gone stale): a part of the folder is never handed out as the whole.
    bool list(QVector<Entry>* files, QList<QByteArray>* undecodable, QString* why = nullptr) const;
    // The state of the regular file of the folder itself with that name; false for anything
    // else (a link, a folder, nothing).
    bool stateOf(const QString& name, FileState* state) const;
    // Whether the regular file `name`, still the file of state, has a hole before its end: a part
    // never written, as a copy leaves that sets the file's full size first and then fills it in
    // (ext4, XFS and tmpfs also count room set aside and not yet written as one). One open and
    // one seek, never following a link; false where the file system cannot tell (a network share
    // reports none) or the name holds another file by now.
    bool hasHole(const QString& name, const FileState& state) const;

    // Removes the temporary files that a save or a move into the folder left behind when the
    // program was killed (FileReplacement::removeStale: only the user's own, marked as made by
    // the program, that no running writer holds), and takes the mark off a result that one
    // killed just after the rename left on it, and a temporary name that still holds such a
    // result beside its final name (FileReplacement::unmarkPlaced); answers how many temporary
    // files went.
    int removeLeftOvers() const;
    // Gives the files that a move out of the folder left in a private folder when the program
    // was killed (Qv_Tarvik_HotfolderFiles::moveFile) their own names back, or a free name like
    // it, and removes such private folders: only the user's own, marked as the program's, that
    // no running hot folder holds. A file whose copy was put in place on another file system
    // before the kill (its private folder names the copy) is removed instead, where the target
    // still holds that very copy (the device and inode noted, the user's own) byte for byte; a
    // file of the same bytes put there by another proves nothing, and the source is given back.
    // Where a rename was a link and an unlink (a mount that refuses rename flags), a kill between
    // the two left the file under one name more than the private folder's note of its take says it
    // had: a file whose very inode (the user's own) the folder then holds under its name or a free
    // one like it, or the target its private folder names (on one file system too), is removed
    // there instead of given back; one that was coming back from the target its private folder
    // names is given back, and the target's second name goes. A file that had other names when it
    // was taken (the user's own links) is given back, and keeps them all.
    // Answers how many files were renamed. Called at the start for the input folder and for the
    // done and error folders (a data file given back from there, beside its header); also while
    // a hot folder runs, for files whose give-back failed. cancelled, when given, is asked as the
    // files are compared with their copies: a comparison it gives up leaves the file where it is
    // for the next start. Where the folder, or a private folder in it, cannot be read whole, what
    // was found is given back, a private folder not read whole is left as it is for a later call,
    // and *why (when given) says so in words for the user; else *why is emptied. A file coming back
    // from its target (its private folder empty) comes back only where the target still holds
    // the very file noted, its size and time too; one the note names by its device and inode
    // alone (an earlier build's), or that is no longer as noted, stays there, and notTaken (when
    // given) hears its name and what is said of it.
    int putBackTaken(const std::function<bool()>& cancelled = {}, QString* why = nullptr,
                     const std::function<void(const QString& name, const QString& said)>& notTaken = {}) const;
    // Why the folder at path could not be read whole: the system's error, in words for the user.
    static QString unreadReason(const QString& path, int error);

    // What making room in the folder changes: the bytes this process may write on its disk
    // (Qv_Tarvik_HotfolderFiles::writableBytes()), and the time its entries last changed.
    struct Room
    {
        qint64 freeBytes = -1;
        qint64 changed = 0;
        // Space was freed on the disk, or an entry of the folder removed or added.
        bool isMoreThan(const Room& before) const
        {
            return freeBytes > before.freeBytes || changed != before.changed;
        }
    };
    Room room() const;

private:
    QString m_path;
    QString m_handle;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // The folder's own name was a link when it was opened (an input folder the user chose so).
    bool m_viaLink = false;
};
