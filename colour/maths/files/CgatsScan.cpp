#include "colour/maths/files/CgatsLayout.h"

#include "colour/maths/files/CgatsText.h"
#include "colour/maths/files/CgatsValues.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <algorithm>
#include <string_view>

namespace CgatsRead {

namespace {

constexpr int kMaxFields = 119;
constexpr int kMaxFieldName = 63;
constexpr int kMaxKeywords = 119;

// The tokens of a SAMPLE_ID line, appended to the field list.
bool readFieldLine(std::string_view line, long remainingAfterLine, Layout* layout)
{
    if (remainingAfterLine <= 0)
        return false; // the text ends before the line does
    std::size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        std::size_t e = p;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t')
            ++e;
        if (e > p) {
            if (static_cast<int>(layout->fields.size()) >= kMaxFields)
                return false;
            Field f;
            f.name = std::string(line.substr(p, std::min<std::size_t>(e - p, kMaxFieldName)));
            layout->fields.push_back(std::move(f));
        }
        p = e;
    }
    return true;
}

std::string keywordValue(const char* line, Keyword k)
{
    unsigned char value[64];
    if (!GetKeywordValue(line, cgats_keywords[k], value, sizeof value))
        return {};
    return std::string(reinterpret_cast<const char*>(value + 1), value[0]);
}

// The count a NUMBER_OF_SETS line gives (its value bare or in double quotes); -1 for a line that
// is none, or whose value is no count.
int setCountOf(std::string_view line)
{
    constexpr std::string_view kNumberOfSets = "NUMBER_OF_SETS";
    if (!startsWith(line, kNumberOfSets) || line.size() == kNumberOfSets.size() ||
        (line[kNumberOfSets.size()] != ' ' && line[kNumberOfSets.size()] != '\t'))
        return -1;
    std::string_view value = line.substr(kNumberOfSets.size());
    const std::size_t begin = value.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return -1;
    value = value.substr(begin, value.find_last_not_of(" \t") - begin + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.empty() || value.size() > 9)
        return -1;
    int count = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return -1;
        count = count * 10 + (c - '0');
    }
    return count;
}

// A data block of the wrong length: the file was cut short (or holds more than it says).
short refuseBlock(Layout* layout, CgatsFault fault, int found, int declared, bool unended = false)
{
    layout->refusal.fault = fault;
    layout->refusal.unended = unended;
    layout->refusal.setsFound = found;
    layout->refusal.setsDeclared = declared;
    return kStatusFileError;
}

double numberOr(const std::string& text, double fallback)
{
    double v = fallback;
    return parseNumber(text, &v) ? v : fallback;
}

} // namespace

bool readFormatBlock(char** cursor, long* remaining, Layout* layout)
{
    layout->fields.clear();
    layout->formatWavelengths = 0;
    layout->minWavelength = 10000;
    layout->maxWavelength = 0;
    if (GetNextLine(cursor, remaining))
        return false;
    for (;;) {
        while (*remaining > 0 && (**cursor == ' ' || **cursor == '\t' || **cursor == '\r' || **cursor == '\n')) {
            ++*cursor;
            --*remaining;
        }
        if (*remaining <= 0)
            return false;
        long n = 0;
        while (n < *remaining && (*cursor)[n] != ' ' && (*cursor)[n] != '\t' && (*cursor)[n] != '\r' && (*cursor)[n] != '\n')
            ++n;
        const std::string_view token(*cursor, static_cast<std::size_t>(n));
        GetNextToken(cursor, remaining);
        if (startsWith(token, keyword(kEndDataFormat)))
            return true;
        if (static_cast<int>(layout->fields.size()) >= kMaxFields)
            return false;
        Field f;
        f.name = std::string(token.substr(0, kMaxFieldName));
        const int wl = wavelengthOf(f.name);
        if (wl >= 0) {
            ++layout->formatWavelengths;
            layout->minWavelength = std::min(layout->minWavelength, wl);
            layout->maxWavelength = std::max(layout->maxWavelength, wl);
        }
        layout->fields.push_back(std::move(f));
    }
}

short scan(std::string& text, Layout* layout)
{
    char* cursor = &text[0];
    long remaining = static_cast<long>(text.size());
    bool inData = false;
    bool tableRead = false;
    bool blockMet = false;
    int pendingSets = -1; // NUMBER_OF_SETS of the header, for the data block that follows it
    int blockSets = -1;   // that of the open data block
    int blockRows = 0;
    for (;;) {
        std::string_view line = lineAt(cursor, remaining);
        if (!inData) {
            if (tableRead && (startsWith(line, keyword(kBeginDataFormat)) || startsWith(line, keyword(kSampleId))))
                break;
            if (startsWith(line, keyword(kBeginDataFormat))) {
                if (!readFormatBlock(&cursor, &remaining, layout)) {
                    layout->refusal.fault = CgatsFault::BadFormat;
                    return kStatusFileError;
                }
                line = lineAt(cursor, remaining);
            } else if (startsWith(line, keyword(kBeginSpectrum))) {
                const Keyword parts[3] = {kSpectrumStart, kSpectrumEnd, kSpectrumInc};
                double* into[3] = {&layout->blockStart, &layout->blockEnd, &layout->blockInc};
                for (int k = 0; k < 3; ++k) {
                    if (GetNextLine(&cursor, &remaining)) {
                        layout->refusal.fault = CgatsFault::BadFormat;
                        return kStatusFileError;
                    }
                    const std::string value = keywordValue(cursor, parts[k]);
                    if (startsWith(lineAt(cursor, remaining), keyword(parts[k])))
                        *into[k] = numberOr(value, 0.0);
                }
                layout->hasBlock = true;
                // The line after the block is examined like any other (it may open the format).
                if (GetNextLine(&cursor, &remaining))
                    break;
                continue;
            } else if (startsWith(line, keyword(kSampleId))) {
                if (!readFieldLine(line, remaining - static_cast<long>(line.size()), layout)) {
                    layout->refusal.fault = CgatsFault::BadFormat;
                    return kStatusFileError;
                }
            } else if (startsWith(line, keyword(kKeyword)) && !tableRead) {
                const std::string name = keywordValue(cursor, kKeyword);
                if (static_cast<int>(layout->keywords.size()) < kMaxKeywords)
                    layout->keywords.push_back(name);
                layout->declared.push_back(name);
            } else if (const int sets = setCountOf(line); sets >= 0) {
                pendingSets = sets;
            }
        }
        if (endsDataBlock(line)) {
            // Little CMS and Argyll refuse a block whose rows differ from its count either way.
            if (inData && blockSets >= 0 && blockRows != blockSets)
                return refuseBlock(layout, blockRows < blockSets ? CgatsFault::CutShort : CgatsFault::ExtraSets,
                                   blockRows, blockSets);
            tableRead = tableRead || inData;
            inData = false;
        } else if (!inData) {
            if (beginsDataBlock(line)) {
                inData = true;
                blockMet = true;
                blockSets = pendingSets;
                pendingSets = -1;
                blockRows = 0;
            }
        } else if (!line.empty() && line[0] != '#' && !isBlankLine(line)) {
            // Counting stops at the limit: the rest of a file that is refused is not read.
            if (layout->dataLines >= kMaxMeasurementPatches) {
                layout->refusal.fault = CgatsFault::TooManyPatches;
                return kStatusFileError;
            }
            layout->fewestValues = std::min(layout->fewestValues, splitValues(line).size());
            ++layout->dataLines;
            // A row the text ends inside is no whole set (its last value may be cut in its digits).
            if (remaining > static_cast<long>(line.size()))
                ++blockRows;
        }
        if (GetNextLine(&cursor, &remaining))
            break;
    }
    // A text that ends inside its data block was cut short, whatever its last line looks like
    // (a value cut in its digits is still a number); so was one that announces sets and ends
    // before their block.
    if (inData)
        return refuseBlock(layout, CgatsFault::CutShort, blockRows, blockSets, true);
    if (!blockMet && pendingSets > 0)
        return refuseBlock(layout, CgatsFault::CutShort, 0, pendingSets, true);
    // A short line: its values would be misread as those of other columns. Data without any
    // field list cannot be read at all.
    if (layout->dataLines > 0 && (layout->fields.empty() || layout->fewestValues < layout->fields.size())) {
        layout->refusal.fault = layout->fields.empty() ? CgatsFault::BadFormat : CgatsFault::ShortLine;
        return kStatusFileError;
    }
    return kStatusOk;
}

} // namespace CgatsRead
