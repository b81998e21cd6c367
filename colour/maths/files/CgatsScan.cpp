#include "colour/maths/files/CgatsLayout.h"

#include "colour/maths/files/CgatsText.h"
#include "colour/maths/files/CgatsValues.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace CgatsRead {

namespace {

constexpr int kMaxFields = kMaxMeasurementColumns;
constexpr int kMaxFieldName = 63;
constexpr int kMaxKeywords = 119;
constexpr std::size_t kMaxRowId = 63; // of a refused row's id, as a patch name holds it

// A format of more columns than a set holds: the refusal says how many, and how many of them
// are wavelengths (a spectrum finer than a set can hold, such as 1 nm steps).
void refuseColumns(Layout* layout, int columns, int wavelengths, int first, int last)
{
    CgatsRefusal& why = layout->refusal;
    why.fault = CgatsFault::BadFormat;
    why.format = wavelengths > kSpectrumSamples ? CgatsFormatFault::TooManyWavelengths : CgatsFormatFault::TooManyColumns;
    why.formatColumns = columns;
    why.formatWavelengths = wavelengths;
    why.firstWavelength = first;
    why.lastWavelength = last;
    why.columnLimit = kMaxFields;
    why.spectrumLimit = kSpectrumSamples;
}

// The tokens of a SAMPLE_ID line, appended to the field list.
bool readFieldLine(std::string_view line, long remainingAfterLine, Layout* layout)
{
    if (remainingAfterLine <= 0)
        return false; // the text ends before the line does
    std::size_t p = 0;
    int columns = static_cast<int>(layout->fields.size()), wavelengths = 0, first = 0, last = 0;
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        std::size_t e = p;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t')
            ++e;
        if (e > p) {
            // Past the limit the line is only counted, so that the refusal can say what it holds.
            ++columns;
            if (const int wl = wavelengthOf(line.substr(p, e - p)); wl >= 0) {
                first = wavelengths == 0 ? wl : std::min(first, wl);
                last = std::max(last, wl);
                ++wavelengths;
            }
            if (columns > kMaxFields) {
                p = e;
                continue;
            }
            Field f;
            f.name = std::string(line.substr(p, std::min<std::size_t>(e - p, kMaxFieldName)));
            layout->fields.push_back(std::move(f));
        }
        p = e;
    }
    if (columns > kMaxFields) {
        refuseColumns(layout, columns, wavelengths, first, last);
        return false;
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

// The value a header line gives its keyword, as keywordValueText reads it; empty when the line
// is not that keyword's.
std::string_view headerValue(std::string_view line, std::string_view name)
{
    if (!startsWith(line, name) || line.size() == name.size() || (line[name.size()] != ' ' && line[name.size()] != '\t'))
        return {};
    return keywordValueText(line.substr(name.size()));
}

// The count a NUMBER_OF_SETS line gives; -1 for a line that is none, or whose value is no count.
int setCountOf(std::string_view line)
{
    const std::string_view value = headerValue(line, "NUMBER_OF_SETS");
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

// Whether value spells the capital letters of upper, in either case.
bool sameLetters(std::string_view value, std::string_view upper)
{
    if (value.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < value.size(); ++i)
        if (value[i] != upper[i] && value[i] != upper[i] - 'A' + 'a')
            return false;
    return true;
}

// What a line says of the scale of the file's XYZ: NORMALIZED_TO_Y_100 "YES" for the 0–100
// scale, "NO" for absolute units, as instruments that measure light (a display, a lamp) write
// them; Unsaid for a line that is no such keyword, or gives another value.
XyzScale xyzScaleOf(std::string_view line)
{
    const std::string_view value = headerValue(line, "NORMALIZED_TO_Y_100");
    if (sameLetters(value, "YES"))
        return XyzScale::Normalized;
    if (sameLetters(value, "NO"))
        return XyzScale::Absolute;
    return XyzScale::Unsaid;
}

// The scale a line gives the file's spectral values (SPECTRAL_NORM, the value that stands for a
// reflectance of 1); 0 for a line that is no such keyword, or whose value is no number or lies
// beyond any scale a file could mean (a value of 0 would make every reflectance endless).
constexpr double kLeastSpectralNorm = 1e-3;
constexpr double kMostSpectralNorm = 1e6;

double spectralNormOf(std::string_view line)
{
    const std::string_view value = headerValue(line, CgatsColumns::kSpectralNorm);
    double norm = 0.0;
    if (value.empty() || !parseNumber(value, &norm))
        return 0.0;
    return norm >= kLeastSpectralNorm && norm <= kMostSpectralNorm ? norm : 0.0;
}

// A data row whose values are not one for each field: its values would be misread as those of
// other columns. The row is named by its number and, where the format has one, its sample id.
short refuseRow(Layout* layout, std::size_t row, std::size_t values)
{
    layout->refusal.fault = values < layout->fields.size() ? CgatsFault::ShortLine : CgatsFault::LongLine;
    layout->refusal.row = static_cast<int>(row + 1);
    layout->refusal.rowValues = static_cast<int>(values);
    layout->refusal.fieldCount = static_cast<int>(layout->fields.size());
    layout->refusal.rowId = rowIdOf(*layout, row);
    return kStatusFileError;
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

std::string rowIdOf(const Layout& layout, std::size_t row)
{
    if (row >= layout.rows.size())
        return {};
    const std::vector<std::string> rowValues = splitValues(layout.rows[row]);
    for (std::size_t f = 0; f < layout.fields.size() && f < rowValues.size(); ++f) {
        const std::string& name = layout.fields[f].name;
        if (name == CgatsColumns::kSampleId || name == CgatsColumns::kSampleLoc)
            return rowValues[f].substr(0, kMaxRowId);
    }
    return {};
}

bool readFormatBlock(char** cursor, long* remaining, Layout* layout)
{
    layout->fields.clear();
    layout->formatWavelengths = 0;
    layout->minWavelength = std::numeric_limits<int>::max();
    layout->maxWavelength = 0;
    if (GetNextLine(cursor, remaining))
        return false;
    // Past the limit the names are only counted, so that the refusal can say what the format
    // holds; a text that ends first is refused as before.
    int columns = 0, first = 0, last = 0;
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
        if (startsWith(token, keyword(kEndDataFormat))) {
            if (columns <= kMaxFields)
                return true;
            refuseColumns(layout, columns, layout->formatWavelengths, first, last);
            return false;
        }
        ++columns;
        const std::string name(token.substr(0, kMaxFieldName));
        const int wl = wavelengthOf(name);
        if (wl >= 0) {
            first = layout->formatWavelengths == 0 ? wl : std::min(first, wl);
            last = std::max(last, wl);
            ++layout->formatWavelengths;
            layout->minWavelength = std::min(layout->minWavelength, wl);
            layout->maxWavelength = std::max(layout->maxWavelength, wl);
        }
        if (columns > kMaxFields)
            continue;
        Field f;
        f.name = name;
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
                // A keyword of the header, not of a column: it names no extra column.
                if (name != CgatsColumns::kSpectralNorm)
                    layout->declared.push_back(name);
            } else if (const XyzScale scale = xyzScaleOf(line); !tableRead && scale != XyzScale::Unsaid) {
                layout->xyzScale = scale;
            } else if (const double norm = spectralNormOf(line); !tableRead && norm > 0.0) {
                layout->spectralNorm = norm;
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
        } else if (isDataLine(line)) {
            // Counting stops at the limit: the rest of a file that is refused is not read.
            if (static_cast<int>(layout->rows.size()) >= kMaxMeasurementPatches) {
                layout->refusal.fault = CgatsFault::TooManyPatches;
                return kStatusFileError;
            }
            layout->rows.push_back(line);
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
    // Data without any field list cannot be read at all.
    if (!layout->rows.empty() && layout->fields.empty()) {
        layout->refusal.fault = CgatsFault::BadFormat;
        return kStatusFileError;
    }
    for (std::size_t row = 0; row < layout->rows.size(); ++row)
        if (const std::size_t values = splitValues(layout->rows[row]).size(); values != layout->fields.size())
            return refuseRow(layout, row, values);
    return kStatusOk;
}

} // namespace CgatsRead
