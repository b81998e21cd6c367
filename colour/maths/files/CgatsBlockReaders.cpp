/*
 * Reads single items from the header of a measurement text file: the reference header fields, one
 * colour channel's name, the chart's row and column counts, and the linearisation curves. Each
 * reader loads the whole file into a TextWalk and advances its cursor a line at a time with
 * GetNextLine, matching keywords at the start of lines. CollectTheHeader and CollectTheLin stop
 * where CgatsRead says the data block begins. CollectTheLin hands each LINEARIZATION block to
 * readLinearisation, which parses pairs of value lines into Curves::mControls.
 */
#include "colour/maths/files/CgatsBlockReaders.h"

#include "colour/maths/curves/Curves.h"
#include "colour/maths/files/CgatsText.h"
#include "colour/maths/files/CgatsValues.h"
#include "colour/maths/files/MeasurementText.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Only this many leading bytes are searched by CollectTheChannel.
constexpr long kChannelWindow = 5000;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// This is a prefix test only, so "CYANIDE" also begins with "CYAN".
bool lineBegins(const char* cursor, long remaining, const char* word)
{
    const std::size_t n = std::strlen(word);
    return static_cast<std::size_t>(remaining) >= n && std::memcmp(cursor, word, n) == 0;
}

// A text walk over a whole file read into memory (always NUL-terminated by std::string).
struct TextWalk
{
    std::string text;
    char* cursor = nullptr;
    long remaining = 0;

    short read(const char* path)
    {
        if (!path)
            return kStatusFileError;
        const short status = readMeasurementText(path, &text);
        if (status != kStatusOk)
            return status;
        // The cursor points into text, so any change to text that may move its buffer needs the
        // cursor and remaining reset, as CollectTheChannel does.
        cursor = &text[0];
        remaining = static_cast<long>(text.size());
        return kStatusOk;
    }
    // Every caller treats true as the end of the text.
    bool nextLine() { return GetNextLine(&cursor, &remaining); }
    bool begins(const char* word) const { return lineBegins(cursor, remaining, word); }
    // Where the header ends, as the reader of the data sees it.
    bool beginsDataBlock() const { return CgatsRead::beginsDataBlock(CgatsRead::lineAt(cursor, remaining)); }
};

// An integer after the keyword at the cursor and the blanks after it; false when none follows.
bool integerAfter(const TextWalk& w, std::size_t keywordLength, int* out)
{
    const char* p = w.cursor + keywordLength;
    const char* end = w.cursor + w.remaining;
    while (p < end && isBlank(*p))
        ++p;
    // A leading '+' is skipped because std::from_chars does not accept it. Digits stop the parse,
    // so "NUMBER_ROWS 12 rows" gives 12. An out-of-range value makes from_chars fail.
    if (p < end && *p == '+')
        ++p;
    int v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc())
        return false;
    *out = v;
    return true;
}

// The numbers from the cursor to the line end; a comma may follow a number. False for a value
// that is no number or for more values than a curve holds.
bool readValues(const TextWalk& w, float* values, int* count)
{
    const char* p = w.cursor;
    const char* end = w.cursor + w.remaining;
    int n = 0;
    for (;;) {
        while (p < end && isBlank(*p))
            ++p;
        if (p >= end || isLineEnd(*p))
            break;
        const char* tokenEnd = p;
        while (tokenEnd < end && !isBlank(*tokenEnd) && !isLineEnd(*tokenEnd))
            ++tokenEnd;
        // A token must be one finite number, optionally followed by a single comma: "0.5," passes,
        // while "0.5,1", "abc" and "inf" are refused.
        const char* q = p < tokenEnd && *p == '+' ? p + 1 : p;
        double v = 0.0;
        const auto r = std::from_chars(q, tokenEnd, v);
        if (r.ec != std::errc() || !std::isfinite(v) || (r.ptr != tokenEnd && !(r.ptr + 1 == tokenEnd && *r.ptr == ',')))
            return false;
        // A 102nd value is refused before it is written past the arrays.
        if (n >= kMaxCurvePoints)
            return false;
        values[n++] = static_cast<float>(v);
        p = tokenEnd;
    }
    *count = n;
    return true;
}

int colourIndex(const TextWalk& w)
{
    // The order gives the curves index: cyan 0, magenta 1, yellow 2, black 3.
    static const char* const kColours[4] = {"CYAN", "MAGENTA", "YELLOW", "BLACK"};
    for (int k = 0; k < 4; ++k)
        if (w.begins(kColours[k]))
            return k;
    return -1;
}

enum class BlockEnd { Read, TextEnded, Failed };

// The sub-blocks of one LINEARIZATION block, the cursor on the line after its keyword line.
BlockEnd readLinearisation(TextWalk& w, Curves** curves, bool withBlack, short* status)
{
    // Without withBlack, black counts as read from the start, so the loop ends after three
    // colours. A BLACK sub-block is still parsed if one appears first.
    bool read[4] = {false, false, false, !withBlack};
    *status = kStatusFileError;
    while (!(read[0] && read[1] && read[2] && read[3])) {
        SkipWhiteSpace(&w.cursor, &w.remaining);
        if (w.remaining <= 0)
            return BlockEnd::TextEnded;
        if (isLineEnd(*w.cursor)) {
            if (w.nextLine())
                return BlockEnd::TextEnded;
            continue;
        }
        const int colour = colourIndex(w);
        // Any other word ends the block. The status returned is whatever was reached: once cyan,
        // magenta and yellow are read it is already 0.
        if (colour < 0)
            return BlockEnd::Failed;
        float x[kMaxCurvePoints];
        float y[kMaxCurvePoints];
        int nx = 0, ny = 0;
        if (w.nextLine())
            return BlockEnd::TextEnded;
        // A line of inputs is followed directly by its line of outputs. Any failure leaves that
        // curve untouched.
        if (!readValues(w, x, &nx) || w.nextLine() || !readValues(w, y, &ny) || nx != ny || nx == 0) {
            *status = kStatusFileError;
            return BlockEnd::Failed;
        }
        // The end of the text is recorded before storing, so the final sub-block in the file is
        // still applied.
        const bool ended = w.nextLine();
        // A null curve slot is skipped but still counts as read.
        if (curves[colour])
            curves[colour]->mControls(x, y, static_cast<short>(nx));
        read[colour] = true;
        if (read[0] && read[1] && read[2])
            *status = kStatusOk;
        if (ended)
            return BlockEnd::TextEnded;
    }
    return BlockEnd::Read;
}

} // namespace

short CollectTheHeader(const char* path, CD_refHdr* header)
{
    if (!header)
        return kStatusFileError;
    std::memset(header, 0, sizeof *header);
    TextWalk w;
    const short status = w.read(path);
    if (status != kStatusOk)
        return status;
    // Up to 7 leading bytes are copied; the rest of fileId stays zero from the memset.
    std::memcpy(header->fileId, w.text.data(), w.text.size() < 7 ? w.text.size() : 7);
    struct Slot
    {
        const char* keyword;
        char* field;
    };
    const Slot slots[7] = {
        {"ORIGINATOR", header->originator}, {"DESCRIPTOR", header->descriptor},
        {"CREATED", header->created},       {"MANUFACTURER", header->manufacturer},
        {"PROD_DATE", header->prodDate},    {"SERIAL", header->serial},
        {"MATERIAL", header->material},
    };
    // Every line is tried against all seven keywords, so a later line with the same keyword
    // overwrites the earlier value.
    for (;;) {
        if (w.beginsDataBlock())
            break;
        for (const Slot& s : slots) {
            unsigned char value[kHeaderFieldSize];
            if (GetKeywordValue(w.cursor, s.keyword, value, sizeof value))
                std::memcpy(s.field, value, sizeof value);
        }
        if (w.nextLine())
            break;
    }
    return kStatusOk;
}

short CollectTheChannel(const char* path, short channel, char* name, std::size_t nameSize)
{
    if (!name || nameSize == 0)
        return kStatusFileError;
    TextWalk w;
    const short status = w.read(path);
    if (status != kStatusOk)
        return status;
    // Channel names sit in the header; only its first bytes are searched.
    if (w.remaining > kChannelWindow) {
        // Shrinking the text keeps std::string's terminator at the new end; the cursor and count
        // are then reset to match.
        w.text.resize(static_cast<std::size_t>(kChannelWindow));
        w.cursor = &w.text[0];
        w.remaining = kChannelWindow;
    }
    // Channels count from 0 here but from 1 in the keyword: channel 0 looks for "COLOR_CHANNEL_1".
    const std::string keyword = "COLOR_CHANNEL_" + std::to_string(channel + 1);
    for (;;) {
        unsigned char value[256];
        if (GetKeywordValue(w.cursor, keyword.c_str(), value, sizeof value)) {
            // value[0] is read as the value's length and the characters follow it. The name is cut
            // at the first blank. With nameSize 4, "CYAN" needs 4 characters against 3 allowed, so
            // the result is -1 with an empty name.
            const char* v = reinterpret_cast<const char*>(value + 1);
            std::size_t n = 0;
            while (n < value[0] && !isBlank(v[n]))
                ++n;
            if (n > nameSize - 1) {
                name[0] = '\0';
                return kStatusFileError;
            }
            std::memcpy(name, v, n);
            name[n] = '\0';
            return kStatusOk;
        }
        if (w.nextLine())
            return kStatusFileError;
    }
}

short CollectTargetDims(const char* path, int* rows, int* columns)
{
    if (!rows || !columns)
        return kStatusFileError;
    TextWalk w;
    const short status = w.read(path);
    if (status != kStatusOk)
        return status;
    static const char kRows[] = "NUMBER_ROWS";
    static const char kColumns[] = "NUMBER_COLUMNS";
    while (!w.begins(kRows))
        if (w.nextLine())
            return kStatusFileError;
    if (!integerAfter(w, sizeof kRows - 1, rows))
        return kStatusFileError;
    // The search resumes at the NUMBER_ROWS line, so a NUMBER_COLUMNS that comes before it is
    // never found and the result is -1.
    while (!w.begins(kColumns))
        if (w.nextLine())
            return kStatusFileError;
    if (!integerAfter(w, sizeof kColumns - 1, columns))
        return kStatusFileError;
    return kStatusOk;
}

short CollectTheLin(const char* path, Curves** curves, bool withBlack)
{
    if (!curves)
        return kStatusFileError;
    TextWalk w;
    short status = w.read(path);
    if (status != kStatusOk)
        return status;
    for (;;) {
        // Returns the last block's status, or 0 when no block came before the data.
        if (w.beginsDataBlock())
            return status;
        if (w.begins("LINEARIZATION")) {
            if (w.nextLine())
                return kStatusFileError;
            const BlockEnd end = readLinearisation(w, curves, withBlack, &status);
            if (end != BlockEnd::Read)
                return status;
            // There is no nextLine here because readLinearisation already left the cursor past its
            // last sub-block.
            continue; // the walk resumes on the line after the block
        }
        if (w.nextLine())
            return status;
    }
}
