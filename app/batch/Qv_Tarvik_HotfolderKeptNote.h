#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// A version a client wrote into a source as it left, which the input folder could not take back,
// is kept in the done or error folder, beside the copy of the version converted, until that
// folder takes it (Qv_Tarvik_HotfolderMoves::retryKept()); so is what a stopping hot folder held
// only through a descriptor, in whichever of its folders took it. In that folder it looks like the copy of
// a source of its own name, and the error that named it goes with the run that said it: so each
// such version is noted, in the user's own data folder (where nobody else writes), for the next
// start to send it back and have it converted as the run would have. The note names each file by
// its device, inode and owner, and its size and modification time, which nothing of the program
// changes: a file another put under that name since is not the version kept, and is left alone.
struct Qv_Tarvik_HotfolderKeptNote
{
    struct Version
    {
        // The name it goes back under in the input folder (or a free one like it).
        QString name;
        // The folder it is kept in (as the hot folder names it), and its name there.
        QString folder, keptName;
        // Where it goes: empty for the input folder (a version to be converted), "done" or "error"
        // for the file moved there whose name another process took (its bytes, converted or
        // refused, placed beside that process's file).
        QString goesTo;
        quint64 device = 0, inode = 0;
        quint32 owner = 0;
        qint64 size = -1, modified = 0;
        // The file open as fd is this version, as it was kept.
        bool isFile(int fd) const;
        // Noted of the file open as fd, to go back under `name`, kept at keptName in folder.
        static Version of(int fd, const QString& name, const QString& folder, const QString& keptName);
    };
    std::vector<Version> versions;

    // Where the note of the hot folder with that input folder lies; empty without a data folder.
    static QString pathFor(const QString& inputFolderPath);
    // Writes the note in place of the one before, or removes it where it notes nothing; false,
    // with the system's error, where it cannot.
    bool write(const QString& path, int* error = nullptr) const;
    // The note at path; false where there is none or it is not one this program wrote (what it
    // notes is then dropped: nothing of a note it cannot read is trusted).
    bool read(const QString& path);
};
