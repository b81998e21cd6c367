#include "colour/maths/files/FileReplacement.h"

#include "colour/maths/files/FolderEntries.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReplacement {

namespace {

constexpr int kMaxLinks = 40; // as the kernel's own limit on a chain of links
// Longer than any path the kernel takes (PATH_MAX), with room for its end.
constexpr std::size_t kMaxTarget = 8192;
constexpr char kTempEnd[] = ".tarvik-tmp";
constexpr std::size_t kTempEndSize = sizeof kTempEnd - 1;
constexpr std::size_t kRandomChars = 6;
// The longest name a folder entry may have on the usual file systems.
constexpr std::size_t kNameMax = 255;
// The mark of a temporary file this program made: the sticky bit, which means nothing on a
// regular file and which no other program sets there. It goes once the file has its name.
constexpr mode_t kMark = S_ISVTX;

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "<anything>.XXXXXX.tarvik-tmp": the names createBeside gives, and no user's file.
bool isTempName(const std::string& name)
{
    const std::size_t n = name.size();
    if (n < kTempEndSize + kRandomChars + 2 || name.compare(n - kTempEndSize, kTempEndSize, kTempEnd) != 0)
        return false;
    const std::size_t random = n - kTempEndSize - kRandomChars;
    if (name[random - 1] != '.')
        return false;
    for (std::size_t i = random; i < random + kRandomChars; ++i)
        if (!isAlnum(name[i]))
            return false;
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Links where others write: in a sticky folder that everyone may write to, a link is followed
// only when it belongs to the user, or to the folder's owner where that owner is the user or
// root. The kernel (fs.protected_symlinks) trusts any folder owner, but a colleague's shared
// folder is one where the colleague is just another user, whose link may point at the user's
// own files. Kept here whatever the system's setting, since the link is read by hand.
bool mayFollow(const struct stat& link, const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    if ((st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    // setfsuid answers the current value and changes nothing for an id it cannot take.
    const uid_t user = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    const bool trustedOwner = st.st_uid == user || st.st_uid == 0;
    return link.st_uid == user || (trustedOwner && link.st_uid == st.st_uid);
}

} // namespace

std::string finalTarget(const std::string& start, std::string* refused)
{
    if (refused)
        refused->clear();
    if (start.empty())
        return start;
    // Walked name by name, as the kernel walks a path, so that its rule for shared folders
    // holds for every link on the way, folders included.
    std::string done;
    if (start[0] == '/') {
        done = "/";
    } else {
        char* here = ::getcwd(nullptr, 0);
        if (!here)
            return start;
        done = here;
        std::free(here);
    }
    std::string rest = start;
    int links = 0;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string name = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            done = folderOf(done);
            continue;
        }
        const std::string path = (done.back() == '/' ? done : done + '/') + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            // A name not there yet; the rest of a folder that does not exist is left as it is,
            // nothing can be created in it anyway.
            return rest.empty() ? path : path + '/' + rest;
        }
        if (!S_ISLNK(st.st_mode)) {
            done = path;
            continue;
        }
        if (++links > kMaxLinks) {
            errno = ELOOP;
            return std::string();
        }
        if (!mayFollow(st, done)) {
            if (refused)
                *refused = path;
            errno = EACCES;
            return std::string();
        }
        // A link of /proc does not tell the length of its target (a descriptor's says 64, whatever
        // the folder's path): the buffer grows until the whole target fits.
        std::vector<char> target(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), 255) + 1);
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        while (n > 0 && static_cast<std::size_t>(n) >= target.size() && target.size() < kMaxTarget) {
            target.resize(std::min(target.size() * 2, kMaxTarget));
            n = ::readlink(path.c_str(), target.data(), target.size());
        }
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            errno = n < 0 ? errno : EIO;
            return std::string();
        }
        const std::string next(target.data(), static_cast<std::size_t>(n));
        if (next[0] == '/')
            done = "/";
        rest = rest.empty() ? next : next + '/' + rest;
    }
    return done;
}

int openFolder(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/') {
        errno = ENOENT;
        return -1;
    }
    // O_PATH asks for no right to read a folder, only to pass through it, as a walk by name
    // does: a drop folder of mode 0733, or a home of mode 0711 on the way, stay usable.
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t at = 1;
    while (fd >= 0 && at < folder.size()) {
        std::size_t slash = folder.find('/', at);
        if (slash == std::string::npos)
            slash = folder.size();
        const std::string name = folder.substr(at, slash - at);
        at = slash + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            ::close(fd);
            errno = EINVAL; // finalTarget gives none; a path with one was not checked
            return -1;
        }
        const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        errno = error;
        fd = next;
    }
    return fd;
}

int createIn(int folder, const std::string& target, TempName naming, std::string* temp, mode_t newMode)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    removeStale(folder);
    const std::string prefix = naming == TempName::Hidden ? "." : "";
    // The target's name is shortened so that the temporary name stays within the longest name
    // a folder takes; any name a file may have can be replaced.
    const std::size_t room = kNameMax - prefix.size() - 1 - kRandomChars - kTempEndSize;
    std::size_t keep = std::min(target.size(), room);
    // Not inside a character of several bytes: the name stays as readable as the target's.
    auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(target[at]) & 0xC0) == 0x80; };
    while (keep > 0 && keep < target.size() && continues(keep))
        --keep;
    const std::string stem = prefix + target.substr(0, keep) + '.';
    const uid_t user = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> letter(0, static_cast<int>(sizeof kChars) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (std::size_t k = 0; k < kRandomChars; ++k)
            name += kChars[letter(pick)];
        name += kTempEnd;
        // Only the user's own file lends its bits, and never those that run a program with its
        // owner's rights: root saving over another user's set-uid file in a shared folder would
        // otherwise hand that user a set-uid file of root's that the user may write. The file is
        // made with those bits from the start, so that the creation mask can only narrow them:
        // a file opened by anyone while it is still wider than the result keeps what it may
        // read, whatever its mode becomes after. Any other file takes the mode asked for, so that
        // the creation mask (and a default ACL of the folder) give it the mode any new file there
        // would get.
        struct stat old {};
        const bool keeping = ::fstatat(folder, target.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0
                             && S_ISREG(old.st_mode) && old.st_uid == user;
        const mode_t wanted = keeping ? old.st_mode & 0777 : newMode & 0777;
        // Made with the mark, so that no moment leaves it without: a writer killed before its
        // next step leaves a file that the next clean-up knows as the program's own. (The
        // creation mask takes nothing of the mark.)
        const int fd =
            ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, wanted | kMark);
        if (fd < 0) {
            if (errno != EEXIST)
                return -1; // the folder does not take new files
            continue;
        }
        // Locked before anything is written: a clean-up of another writer that opened it in the
        // meantime and took it for a left-over (it is marked and not yet locked) has removed the
        // name, and another is tried.
        if (::flock(fd, LOCK_EX) != 0 || !namesDescriptor(folder, name, fd)) {
            ::close(fd);
            continue;
        }
        // The user's own file keeps its bits where the creation mask took some of them: they
        // only widen here, to what the replaced file already showed. A new file keeps what it
        // was made with.
        struct stat made {};
        const bool known = ::fstat(fd, &made) == 0;
        const mode_t mode = (keeping ? wanted : made.st_mode) & 0777;
        // Marked again where the file system did not take the mark at the creation but keeps it
        // now; elsewhere a left-over is only never cleaned up. The kept permission bits are a
        // must.
        if (!known || (::fchmod(fd, mode | kMark) != 0 && keeping && ::fchmod(fd, mode) != 0)) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(folder, name.c_str(), 0);
            errno = error;
            return -1;
        }
        *temp = std::move(name);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

namespace {
// Asks `take(folderFd, entry, user)` of every entry of `folder` (the user being the one files are
// made for) and counts the entries it took. A listing that ends with an error has each entry it
// found judged all the same, on its own: what it did not reach waits for a later call.
template <typename Take>
int countTaken(int folder, Take take)
{
    const uid_t user = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    int taken = 0;
    FolderEntries::forEach(folder, [&](int listed, const dirent& entry) {
        if (take(listed, entry, user))
            ++taken;
        return true;
    });
    return taken;
}
} // namespace

int removeStale(int folder)
{
    return countTaken(folder, [](int dirFd, const dirent& entry, uid_t user) {
        const std::string name(entry.d_name);
        if (!isTempName(name))
            return false;
        // Opened without following a link and without waiting on a pipe; only a regular file of
        // the user's own, marked as this program marks its temporary files, whose lock nobody
        // holds is a left-over. Another user's file, and a file of the pattern the user made
        // otherwise, stay whatever their names say.
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat opened, named;
        const bool removed = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == user
                             && (opened.st_mode & kMark) != 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
                             && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
                             && sameFile(opened, named) && ::unlinkat(dirFd, name.c_str(), 0) == 0;
        ::close(fd);
        return removed;
    });
}

namespace {
// Removes the temporary names of the folder open as `folder` that are second names of a file
// placed there: where rename flags are refused, a result is put in place by a link and an unlink,
// and a writer killed between the two left its file under both names. Only a temporary name
// whose very file (its device and inode) the user's own regular file also holds under a name that
// is no temporary one goes, and only where no running writer holds it (its lock, which a writer
// keeps on the file until it is closed, is free); nothing of the file goes with it.
void removeSecondNames(int folder)
{
    struct Name
    {
        std::string name;
        struct stat st;
    };
    std::vector<Name> temporaries, placed;
    countTaken(folder, [&](int dirFd, const dirent& entry, uid_t user) {
        if (entry.d_type != DT_REG && entry.d_type != DT_UNKNOWN)
            return false;
        Name found{entry.d_name, {}};
        if (::fstatat(dirFd, entry.d_name, &found.st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(found.st.st_mode)
            || found.st.st_uid != user || found.st.st_nlink < 2)
            return false;
        (isTempName(found.name) ? temporaries : placed).push_back(std::move(found));
        return false;
    });
    for (const Name& temporary : temporaries) {
        const auto same = [&](const Name& other) { return sameFile(other.st, temporary.st); };
        if (std::none_of(placed.begin(), placed.end(), same))
            continue;
        const int fd = ::openat(folder, temporary.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Looked at again through the descriptor, with the lock taken: the names still hold the
        // same file, and nobody writes it.
        struct stat opened, again;
        const bool second = ::fstat(fd, &opened) == 0 && sameFile(opened, temporary.st)
                            && ::flock(fd, LOCK_EX | LOCK_NB) == 0
                            && std::any_of(placed.begin(), placed.end(), [&](const Name& other) {
                                   return ::fstatat(folder, other.name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0
                                          && S_ISREG(again.st_mode) && sameFile(again, opened);
                               })
                            && ::fstatat(folder, temporary.name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0
                            && sameFile(again, opened);
        if (second)
            ::unlinkat(folder, temporary.name.c_str(), 0);
        ::close(fd);
    }
}
} // namespace

int unmarkPlaced(int folder)
{
    // The mark would go from both names at once, and the temporary one, no longer known as the
    // program's own, would stay for good.
    removeSecondNames(folder);
    return countTaken(folder, [](int dirFd, const dirent& entry, uid_t user) {
        const std::string name(entry.d_name);
        if (isTempName(name) || (entry.d_type != DT_REG && entry.d_type != DT_UNKNOWN))
            return false;
        struct stat named;
        if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
            || named.st_uid != user || (named.st_mode & kMark) == 0)
            return false;
        // Changed through a descriptor of the very file looked at, never through a link.
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat opened;
        const bool unmarked = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && sameFile(opened, named)
                              && opened.st_uid == user && unmark(fd);
        ::close(fd);
        return unmarked;
    });
}

bool namesDescriptor(const std::string& path, int fd)
{
    return namesDescriptor(AT_FDCWD, path, fd);
}

bool namesDescriptor(int folder, const std::string& name, int fd)
{
    struct stat own, named;
    return fd >= 0 && ::fstat(fd, &own) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && sameFile(own, named);
}

bool syncFile(int fd)
{
    return ::fsync(fd) == 0;
}

bool syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolder(int folder)
{
    // A descriptor of openFolder's cannot be synced itself.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool unmark(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    return (st.st_mode & kMark) == 0 || ::fchmod(fd, st.st_mode & 07777 & ~kMark) == 0;
}

int renameNew(const std::string& from, const std::string& to)
{
    return renameNew(AT_FDCWD, from, AT_FDCWD, to);
}

int renameNew(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a second name made only where none exists, then the
    // first removed. linkat() takes a link as the link itself.
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0)
        return errno;
    if (::unlinkat(fromFolder, from.c_str(), 0) != 0) {
        const int error = errno;
        ::unlinkat(toFolder, to.c_str(), 0);
        return error;
    }
    return 0;
}

} // namespace FileReplacement
