#include "colour/maths/files/AtomicTextFile.h"

#include <cerrno>

#include <unistd.h>

AtomicTextFile::AtomicTextFile(const char* path)
    : file_(path ? path : "", HeldReplacement::Place::Replace, FileReplacement::TempName::Visible)
{
}

AtomicTextFile::~AtomicTextFile() = default;

bool AtomicTextFile::write(std::string_view bytes)
{
    if (!file_.isOpen() || failed_)
        return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(file_.descriptor(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            failed_ = true;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AtomicTextFile::commit()
{
    if (failed_) {
        file_.discard();
        return false;
    }
    // The descriptor holds the temporary file's lock until it has its final name, so that no
    // other writer takes it for a left-over meanwhile.
    return file_.commit();
}
