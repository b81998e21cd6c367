#include "app/batch/FileDigest.h"

#include <QCryptographicHash>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isCancelled(const std::function<bool()>& cancelled)
{
    return cancelled && cancelled();
}

// Reads count bytes at `at` of fd, as far as the file has them; the bytes read, or -1.
ssize_t readAt(int fd, char* to, std::size_t count, off_t at)
{
    for (;;) {
        const ssize_t n = ::pread(fd, to, count, at);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

QByteArray FileDigest::of(int fd, std::uint64_t mostBytes, const std::function<bool()>& cancelled)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > mostBytes)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(256 * 1024);
    off_t at = 0;
    for (;;) {
        if (isCancelled(cancelled))
            return QByteArray();
        const ssize_t n = readAt(fd, buffer.data(), buffer.size(), at);
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        at += n;
        if (at > st.st_size)
            return QByteArray();
        hash.addData(buffer.data(), int(n));
    }
    return at == st.st_size ? hash.result() : QByteArray();
}

namespace {

constexpr int cSizeBytes = 8;

// The parts' digests of the regular file open as fd, read through the descriptor, each handed
// to `part` (its index and digest) as it is read: false where `part` ends the read, the file
// cannot be read whole, its size is not `size`, or the read was given up.
template <typename Part>
bool readParts(int fd, off_t size, const std::function<bool()>& cancelled, const Part& part)
{
    std::vector<char> buffer(FileDigest::cPartBytes);
    off_t at = 0;
    for (std::size_t index = 0;; ++index) {
        if (isCancelled(cancelled))
            return false;
        std::size_t got = 0;
        while (got < buffer.size()) {
            const ssize_t n = readAt(fd, buffer.data() + got, buffer.size() - got, at + off_t(got));
            if (n < 0)
                return false;
            if (n == 0)
                break;
            got += std::size_t(n);
        }
        if (got == 0)
            return at == size;
        at += off_t(got);
        if (at > size || !part(index, QCryptographicHash::hash(QByteArray::fromRawData(buffer.data(), int(got)),
                                                               QCryptographicHash::Sha256)))
            return false;
    }
}

} // namespace

QByteArray FileDigest::parts(int fd, const std::function<bool()>& cancelled)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArray();
    // Its size first: a file of no bytes has no part, and still a digest.
    QByteArray digest(cSizeBytes, '\0');
    for (int i = 0; i < cSizeBytes; ++i)
        digest[i] = char((std::uint64_t(st.st_size) >> (8 * i)) & 0xff);
    const bool read = readParts(fd, st.st_size, cancelled, [&digest](std::size_t, const QByteArray& part) {
        digest += part;
        return true;
    });
    return read ? digest : QByteArray();
}

bool FileDigest::holdsParts(int fd, const QByteArray& parts, const std::function<bool()>& cancelled)
{
    struct stat st;
    if (parts.size() < cSizeBytes || fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::uint64_t size = 0;
    for (int i = 0; i < cSizeBytes; ++i)
        size |= std::uint64_t(quint8(parts.at(i))) << (8 * i);
    const std::uint64_t count = (size + cPartBytes - 1) / cPartBytes;
    const int hashBytes = QCryptographicHash::hashLength(QCryptographicHash::Sha256);
    if (size != std::uint64_t(st.st_size) ||
        std::uint64_t(parts.size() - cSizeBytes) != count * std::uint64_t(hashBytes))
        return false;
    return readParts(fd, st.st_size, cancelled, [&](std::size_t index, const QByteArray& part) {
        return index < count && parts.mid(cSizeBytes + int(index) * hashBytes, hashBytes) == part;
    });
}

bool FileDigest::sameBytes(int a, int b, const std::function<bool()>& cancelled)
{
    struct stat sa, sb;
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
        sa.st_size != sb.st_size)
        return false;
    std::vector<char> x(1 << 20), y(1 << 20);
    for (off_t at = 0; at < sa.st_size;) {
        if (isCancelled(cancelled))
            return false;
        const ssize_t n = readAt(a, x.data(), x.size(), at);
        if (n <= 0 || readAt(b, y.data(), std::size_t(n), at) != n ||
            std::memcmp(x.data(), y.data(), std::size_t(n)) != 0)
            return false;
        at += n;
    }
    return true;
}
