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
    for (;;) {
        std::string_view line = lineAt(cursor, remaining);
        if (!inData) {
            if (tableRead && (startsWith(line, keyword(kBeginDataFormat)) || startsWith(line, keyword(kSampleId))))
                break;
            if (startsWith(line, keyword(kBeginDataFormat))) {
                if (!readFormatBlock(&cursor, &remaining, layout)) {
                    layout->fault = CgatsFault::BadFormat;
                    return kStatusFileError;
                }
                line = lineAt(cursor, remaining);
            } else if (startsWith(line, keyword(kBeginSpectrum))) {
                const Keyword parts[3] = {kSpectrumStart, kSpectrumEnd, kSpectrumInc};
                double* into[3] = {&layout->blockStart, &layout->blockEnd, &layout->blockInc};
                for (int k = 0; k < 3; ++k) {
                    if (GetNextLine(&cursor, &remaining)) {
                        layout->fault = CgatsFault::BadFormat;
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
                    layout->fault = CgatsFault::BadFormat;
                    return kStatusFileError;
                }
            } else if (startsWith(line, keyword(kKeyword)) && !tableRead) {
                const std::string name = keywordValue(cursor, kKeyword);
                if (static_cast<int>(layout->keywords.size()) < kMaxKeywords)
                    layout->keywords.push_back(name);
                layout->declared.push_back(name);
            }
        }
        if (endsDataBlock(line)) {
            tableRead = tableRead || inData;
            inData = false;
        } else if (!inData) {
            if (beginsDataBlock(line))
                inData = true;
        } else if (!line.empty() && line[0] != '#' && !isBlankLine(line)) {
            // Counting stops at the limit: the rest of a file that is refused is not read.
            if (layout->dataLines >= kMaxMeasurementPatches) {
                layout->fault = CgatsFault::TooManyPatches;
                return kStatusFileError;
            }
            layout->fewestValues = std::min(layout->fewestValues, splitValues(line).size());
            ++layout->dataLines;
        }
        if (GetNextLine(&cursor, &remaining))
            break;
    }
    // A short line: its values would be misread as those of other columns. Data without any
    // field list cannot be read at all.
    if (layout->dataLines > 0 && (layout->fields.empty() || layout->fewestValues < layout->fields.size())) {
        layout->fault = layout->fields.empty() ? CgatsFault::BadFormat : CgatsFault::ShortLine;
        return kStatusFileError;
    }
    return kStatusOk;
}

} // namespace CgatsRead
