#pragma once

// What identifies a file as it stood when it was looked at: which file it was, its size and its
// times of change. Whatever holds what it read of a file (a profile, a light, a camera profile's
// parsed tables) asks through one rule whether that is still what the file holds.
//
// The times are kept to a clock tick only (a few milliseconds on a local disk, one or two
// seconds on FAT, SMB and NFS): a file rewritten in place to the same size within the tick it
// was read in keeps them, and only its bytes show the change. So the times alone are trusted
// only for a file whose last change lay well before it was read, as version control does with
// the files it watches; one changed shortly before is read again.
struct FileStamp
{
    // A file whose last change lay so long before it was looked at is one that any later change
    // gives another change time.
    static constexpr long long cSettledNs = 2000000000LL;

    bool known = false; // false where there was no file to look at
    long long size = 0, modifiedNs = 0, changedNs = 0;
    unsigned long long device = 0, inode = 0;
    long long takenNs = 0; // when it was looked at, by the wall clock the file times follow

    // The same file, unchanged: when it was looked at does not matter.
    bool sameFile(const FileStamp& o) const
    {
        return known && o.known && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs &&
               device == o.device && inode == o.inode;
    }
    // Looked at long enough after its last change that a later change shows in its times.
    bool settled() const { return known && takenNs - changedNs >= cSettledNs; }
    // Whether what was read of the file when this stamp was taken (just before the reading) is
    // what it holds as `now` finds it, without reading it again: the same file, unchanged and
    // settled when it was read; or no file then and none now. Where this says no, the file is
    // read again.
    bool unchangedAt(const FileStamp& now) const { return now.known ? settled() && sameFile(now) : !known; }

    // The file open as descriptor, or the one path leads to (links followed); unknown where
    // there is none or it cannot be looked at. The clock is read before the file is looked at.
    static FileStamp of(int descriptor);
    static FileStamp of(const char* path);
};
