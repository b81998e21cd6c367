/*
 * Serves small reads of a file at given offsets from a buffer of up to cWindow bytes, refilled by
 * pread from the requested offset whenever a read falls outside it. The size is fixed at
 * construction, and a refill that comes up short sets shrank().
 */
#include "image/core/FileWindow.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

FileWindow::FileWindow(int fd) : m_fd(fd)
{
    struct stat st;
    // A descriptor that is not a regular file, or an empty file, keeps size 0, so every read of
    // one or more bytes fails.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        m_size = quint64(st.st_size);
}

bool FileWindow::read(quint64 at, void* out, std::size_t bytes)
{
    if (bytes > cWindow || !contains(at, bytes))
        return false;
    if (at < m_start || at + bytes > m_start + m_window.size()) {
        // Never asks past the recorded size: at 100 bytes before the end, the window holds those
        // 100.
        const std::size_t wanted = std::size_t(std::min<quint64>(cWindow, m_size - at));
        m_window.resize(wanted);
        std::size_t got = 0;
        while (got < m_window.size()) {
            const ssize_t n = ::pread(m_fd, m_window.data() + got, m_window.size() - got, off_t(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        m_window.resize(got);
        m_start = at;
        if (got < wanted)
            m_shrank = true;
        if (got < bytes)
            return false;
    }
    std::memcpy(out, m_window.data() + (at - m_start), bytes);
    return true;
}
