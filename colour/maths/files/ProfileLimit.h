#pragma once

#include <cstdint>

// The largest profile the program reads, from a file or out of a picture. Real ICC and camera
// profiles stay far below it (large device links and spectral tables reach a few megabytes);
// a file beyond it is refused before a byte of it is read or any memory is taken for it.
constexpr std::uint64_t cMaxProfileBytes = std::uint64_t(64) << 20;
