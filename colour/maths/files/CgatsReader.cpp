#include "colour/maths/files/CgatsReader.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/Chromaticity.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/files/CgatsColumns.h"
#include "colour/maths/files/CgatsText.h"
#include "colour/maths/files/MeasurementText.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/spectral/SpectralRefinement.h"
#include "colour/maths/spectral/SpectralWeighting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kNone = fourcc("    ");
constexpr int kMaxFields = 119;
constexpr int kMaxFieldName = 63;
constexpr int kMaxKeywords = 119;
constexpr int kMaxTextValue = 63;

enum Keyword {
    kBeginDataFormat,
    kEndDataFormat,
    kBeginSpectrum,
    kSpectrumStart,
    kSpectrumEnd,
    kSpectrumInc,
    kSampleId,
    kKeyword,
    kNumberOfFields,
    kEndData,
    kBeginData,
};

std::string_view keyword(Keyword k)
{
    return cgats_keywords[k];
}

using CgatsColumns::colourCode;
using CgatsColumns::prefixMatch;
using CgatsColumns::Role;

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// One line of the text: from the cursor to its line end.
std::string_view lineAt(const char* cursor, long remaining)
{
    long n = 0;
    while (n < remaining && cursor[n] != '\r' && cursor[n] != '\n')
        ++n;
    return {cursor, static_cast<std::size_t>(n)};
}

bool beginsDataBlock(std::string_view line)
{
    return startsWith(line, keyword(kBeginData)) && !startsWith(line, keyword(kBeginDataFormat));
}

bool endsDataBlock(std::string_view line)
{
    return startsWith(line, keyword(kEndData)) && !startsWith(line, keyword(kEndDataFormat));
}

bool isBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The values of a data line: blank-separated; a value in double quotes runs to the closing
// quote on the same line (so names may hold blanks), and two quotes within it stand for one.
std::vector<std::string> splitValues(std::string_view line)
{
    std::vector<std::string> out;
    std::size_t p = 0;
    while (true) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        if (p >= line.size())
            break;
        std::string value;
        if (line[p] == '"') {
            for (++p; p < line.size(); ++p) {
                if (line[p] != '"') {
                    value += line[p];
                } else if (p + 1 < line.size() && line[p + 1] == '"') {
                    value += '"';
                    ++p;
                } else {
                    ++p;
                    break;
                }
            }
        } else {
            const std::size_t e = std::min(line.find_first_of(" \t", p), line.size());
            value.assign(line.substr(p, e - p));
            p = e;
        }
        out.push_back(std::move(value));
    }
    return out;
}

// A whole value read as a number in the C locale; false for anything that is not one.
bool parseNumber(std::string_view text, double* v)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty() || text.size() > 100)
        return false;
    double d = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(d))
        return false;
    *v = d;
    return true;
}

// A value that reads as a number once its one comma is taken for the decimal point: written
// in a locale that writes numbers so, which this format does not.
bool hasDecimalComma(std::string_view text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        return false;
    std::string pointed(text);
    pointed[comma] = '.';
    double ignored = 0.0;
    return parseNumber(pointed, &ignored);
}

// The wavelength a spectral column name carries, or -1 when the name is none.
int wavelengthOf(std::string_view name)
{
    std::size_t prefix = 0;
    if (prefixMatch(name, CgatsColumns::kReflectancePrefix))
        prefix = 2;
    else if (startsWith(name, "NM_"))
        prefix = 3;
    else if (startsWith(name, "SPECTRAL_NM_"))
        prefix = 12;
    else if (startsWith(name, "SPECTRAL_NM"))
        prefix = 11;
    else if (startsWith(name, "SPECTRAL_"))
        prefix = 9;
    else if (startsWith(name, "SPEC_"))
        prefix = 5;
    else if (prefixMatch(name, "nm"))
        prefix = 2;
    else
        return -1;
    int wl = 0, digits = 0;
    for (std::size_t k = prefix; k < name.size() && name[k] >= '0' && name[k] <= '9'; ++k) {
        if (++digits > 6)
            return -1;
        wl = wl * 10 + (name[k] - '0');
    }
    return digits > 0 ? wl : -1;
}

struct Field
{
    std::string name;
    bool copiesName = false;    // a declared keyword beginning with SAMPLE or Sample
    bool copiesControl = false; // a declared keyword beginning with CONTROL
    Role role = Role::None;
    int wavelength = -1;
    int channel = -1;       // device or extra slot
    std::uint32_t device = 0; // device code this column sets (0: none)
    std::uint32_t meas = 0;   // measurement code this column sets
    int colourNumber = 0;     // n-colour channel number this column sets
    bool storesSlotName = false;
    char slotName[kFieldNameSize] = {};
};

struct Layout
{
    std::vector<Field> fields;
    std::vector<std::string> keywords{"SAMPLE_NAME"};
    std::vector<std::string> declared; // KEYWORD names (for the extra-column count)
    int formatWavelengths = 0;
    int minWavelength = 10000, maxWavelength = 0;
    double blockStart = 0, blockEnd = 0, blockInc = 0;
    bool hasBlock = false;
    int dataLines = 0;
    std::size_t fewestValues = SIZE_MAX; // values on the shortest data line
    // Derived:
    int specStart = -1, specEnd = -1, specStep = -1; // grid of the format's wavelength columns
    int seqStart = -1, seqEnd = -1, seqStep = -1;    // grid of sequential wavelength columns
    int deviceCount = 0;
    int extraDeclared = 0;
    bool hasXyzColumns = false;
    CgatsFault fault = CgatsFault::None; // why the scan refused the text
};

// Field names of the data-format block up to its end marker; false when the text ends first
// or the list is longer than a set can use. Each block starts a new list.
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

// Pass 1: the field list, the keyword list, the spectrum block and the number of data lines.
// Every data line must hold a value for every field. A file may carry several tables (a
// format and its data blocks each); only the first is read: a format that follows a finished
// data block ends the read, and so do the keyword declarations of the later tables.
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

void setSlotName(Field& f, const char* name)
{
    f.storesSlotName = true;
    copyFixedText(f.slotName, name);
}


// Counts kept over the columns while their roles are decided.
struct ColumnCounts
{
    int device = 0;     // device and extra slots taken
    int sequential = 0; // samples of a sequential spectrum
    std::vector<int> sequentialWavelengths;
};

// Whether a declared keyword names the column: SAMPLE… keywords copy the name, CONTROL… ones
// the control text.
void markCopiedKeywords(Field& f, const std::vector<std::string>& keywords)
{
    for (const std::string& k : keywords) {
        if (!prefixMatch(k, f.name))
            continue;
        if (startsWith(k, "SAMPLE") || startsWith(k, "Sample"))
            f.copiesName = true;
        if (startsWith(k, "CONTROL"))
            f.copiesControl = true;
    }
}

void applyRule(const CgatsColumns::Column& rule, bool hasXyzColumns, Field& f, ColumnCounts& counts)
{
    f.role = rule.role;
    if (!rule.measUnlessXyzColumns || !hasXyzColumns)
        f.meas = rule.meas;
    if (rule.role == Role::Sequential)
        ++counts.sequential;
    if (rule.role != Role::Channel)
        return;
    f.channel = rule.slot;
    f.device = rule.device;
    f.colourNumber = rule.colourNumber;
    setSlotName(f, rule.slotName);
    ++counts.device;
}

// A column no rule names: a sample of the spectrum block, or an extra column while a slot is
// free (one holding CONTROL keeps only its name).
void classifyUnnamed(Layout* layout, Field& f, ColumnCounts& counts)
{
    const std::string_view name = f.name;
    if (layout->hasBlock) {
        f.role = Role::BlockSample;
        ++counts.sequential;
    } else if (name.find("CONTROL") != std::string_view::npos) {
        f.role = counts.device < kChannelSlots ? Role::ExtraName : Role::None;
        f.channel = counts.device;
        if (counts.device < kChannelSlots)
            setSlotName(f, f.name.c_str());
    } else if (counts.device < kChannelSlots) {
        f.role = Role::Extra;
        f.channel = counts.device;
        setSlotName(f, f.name.c_str());
        ++counts.device;
        for (const std::string& d : layout->declared) {
            if (!d.empty() && !prefixMatch(d, CgatsColumns::kSampleLoc) && !prefixMatch(d, "CONTROL") && prefixMatch(d, name)) {
                ++layout->extraDeclared;
                break;
            }
        }
    }
}

void classifyColumn(Layout* layout, int i, ColumnCounts& counts)
{
    std::vector<Field>& fields = layout->fields;
    const int count = static_cast<int>(fields.size());
    Field& f = fields[static_cast<std::size_t>(i)];
    const std::string_view name = f.name;
    markCopiedKeywords(f, layout->keywords);
    const bool copies = f.copiesName || f.copiesControl;
    const bool nextIsLoc = i + 1 < count && prefixMatch(fields[static_cast<std::size_t>(i + 1)].name, CgatsColumns::kSampleLoc);
    const bool prevIsId = i > 0 && prefixMatch(fields[static_cast<std::size_t>(i - 1)].name, CgatsColumns::kSampleId);
    const int wl = wavelengthOf(name);
    if (prefixMatch(name, CgatsColumns::kSampleId) && nextIsLoc) {
        f.role = Role::IdWithLoc;
    } else if (prefixMatch(name, CgatsColumns::kSampleLoc) && prevIsId) {
        f.role = Role::LocAfterId;
    } else if (copies) {
        f.role = Role::None;
    } else if (prefixMatch(name, CgatsColumns::kSampleId)) {
        f.role = Role::IdAsName;
    } else if (wl >= 0) {
        f.role = Role::Wavelength;
        f.wavelength = wl;
        if (layout->formatWavelengths == 0)
            counts.sequentialWavelengths.push_back(wl);
        ++counts.sequential;
    } else if (const CgatsColumns::Column* rule = CgatsColumns::ruleFor(name)) {
        applyRule(*rule, layout->hasXyzColumns, f, counts);
    } else {
        classifyUnnamed(layout, f, counts);
    }
}

// The grid of the format's wavelength columns, or of sequential wavelength columns (the first
// is the start, the second gives the step); false when they form none the record can hold.
bool checkWavelengthGrid(Layout* layout, const std::vector<int>& sequentialWavelengths)
{
    if (layout->formatWavelengths > 0) {
        if (layout->formatWavelengths < 2)
            return false; // one wavelength is no spectrum
        layout->specStart = layout->minWavelength;
        layout->specEnd = layout->maxWavelength;
        layout->specStep = (layout->maxWavelength - layout->minWavelength) / (layout->formatWavelengths - 1);
        if (layout->specStep <= 0)
            return false;
        const long long samples = (static_cast<long long>(layout->specEnd) - layout->specStart) / layout->specStep + 1;
        if (samples > kSpectrumSamples)
            return false;
        for (const Field& f : layout->fields) {
            if (f.role != Role::Wavelength)
                continue;
            if (f.wavelength < layout->specStart || f.wavelength > layout->specEnd ||
                (f.wavelength - layout->specStart) % layout->specStep != 0)
                return false;
        }
    } else if (!sequentialWavelengths.empty()) {
        if (sequentialWavelengths.size() < 2)
            return false;
        layout->seqStart = sequentialWavelengths[0];
        layout->seqStep = sequentialWavelengths[1] - sequentialWavelengths[0];
        layout->seqEnd = sequentialWavelengths.back();
        if (layout->seqStep <= 0)
            return false;
        for (std::size_t k = 0; k < sequentialWavelengths.size(); ++k)
            if (sequentialWavelengths[k] != layout->seqStart + static_cast<long long>(k) * layout->seqStep)
                return false;
    }
    return true;
}

// The spectrum block, when its samples are used: a range the record can hold.
bool checkSpectrumBlock(const Layout& layout)
{
    bool usesBlock = false;
    for (const Field& f : layout.fields)
        usesBlock = usesBlock || f.role == Role::BlockSample;
    if (!usesBlock)
        return true;
    // The file's numbers are checked before they become integers: converting a value beyond
    // the integer's range (1e34) is undefined. Not-a-number fails every comparison.
    if (!(std::abs(layout.blockStart) <= 1e6) || !(std::abs(layout.blockEnd) <= 1e6) ||
        !(std::abs(layout.blockInc) <= 1e6))
        return false;
    const long long start = static_cast<long long>(layout.blockStart);
    const long long end = static_cast<long long>(layout.blockEnd);
    const long long step = static_cast<long long>(layout.blockInc);
    return step > 0 && end >= start && (end - start) / step + 1 <= kSpectrumSamples;
}

// Decides each column's role once; false when the spectral columns do not form a grid the
// record can hold.
bool classify(Layout* layout)
{
    layout->hasXyzColumns = false;
    for (const Field& f : layout->fields)
        for (const CgatsColumns::Column* c = CgatsColumns::begin(); c != CgatsColumns::end(); ++c)
            if ((c->role == Role::XyzX || c->role == Role::XyzY || c->role == Role::XyzZ) && prefixMatch(f.name, c->name))
                layout->hasXyzColumns = true;

    ColumnCounts counts;
    for (int i = 0; i < static_cast<int>(layout->fields.size()); ++i)
        classifyColumn(layout, i, counts);
    layout->deviceCount = std::min(counts.device, kChannelSlots);
    if (counts.sequential > kSpectrumSamples)
        return false;
    return checkWavelengthGrid(layout, counts.sequentialWavelengths) && checkSpectrumBlock(*layout);
}

void presetPatch(G_COLOR& p)
{
    std::memset(&p, 0, sizeof p);
    p.id = -1;
    for (int k = 0; k < 8; ++k)
        p.work[k] = -1;
    for (float& c : p.channels)
        c = -1.0f;
    p.xyz = {-1.0f, -1.0f, -1.0f};
    p.lab = {-1.0f, -999.0f, -999.0f};
    p.lch = {-1.0f, -999.0f, -999.0f};
}

struct ReadState
{
    std::uint32_t device = kNone;
    std::uint32_t meas = kNone;
    int colourNumber = 0;
    double spectralScale = 100.0;
    bool zeroBasedIds = false;
    double chromaX = 0.0, chromaY = 0.0; // carried from line to line
    double u = 0.0, v = 0.0;
    CgatsFault fault = CgatsFault::None; // why a data line was refused
};

// Whether a column holds numbers (a value that is none refuses the file) or text, ids
// included, which may be labels.
bool isNumericRole(Role r)
{
    switch (r) {
    case Role::None:
    case Role::IdWithLoc:
    case Role::LocAfterId:
    case Role::IdAsName:
    case Role::Extra:
    case Role::ExtraName:
        return false;
    default:
        return true;
    }
}

// XYZ from a chromaticity pair and Y; false for a pair that names no colour (a denominator of
// 0 with Y above 0). A Y of 0 is black whatever the pair.
bool chromaticityToXyz(double x, double y, double Y, XYZCol* out)
{
    if (Y == 0.0) {
        *out = {0.0f, 0.0f, 0.0f};
        return true;
    }
    if (y == 0.0)
        return false;
    xyY2XYZ(float(x), float(y), float(Y), &out->X, &out->Y, &out->Z);
    return std::isfinite(out->X) && std::isfinite(out->Z);
}

bool uvYToXyz(double u, double v, double Y, XYZCol* out)
{
    if (Y == 0.0) {
        *out = {0.0f, 0.0f, 0.0f};
        return true;
    }
    if (v == 0.0)
        return false;
    out->X = static_cast<float>(9.0 * u / (4.0 * v) * Y);
    out->Y = static_cast<float>(Y);
    out->Z = static_cast<float>((12.0 - 3.0 * u - 20.0 * v) / (4.0 * v) * Y);
    return true;
}

// Whether the weighting tables take a spectrum as it is (20 nm is refined to 10 nm when the set
// is finished).
bool weighable(const SPECTRUM& s)
{
    if (s.start % 5 != 0)
        return false;
    const long long samples = (static_cast<long long>(s.end) - s.start) / s.step + 1;
    return s.step == 5 || ((s.step == 10 || s.step == 20) && samples <= kMaxSamplesToHalve);
}

// Fills one patch from a data line; *spectral tells whether the line gave it a spectrum.
// kStatusFileError for a value that is not a number in a numeric column, a chromaticity that
// names no colour, or a spectrum that cannot be weighted.
short fillPatch(const Layout& layout, std::string_view line, int index, G_COLOR& p, ReadState& st, bool* spectral)
{
    presetPatch(p);
    *spectral = false;
    const std::vector<std::string> values = splitValues(line);
    SPECTRUM spectrum{};
    int start = layout.specStart, end = layout.specEnd, step = layout.specStep;
    if (layout.formatWavelengths == 0) {
        start = end = step = -1;
    }
    int nextSample = 0;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const Field& f = layout.fields[i];
        if (i >= values.size())
            break; // cannot happen: short lines are refused before anything is filled
        const std::string_view text = std::string_view(values[i]).substr(0, kMaxTextValue);
        double number = 0.0;
        const bool numeric = parseNumber(values[i], &number);
        if (!numeric && isNumericRole(f.role)) {
            st.fault = hasDecimalComma(values[i]) ? CgatsFault::DecimalComma : CgatsFault::NotANumber;
            return kStatusFileError;
        }
        const float fv = static_cast<float>(number);
        if (f.copiesName)
            copyFixedText(p.name, text);
        if (f.copiesControl)
            copyFixedText(p.control, text);
        if (f.device)
            st.device = f.device;
        if (f.meas)
            st.meas = f.meas;
        if (f.colourNumber)
            st.colourNumber = f.colourNumber;
        auto sample = [&](int at) {
            if (at < 0 || at >= kSpectrumSamples)
                return;
            spectrum.values[at] = number;
            if (number > 2.0)
                st.spectralScale = 1.0;
        };
        switch (f.role) {
        case Role::None:
            break;
        case Role::IdWithLoc:
            if (numeric && std::abs(number) < 2e9) {
                p.id = static_cast<int>(number);
                if (p.id == 0)
                    st.zeroBasedIds = true;
            }
            break;
        case Role::LocAfterId:
        case Role::IdAsName:
            copyFixedText(p.name, text);
            break;
        case Role::Wavelength:
            if (layout.formatWavelengths > 0) {
                sample((f.wavelength - start) / step);
            } else {
                start = layout.seqStart;
                end = layout.seqEnd;
                step = layout.seqStep;
                sample(nextSample++);
            }
            break;
        case Role::Sequential:
            sample(nextSample++);
            break;
        case Role::BlockSample:
            start = static_cast<int>(layout.blockStart);
            end = static_cast<int>(layout.blockEnd);
            step = static_cast<int>(layout.blockInc);
            sample(nextSample++);
            break;
        case Role::Channel:
        case Role::Extra:
            if (numeric && f.channel >= 0 && f.channel < kChannelSlots)
                p.channels[f.channel] = fv;
            break;
        case Role::ExtraName:
            break;
        case Role::XyzX: p.xyz.X = fv; break;
        case Role::XyzY: p.xyz.Y = fv; break;
        case Role::XyzZ: p.xyz.Z = fv; break;
        case Role::ChromaX: st.chromaX = number; break;
        case Role::ChromaY: st.chromaY = number; break;
        case Role::ChromaCapY:
            if (!chromaticityToXyz(st.chromaX, st.chromaY, number, &p.xyz)) {
                st.fault = CgatsFault::NoColour;
                return kStatusFileError;
            }
            break;
        case Role::WriterChromaX: st.chromaX = number; break;
        case Role::WriterChromaY: st.chromaY = number; break;
        case Role::WriterChromaCapY:
            if (!layout.hasXyzColumns && !chromaticityToXyz(st.chromaX, st.chromaY, number, &p.xyz)) {
                st.fault = CgatsFault::NoColour;
                return kStatusFileError;
            }
            break;
        case Role::WriterU: st.u = number; break;
        case Role::WriterV: st.v = number; break;
        case Role::WriterUvY:
            if (!layout.hasXyzColumns && !uvYToXyz(st.u, st.v, number, &p.xyz)) {
                st.fault = CgatsFault::NoColour;
                return kStatusFileError;
            }
            break;
        case Role::DE2000: p.de2000 = fv; break;
        case Role::LabL: p.lab.L = fv; break;
        case Role::LabA: p.lab.a = fv; break;
        case Role::LabB: p.lab.b = fv; break;
        case Role::LchL: p.lch.L = fv; break;
        case Role::LchC: p.lch.C = fv; break;
        case Role::LchH: p.lch.h = fv; break;
        }
    }
    if (p.id < 0) {
        p.id = index;
        st.zeroBasedIds = true;
    }
    if (start < 0)
        return kStatusOk;
    spectrum.start = start;
    spectrum.end = end;
    spectrum.step = step;
    // Other regular steps are brought onto the tables' grid; a black result would pass for data.
    if (!weighable(spectrum)) {
        SPECTRUM onGrid = spectrum;
        if (!(SpectralResample(&onGrid, 5) || SpectralResample(&onGrid, 10)) || !weighable(onGrid)) {
            st.fault = CgatsFault::NoColour;
            return kStatusFileError;
        }
        spectrum = onGrid;
    }
    p.spectrum = spectrum;
    *spectral = true;
    return kStatusOk;
}

void finishSet(CollectData* set, const Layout& layout, const ReadState& st, bool hasSpectra)
{
    const std::uint32_t m = hasSpectra ? fourcc("Lab ") : st.meas;
    if (st.device == kNone) {
        set->deviceSpace = m;
    } else {
        set->deviceSpace = st.device;
        if (m != kNone)
            set->measSpace = m;
    }
    set->channelCount = static_cast<short>(layout.deviceCount);
    if (set->measSpace != kNone)
        set->pcsCount = 3;
    set->hasSpectra = hasSpectra;

    if (hasSpectra) {
        for (int i = 0; i < set->count; ++i) {
            G_COLOR& p = set->patches[i];
            SPECTRUM& s = p.spectrum;
            if (st.spectralScale == 100.0) {
                const int n = spectrumSampleCount(s);
                for (int k = 0; k < n; ++k)
                    s.values[k] *= 100.0;
            }
            if (s.step == 20)
                Spectral20toSpectral10(&s);
            Spectral2XYZ(&s, &p.xyz, Illuminants, kIlluminantD50, Observers, kObserver2);
            XYZ2Lab(&p.xyz, &p.lab);
        }
    } else if (set->deviceSpace == fourcc("XYZ ")) {
        int brightest = 0;
        for (int i = 1; i < set->count; ++i)
            if (set->patches[i].xyz.Y > set->patches[brightest].xyz.Y)
                brightest = i;
        if (set->count > 0 && set->patches[brightest].xyz.Y > 100.0f) {
            const XYZCol white = set->patches[brightest].xyz;
            for (int i = 0; i < set->count; ++i)
                XYZ2Lab(&set->patches[i].xyz, &set->patches[i].lab, &white);
        } else {
            for (int i = 0; i < set->count; ++i)
                XYZ2Lab(&set->patches[i].xyz, &set->patches[i].lab);
        }
    } else if (set->deviceSpace == fourcc("Lab ")) {
        for (int i = 0; i < set->count; ++i)
            Lab2XYZ(&set->patches[i].lab, &set->patches[i].xyz);
    }
    if (!st.zeroBasedIds)
        for (int i = 0; i < set->count; ++i)
            --set->patches[i].id;
    if (st.colourNumber >= 2 && st.colourNumber <= 8)
        set->deviceSpace = colourCode(st.colourNumber);
}

// Both passes over measurement text; requireData refuses a text without data lines.
short readSet(std::string& text, CollectData* set, bool requireData, CgatsFault* fault)
{
    Layout layout;
    try {
        const short status = scan(text, &layout);
        if (status != kStatusOk) {
            *fault = layout.fault;
            return status;
        }
        if (!classify(&layout)) {
            *fault = CgatsFault::BadFormat;
            return kStatusFileError;
        }
    } catch (const std::bad_alloc&) {
        *fault = CgatsFault::OutOfMemory;
        return kStatusOutOfMemory;
    }
    if (requireData && layout.dataLines == 0) {
        *fault = CgatsFault::NoData;
        return kStatusFileError;
    }

    G_COLOR* patches = nullptr;
    if (layout.dataLines > 0) {
        patches = new (std::nothrow) G_COLOR[static_cast<std::size_t>(layout.dataLines)];
        if (!patches) {
            *fault = CgatsFault::OutOfMemory;
            return kStatusOutOfMemory;
        }
    }
    ReadState st;
    bool hasSpectra = false;
    int index = 0;
    char* cursor = &text[0];
    long remaining = static_cast<long>(text.size());
    bool inData = false;
    try {
        for (;;) {
            std::string_view line = lineAt(cursor, remaining);
            if (!inData && startsWith(line, keyword(kBeginDataFormat))) {
                Layout ignored;
                readFormatBlock(&cursor, &remaining, &ignored);
                line = lineAt(cursor, remaining);
            } else if (!inData && startsWith(line, keyword(kBeginSpectrum))) {
                bool ended = false;
                for (int k = 0; k < 3 && !ended; ++k)
                    ended = GetNextLine(&cursor, &remaining);
                if (ended || GetNextLine(&cursor, &remaining))
                    break;
                continue;
            }
            if (endsDataBlock(line)) {
                inData = false;
            } else if (!inData) {
                if (beginsDataBlock(line))
                    inData = true;
            } else if (!line.empty() && line[0] != '#' && !isBlankLine(line) && index < layout.dataLines) {
                bool spectral = false;
                if (fillPatch(layout, line, index, patches[index], st, &spectral) != kStatusOk) {
                    delete[] patches;
                    *fault = st.fault;
                    return kStatusFileError;
                }
                hasSpectra = hasSpectra || spectral;
                ++index;
            }
            if (GetNextLine(&cursor, &remaining))
                break;
        }
    } catch (const std::bad_alloc&) {
        delete[] patches;
        *fault = CgatsFault::OutOfMemory;
        return kStatusOutOfMemory;
    }

    set->patches = patches;
    set->count = layout.dataLines;
    set->customCount = static_cast<short>(set->customCount + layout.extraDeclared);
    for (const Field& f : layout.fields)
        if (f.storesSlotName && f.channel >= 0 && f.channel < kFieldNameSlots)
            std::memcpy(set->fieldNames[f.channel], f.slotName, kFieldNameSize);
    finishSet(set, layout, st, hasSpectra && set->count > 0);
    return kStatusOk;
}

} // namespace

short CollectTheData(const char* path, CollectData** setPtr)
{
    return CollectTheData(path, setPtr, nullptr);
}

short CollectTheData(const char* path, CollectData** setPtr, CgatsFault* fault)
{
    CgatsFault ignored = CgatsFault::None;
    CgatsFault& why = fault ? *fault : ignored;
    why = CgatsFault::None;
    if (!path || !setPtr || !*setPtr) {
        why = CgatsFault::Unreadable;
        return kStatusFileError;
    }
    std::string text;
    const short status = readMeasurementText(path, &text);
    if (status != kStatusOk) {
        why = status == kStatusOutOfMemory ? CgatsFault::OutOfMemory : CgatsFault::Unreadable;
        return status;
    }
    return readSet(text, *setPtr, false, &why);
}

short CollectTheDataBuffer(void* text, int length, CollectData** setPtr)
{
    if (!text || length <= 0 || !setPtr || !*setPtr)
        return kStatusFileError;
    std::string copy;
    try {
        copy.assign(static_cast<const char*>(text), static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    CgatsFault ignored = CgatsFault::None;
    return readSet(copy, *setPtr, true, &ignored);
}

SPECTRUM* CreateSpectrum(const char* path)
{
    auto set = std::make_unique<CollectData>();
    CollectData* raw = set.get();
    if (CollectTheData(path, &raw) != kStatusOk || set->count < 1 || !set->hasSpectra)
        return nullptr;
    return new (std::nothrow) SPECTRUM(set->patches[0].spectrum);
}
