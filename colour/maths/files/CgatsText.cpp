/*
 * Moves a cursor and its count of remaining bytes through measurement text, and reads keyword
 * values from lines. Each walker copies the pair into a Walk, steps it, and writes it back through
 * finish, so cursor and count always move together. keywordValueText holds the value rule;
 * GetKeywordValue applies it to a NUL-terminated line.
 */
#include "colour/maths/files/CgatsText.h"

#include <cstring>

// These names are indexed by the Keyword enumeration of CgatsRead, so their order must match it.
const char cgats_keywords[kCgatsKeywordCount][kCgatsKeywordSize] = {
    "BEGIN_DATA_FORMAT", "END_DATA_FORMAT", "BEGIN_SPECTRUM", "SPECTRUM_START", "SPECTRUM_END", "SPECTRUM_INC",
    "SAMPLE_ID", "KEYWORD", "NUMBER_OF_FIELDS", "END_DATA", "BEGIN_DATA",
};

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

struct Walk
{
    char* p;
    long r;
    bool more() const { return r > 0; }
    char at() const { return *p; }
    // Every loop tests more() before at(), so no byte past the count is read.
    void step()
    {
        ++p;
        --r;
    }
};

// A negative count is held at 0 when written back.
bool finish(const Walk& w, char** cursor, long* remaining)
{
    *cursor = w.p;
    *remaining = w.r > 0 ? w.r : 0;
    return w.r <= 0;
}

} // namespace

bool GetNextLine(char** cursor, long* remaining)
{
    Walk w{*cursor, *remaining};
    while (w.more() && !isLineEnd(w.at()))
        w.step();
    if (!w.more())
        return finish(w, cursor, remaining);
    // This steps past the first CR or LF, and the steps below take the second half of a pair and
    // then one more line end, so "a\r\n\r\nb" leaves the cursor on b.
    w.step();
    if (w.more() && w.at() == '\n')
        w.step();
    if (w.more() && w.at() == '\r') {
        w.step();
        if (w.more() && w.at() == '\n')
            w.step();
    } else if (w.more() && w.at() == '\n') {
        w.step();
    }
    while (w.more() && isBlank(w.at()))
        w.step();
    return finish(w, cursor, remaining);
}

bool GetNextToken(char** cursor, long* remaining)
{
    Walk w{*cursor, *remaining};
    // A token also stops at a line end, and the cursor is left on that CR or LF.
    while (w.more() && !isBlank(w.at()) && !isLineEnd(w.at()))
        w.step();
    while (w.more() && isBlank(w.at()))
        w.step();
    return finish(w, cursor, remaining);
}

bool SkipWhiteSpace(char** cursor, long* remaining)
{
    Walk w{*cursor, *remaining};
    while (w.more() && isBlank(w.at()))
        w.step();
    return finish(w, cursor, remaining);
}

std::string_view keywordValueText(std::string_view rest)
{
    std::size_t begin = 0;
    while (begin < rest.size() && isBlank(rest[begin]))
        ++begin;
    std::size_t end = begin;
    // With ' "NO " # x', begin passes the blank and the quote, end finds the closing quote, and
    // trimming gives NO.
    if (begin < rest.size() && (rest[begin] == '"' || rest[begin] == '\'')) {
        const char quote = rest[begin++];
        end = rest.find(quote, begin);
        if (end == std::string_view::npos)
            end = rest.size();
        // Blanks inside the quotes are no more part of the value than those outside: " NO" says NO.
        while (begin < end && isBlank(rest[begin]))
            ++begin;
    } else {
        // Unquoted, '#' ends the value even with no blank before it, so '100#x' gives 100.
        while (end < rest.size() && !isBlank(rest[end]) && rest[end] != '#')
            ++end;
    }
    while (end > begin && isBlank(rest[end - 1]))
        --end;
    return rest.substr(begin, end - begin);
}

short GetKeywordValue(const char* line, const char* keyword, unsigned char* out, std::size_t outSize)
{
    const std::size_t n = std::strlen(keyword);
    if (n == 0 || std::strncmp(line, keyword, n) != 0)
        return 0;
    const char* p = line + n;
    if (*p != '\0' && !isLineEnd(*p))
        ++p; // the separator, whatever it is
    const char* lineEnd = p;
    while (*lineEnd != '\0' && !isLineEnd(*lineEnd))
        ++lineEnd;
    const std::string_view value = keywordValueText(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
    const char* begin = value.data();
    std::size_t length = value.size();
    // The first byte of out holds the length, so at most outSize - 1 characters fit, and never
    // more than 255. With outSize 64, 63 are kept.
    const std::size_t room = outSize > 0 ? outSize - 1 : 0;
    if (length > room)
        length = room;
    if (length > 255)
        length = 255;
    if (outSize > 0) {
        out[0] = static_cast<unsigned char>(length);
        std::memcpy(out + 1, begin, length);
    }
    return 1;
}
