#include "colour/maths/files/AtomicTextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's file-creation mask, read without changing it.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

} // namespace

AtomicTextFile::AtomicTextFile(const char* path)
    : path_(path ? path : "")
{
    if (path_.empty())
        return;
    std::vector<char> name(path_.begin(), path_.end());
    static const char kSuffix[] = ".XXXXXX";
    name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);
    fd_ = mkstemp(name.data());
    if (fd_ < 0)
        return;
    temp_ = name.data();
    // The new file gets the old one's permissions, or those a new file would get.
    struct stat old;
    const mode_t mode = stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    fchmod(fd_, mode);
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
