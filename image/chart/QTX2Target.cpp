#include "image/chart/QTX2Target.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/files/CgatsReader.h"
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
    if (!in.isOpen())
        return -1;
    std::string text;
    if (!in.readAll(&text, cMaxChartDescriptionBytes))
        return in.fault() == OpenedFile::Fault::Shortened ? -3 : kStatusOutOfMemory;

    std::vector<G_COLOR> patches;
    QByteArray name;
    int points = -1, interval = -1, low = -1;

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
                if (points > kSpectrumSamples)
                    points = kSpectrumSamples;
            } else if (startsWith(k, "REFLINTERVAL=")) {
                value("STD_REFLINTERVAL=", &interval);
            } else if (startsWith(k, "REFLLOW=")) {
                value("STD_REFLLOW=", &low);
            } else if (startsWith(k, "R=")) {
                // A record needs a positive grid and at least one point. Its last wavelength
                // must be one a spectrum record can hold: the file's numbers may take it past
                // every integer.
                if (low > 0 && interval > 0 && points >= 1) {
                    const qint64 end = qint64(points - 1) * interval + low;
                    if (end > std::numeric_limits<int>::max())
                        return kStatusUnusableData;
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
                    const char* p = k.p + 2;
                    for (int i = 0; i < points; ++i) {
                        while (p < eol && isSeparator(*p))
                            ++p;
                        double v = 0.0;
                        const auto r = std::from_chars(p, eol, v, std::chars_format::general);
                        if (r.ec != std::errc())
                            break;
                        patch.spectrum.values[i] = v;
                        p = r.ptr;
                    }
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
