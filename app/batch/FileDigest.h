#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Whole-file reads by which two versions of a file are told apart. On a share each costs the
// file's size over the network: every loop asks `cancelled` (when given) before each read and
// gives up once it answers true, and a read given up never counts as showing a version. The
// digests are SHA-256 from libcrypto, which uses the processor's own instructions for it where it
// has them: a digest costs little more than the read.
namespace FileDigest {

// A SHA-256 of what the regular file open as fd holds, read through the descriptor from its first
// byte to its end, by which two versions of a file are told apart. Empty where the file cannot be
// read whole, holds more than mostBytes, grew while it was read (what was read is then of no
// one version), or the read was given up.
QByteArray of(int fd, std::uint64_t mostBytes = UINT64_MAX, const std::function<bool()>& cancelled = {});

// What the regular file open as fd holds, as a digest of each part of cPartBytes and its size, to
// be compared with the file later by holdsParts(), which reads only as far as the block of
// cBlockParts that holds the first part that differs. Empty where the file cannot be read whole,
// grew while it was read, or the read was given up.
constexpr std::size_t cPartBytes = 1 << 20;
// The parts read before they are hashed, together, on several threads.
constexpr std::size_t cBlockParts = 8;
QByteArray parts(int fd, const std::function<bool()>& cancelled = {});
// The regular file open as fd holds what `parts` (as parts() gives them) were taken of: the same
// size and, part by part, the same bytes. False at the first block whose part differs, and where
// the read was given up.
bool holdsParts(int fd, const QByteArray& parts, const std::function<bool()>& cancelled = {});

// The digests of parts() of the bytes handed to add(), in their order, as they pass: what a copy
// holds, taken from the very bytes written to it, without reading it again.
class Parts
{
public:
    Parts();
    ~Parts();
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;
    void add(const char* bytes, std::size_t count);
    // The digests of every byte added, as parts() gives them for a file of those bytes.
    QByteArray digest();

private:
    struct Hash;
    std::unique_ptr<Hash> m_hash;
    QByteArray m_parts;
    std::uint64_t m_bytes = 0;
    std::size_t m_inPart = 0;
};

// Copies what the regular file open as fd holds into the file open as `to` in one read, and gives
// the digests of its parts (as parts() gives them) of the very bytes written. Empty where the file
// cannot be read whole, grew while it was read, a write failed (*error, when given, its errno:
// ENOSPC where the disk of `to` is full) or the read was given up.
QByteArray partsCopied(int fd, int to, const std::function<bool()>& cancelled = {}, int* error = nullptr);

// The regular files open as a and b hold the same bytes, read through the descriptors: where a
// copy stands beside its source, comparing the two costs less than a digest of either. The
// comparison ends at the first difference; false where it was given up.
bool sameBytes(int a, int b, const std::function<bool()>& cancelled = {});

} // namespace FileDigest
