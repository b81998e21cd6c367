/*
 * Answers questions about a measurement file's whole text without parsing its CGATS structure:
 * whether a text occurs, the value after a keyword, and the line after BEGIN_COMMENT. Each path
 * form reads the text with readMeasurementText, passes back its status on failure, and hands the
 * text to its buffer form, so both forms agree for the same text.
 */
#include "colour/maths/files/CgatsProbes.h"

#include "colour/maths/files/CgatsText.h"
#include "colour/maths/files/MeasurementText.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <cstring>
#include <string>

namespace {

// Room for the NUL is kept, so with dstSize 8 a 7-byte value fits and an 8-byte one is refused; a
// dstSize of 0 is refused before dst is touched, as there is no byte even for an empty text.
short copyOut(const char* begin, std::size_t length, char* dst, std::size_t dstSize)
{
    if (dstSize == 0)
        return kStatusFileError;
    if (length > dstSize - 1) {
        dst[0] = '\0';
        return kStatusFileError;
    }
    std::memcpy(dst, begin, length);
    dst[length] = '\0';
    return kStatusOk;
}

} // namespace

bool StringExists(const char* path, const char* text)
{
    std::string buffer;
    if (readMeasurementText(path, &buffer) != kStatusOk)
        return false;
    return StringExists(buffer, text);
}

bool StringExists(const std::string& buffer, const char* text)
{
    return buffer.find(text) != std::string::npos;
}

short CollectTheString(const char* path, const char* pattern, char* dst, std::size_t dstSize)
{
    std::string buffer;
    const short status = readMeasurementText(path, &buffer);
    if (status != kStatusOk)
        return status;
    return CollectTheString(buffer, pattern, dst, dstSize);
}

short CollectTheString(const std::string& buffer, const char* pattern, char* dst, std::size_t dstSize)
{
    const std::size_t at = buffer.find(pattern);
    // An empty pattern is refused, since find would match it at offset 0.
    if (at == std::string::npos || !*pattern)
        return kStatusFileError;
    std::size_t p = at + std::strlen(pattern);
    if (p >= buffer.size())
        return kStatusFileError;
    const bool quoted = buffer[p] == '\'';
    if (quoted)
        ++p;
    // A quoted value without its closing quote still stops at a tab or LF; a CR is no stop and
    // stays in the value.
    const char* stops = quoted ? "'\t\n" : "\t\n";
    const std::size_t end = buffer.find_first_of(stops, p);
    if (end == std::string::npos)
        return kStatusFileError;
    return copyOut(buffer.data() + p, end - p, dst, dstSize);
}

short CollectTheComment(const char* path, char* dst, std::size_t dstSize)
{
    std::string buffer;
    const short status = readMeasurementText(path, &buffer);
    if (status != kStatusOk)
        return status;
    return CollectTheComment(buffer, dst, dstSize);
}

short CollectTheComment(const std::string& text, char* dst, std::size_t dstSize)
{
    // The line walk moves a cursor it does not write through; it walks a copy of its own.
    std::string buffer = text;
    if (buffer.empty())
        return kStatusFileError;
    char* cursor = &buffer[0];
    long remaining = static_cast<long>(buffer.size());
    static const char kBegin[] = "BEGIN_COMMENT";
    const std::size_t n = sizeof kBegin - 1;
    for (;;) {
        // The marker is tested only at the cursor, which starts at the text's start and moves a
        // line at a time, so it counts only at a line's start; remaining keeps the memcmp inside a
        // short tail.
        if (static_cast<std::size_t>(remaining) >= n && std::memcmp(cursor, kBegin, n) == 0) {
            if (GetNextLine(&cursor, &remaining))
                return kStatusFileError;
            char* line = cursor;
            if (GetNextLine(&cursor, &remaining))
                return kStatusFileError;
            // The copy runs from the line's start to where the next line starts, so the line keeps
            // its own ending.
            return copyOut(line, static_cast<std::size_t>(cursor - line), dst, dstSize);
        }
        // A nonzero GetNextLine is how a text without the marker ends, with -1.
        if (GetNextLine(&cursor, &remaining))
            return kStatusFileError;
    }
}
