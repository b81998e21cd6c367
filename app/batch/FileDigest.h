#pragma once

#include <QByteArray>

#include <cstdint>

namespace FileDigest {

// A SHA-256 of what the regular file open as fd holds, read through the descriptor from its first
// byte to its end, by which two versions of a file are told apart. Empty where the file cannot be
// read whole, holds more than mostBytes, or grew while it was read (what was read is then of no
// one version).
QByteArray of(int fd, std::uint64_t mostBytes = UINT64_MAX);

} // namespace FileDigest
