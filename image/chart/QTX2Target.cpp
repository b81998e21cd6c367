#include "image/chart/QTX2Target.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/files/CgatsValues.h"
#include "colour/maths/files/FirstWord.h"
#include "colour/maths/files/OpenedFile.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <string>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct Cursor {
    const char* p;
    const char* end;
};

bool startsWith(const Cursor& c, const char* key)
{
    const size_t n = std::strlen(key);
    return size_t(c.end - c.p) >= n && std::memcmp(c.p, key, n) == 0;
}

const char* lineEnd(const char* p, const char* end)
{
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

// The line ends in [p, end), a CR LF counted once.
int lineEnds(const char* p, const char* end)
{
    int n = 0;
    for (; p < end; ++p)
        if (*p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n')))
            ++n;
    return n;
}

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '=';
}

// What a wavelength key's value is.
enum class GridValue
{
    InRange,    // a whole number from 1 up to the largest int
    OutOfRange, // a whole number below 1 or beyond the largest int ("0", "-400", "4000000000")
    NotWhole,   // no whole number: "10.5", "400.9", "abc", an empty value
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A wavelength key's value, read exactly from its digits rather than through a double, so that
// no fraction is rounded away: a number whose fraction is zero ("400.0", "400.00", "4.0e2") is
// the whole number it names, as "400" is. Blanks around it and nothing else.
GridValue gridValueAt(const char* p, const char* end, int* out)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // The mantissa's digits, the point taken out: [p, intEnd) before it, [fracStart, fracEnd) after.
    const char* intEnd = p;
    while (intEnd < end && isDigit(*intEnd))
        ++intEnd;
    const char* fracStart = intEnd;
    const char* fracEnd = intEnd;
    if (fracStart < end && *fracStart == '.') {
        fracEnd = ++fracStart;
        while (fracEnd < end && isDigit(*fracEnd))
            ++fracEnd;
    }
    if (intEnd == p && fracEnd == fracStart)
        return GridValue::NotWhole;
    long long exponent = 0; // held within bounds that no whole int needs
    const char* q = fracEnd;
    if (q < end && (*q == 'e' || *q == 'E')) {
        ++q;
        bool below = false;
        if (q < end && (*q == '+' || *q == '-'))
            below = *q++ == '-';
        if (q == end || !isDigit(*q))
            return GridValue::NotWhole;
        for (; q < end && isDigit(*q); ++q)
            exponent = std::min<long long>(exponent * 10 + (*q - '0'), 1000000);
        if (below)
            exponent = -exponent;
    }
    if (q != end)
        return GridValue::NotWhole;
    // Digit k of the mantissa (counted over both parts) stands for 10^(intDigits - 1 - k + exponent).
    const long long intDigits = intEnd - p;
    const long long digits = intDigits + (fracEnd - fracStart);
    auto digitAt = [&](long long k) { return k < intDigits ? p[k] : fracStart[k - intDigits]; };
    long long firstNonZero = 0;
    while (firstNonZero < digits && digitAt(firstNonZero) == '0')
        ++firstNonZero;
    if (firstNonZero == digits)
        return GridValue::OutOfRange; // zero, whatever its sign
    long long lastNonZero = digits - 1;
    while (digitAt(lastNonZero) == '0')
        --lastNonZero;
    if (intDigits - 1 - lastNonZero + exponent < 0)
        return GridValue::NotWhole; // a non-zero digit stands below the point
    const long long highestPower = intDigits - 1 - firstNonZero + exponent;
    if (negative || highestPower > 9)
        return GridValue::OutOfRange; // below 1, or at least 10^10
    long long value = 0;
    for (long long power = highestPower, k = firstNonZero; power >= 0; --power, ++k)
        value = value * 10 + (k < digits ? digitAt(k) - '0' : 0);
    if (value > std::numeric_limits<int>::max())
        return GridValue::OutOfRange;
    *out = int(value);
    return GridValue::InRange;
}

// The longest part of a record's name or value a refusal quotes: enough to know it by, never a
// whole line of a file that holds no line ends. Cut before a UTF-8 sequence, not inside one.
constexpr size_t cQuotedBytes = 64;

std::string quoted(const char* p, const char* end)
{
    size_t n = size_t(end - p);
    if (n > cQuotedBytes) {
        n = cQuotedBytes;
        while (n > 0 && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80)
            --n;
    }
    return std::string(p, n);
}

// A refused record: its number, its name and the reason, for the caller to name it.
int refuseRecord(QtxRefusal* why, QtxRefusal::Fault fault, int record, const QByteArray& name, int values, int points,
                 std::string value = std::string())
{
    if (why) {
        why->fault = fault;
        why->record = record;
        why->name = quoted(name.constData(), name.constData() + name.size());
        why->values = values;
        why->points = points;
        why->value = std::move(value);
    }
    return kStatusUnusableData;
}

struct Grid
{
    int low, interval, points;
};

// Reads a record's values from p to eol on its grid into *patch; false, with *failure saying
// why, for a record that cannot be taken.
bool readRecord(const char* p, const char* eol, Grid grid, int record, const QByteArray& name, G_COLOR* patch,
                QtxRefusal* failure)
{
    // Its last wavelength must be one a spectrum reaches (the file's numbers may take it past
    // every integer). Its points must fit the converted file, which holds a column for each
    // beside the name's, and the converted file is read back: its wavelengths are those the
    // reader takes.
    const qint64 end = qint64(grid.points - 1) * grid.interval + grid.low;
    if (end > kMaxSpectrumWavelength) {
        refuseRecord(failure, QtxRefusal::Fault::BeyondSpectrum, record, name, 0, grid.points);
        return false;
    }
    if (grid.points > kMaxChartDescriptionPoints) {
        refuseRecord(failure, QtxRefusal::Fault::TooManyPoints, record, name, 0, grid.points);
        return false;
    }
    std::memset(patch, 0, sizeof(*patch));
    for (float& ch : patch->channels)
        ch = -1.0f;
    copyFixedText(patch->name, std::string_view(name.constData(), size_t(qMin(name.size(), kPatchNameSize - 1))));
    patch->spectrum.start = grid.low;
    patch->spectrum.step = grid.interval;
    patch->spectrum.end = int(end);
    const CgatsRefusal unread = spectrumGridRefusal(patch->spectrum);
    if (unread.fault != CgatsFault::None) {
        refuseRecord(failure, QtxRefusal::Fault::SpectrumRefused, record, name, 0, grid.points);
        if (failure)
            failure->spectrum = unread;
        return false;
    }
    // Every point of the grid has its value, and every value is a number: a record cut short, or
    // one holding a word, is no spectrum (its missing bands would read as black). Separators may
    // close the line.
    int read = 0;
    for (;;) {
        while (p < eol && isSeparator(*p))
            ++p;
        if (p >= eol)
            break;
        const char* token = p;
        while (p < eol && !isSeparator(*p))
            ++p;
        double v = 0.0;
        if (!CgatsRead::parseNumber(std::string_view(token, size_t(p - token)), &v)) {
            refuseRecord(failure, QtxRefusal::Fault::NotANumber, record, name, read + 1, grid.points, quoted(token, p));
            return false;
        }
        if (read < grid.points)
            patch->spectrum.values[read] = v;
        ++read;
    }
    if (read != grid.points) {
        refuseRecord(failure, read < grid.points ? QtxRefusal::Fault::TooFewValues : QtxRefusal::Fault::TooManyValues,
                     record, name, read, grid.points);
        return false;
    }
    return true;
}

// The keys a record's wavelengths need that are not yet given, as a refusal names them.
std::string missingGridKeys(int points, int low, int interval)
{
    std::string keys;
    for (const auto& [value, key] : {std::pair<int, const char*>{points, "REFLPOINTS"}, {low, "REFLLOW"}, {interval, "REFLINTERVAL"}})
        if (value < 1)
            keys += (keys.empty() ? "" : ", ") + std::string(key);
    return keys;
}

} // namespace

int QTX2Target(const char* inPath, const char* outPath)
{
    if (!inPath)
        return -1;
    OpenedFile file(inPath);
    return QTX2Target(file, outPath);
}

int QTX2Target(OpenedFile& in, const char* outPath)
{
    return QTX2Target(in, outPath, nullptr);
}

int QTX2Target(OpenedFile& in, const char* outPath, QtxRefusal* why)
{
    if (why)
        *why = QtxRefusal();
    if (!in.isOpen())
        return -1;
    std::string text;
    if (!in.readAll(&text, cMaxChartDescriptionBytes))
        return in.fault() == OpenedFile::Fault::Shortened ? -3 : kStatusOutOfMemory;

    std::vector<G_COLOR> patches;
    QByteArray name;
    int points = -1, interval = -1, low = -1;
    int records = 0; // the value lines met, counted from 1 as a refusal names them
    int line = 0;
    // A record's wavelengths are those its section's keys give before it; a section without
    // keys goes on with those in force. The first record of a section met before a key of that
    // section is refused once such a key follows: its values would be read on another section's
    // wavelengths, or, with none in force, the record passed over. A file without any key is no
    // chart description.
    QtxRefusal early;
    bool earlyHasNoGrid = false; // no wavelengths at all were in force for it
    bool sectionKeys = false;    // the current section gave a key
    QtxRefusal deferred;         // the first record of the section that failed before its keys
    bool anyGridKey = false;

    // The blank lines before the first word still count: a refused key is named by its line.
    const std::string_view body = fromFirstWord(text);
    line = lineEnds(text.data(), body.data());
    Cursor c{body.data(), body.data() + body.size()};
    while (c.p < c.end) {
        ++line;
        while (c.p < c.end && (*c.p == ' ' || *c.p == '\t'))
            ++c.p;
        const char* eol = lineEnd(c.p, c.end);
        if (startsWith(c, "[")) {
            if (deferred.fault != QtxRefusal::Fault::None) {
                if (why)
                    *why = deferred;
                return kStatusUnusableData;
            }
            sectionKeys = false;
            if (!earlyHasNoGrid)
                early = QtxRefusal();
        }
        bool std_ = startsWith(c, "STD_");
        bool bat = startsWith(c, "BAT_");
        if (std_ || bat) {
            Cursor k{c.p + 4, eol};
            int* gridValue = nullptr;
            const char* gridKey = nullptr;
            if (startsWith(k, "NAME=")) {
                const char* w = k.p + 5;
                while (w < eol && (*w == ' ' || *w == '\t'))
                    ++w;
                const char* we = w;
                while (we < eol && *we != ' ' && *we != '\t')
                    ++we;
                name = QByteArray(w, int(we - w));
            } else if (startsWith(k, "REFLPOINTS=")) {
                gridValue = &points;
                gridKey = "REFLPOINTS=";
            } else if (startsWith(k, "REFLINTERVAL=")) {
                gridValue = &interval;
                gridKey = "REFLINTERVAL=";
            } else if (startsWith(k, "REFLLOW=")) {
                gridValue = &low;
                gridKey = "REFLLOW=";
            } else if (startsWith(k, "R=")) {
                ++records;
                const bool noGrid = low < 1 || interval < 1 || points < 1;
                if (early.fault == QtxRefusal::Fault::None && (noGrid || !sectionKeys)) {
                    refuseRecord(&early, QtxRefusal::Fault::NoGrid, records, name, 0, points);
                    earlyHasNoGrid = noGrid;
                    if (noGrid)
                        early.key = missingGridKeys(points, low, interval);
                }
                if (!noGrid) {
                    if (patches.size() >= size_t(kMaxMeasurementPatches))
                        return kStatusOutOfMemory;
                    G_COLOR patch;
                    QtxRefusal failure;
                    if (readRecord(k.p + 2, eol, Grid{low, interval, points}, records, name, &patch, &failure)) {
                        patches.push_back(patch);
                    } else if (sectionKeys) {
                        if (why)
                            *why = failure;
                        return kStatusUnusableData;
                    } else if (deferred.fault == QtxRefusal::Fault::None) {
                        // Read on the keys of an earlier section: whether that is its fault or
                        // the keys' that follow it in its own section is told by what follows.
                        deferred = failure;
                    }
                }
            }
            if (gridValue) {
                // A key that is no whole number would be cut (10.5 read as 10) or leave the
                // value before it in force; either gives the records after it other wavelengths.
                const char* valueStart = k.p + std::strlen(gridKey);
                const GridValue read = gridValueAt(valueStart, eol, gridValue);
                if (read != GridValue::InRange) {
                    if (why) {
                        *why = QtxRefusal();
                        why->fault = read == GridValue::NotWhole ? QtxRefusal::Fault::BadGridKey
                                                                 : QtxRefusal::Fault::GridKeyOutOfRange;
                        why->key = std::string(c.p, size_t(valueStart - 1 - c.p));
                        why->value = quoted(valueStart, eol);
                        why->line = line;
                    }
                    return kStatusUnusableData;
                }
                anyGridKey = true;
                sectionKeys = true;
                if (early.fault != QtxRefusal::Fault::None && early.key.empty())
                    early.key = std::string(c.p, size_t(valueStart - 1 - c.p));
            }
            if (early.fault != QtxRefusal::Fault::None && (sectionKeys || (earlyHasNoGrid && anyGridKey))) {
                if (why)
                    *why = early;
                return kStatusUnusableData;
            }
        }
        c.p = eol;
        if (c.p < c.end && *c.p == '\r')
            ++c.p;
        if (c.p < c.end && *c.p == '\n')
            ++c.p;
    }
    if (deferred.fault != QtxRefusal::Fault::None) {
        if (why)
            *why = deferred;
        return kStatusUnusableData;
    }

    CollectData set;
    set.deviceSpace = fourcc("    ");
    set.measSpace = fourcc("Lab ");
    set.channelCount = 3;
    set.hasSpectra = true;
    if (!patches.empty()) {
        set.mAllocate(int(patches.size()));
        std::memcpy(set.patches, patches.data(), patches.size() * sizeof(G_COLOR));
    }
    return set.mSave(outPath, 5, -1, nullptr);
}
