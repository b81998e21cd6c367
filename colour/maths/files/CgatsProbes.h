#pragma once

#include <cstddef>
#include <string>

// Whole-file probes of measurement text (".CIEX" files are undone first). Each has a form over
// the text already read (readMeasurementText), for a caller that reads the file once.

// True when the file's text contains text anywhere; false when it does not or cannot be read.
bool StringExists(const char* path, const char* text);
bool StringExists(const std::string& buffer, const char* text);

// Copies into dst (NUL-terminated, at most dstSize - 1 characters) the value that follows the
// first occurrence of pattern: after a single quote, the characters up to the next single
// quote, tab or LF; otherwise those up to the next tab or LF. 0 when copied; -1 when the file
// cannot be opened or read, the pattern is absent, the value runs to the end of the text or
// does not fit dst (dst then holds an empty text); -108 out of memory.
short CollectTheString(const char* path, const char* pattern, char* dst, std::size_t dstSize);
short CollectTheString(const std::string& buffer, const char* pattern, char* dst, std::size_t dstSize);

// Copies into dst (NUL-terminated, at most dstSize - 1 characters) the line after the first
// line that begins with "BEGIN_COMMENT", from its start up to the start of the line after it.
// 0 when copied; -1 when the file cannot be opened or read, no such line exists, no line
// follows it, or the line does not fit dst (dst then holds an empty text); -108 out of memory.
short CollectTheComment(const char* path, char* dst, std::size_t dstSize);
short CollectTheComment(const std::string& text, char* dst, std::size_t dstSize);
