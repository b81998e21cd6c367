#include "app/batch/FileDigest.h"

#include <QCryptographicHash>

#include <cerrno>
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
