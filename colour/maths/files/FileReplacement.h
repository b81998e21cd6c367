#pragma once

#include <string>

#include <sys/types.h>

// The steps of replacing a file in one go: a new file is written beside the target under a
// temporary name and renamed over it, so that a failed or interrupted write leaves the old file
// whole. Through a symbolic link the file it points to is replaced, in that file's folder, and
// the link stays; the user's own replaced file keeps its permission bits, any other result gets
// the mode the creation mask gives. The steps work in a folder held open since its path was
// checked, so that what becomes of the path meanwhile cannot lead them elsewhere.
//
// A temporary file is locked (flock) by its writer for as long as it is open, and marked from its
// creation as this program's own (the sticky bit, taken off once it has its final name). One left
// behind by a writer that was killed is no longer locked: the next file the same user makes beside
// it in that folder removes it.
namespace FileReplacement {

// The file `path` finally names: symbolic links followed as the kernel follows them (a relative
// link from its own folder, ".." after a linked folder from where that folder really lies), and
// its folder given as an absolute path without links or "..". A link that points nowhere names
// the file it points to. An empty path stays empty.
//
// A link in a sticky folder that everyone may write to (/tmp and its kind) is followed only when
// it belongs to the user or to the folder's owner, as the kernel's rule for such folders has it
// whatever the system's setting: anyone may put a link there, pointing at the user's own files.
// Such a link, a chain of more than 40 links and a link that cannot be read give an empty
// answer, with errno set; `refused`, when given, then names the link not followed.
std::string finalTarget(const std::string& path, std::string* refused = nullptr);

// How the temporary file is named: "name.XXXXXX.tarvik-tmp", or ".name.XXXXXX.tarvik-tmp" so that
// listings of the folder pass over it; "name" is cut short where the whole would pass the
// longest name a folder takes.
enum class TempName
{
    Visible,
    Hidden
};

// Opens the folder `folder` names, an absolute path without links or ".." as finalTarget gives
// it, name by name from the root without following a link: the descriptor (O_PATH, for the *at
// calls) is of the folder that was checked, or -1 (errno ELOOP or ENOTDIR when a name on the way
// has become a link since).
int openFolder(const std::string& folder);

// Creates a new, empty file in the folder open as `folder`, beside its entry `target`, under a
// name nobody else uses, opened for reading and writing and locked. Its permission bits: those
// of the user's own regular file it will replace, else (a new file, another user's file) the
// creation mask's; never set-uid, set-gid or sticky, so that nobody's file lends its bits to the
// user's result. It is made with no wider bits than those from the first moment: nobody whom
// the result will not let read it can open it meanwhile. Answers its open descriptor and sets `*temp` to its name in that folder; -1
// (and nothing left behind) when it cannot be made. Temporary files of this pattern there that
// no writer holds any more are removed first. On failure errno says why. `newMode` is the mode
// a new file asks for (the creation mask narrows it): 0666 for a file the program makes, the
// source's bits for a copy of a file moved onto another file system.
int createIn(int folder, const std::string& target, TempName naming, std::string* temp, mode_t newMode = 0666);

// Removes the temporary files of this pattern in the folder open as `folder` that no running
// writer holds: only regular files of the user's own that carry the mark createIn gives, never
// another user's file, a file of the same name made otherwise, a link or anything else; answers
// how many went.
int removeStale(int folder);

// Writes the file behind `fd` to the disk; false when that fails.
bool syncFile(int fd);

// Takes the temporary file's mark off the file open as fd, once it has its final name; false
// when that fails.
bool unmark(int fd);

// Takes the mark off the user's own regular files in the folder open as `folder` whose names are
// not a temporary file's: a writer killed between the rename and unmark() left it on its result.
// Where the rename was a link and an unlink (rename flags refused), a writer killed between the two
// left its result under its temporary name too: such a temporary name, holding the very file (the
// same device and inode, the user's own, held by no running writer) that a name of the folder
// that is no temporary one holds, is removed first. Nothing else is touched; answers how many were
// unmarked.
int unmarkPlaced(int folder);

// Renames `from` to `to` only when no entry of any kind (a link that points nowhere included)
// is named `to`: 0, or the errno of the failure (EEXIST when the name is taken, EXDEV when the two
// lie on different file systems). Nothing is replaced and nothing copied. Names are taken from
// the folders open as fromFolder and toFolder (AT_FDCWD for the working folder).
int renameNew(int fromFolder, const std::string& from, int toFolder, const std::string& to);
int renameNew(const std::string& from, const std::string& to);

// `path` (not followed if it is a link) names the very file open as fd; `name` in the folder
// open as `folder` likewise.
bool namesDescriptor(const std::string& path, int fd);
bool namesDescriptor(int folder, const std::string& name, int fd);

// Flushes the folder's entries to the disk (a rename or a new name in it); false when that fails.
bool syncFolder(const std::string& folder);
bool syncFolder(int folder);

} // namespace FileReplacement
