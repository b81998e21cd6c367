#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

// Reads a file by offset through a window, so that the many small reads of a walk over its
// structure cost few system calls. Nothing is mapped: the file may belong to another user, who
// may shorten it while it is read, and a mapped page past the new end would end the program
// with a bus error; a read past it only comes up short.
class FileWindow
{
public:
    // The most one read() takes.
    static constexpr std::size_t cWindow = std::size_t(1) << 16;

    // fd open for reading; its position is left alone. The size is the file's as the window is
    // made: every read after it is held against that size.
    explicit FileWindow(int fd);

    quint64 size() const { return m_size; }
    // True when [at, at + count) lies inside the size, computed without overflow.
    bool contains(quint64 at, quint64 count) const { return at <= m_size && count <= m_size - at; }

    // Copies `bytes` (at most cWindow) from offset `at`; false when they do not lie inside the
    // size, or the file gave fewer than its size promised (shrank() then says so).
    bool read(quint64 at, void* out, std::size_t bytes);

    // The file gave fewer bytes than its size promised: it was shortened (or could no longer be
    // read) while it was read.
    bool shrank() const { return m_shrank; }

private:
    int m_fd;
    quint64 m_size = 0;
    quint64 m_start = 0;
    std::vector<unsigned char> m_window;
    bool m_shrank = false;
};
