#include "app/batch/FileDigest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a part at a time: large blocks, each a round trip over a network, and a comparison reads
// no part past the first that differs; the stop is asked before each.
constexpr std::size_t cReadBytes = FileDigest::cPartBytes;
constexpr int cSizeBytes = 8;
constexpr int cHashBytes = 32;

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

// A buffer for the reads of a file of `size` bytes: large blocks, and no larger than needed to
// see the file grow (a small file is one read of it and one byte more).
struct Buffer
{
    explicit Buffer(off_t size)
        : bytes(std::size_t(std::min<std::uint64_t>(cReadBytes, std::uint64_t(std::max<off_t>(size, 0)) + 1))),
          data(new char[bytes])
    {
    }
    std::size_t size() const { return bytes; }
    std::size_t bytes;
    std::unique_ptr<char[]> data;
};

// Fills `to` from `at` as far as the file has bytes; the bytes read, or -1.
ssize_t fill(int fd, Buffer& to, off_t at)
{
    std::size_t got = 0;
    while (got < to.size()) {
        const ssize_t n = readAt(fd, to.data.get() + got, to.size() - got, at + off_t(got));
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

bool writeAll(int fd, const char* bytes, std::size_t count, int* error)
{
    while (count > 0) {
        const ssize_t w = ::write(fd, bytes, count);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            *error = w < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += w;
        count -= std::size_t(w);
    }
    return true;
}

const EVP_MD* sha256()
{
    // Fetched once: an implicit fetch at every digest costs a lookup each.
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

QByteArray sizeBytes(std::uint64_t size)
{
    QByteArray bytes(cSizeBytes, '\0');
    for (int i = 0; i < cSizeBytes; ++i)
        bytes[i] = char((size >> (8 * i)) & 0xff);
    return bytes;
}

} // namespace

struct FileDigest::Parts::Hash
{
    Hash() : context(EVP_MD_CTX_new()) {}
    ~Hash() { EVP_MD_CTX_free(context); }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    bool begin() { return context && sha256() && EVP_DigestInit_ex(context, sha256(), nullptr) == 1; }
    EVP_MD_CTX* context;
    bool good = true;
};

FileDigest::Parts::Parts() : m_hash(new Hash) {}

FileDigest::Parts::~Parts() = default;

void FileDigest::Parts::add(const char* bytes, std::size_t count)
{
    while (count > 0 && m_hash->good) {
        if (m_inPart == 0)
            m_hash->good = m_hash->begin();
        const std::size_t n = std::min(count, cPartBytes - m_inPart);
        m_hash->good = m_hash->good && EVP_DigestUpdate(m_hash->context, bytes, n) == 1;
        m_inPart += n;
        m_bytes += n;
        bytes += n;
        count -= n;
        if (m_inPart == cPartBytes) {
            unsigned char hash[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            m_hash->good = m_hash->good && EVP_DigestFinal_ex(m_hash->context, hash, &length) == 1;
            m_parts.append(reinterpret_cast<const char*>(hash), int(length));
            m_inPart = 0;
        }
    }
}

QByteArray FileDigest::Parts::digest()
{
    if (m_inPart > 0 && m_hash->good) {
        unsigned char hash[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        m_hash->good = EVP_DigestFinal_ex(m_hash->context, hash, &length) == 1;
        m_parts.append(reinterpret_cast<const char*>(hash), int(length));
        m_inPart = 0;
    }
    // Its size first: a file of no bytes has no part, and still a digest.
    return m_hash->good ? sizeBytes(m_bytes) + m_parts : QByteArray();
}

QByteArray FileDigest::of(int fd, std::uint64_t mostBytes, const std::function<bool()>& cancelled)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > mostBytes)
        return QByteArray();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context)
        return QByteArray();
    bool good = sha256() && EVP_DigestInit_ex(context, sha256(), nullptr) == 1;
    Buffer buffer(st.st_size);
    off_t at = 0;
    while (good) {
        if (isCancelled(cancelled)) {
            good = false;
            break;
        }
        const ssize_t n = readAt(fd, buffer.data.get(), buffer.size(), at);
        if (n <= 0) {
            good = n == 0;
            break;
        }
        at += n;
        good = at <= st.st_size && EVP_DigestUpdate(context, buffer.data.get(), std::size_t(n)) == 1;
    }
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    good = good && at == st.st_size && EVP_DigestFinal_ex(context, hash, &length) == 1;
    EVP_MD_CTX_free(context);
    return good ? QByteArray(reinterpret_cast<const char*>(hash), int(length)) : QByteArray();
}

QByteArray FileDigest::partsCopied(int fd, int to, const std::function<bool()>& cancelled, int* error)
{
    int failure = 0;
    if (!error)
        error = &failure;
    *error = 0;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = errno;
        return QByteArray();
    }
    Parts parts;
    Buffer buffer(st.st_size);
    for (off_t at = 0;;) {
        if (isCancelled(cancelled))
            return QByteArray();
        const ssize_t n = fill(fd, buffer, at);
        if (n < 0) {
            *error = errno;
            return QByteArray();
        }
        if (n == 0)
            return at == st.st_size ? parts.digest() : QByteArray();
        at += n;
        // Without a file to copy into, the digest alone.
        if (at > st.st_size || (to >= 0 && !writeAll(to, buffer.data.get(), std::size_t(n), error)))
            return QByteArray();
        parts.add(buffer.data.get(), std::size_t(n));
    }
}

QByteArray FileDigest::parts(int fd, const std::function<bool()>& cancelled)
{
    return partsCopied(fd, -1, cancelled);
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
    if (size != std::uint64_t(st.st_size) ||
        std::uint64_t(parts.size() - cSizeBytes) != count * std::uint64_t(cHashBytes))
        return false;
    Buffer buffer(st.st_size);
    std::uint64_t index = 0;
    for (off_t at = 0;;) {
        if (isCancelled(cancelled))
            return false;
        const ssize_t n = fill(fd, buffer, at);
        if (n <= 0)
            return n == 0 && std::uint64_t(at) == size;
        at += n;
        if (std::uint64_t(at) > size)
            return false;
        // Each part compared as it is hashed: the comparison ends at the first that differs.
        for (std::size_t from = 0; from < std::size_t(n); from += cPartBytes, ++index) {
            Parts part;
            part.add(buffer.data.get() + from, std::min(cPartBytes, std::size_t(n) - from));
            if (index >= count ||
                part.digest().mid(cSizeBytes) != parts.mid(cSizeBytes + int(index) * cHashBytes, cHashBytes))
                return false;
        }
    }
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
