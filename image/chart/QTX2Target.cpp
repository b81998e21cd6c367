#include "image/chart/QTX2Target.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/files/CgatsValues.h"
#include "colour/maths/files/OpenedFile.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <QByteArray>
#include <charconv>
#include <cstdint>
#include <string>
#include <cstring>
#include <limits>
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

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '=';
}

// An integer behind the key, as "%d" reads it (white space skipped).
bool integerAt(const char* p, const char* end, int* out)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p < end && *p == '+')
        ++p;
    return std::from_chars(p, end, *out).ec == std::errc();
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

    Cursor c{text.data(), text.data() + text.size()};
    while (c.p < c.end) {
        while (c.p < c.end && (*c.p == ' ' || *c.p == '\t'))
            ++c.p;
        const char* eol = lineEnd(c.p, c.end);
        auto value = [&](const char* key, int* out) {
            int v = 0;
            if (integerAt(c.p + std::strlen(key), eol, &v))
                *out = v;
        };
        bool std_ = startsWith(c, "STD_");
        bool bat = startsWith(c, "BAT_");
        if (std_ || bat) {
            Cursor k{c.p + 4, eol};
            if (startsWith(k, "NAME=")) {
                const char* w = k.p + 5;
                while (w < eol && (*w == ' ' || *w == '\t'))
                    ++w;
                const char* we = w;
                while (we < eol && *we != ' ' && *we != '\t')
                    ++we;
                name = QByteArray(w, int(we - w));
            } else if (startsWith(k, "REFLPOINTS=")) {
                value("STD_REFLPOINTS=", &points);
            } else if (startsWith(k, "REFLINTERVAL=")) {
                value("STD_REFLINTERVAL=", &interval);
            } else if (startsWith(k, "REFLLOW=")) {
                value("STD_REFLLOW=", &low);
            } else if (startsWith(k, "R=")) {
                ++records;
                // A record needs a positive grid and at least one point. Its last wavelength
                // must be one a spectrum record can hold: the file's numbers may take it past
                // every integer, and a spectrum holds no more than kSpectrumSamples values.
                if (low > 0 && interval > 0 && points >= 1) {
                    const qint64 end = qint64(points - 1) * interval + low;
                    if (end > std::numeric_limits<int>::max() || points > kSpectrumSamples)
                        return refuseRecord(why, QtxRefusal::Fault::BeyondSpectrum, records, name, 0, points);
                    if (patches.size() >= size_t(kMaxMeasurementPatches))
                        return kStatusOutOfMemory;
                    G_COLOR patch;
                    std::memset(&patch, 0, sizeof(patch));
                    for (float& ch : patch.channels)
                        ch = -1.0f;
                    copyFixedText(patch.name, std::string_view(name.constData(), size_t(qMin(name.size(), kPatchNameSize - 1))));
                    patch.spectrum.start = low;
                    patch.spectrum.step = interval;
                    patch.spectrum.end = int(end);
                    // Every point of the grid has its value, and every value is a number: a
                    // record cut short, or one holding a word, is no spectrum (its missing
                    // bands would read as black). Separators may close the line.
                    const char* p = k.p + 2;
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
                        if (!CgatsRead::parseNumber(std::string_view(token, size_t(p - token)), &v))
                            return refuseRecord(why, QtxRefusal::Fault::NotANumber, records, name, read + 1, points,
                                                quoted(token, p));
                        if (read < points)
                            patch.spectrum.values[read] = v;
                        ++read;
                    }
                    if (read != points)
                        return refuseRecord(why, read < points ? QtxRefusal::Fault::TooFewValues : QtxRefusal::Fault::TooManyValues,
                                            records, name, read, points);
                    patches.push_back(patch);
                }
            }
        }
        c.p = eol;
        if (c.p < c.end && *c.p == '\r')
            ++c.p;
        if (c.p < c.end && *c.p == '\n')
            ++c.p;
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
