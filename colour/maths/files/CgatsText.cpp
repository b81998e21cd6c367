#include "colour/maths/files/CgatsText.h"

#include <cstring>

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
    void step()
    {
        ++p;
        --r;
    }
};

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

short GetKeywordValue(const char* line, const char* keyword, unsigned char* out, std::size_t outSize)
{
    const std::size_t n = std::strlen(keyword);
    if (n == 0 || std::strncmp(line, keyword, n) != 0)
        return 0;
    const char* p = line + n;
    if (*p != '\0' && !isLineEnd(*p))
        ++p; // the separator, whatever it is
    while (isBlank(*p))
        ++p;
    const char* begin = p;
    const char* end = p;
    if (*p == '"') {
        begin = ++p;
        while (*p != '\0' && *p != '"' && !isLineEnd(*p))
            ++p;
        end = p;
    } else {
        while (*p != '\0' && *p != ' ' && !isLineEnd(*p))
            ++p;
        end = p;
    }
    while (end > begin && isBlank(end[-1]))
        --end;
    std::size_t length = static_cast<std::size_t>(end - begin);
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
