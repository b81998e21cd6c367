#include "colour/maths/files/AtomicTextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinks = 40; // as the kernel's own limit on a chain of links

// The file a path finally names: symbolic links followed (a relative link from its own folder),
// so that the replacement goes where the data live and the link stays a link. A link that points
// nowhere names the file it points to.
std::string resolveLinks(std::string path)
{
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return path;
        std::string next(target.data(), static_cast<std::size_t>(n));
        if (next[0] != '/') {
            const std::size_t slash = path.rfind('/');
            next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
        }
        path = std::move(next);
    }
    return path;
}

// A new file beside path under a name nobody else uses. It is created with mode 0666 so that the
// creation mask (and a default ACL of the folder) give it the mode any new file there would get.
int createBeside(const std::string& path, std::string* temp)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> letter(0, static_cast<int>(sizeof kChars) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = path + '.';
        for (int k = 0; k < 6; ++k)
            name += kChars[letter(pick)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *temp = std::move(name);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

AtomicTextFile::AtomicTextFile(const char* path)
    : path_(resolveLinks(path ? path : ""))
{
    if (path_.empty())
        return;
    fd_ = createBeside(path_, &temp_);
    if (fd_ < 0)
        return;
    // A file that is replaced keeps its permission bits.
    struct stat old;
    if (stat(path_.c_str(), &old) == 0 && fchmod(fd_, old.st_mode & 07777) != 0)
        discard();
}

AtomicTextFile::~AtomicTextFile()
{
    discard();
}

bool AtomicTextFile::write(std::string_view bytes)
{
    if (fd_ < 0 || failed_)
        return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AtomicTextFile::commit()
{
    if (fd_ < 0 || failed_) {
        discard();
        return false;
    }
    const bool synced = fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

void AtomicTextFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}
