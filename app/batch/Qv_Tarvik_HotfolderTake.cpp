#include "app/batch/Qv_Tarvik_HotfolderTake.h"

#include "app/batch/Qv_Tarvik_HotfolderSource.h"

#include "colour/maths/files/FileReplacement.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using Qv_Tarvik_HotfolderSource::Descriptor;

// Ends the name of the private folder a source is taken into.
constexpr char cTakenMark[] = ".tarvik-take";
constexpr std::size_t cRandomChars = 6;
// How a note (cPlacingNote) begins; a note without it (or of an earlier form, the path alone) proves
// nothing, and its source is given back. On one file system the note names the target the file
// itself is renamed to: where rename flags are refused (NFS, SMB, FUSE, 9p), that rename is a link
// and an unlink, and a kill between the two leaves the file under both names.
constexpr char cPlacingMark[] = "tarvik-placing 2\n";
// The same note, begun so, where a file renamed into the target goes back into its private folder
// (it changed, or another took its name): a kill between that link and its unlink leaves it under
// both names too, and then the target's name is the one that goes. It also holds the file's size
// and modification time: a start that finds the file at the target alone, its private folder
// empty, takes it out of there only where it is still the file noted, as a freed inode is soon
// another file's.
constexpr char cReturningMark[] = "tarvik-returning 2\n";
// The note of a file coming back as earlier builds wrote it: its device and inode alone.
constexpr char cEarlierReturningMark[] = "tarvik-returning 1\n";
// A note holds its mark, four numbers and a path: anything longer is none of the program's.
constexpr std::size_t cPlacingNoteBytes = sizeof cReturningMark + 128 + PATH_MAX;
// How a note of the take (cTakingNote) begins; it holds three numbers and a name.
constexpr char cTakingMark[] = "tarvik-taken 1\n";
constexpr std::size_t cTakingNoteBytes = sizeof cTakingMark + 64 + NAME_MAX + 1;

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The decimal number text[*at...] begins with, up to `end`; false for anything else.
bool numberAt(const std::string& text, std::size_t* at, char end, std::uint64_t* value)
{
    const std::size_t from = *at;
    *value = 0;
    for (; *at < text.size() && text[*at] >= '0' && text[*at] <= '9'; ++*at) {
        const std::uint64_t digit = std::uint64_t(text[*at] - '0');
        if (*value > (UINT64_MAX - digit) / 10)
            return false;
        *value = *value * 10 + digit;
    }
    if (*at == from || *at >= text.size() || text[*at] != end)
        return false;
    ++*at;
    return true;
}

// Writes `text` as the note `note` of the private folder open as own, made anew; 0, or the errno,
// after which the caller removes what was written.
int writeNote(int own, const char* note, const std::string& text)
{
    const int fd = ::openat(own, note, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return errno;
    int error = 0;
    for (std::size_t done = 0; done < text.size() && error == 0;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
        else if (n == 0)
            error = EIO;
    }
    ::close(fd);
    return error;
}

// The note `note` of the private folder open as own, read whole through the descriptor it was
// checked by: the user's own regular file of at most `most` bytes. False where there is none, or
// anything else lies there.
bool readNote(int own, const char* note, uid_t user, std::size_t most, std::string* text)
{
    Descriptor file{::openat(own, note, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat st;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user ||
        st.st_size <= 0 || std::uint64_t(st.st_size) > most)
        return false;
    text->assign(std::size_t(st.st_size), '\0');
    for (std::size_t got = 0; got < text->size();) {
        const ssize_t n = ::pread(file.fd, &(*text)[got], text->size() - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

} // namespace

namespace Qv_Tarvik_HotfolderTake {

std::uint64_t modifiedOf(const struct stat& st)
{
    // Nanoseconds since 1970; a time before then wraps, alike wherever it is written and compared.
    return std::uint64_t(std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

bool isTakenFolderName(const std::string& name)
{
    const std::size_t end = sizeof cTakenMark - 1;
    if (name.size() != 1 + cRandomChars + end || name[0] != '.' || name.compare(1 + cRandomChars, end, cTakenMark) != 0)
        return false;
    return std::all_of(name.begin() + 1, name.begin() + 1 + cRandomChars, isAlnum);
}

bool putBack(int from, const std::string& taken, int to, const std::string& name, std::string* placed)
{
    const QString shown = QFile::decodeName(QByteArray::fromStdString(name));
    for (int i = 0; i < Qv_Tarvik_HotfolderFiles::cNameCandidates; ++i) {
        const std::string candidate = encoded(Qv_Tarvik_HotfolderFiles::candidate(shown, i));
        const int error = FileReplacement::renameNew(from, taken, to, candidate);
        if (error == 0 && placed)
            *placed = candidate;
        if (error != EEXIST)
            return error == 0;
    }
    return false;
}

int Taken::take(const std::string& name, int fd)
{
    const int error = makeFolder();
    if (error != 0)
        return error;
    struct stat file;
    if (::fstat(fd, &file) == 0) {
        noteTaking(name, file);
        m_links = std::uint64_t(file.st_nlink);
    }
    const int moved = renamed([&] { return FileReplacement::renameNew(m_folder, name, m_own, name); });
    if (moved != 0) {
        remove();
        return moved;
    }
    m_name = name;
    if (FileReplacement::namesDescriptor(m_own, name, fd))
        return 0;
    // Another file took the name before the rename: it goes back to it.
    putBack();
    return ESTALE;
}

bool Taken::putBack()
{
    forgetPlacing();
    const auto back = [&] { return Qv_Tarvik_HotfolderTake::putBack(m_own, m_name, m_folder, m_name) ? 0 : EIO; };
    const bool given = renamed(back) == 0;
    remove();
    return given;
}

int Taken::notePlacing(const std::string& target, const struct stat& made, bool returning)
{
    // The note of a placing stays until that of the file coming back is whole.
    if (m_noted && !returning)
        forgetPlacing();
    const char* note = returning ? cReturningNote : cPlacingNote;
    const std::string timed = returning ? ' ' + std::to_string(std::uint64_t(made.st_size)) + ' ' +
                                              std::to_string(std::uint64_t(modifiedOf(made)))
                                        : std::string();
    const std::string text = (returning ? cReturningMark : cPlacingMark) +
                             std::to_string(std::uint64_t(made.st_dev)) + ' ' +
                             std::to_string(std::uint64_t(made.st_ino)) + timed + '\n' + target + '\0';
    const int error = writeNote(m_own, note, text);
    if (error == 0) {
        m_noted = true;
        if (returning)
            ::unlinkat(m_own, cPlacingNote, 0);
    } else {
        forgetPlacing();
    }
    return error;
}

void Taken::forgetPlacing()
{
    if (m_own >= 0) {
        ::unlinkat(m_own, cReturningNote, 0);
        ::unlinkat(m_own, cPlacingNote, 0);
    }
    m_noted = false;
}

int Taken::removeFile()
{
    return renamed([this] { return ::unlinkat(m_own, m_name.c_str(), 0) == 0 ? 0 : errno; });
}

void Taken::remove()
{
    if (m_own < 0)
        return;
    if (m_noted)
        forgetPlacing();
    // The note of the take stays as long as the file does, for the start that gives it back.
    struct stat file;
    if (m_name.empty() || (::fstatat(m_own, m_name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT))
        ::unlinkat(m_own, cTakingNote, 0);
    if (FileReplacement::namesDescriptor(m_folder, m_ownName, m_own))
        ::unlinkat(m_folder, m_ownName.c_str(), AT_REMOVEDIR);
    ::close(m_own);
    m_own = -1;
}

int Taken::makeFolder()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".";
        for (std::size_t i = 0; i < cRandomChars; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        name += cTakenMark;
        // Made with its mark, so that no moment leaves it without.
        if (::mkdirat(m_folder, name.c_str(), S_IRWXU | cOwnMark) != 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const int fd = ::openat(m_folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT)
            return errno;
        // Locked before anything is put in it: a start that took it for a left-over
        // meanwhile has removed it, and another is made.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || !FileReplacement::namesDescriptor(m_folder, name, fd)) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        struct stat made;
        if (::fstat(fd, &made) == 0 && (made.st_mode & cOwnMark) == 0)
            ::fchmod(fd, S_IRWXU | cOwnMark); // where the file system keeps it
        m_own = fd;
        m_ownName = std::move(name);
        return 0;
    }
    return EEXIST;
}

void Taken::noteTaking(const std::string& name, const struct stat& file)
{
    const std::string text = cTakingMark + std::to_string(std::uint64_t(file.st_dev)) + ' ' +
                             std::to_string(std::uint64_t(file.st_ino)) + ' ' +
                             std::to_string(std::uint64_t(file.st_nlink)) + '\n' + name + '\0';
    if (writeNote(m_own, cTakingNote, text) != 0)
        ::unlinkat(m_own, cTakingNote, 0);
}

bool takingNoted(int own, uid_t user, Taking* taking)
{
    std::string text;
    std::size_t at = sizeof cTakingMark - 1;
    if (!readNote(own, cTakingNote, user, cTakingNoteBytes, &text) ||
        text.compare(0, at, cTakingMark) != 0 || !numberAt(text, &at, ' ', &taking->device) ||
        !numberAt(text, &at, ' ', &taking->inode) || !numberAt(text, &at, '\n', &taking->links) ||
        text.back() != '\0')
        return false;
    taking->name = text.substr(at, text.size() - 1 - at);
    return !taking->name.empty() && taking->name.find('/') == std::string::npos &&
           taking->name.find('\0') == std::string::npos;
}

bool placingNoted(int own, uid_t user, Placing* placing)
{
    // A note of the file coming back cut short by a kill leaves the one of its placing.
    std::string text;
    for (const char* note : {cReturningNote, cPlacingNote}) {
        std::string read;
        if (readNote(own, note, user, cPlacingNoteBytes, &read) && read.back() == '\0') {
            text = read;
            break;
        }
    }
    if (text.empty())
        return false;
    const bool earlier = text.compare(0, sizeof cEarlierReturningMark - 1, cEarlierReturningMark) == 0;
    placing->returning = earlier || text.compare(0, sizeof cReturningMark - 1, cReturningMark) == 0;
    placing->timed = placing->returning && !earlier;
    const char* mark = earlier ? cEarlierReturningMark : placing->returning ? cReturningMark : cPlacingMark;
    std::size_t at = std::strlen(mark);
    if (text.compare(0, at, mark) != 0 || !numberAt(text, &at, ' ', &placing->device) ||
        !numberAt(text, &at, placing->timed ? ' ' : '\n', &placing->inode) ||
        (placing->timed &&
         (!numberAt(text, &at, ' ', &placing->size) || !numberAt(text, &at, '\n', &placing->modified))) ||
        text.back() != '\0')
        return false;
    placing->target = text.substr(at, text.size() - 1 - at);
    return !placing->target.empty() && placing->target.front() == '/' &&
           placing->target.find('\0') == std::string::npos && placing->target.size() < PATH_MAX;
}

} // namespace Qv_Tarvik_HotfolderTake
