#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

// A file opened once for reading, and then read only through that descriptor. The name is
// looked at once, by the open: a stranger who renames a FIFO, a device or another picture over
// it afterwards changes nothing of what is read. The open never blocks (a FIFO or a device is
// refused, not waited on), and only a regular file is kept.
//
// A library that insists on a name gets descriptorPath(), which the kernel resolves to this
// very file whatever has been done to the name meanwhile. Where a second open by name cannot be
// avoided, isNamedBy() says whether the name still leads to the file that was checked.
class OpenedFile
{
public:
    enum class Fault
    {
        None,
        // The system refused the open (errno in error()): no such file, no right.
        CannotOpen,
        // A FIFO, a device, a socket or a folder: nothing a reader can take whole.
        NotRegular,
        // Larger than the caller's limit.
        TooLarge,
        // The file gave fewer bytes than its size promised: shortened (or unreadable) while read.
        Shortened,
        // What was to be read does not fit in memory.
        OutOfMemory,
    };

    OpenedFile() = default;
    explicit OpenedFile(const char* path);
    explicit OpenedFile(const std::string& path) : OpenedFile(path.c_str()) {}
    ~OpenedFile();
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&& other) noexcept;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the open or the last read failed; None while all went well.
    Fault fault() const { return m_fault; }
    // errno of a refused open.
    int error() const { return m_error; }

    // The descriptor (close-on-exec); it stays this object's.
    int fd() const { return m_fd; }
    // The size when the file was opened: every read is held against it, so a file that grows
    // while it is read is read as it was.
    std::uint64_t size() const { return m_size; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

    // "/proc/self/fd/N": a name that opens this very file, for a library that opens by name.
    std::string descriptorPath() const;
    // Whether path, followed as an open follows it, leads to this same file now. Never blocks
    // and never opens what it names.
    bool isNamedBy(const char* path) const;

    // Exactly `count` bytes from offset `at`; false (fault Shortened) when the range does not
    // lie inside size() or the file gave fewer.
    bool readAt(std::uint64_t at, void* out, std::size_t count);
    // The whole file into *out; false, with the fault, when it is larger than `limit` bytes,
    // does not fit in memory or gave fewer bytes than its size. *out is empty after a failure.
    bool readAll(std::string* out, std::uint64_t limit);
    // Whether the file is shorter now than when it was opened (or can no longer be measured):
    // a reader that reads by name, or that takes a short read for the end of its data, cannot
    // tell a file cut while it read from a whole one, so a read is held against this after it.
    bool shrank() const;

private:
    void close();

    int m_fd = -1;
    Fault m_fault = Fault::CannotOpen;
    int m_error = 0;
    std::uint64_t m_size = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
