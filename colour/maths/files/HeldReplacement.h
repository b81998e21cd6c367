#pragma once

#include "colour/maths/files/FileReplacement.h"

#include <functional>
#include <string>

// One replacement of a file, from the check of its path to the rename: the folder is opened
// once, right after its path was checked, and everything after (the temporary file, the test
// that the temporary name still names the file written, the rename, the clean-up) happens in
// that folder through its descriptor. A folder on the way that is swapped for a link meanwhile
// cannot send the rename, or the written file, anywhere else; the commit then fails.
class HeldReplacement
{
public:
    // How a replacement failed.
    enum class Failure
    {
        None,
        // The system refused (errno in error()): no such folder, no room, no right.
        System,
        // A link another user put in a sticky folder that everyone may write to, not followed
        // (refused() names it).
        LinkRefused,
        // The checked folder no longer lies at its path: moved, or a name on the way replaced
        // by a link or another folder.
        FolderMoved,
        // The temporary name no longer names the file written: found before the rename, the
        // target is untouched; found after it, the target's name holds the other file
        // (otherFilePlaced()).
        FileReplaced
    };

    // What the replacement may put in place.
    enum class Place
    {
        // The file `path` finally names (links followed as finalTarget follows them).
        Replace,
        // A new file under `path` itself; its folder's links are followed as finalTarget
        // follows them, but nothing of any kind under its own name is replaced or followed.
        NewOnly
    };

    // `newMode`: the mode the file asks for where it replaces none of the user's own
    // (FileReplacement::createIn).
    HeldReplacement(const std::string& path, Place place, FileReplacement::TempName naming, mode_t newMode = 0666);
    ~HeldReplacement();
    HeldReplacement(const HeldReplacement&) = delete;
    HeldReplacement& operator=(const HeldReplacement&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The temporary file, open for reading and writing and locked; -1 when not open.
    int descriptor() const { return m_fd; }
    // A name of the temporary file for writers that open files by name: it names the very file
    // made here (/proc/self/fd), not a path, so a write by name reaches that file whatever
    // became of the folder's path or of the temporary name meanwhile.
    std::string heldName() const;
    // The temporary file under the checked folder's path, to tell the user; kept after a
    // failure.
    std::string shownName() const;
    // The checked folder, absolute and without links.
    const std::string& folder() const { return m_folder; }

    // Puts the written file in place of the target in one step, once its data reached the disk,
    // after checking that the folder still lies at its path and that the temporary name still
    // names the file written; false, the target untouched and the temporary file removed,
    // otherwise (with NewOnly also when the name is taken meanwhile). After the rename the
    // target's name is checked to hold the file written: where another file was put under the
    // temporary name in between, that file now stands there; it is left as it is, and the commit
    // fails (FileReplaced, otherFilePlaced()).
    //
    // lastCheck, when given, is asked after the final sync, right before the rename: false puts
    // nothing in place (the temporary file is removed, error() ECANCELED). What the file was made
    // from is compared there, at the last moment it still can be, whatever the sync cost.
    bool commit(const std::function<bool()>& lastCheck = {});
    // Removes the temporary file, only while its name still names the file written.
    void discard();

    Failure failure() const { return m_failure; }
    // The system's error number of a failure (ENOSPC for a full disk); 0 while nothing failed.
    int error() const { return m_error; }
    // The link not followed, for LinkRefused.
    const std::string& refused() const { return m_refused; }
    // For FileReplaced: the rename had already put another file under the target's name, which
    // still holds it.
    bool otherFilePlaced() const { return m_strangerPlaced; }
    // The target, under the checked folder's path, to tell the user.
    std::string shownTarget() const;

private:
    bool fail(Failure failure, int error);

    Place m_place;
    std::string m_folder;
    std::string m_name; // of the target in m_folder
    std::string m_temp; // of the temporary file in m_folder; its file is there while m_fd is open
    int m_folderFd = -1;
    int m_fd = -1;
    Failure m_failure = Failure::None;
    int m_error = 0;
    std::string m_refused;
    bool m_strangerPlaced = false;
};
