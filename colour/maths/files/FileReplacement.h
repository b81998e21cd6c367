#pragma once

#include <string>

// The steps of replacing a file in one go: a new file is written beside the target under a
// temporary name and renamed over it, so that a failed or interrupted write leaves the old file
// whole. Through a symbolic link the file it points to is replaced, in that file's folder, and
// the link stays; a replaced file keeps its permission bits, a new one gets the mode the creation
// mask gives.
namespace FileReplacement {

// The file `path` finally names: symbolic links followed as the kernel follows them (a relative
// link from its own folder, ".." after a linked folder from where that folder really lies), and
// its folder given as an absolute path without links or "..". A link that points nowhere names
// the file it points to. An empty path stays empty.
std::string finalTarget(const std::string& path);

// How the temporary file is named: "name.XXXXXX", or ".name.XXXXXX" so that listings of the
// folder pass over it.
enum class TempName
{
    Visible,
    Hidden
};

// Creates a new, empty file beside `target` under a name nobody else uses, with the permission
// bits of the file it will replace or, for a new one, the creation mask's. Answers its open
// descriptor and sets `*temp` to its name; -1 (and nothing left behind) when it cannot be made.
int createBeside(const std::string& target, TempName naming, std::string* temp);

// Renames `temp` over `target` in one step; false, and `temp` removed, when that fails.
bool replace(const std::string& temp, const std::string& target);

} // namespace FileReplacement
