#pragma once

#include <QByteArray>

#include <cstdint>

namespace FileDigest {

// A SHA-256 of what the regular file open as fd holds, read through the descriptor from its first
// byte to its end, by which two versions of a file are told apart. Empty where the file cannot be
// read whole, holds more than mostBytes, or grew while it was read (what was read is then of no
// one version).
QByteArray of(int fd, std::uint64_t mostBytes = UINT64_MAX);

// The regular files open as a and b hold the same bytes, read through the descriptors: where a
// copy stands beside its source, comparing the two costs less than a digest of either.
bool sameBytes(int a, int b);

} // namespace FileDigest
