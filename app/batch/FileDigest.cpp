#include "app/batch/FileDigest.h"

#include <QCryptographicHash>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

QByteArray FileDigest::of(int fd, std::uint64_t mostBytes)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > mostBytes)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(256 * 1024);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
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

bool FileDigest::sameBytes(int a, int b)
{
    struct stat sa, sb;
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
        sa.st_size != sb.st_size)
        return false;
    std::vector<char> x(1 << 20), y(1 << 20);
    for (off_t at = 0; at < sa.st_size;) {
        const ssize_t n = ::pread(a, x.data(), x.size(), at);
        if (n <= 0 || ::pread(b, y.data(), std::size_t(n), at) != n ||
            std::memcmp(x.data(), y.data(), std::size_t(n)) != 0)
            return false;
        at += n;
    }
    return true;
}
