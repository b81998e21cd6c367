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
        if (n <= 0 || readAt(b, y.data(), std::size_t(n), at) != n || std::memcmp(x.data(), y.data(), std::size_t(n)) != 0)
            return false;
        at += n;
    }
    return true;
}
