#include "app/batch/FileDigest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a part at a time (large reads, each a round trip over a network; the stop is asked
// before each), a block of them before they are hashed: its parts on several threads at once, as
// a single one hashes slower than a local read goes. A comparison reads no block past the one
// whose part differs.
constexpr std::size_t cReadBytes = FileDigest::cBlockParts * FileDigest::cPartBytes;
constexpr int cSizeBytes = 8;
constexpr int cHashBytes = 32;
constexpr unsigned cHashThreads = 4;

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
    explicit Buffer(off_t size, std::size_t most = cReadBytes)
        : bytes(std::size_t(std::min<std::uint64_t>(most, std::uint64_t(std::max<off_t>(size, 0)) + 1))),
          data(new char[bytes])
    {
    }
    std::size_t size() const { return bytes; }
    std::size_t bytes;
    std::unique_ptr<char[]> data;
};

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

// Fills `to` from `at` as far as the file has bytes, a part at a time, asking the stop before
// each; the bytes read, or -1 (with *gaveUp where the stop answered).
ssize_t fill(int fd, Buffer& to, off_t at, const std::function<bool()>& cancelled, bool* gaveUp)
{
    *gaveUp = false;
    std::size_t got = 0;
    while (got < to.size()) {
        if (isCancelled(cancelled)) {
            *gaveUp = true;
            return -1;
        }
        const std::size_t end = std::min(to.size(), got + FileDigest::cPartBytes);
        while (got < end) {
            const ssize_t n = readAt(fd, to.data.get() + got, end - got, at + off_t(got));
            if (n < 0)
                return -1;
            if (n == 0)
                return ssize_t(got);
            got += std::size_t(n);
        }
    }
    return ssize_t(got);
}

// The digests of the parts of `count` bytes (whole parts but for the last), in their order, each
// of them hashed by one of a few threads, `alongside` run on this one meanwhile; empty where a
// hash or `alongside` failed. Where no thread can be started, this one hashes them all.
QByteArray partDigests(const char* bytes, std::size_t count, const std::function<bool()>& alongside = {})
{
    const std::size_t partCount = (count + FileDigest::cPartBytes - 1) / FileDigest::cPartBytes;
    QByteArray digests(int(partCount * cHashBytes), '\0');
    std::atomic<std::size_t> next{0};
    std::atomic<bool> good{sha256() != nullptr};
    const auto hashParts = [&] {
        for (std::size_t i = next++; i < partCount; i = next++) {
            const std::size_t from = i * FileDigest::cPartBytes;
            unsigned int length = 0;
            if (EVP_Digest(bytes + from, std::min(FileDigest::cPartBytes, count - from),
                           reinterpret_cast<unsigned char*>(digests.data()) + i * cHashBytes, &length, sha256(),
                           nullptr) != 1 ||
                length != unsigned(cHashBytes))
                good = false;
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t threads =
        std::min<std::size_t>({cHashThreads, std::max(1u, std::thread::hardware_concurrency()), partCount});
    try {
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(hashParts);
    } catch (const std::system_error&) {
    }
    if (alongside && !alongside())
        good = false;
    hashParts();
    for (std::thread& helper : helpers)
        helper.join();
    return good ? digests : QByteArray();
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
    Buffer buffer(st.st_size, FileDigest::cPartBytes);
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
    QByteArray digests;
    Buffer buffer(st.st_size);
    for (off_t at = 0;;) {
        bool gaveUp = false;
        const ssize_t n = fill(fd, buffer, at, cancelled, &gaveUp);
        if (n < 0) {
            *error = gaveUp ? 0 : errno;
            return QByteArray();
        }
        if (n == 0)
            return at == st.st_size ? sizeBytes(std::uint64_t(at)) + digests : QByteArray();
        at += n;
        if (at > st.st_size)
            return QByteArray();
        // Written while its parts are hashed; without a file to copy into, the digest alone.
        const QByteArray block = partDigests(buffer.data.get(), std::size_t(n), [&] {
            return to < 0 || writeAll(to, buffer.data.get(), std::size_t(n), error);
        });
        if (block.isEmpty())
            return QByteArray();
        digests += block;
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
    int compared = cSizeBytes;
    for (off_t at = 0;;) {
        bool gaveUp = false;
        const ssize_t n = fill(fd, buffer, at, cancelled, &gaveUp);
        if (n <= 0)
            return n == 0 && std::uint64_t(at) == size;
        at += n;
        if (std::uint64_t(at) > size)
            return false;
        // Each block compared as it is hashed: the comparison ends at the first that differs.
        const QByteArray block = partDigests(buffer.data.get(), std::size_t(n));
        if (block.isEmpty() || parts.mid(compared, block.size()) != block)
            return false;
        compared += block.size();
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
