#include "app/core/Qv_Tarvik_RunFolder.h"

#include "colour/maths/files/FolderEntries.h"

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPrefix[] = "Tarvik-run-";
constexpr std::size_t kPrefixSize = sizeof kPrefix - 1;
// As many as mkdtemp puts in place of its X's.
constexpr std::size_t kRandomChars = 6;
// Deeper than any folder the program or its helpers make: a folder deeper still is left.
constexpr int kMaxDepth = 32;
constexpr char kTemporaryFolder[] = "TMPDIR";

// TMPDIR as the run was given it, set once before any thread starts.
struct Outside
{
    bool replaced = false;
    bool wasSet = false;
    QByteArray value;
};
Outside outside;

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The names mkdtemp makes of "Tarvik-run-XXXXXX", and nothing else.
bool isRunName(const char* name)
{
    if (std::strncmp(name, kPrefix, kPrefixSize) != 0 || std::strlen(name) != kPrefixSize + kRandomChars)
        return false;
    for (std::size_t i = kPrefixSize; i < kPrefixSize + kRandomChars; ++i)
        if (!isAlnum(name[i]))
            return false;
    return true;
}

// The names in the folder open as fd, "." and ".." left out; false when it cannot be read whole
// (its listing ended with an error): then nothing in it is removed, and the next run tries again.
bool namesIn(int fd, std::vector<std::string>* names)
{
    return FolderEntries::forEach(fd, [names](int, const dirent& entry) {
        if (std::strcmp(entry.d_name, ".") != 0 && std::strcmp(entry.d_name, "..") != 0)
            names->emplace_back(entry.d_name);
        return true;
    });
}

// Removes everything in the folder open as fd: a link is removed, never followed. False when
// something stays.
bool emptyFolder(int fd, int depth)
{
    std::vector<std::string> names;
    if (depth > kMaxDepth || !namesIn(fd, &names))
        return false;
    bool emptied = true;
    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const bool gone = sub >= 0 && emptyFolder(sub, depth + 1);
            if (sub >= 0)
                ::close(sub);
            emptied = gone && ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 && emptied;
        } else {
            emptied = ::unlinkat(fd, name.c_str(), 0) == 0 && emptied;
        }
    }
    return emptied;
}

} // namespace

Qv_Tarvik_RunFolder::Qv_Tarvik_RunFolder(const QString& parent)
{
    removeStale(parent);
    const QByteArray pattern = QFile::encodeName(parent) + '/' + kPrefix + QByteArray(int(kRandomChars), 'X');
    for (int attempt = 0; attempt < 10; ++attempt) {
        QByteArray name = pattern;
        if (!::mkdtemp(name.data()))
            return;
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        // Another run that starts at the same time may have taken it for a stale one before it
        // was locked here: it removes it, and another is made.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            m_fd = fd;
            m_path = QFile::decodeName(name);
            return;
        }
        if (fd >= 0)
            ::close(fd);
    }
}

Qv_Tarvik_RunFolder::~Qv_Tarvik_RunFolder()
{
    if (m_fd < 0)
        return;
    if (emptyFolder(m_fd, 0))
        ::rmdir(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

void Qv_Tarvik_RunFolder::becomeTemporaryFolder() const
{
    if (m_path.isEmpty() || outside.replaced)
        return;
    outside.replaced = true;
    outside.wasSet = qEnvironmentVariableIsSet(kTemporaryFolder);
    outside.value = qgetenv(kTemporaryFolder);
    qputenv(kTemporaryFolder, QFile::encodeName(m_path));
}

QProcessEnvironment Qv_Tarvik_RunFolder::outsideEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (outside.replaced && outside.wasSet)
        environment.insert(QLatin1String(kTemporaryFolder), QFile::decodeName(outside.value));
    else if (outside.replaced)
        environment.remove(QLatin1String(kTemporaryFolder));
    return environment;
}

int Qv_Tarvik_RunFolder::removeStale(const QString& parent)
{
    const int fd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names;
    const bool listed = fd >= 0 && namesIn(fd, &names);
    int removed = 0;
    const uid_t user = ::geteuid();
    for (std::size_t i = 0; listed && i < names.size(); ++i) {
        const char* name = names[i].c_str();
        struct stat named, opened;
        if (!isRunName(name) || ::fstatat(fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode) ||
            named.st_uid != user)
            continue;
        const int run = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (run < 0)
            continue;
        // The folder checked is the one opened, and no live run holds it: its lock is free.
        if (::fstat(run, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            opened.st_uid == user && ::flock(run, LOCK_EX | LOCK_NB) == 0 && emptyFolder(run, 0) &&
            ::unlinkat(fd, name, AT_REMOVEDIR) == 0)
            ++removed;
        ::close(run);
    }
    if (fd >= 0)
        ::close(fd);
    return removed;
}
