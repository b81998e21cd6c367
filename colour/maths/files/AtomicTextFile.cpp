#include "colour/maths/files/AtomicTextFile.h"

#include "colour/maths/files/FileReplacement.h"

#include <cerrno>

#include <unistd.h>

AtomicTextFile::AtomicTextFile(const char* path)
    : path_(FileReplacement::finalTarget(path ? path : ""))
{
    if (path_.empty())
        return;
    fd_ = FileReplacement::createBeside(path_, FileReplacement::TempName::Visible, &temp_);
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
    if (!synced || !closed) {
        discard();
        return false;
    }
    const std::string temp = std::move(temp_);
    temp_.clear();
    return FileReplacement::replace(temp, path_);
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
