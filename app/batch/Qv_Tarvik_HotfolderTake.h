#pragma once

#include "app/batch/Qv_Tarvik_HotfolderFiles.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// Whoever may drop files into the input folder may also rename another file over a source's name
// at any moment. A name is therefore trusted only as long as it was checked: the source is first
// moved into a private folder beside it and checked there, then moved or removed from there,
// where nobody else puts anything; a file found there instead is given its name back, untouched
// otherwise.
//
// What the move of one file (Qv_Tarvik_HotfolderFiles::moveFile) and the start's give-back
// (Qv_Tarvik_HotfolderFolder::putBackTaken) share: the take into the private folder and the notes
// it keeps there. Only the hot folder's own files use it.
namespace Qv_Tarvik_HotfolderTake {

QString systemReason(int error);
std::string encoded(const QString& path);

// Marks a private folder as the program's own, as its temporary files are marked: the sticky bit,
// which changes nothing in a folder that only its owner may enter.
constexpr mode_t cOwnMark = S_ISVTX;
// In a private folder beside the file taken: where its copy onto another file system is put in
// place, for a start after a kill between that copy's rename and the file's removal. Hidden, so
// never the name of a file taken (hidden files are not taken). It names the copy by its device
// and inode as well as by its path: where others write, anybody may put a file of the same bytes
// under that path, and only the program's own copy may cost the source.
constexpr char cPlacingNote[] = ".tarvik-placing";
// In a private folder beside the file taken: the note of a file renamed to its target that comes
// back (a version was written to it as it was renamed), in the form of cPlacingNote, with the
// file's size and modification time besides. Written beside that note, which goes only once this
// one is whole: from the moment the move knows the file comes back, a start after a kill finds
// that out, and brings it back from the target where it is still the very file noted.
constexpr char cReturningNote[] = ".tarvik-returning";
// In a private folder beside the file taken, written before the rename that takes it: its device
// and inode, the count of its names at that moment, and the name it was taken from. Where rename
// flags are refused, a rename is a link and an unlink, and a kill between the two leaves the file
// under one more name than it had: only so does the next start know a name the program made (of
// a take or a give-back cut short) from one the file had before (a copy tool that de-duplicates
// makes such names), which must stay.
constexpr char cTakingNote[] = ".tarvik-taken";
// In a private folder: the name a version written to the source just before its removal is
// written back under until it is whole and synced, and only then given the source's name. Hidden,
// so never the name of a file taken; what a kill leaves under it is removed by the next start,
// never given back as a source cut short.
constexpr char cWritingBack[] = ".tarvik-writing";

// ".XXXXXX.tarvik-take": the names a private folder is given.
bool isTakenFolderName(const std::string& name);

// Gives the entry `taken` of the folder open as `from` the name `name` in the folder open as `to`,
// or the first free name of the form candidate() gives where `name` was taken meanwhile: nothing
// is replaced, and the file does not stay hidden. False when it could not be renamed; *placed,
// when given, the name it got.
bool putBack(int from, const std::string& taken, int to, const std::string& name, std::string* placed = nullptr);

// A file's modification time as the notes hold it: nanoseconds.
std::uint64_t modifiedOf(const struct stat& st);

// A source's name taken away from its folder: the source is moved, under its own whole name,
// into a private folder made beside it (".XXXXXX.tarvik-take", hidden from the listing), the
// user's own, which nobody else may enter, marked as the program's own and locked while in use.
// Nothing is put there by chance, and a run killed meanwhile leaves the source whole there, with
// its name, for the next start to give back (putBackTaken()); another user's folder or file, or
// one without the mark, is never taken for such a left-over.
class Taken
{
public:
    using OwnStep = Qv_Tarvik_HotfolderFiles::OwnStep;

    // ownChange, when set, hears of every change of the file itself (MoveHooks::ownChange).
    Taken(int folder, const std::function<void(OwnStep)>& ownChange)
        : m_folder(folder),
          m_ownChange(ownChange)
    {
    }
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;
    ~Taken() { remove(); }

    // Takes `name` away while it leads to the file open as fd: 0, ESTALE when it led to another
    // file (which keeps its name), or the errno of the failure (ENOENT when the name is gone).
    int take(const std::string& name, int fd);
    // The private folder, open; its one entry is name().
    int folder() const { return m_own; }
    const std::string& name() const { return m_name; }
    // How many names the file had as it was taken; 0 where that could not be read.
    std::uint64_t links() const { return m_links; }
    // Where the file lies while it is taken: the private folder's name and its own.
    std::string lies() const { return m_ownName + '/' + m_name; }
    // Gives the file its name back, or a free one like it, and removes the private folder.
    bool putBack();
    // Notes beside the file where its copy `made` is put in place (cPlacingNote): its mark, the
    // copy's device and inode, and the target's path, ended by a null character, which no path
    // holds, so that a note cut short by a kill is told apart. With `returning`, the note says
    // that the file `made` at the target comes back. 0, or the errno.
    int notePlacing(const std::string& target, const struct stat& made, bool returning = false);
    void forgetPlacing();
    // Runs a change of the file itself (a rename, or its removal), told to ownChange before and
    // after.
    template <typename Rename>
    int renamed(const Rename& rename) const
    {
        if (m_ownChange)
            m_ownChange(OwnStep::Before);
        const int error = rename();
        if (m_ownChange)
            m_ownChange(OwnStep::After);
        return error;
    }
    // Removes the file from its private folder, as a change of the file itself; 0, or the errno.
    int removeFile();
    // Removes the private folder once it is empty, only while its name still names it.
    void remove();

private:
    int makeFolder();
    // Notes the take of the file `file` from `name` (cTakingNote); a note that cannot be written
    // stops nothing: a start after a kill then gives the file back under every name it has.
    void noteTaking(const std::string& name, const struct stat& file);

    int m_folder;
    const std::function<void(OwnStep)>& m_ownChange;
    int m_own = -1;
    std::string m_ownName;
    std::string m_name;
    std::uint64_t m_links = 0;
    bool m_noted = false;
};

// What a private folder's note (cPlacingNote) says of the copy put in place.
struct Placing
{
    std::string target;
    std::uint64_t device = 0, inode = 0;
    // The file at the target was coming back into the private folder (cReturningMark).
    bool returning = false;
    // Coming back: its size and modification time (modifiedOf()) as it stood at the target, which
    // notes of earlier builds do not hold (timed false).
    bool timed = false;
    std::uint64_t size = 0, modified = 0;
};

// What a private folder's note of the take (cTakingNote) says.
struct Taking
{
    std::string name;
    std::uint64_t device = 0, inode = 0, links = 0;
};

// The note of the take of the private folder open as own, read as placingNoted() reads its note.
bool takingNoted(int own, uid_t user, Taking* taking);

// The note of the private folder open as own (of a file coming back, where there is one whole),
// read through the descriptor it was checked by: the user's own regular file, of a size a note can
// have, written whole in its one form. False where there is none, or anything else lies there.
bool placingNoted(int own, uid_t user, Placing* placing);

} // namespace Qv_Tarvik_HotfolderTake
