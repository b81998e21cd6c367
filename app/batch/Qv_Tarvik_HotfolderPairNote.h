#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// A hyperspectral header and its data file leave the input folder one after the other, the data
// file first. A note of the move is kept while it goes on, in the user's own data folder (where
// nobody else writes), so that a start after a kill between the two finds a header whose data
// file already lies in the done or error folder and finishes its move, rather than wait in vain
// for that data file and refuse the header.
struct Qv_Tarvik_HotfolderPairNote
{
    // The names in the input folder.
    QString header, data;
    // Where they go: the error folder, else the done folder; the one name they share there.
    bool toError = false;
    QString headerTo, dataTo;
    // Each file as it was when it was taken: its size and modification time, which a move keeps,
    // and the header's inode, which its move back from a private folder keeps too.
    qint64 headerSize = -1, headerModified = 0, dataSize = -1, dataModified = 0;
    quint64 headerInode = 0;
    // And what tells a header rewritten in place, its times set back: the time its inode last
    // changed (nanoseconds), which nobody can set back, and a digest of its bytes, which the
    // renames of its own move (which change that time) leave as they are. 0 and empty in a note
    // of an earlier version, which cannot tell: its header counts as changed.
    qint64 headerChanged = 0;
    QByteArray headerDigest;

    // Where the note of the hot folder with that input folder lies; empty without a data folder.
    static QString pathFor(const QString& inputFolderPath);
    // The digest headerDigest holds of the file open as fd, read through it; empty where it
    // cannot be read whole, or `cancelled` gave the read up.
    static QByteArray digestOf(int fd, const std::function<bool()>& cancelled = {});
    // The header open as fd is still the one noted: the same inode, size and modification time,
    // and its bytes untouched since (its change time as noted, or, where its own move changed
    // that, the same digest).
    bool holdsHeader(int fd) const;
    // Writes the note in place of one before; false where it cannot be written.
    bool write(const QString& path, int* error = nullptr) const;
    // The note at path; false where there is none or it is not one this program wrote.
    bool read(const QString& path);
    static void remove(const QString& path);
};
