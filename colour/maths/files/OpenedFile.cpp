/*
 * Opens a file for reading once and keeps its descriptor, size, device and inode, so later reads,
 * checks against a path and tests for shrinking all refer to the file first opened. Reads go
 * through pread at absolute offsets bounded by the size seen at open, and a failure leaves its
 * reason in the fault.
 */
#include "colour/maths/files/OpenedFile.h"

#include "colour/maths/files/DescriptorPaths.h"

#include <cerrno>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OpenedFile::OpenedFile(const char* path)
{
    // O_NONBLOCK keeps a FIFO from holding the open until a writer comes; it is dropped again
    // once the file has shown itself regular, where it means nothing anyway.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct stat st;
    // Only a regular file with a size is kept; a FIFO, device or folder is closed again and marked
    // NotRegular.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        m_fault = Fault::NotRegular;
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    m_fault = Fault::None;
    m_size = std::uint64_t(st.st_size);
    m_device = st.st_dev;
    m_inode = st.st_ino;
}

OpenedFile::~OpenedFile()
{
    close();
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
{
    *this = std::move(other);
}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        // The moved-from object is left closed and reads as a file that could not be opened.
        m_fault = std::exchange(other.m_fault, Fault::CannotOpen);
        m_error = std::exchange(other.m_error, 0);
        m_size = std::exchange(other.m_size, 0);
        m_device = std::exchange(other.m_device, 0);
        m_inode = std::exchange(other.m_inode, 0);
    }
    return *this;
}

void OpenedFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string OpenedFile::descriptorPath() const
{
    return m_fd < 0 ? std::string() : selfDescriptorPath(m_fd);
}

bool OpenedFile::isNamedBy(const char* path) const
{
    struct stat st;
    return m_fd >= 0 && path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == m_device
           && st.st_ino == m_inode;
}

bool OpenedFile::shrank() const
{
    struct stat st;
    return m_fd >= 0 && (::fstat(m_fd, &st) != 0 || st.st_size < 0 || std::uint64_t(st.st_size) < m_size);
}

bool OpenedFile::readAt(std::uint64_t at, void* out, std::size_t count)
{
    if (m_fd < 0)
        return false;
    // Written as a subtraction so that at plus count cannot overflow: with size 100, at 90 and
    // count 20 fail, since 20 is more than 10.
    if (at > m_size || count > m_size - at) {
        m_fault = Fault::Shortened;
        return false;
    }
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(m_fd, bytes + got, count - got, off_t(at + got));
        // An interrupted read is retried; an end of file or an error before count bytes means the
        // file shrank or failed.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_fault = Fault::Shortened;
            return false;
        }
        got += std::size_t(n);
    }
    return true;
}

bool OpenedFile::readAll(std::string* out, std::uint64_t limit)
{
    out->clear();
    if (m_fd < 0)
        return false;
    // Refused by the size seen at open, before any memory is taken.
    if (m_size > limit) {
        m_fault = Fault::TooLarge;
        return false;
    }
    try {
        out->resize(std::size_t(m_size));
    } catch (const std::bad_alloc&) {
        m_fault = Fault::OutOfMemory;
        return false;
    }
    if (m_size > 0 && !readAt(0, &(*out)[0], std::size_t(m_size))) {
        out->clear();
        // Swapping with an empty string gives the buffer's memory back rather than only emptying
        // it.
        std::string().swap(*out);
        return false;
    }
    return true;
}
