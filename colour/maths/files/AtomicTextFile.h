#pragma once

#include "colour/maths/files/HeldReplacement.h"

#include <string_view>

// A file written beside its target under a temporary name and renamed over it only when every
// write, the flush and the close have succeeded, so a failed write leaves the old file whole.
// Through a symbolic link the file it points to is replaced, in that file's folder, and the link
// stays (a link another user put in a sticky folder that everyone may write to is not followed:
// the file does not open); the user's own replaced file keeps its permission bits, any other
// result gets the mode the creation mask gives. The rename happens in the folder checked when the
// file was opened, and only of the file written there.
class AtomicTextFile
{
public:
    explicit AtomicTextFile(const char* path);
    ~AtomicTextFile();
    AtomicTextFile(const AtomicTextFile&) = delete;
    AtomicTextFile& operator=(const AtomicTextFile&) = delete;

    bool isOpen() const { return file_.isOpen(); }
    // False once any write has failed.
    bool write(std::string_view bytes);
    // Flushes, closes and renames over the target; false (and the target untouched) on failure.
    bool commit();
    // The system's error number of the first failure (of the open, a write or the commit); 0
    // while nothing failed.
    int error() const { return error_ != 0 ? error_ : file_.error(); }

private:
    HeldReplacement file_;
    bool failed_ = false;
    int error_ = 0;
};
