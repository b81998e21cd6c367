#pragma once

#include <cstdint>
#include <string>

class OpenedFile;

// The largest measurement file read; a larger one is refused by its size, before a byte of it is
// read or any memory is taken for it. The reader takes at most 100,000 data rows of at most 119
// values. A value written as long as a double in full ("-1.2345678901234567e-123", 24
// characters) with its separator takes 25 bytes, so a row of 119 of them stays under 3,000 bytes
// and 100,000 such rows under 300 MB; the rest of the 512 MiB leaves more than 200 MB for the
// header, comments and line ends. Real charts and light files stay far below it (a few
// megabytes for the largest spectral charts).
constexpr std::uint64_t kMaxMeasurementBytes = std::uint64_t(512) << 20;

// Reads a measurement file whole, through one descriptor opened without blocking (a FIFO or a
// device is refused, not waited on). A file whose name is longer than 5 characters and ends in
// ".CIEX" (any case) is stored with every byte complemented; it is undone here.
// 0; -1 when the file cannot be opened, is no regular file, is empty, is larger than
// kMaxMeasurementBytes (the opened file's fault is then TooLarge) or gives fewer bytes than its
// size; -108 out of memory.
short readMeasurementText(const char* path, std::string* text);
// The same over a file already opened (and perhaps sniffed) by the caller; name, as the user
// gave it, only says whether the text is stored complemented.
short readMeasurementText(OpenedFile& file, const char* name, std::string* text);

// True when the name marks the byte-complemented form.
bool isComplementedName(const char* path);
