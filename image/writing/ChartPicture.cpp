#include "image/writing/ChartPicture.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/files/CgatsProbes.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/toolkit/SpectrumTools.h"
#include "image/core/RawImage.h"
#include "image/writing/TiffSaveFile.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tiffio.h>
#include <utility>
#include <vector>

namespace {

// CMY is drawn as the RGB it prints: paper white, full ink its complement at full strength.
enum class PixelKind { RGB, CMY, CMYK, Lab, Spectral };

constexpr int cBorder = 50;
// The border's grey in the encoding of each kind of picture: neutral, so that it does not tint
// the judgement of the patches beside it (a* and b* are signed: the grey's bits read as an
// a*b* pair would be a saturated cyan-blue).
constexpr quint16 cBorderGrey = 0xA0A0;

std::vector<quint16> borderPixel(PixelKind kind, int channels)
{
    std::vector<quint16> pixel(size_t(channels), cBorderGrey);
    if (kind == PixelKind::Lab) {
        pixel[1] = 0;
        pixel[2] = 0;
    } else if (kind == PixelKind::CMYK) {
        std::fill(pixel.begin(), pixel.end() - 1, quint16(0));
        pixel.back() = quint16(0xFFFF - cBorderGrey);
    }
    return pixel;
}
constexpr int cSpectralBands = 31;

// A number at the start of text (white space skipped), C locale.
bool leadingNumber(const char* text, double* out)
{
    const char* p = text;
    const char* end = text + std::strlen(text);
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p < end && *p == '+')
        ++p;
    const auto r = std::from_chars(p, end, *out, std::chars_format::general);
    return r.ec == std::errc() && std::isfinite(*out);
}

bool keywordNumber(const std::string& chart, const char* keyword, double* out)
{
    char text[256] = {};
    return CollectTheString(chart, keyword, text, sizeof(text)) == 0 && leadingNumber(text, out);
}

QByteArray keywordText(const std::string& chart, const char* keyword)
{
    char text[256] = {};
    if (CollectTheString(chart, keyword, text, sizeof(text)) != 0)
        return QByteArray();
    return QByteArray(text);
}

// The column count a measurement file's comment asks for with its leading number, when it has a
// comment (else false). Columns beyond the patches would only be empty: at most one per patch.
// *columns is left alone when the comment starts with no usable number.
bool commentColumns(const std::string& chart, int patches, qint64* columns)
{
    char comment[256] = {};
    if (CollectTheComment(chart, comment, sizeof(comment)) != 0)
        return false;
    double first = 0.0;
    if (leadingNumber(comment, &first) && first >= 1.0 && first < 2147483648.0)
        *columns = std::min(qint64(first), qint64(std::max(patches, 1)));
    return true;
}

quint16 limitedUnsigned(double v)
{
    if (!(v > 0.0))
        return 0;
    return v >= 65535.0 ? 65535 : quint16(v);
}

qint16 limitedSigned(double v)
{
    if (!(v > -32768.0))
        return v != v ? 0 : -32768;
    return v >= 32767.0 ? 32767 : qint16(v);
}

// Columns of the automatic grid: the smallest divisor of n not below √n and below n; else the
// nearest square layout.
void autoGrid(int n, qint64* columns, qint64* rows)
{
    const double root = std::sqrt(double(n));
    for (int d = int(std::ceil(root)); d < n; ++d) {
        if (d >= root && n % d == 0) {
            *columns = d;
            *rows = n / d;
            return;
        }
    }
    if (n == 1) {
        *columns = *rows = 1;
        return;
    }
    *columns = qint64(std::floor(root));
    *rows = (n + *columns - 1) / *columns;
}

// The 288-patch chart re-laid into 24 × 16 cells: a filler border and a doubled last row.
void relay288(CollectData& set)
{
    const int n = 288;
    G_COLOR filler;
    std::memset(&filler, 0, sizeof(filler));
    filler.lab = {50.0f, 0.0f, 0.0f};
    LABCol lab = filler.lab;
    XYZCol xyz{};
    Lab2XYZ(&lab, &xyz);
    filler.xyz = xyz;
    // Device values and spectra of the filler: none (zero), a flat mid-grey reflectance.
    filler.spectrum.start = set.patches[0].spectrum.start;
    filler.spectrum.end = set.patches[0].spectrum.end;
    filler.spectrum.step = set.patches[0].spectrum.step;
    for (double& v : filler.spectrum.values)
        v = 18.42;

    std::vector<G_COLOR> cells(24 * 16, filler);
    int k = 0;
    for (int r = 1; r <= 12; ++r)
        for (int c = 1; c <= 22; ++c)
            cells[size_t(r * 24 + c)] = set.patches[k++];
    for (int r = 14; r <= 15; ++r)
        for (int c = 0; c < 24; ++c)
            cells[size_t(r * 24 + c)] = set.patches[264 + c];
    (void)n;
    set.mAllocate(int(cells.size()));
    std::memcpy(set.patches, cells.data(), cells.size() * sizeof(G_COLOR));
}

} // namespace

namespace {

// What the measurement file says about its picture besides the patches.
struct ChartFacts
{
    double fullScale = 255.0; // of the device values
    QByteArray make;
    QByteArray model;
    QByteArray uniqueModel;
};

// Measurement files write CMYK and CMY in percent, Argyll's targets every device value; other
// RGB runs to 255. A file that states its range (DataRange=, MaxValue=) is read at that range,
// whatever its kind: MaxValue=100 on a CMYK chart means 100 % ink is full ink. RGB too: no
// stored file relies on a smaller MaxValue being read as 255, and an RGB chart in percent that
// says MaxValue=100 would otherwise be drawn at 39 %.
ChartFacts chartFacts(const std::string& chart, const CollectData& data)
{
    ChartFacts facts;
    const bool percent = isArgyllTarget(chart) || data.deviceSpace == fourcc("CMYK") ||
                         data.deviceSpace == fourcc("CMY ");
    facts.fullScale = percent ? 100.0 : 255.0;
    double value = 0.0;
    double given = 0.0;
    if (keywordNumber(chart, "DataRange=", &value))
        given = value;
    if (keywordNumber(chart, "MaxValue=", &value))
        given = value;
    if (given > 0.0) // a zero or negative range cannot scale anything
        facts.fullScale = given;
    facts.make = keywordText(chart, "CameraMake=");
    // "CameraModel=" is also the tail of "UniqueCameraModel=": only the key standing on its own
    // gives the model.
    for (const char* key : {"\nCameraModel=", "\tCameraModel=", " CameraModel="}) {
        facts.model = keywordText(chart, key);
        if (!facts.model.isEmpty())
            break;
    }
    facts.uniqueModel = keywordText(chart, "UniqueCameraModel=");
    return facts;
}

// Column order to line order. Only a row count below the patch count keeps every index in the
// set.
void toLineOrder(CollectData& data, const std::string& chart, int rows)
{
    if (!(rows > 0 && rows < data.count && StringExists(chart, "TOP_LEFT") && StringExists(chart, "BY_COLUMNS")))
        return;
    const int n = data.count;
    std::vector<G_COLOR> reordered(static_cast<size_t>(n));
    int s = 0;
    for (int i = 0; i < n; ++i) {
        reordered[size_t(i)] = data.patches[s];
        s += rows;
        if (s >= n)
            s -= n - 1;
    }
    std::memcpy(data.patches, reordered.data(), size_t(n) * sizeof(G_COLOR));
}

struct PixelLayout
{
    PixelKind kind = PixelKind::RGB;
    int channels = 3;
    uint16_t photometric = PHOTOMETRIC_RGB;
};

// The picture's pixels from what the set measured. XYZ are drawn as the Lab the measurement
// reader gives them, so that a chart reads alike in XYZ and in Lab.
PixelLayout pixelLayoutOf(const CollectData& data)
{
    PixelLayout l;
    const uint32_t blank = fourcc("    ");
    const auto measured = [&](uint32_t code) {
        return data.measSpace == code || (data.measSpace == blank && data.deviceSpace == code);
    };
    if (data.hasSpectra) {
        l.kind = PixelKind::Spectral;
        l.channels = cSpectralBands;
    } else if (measured(fourcc("XYZ ")) || measured(fourcc("Lab "))) {
        l.kind = PixelKind::Lab;
        l.photometric = PHOTOMETRIC_CIELAB;
    } else if (data.measSpace == blank && data.deviceSpace == fourcc("CMYK")) {
        l.kind = PixelKind::CMYK;
        l.channels = 4;
        l.photometric = PHOTOMETRIC_SEPARATED;
    } else if (data.measSpace == blank && data.deviceSpace == fourcc("CMY ")) {
        l.kind = PixelKind::CMY;
    }
    return l;
}

// The grid of patches: the known chart layouts, the automatic one, or as asked; a column count
// in the file's comment wins. False when there is no grid to draw.
bool chartGrid(CollectData& data, const std::string& chart, int columns, int rows, qint64* gridColumns,
               qint64* gridRows)
{
    *gridColumns = columns;
    *gridRows = rows;
    if (data.count == 288) {
        relay288(data);
        *gridColumns = 24;
        *gridRows = 16;
    } else if (data.count == 864) {
        *gridColumns = 36;
        *gridRows = 24;
    } else if (columns < 0) {
        autoGrid(data.count, gridColumns, gridRows);
    } else if (*gridColumns * *gridRows != data.count && *gridColumns > 0) {
        *gridRows = data.count / *gridColumns;
    }
    const int n = data.count;
    if (commentColumns(chart, n, gridColumns) && *gridColumns > 0)
        *gridRows = (n + *gridColumns - 1) / *gridColumns;
    return *gridColumns >= 1 && *gridRows >= 0;
}

// The spectrum a patch is drawn with: percent reflectance at 400..700 nm by 10 nm, one band a
// channel.
SPECTRUM drawnSpectrum(const G_COLOR& p)
{
    SPECTRUM s = p.spectrum;
    Spectral2Spectral(&s, 400, 700, 10);
    return s;
}

// The pixel of each cell, in line order; cells beyond the patches repeat the last.
std::vector<quint16> cellColours(const CollectData& data, const PixelLayout& l, int cells, double fullScale)
{
    const int channels = l.channels;
    std::vector<quint16> colours(size_t(std::max(cells, 1)) * size_t(channels));
    for (int k = 0; k < cells; ++k) {
        const G_COLOR& p = data.patches[std::min(k, data.count - 1)];
        quint16* out = colours.data() + size_t(k) * size_t(channels);
        switch (l.kind) {
        case PixelKind::RGB:
        case PixelKind::CMYK:
            for (int c = 0; c < channels; ++c)
                out[c] = limitedUnsigned(double(p.channels[c]) * (65535.0 / fullScale));
            break;
        case PixelKind::CMY:
            for (int c = 0; c < channels; ++c)
                out[c] = limitedUnsigned(65535.0 - double(p.channels[c]) * (65535.0 / fullScale));
            break;
        case PixelKind::Lab:
            out[0] = limitedUnsigned(double(p.lab.L) * 65535.0 / 100.0);
            out[1] = quint16(limitedSigned(double(p.lab.a) * 256.0));
            out[2] = quint16(limitedSigned(double(p.lab.b) * 256.0));
            break;
        case PixelKind::Spectral: {
            const SPECTRUM s = drawnSpectrum(p);
            for (int c = 0; c < channels; ++c)
                out[c] = limitedUnsigned(s.values[c] * 655.35);
            break;
        }
        }
    }
    return colours;
}

void setChartTags(TIFF* tiff, const PixelLayout& l, quint64 width, quint64 height, const ChartFacts& facts)
{
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, l.channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    if (l.kind == PixelKind::Spectral) {
        // Samples beyond the three colour channels are declared as unspecified extra samples.
        std::vector<uint16_t> extra(size_t(l.channels - 3), EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
    }
    if (!facts.uniqueModel.isEmpty())
        TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, facts.uniqueModel.constData());
    TIFFSetField(tiff, TIFFTAG_MAKE, facts.make.constData());
    TIFFSetField(tiff, TIFFTAG_MODEL, facts.model.constData());
}

// The border, the rows of patches (each patch square) and the border again; false when a line
// cannot be written.
bool writeChartLines(TIFF* tiff, const PixelLayout& l, const std::vector<quint16>& colours, qint64 gridColumns,
                     qint64 gridRows, qint64 patch, quint64 width)
{
    const int channels = l.channels;
    const std::vector<quint16> border = borderPixel(l.kind, channels);
    std::vector<quint16> borderLine(size_t(width) * size_t(channels));
    for (size_t x = 0; x < size_t(width); ++x)
        std::copy(border.begin(), border.end(), borderLine.begin() + std::ptrdiff_t(x * size_t(channels)));
    std::vector<quint16> line = borderLine;
    uint32_t y = 0;
    bool ok = true;
    for (int i = 0; i < cBorder && ok; ++i)
        ok = TIFFWriteScanline(tiff, line.data(), y++, 0) >= 0;
    for (qint64 r = 0; r < gridRows && ok; ++r) {
        line = borderLine;
        for (qint64 c = 0; c < gridColumns; ++c) {
            const quint16* colour = colours.data() + size_t(r * gridColumns + c) * size_t(channels);
            for (qint64 x = 0; x < patch; ++x) {
                quint16* px = line.data() + size_t(cBorder + c * patch + x) * size_t(channels);
                std::copy(colour, colour + channels, px);
            }
        }
        for (qint64 i = 0; i < patch && ok; ++i)
            ok = TIFFWriteScanline(tiff, line.data(), y++, 0) >= 0;
    }
    line = borderLine;
    for (int i = 0; i < cBorder && ok; ++i)
        ok = TIFFWriteScanline(tiff, line.data(), y++, 0) >= 0;
    return ok;
}

// How far one value lies past the range low..high, in its own unit; 0 within, and 0 where the
// tab would show it within (chartValueAsShown): a value that arithmetic leaves a hair beyond an
// edge (the L* of a black at XYZ 0, -0.00001) would otherwise be named as "L* -0.0".
double pastRange(double v, double low, double high)
{
    const double shown = chartValueAsShown(v);
    if (shown >= chartValueAsShown(low) && shown <= chartValueAsShown(high))
        return 0.0;
    return v < low ? low - v : v > high ? v - high : 0.0;
}

// Where one patch lies furthest beyond what its picture holds: how far, which value and where
// (a wavelength for a reflectance). Nothing past for a patch the picture holds.
struct PatchExcess
{
    double past = 0.0;
    char channel = 0;
    double value = 0.0;
    int wavelength = 0;
};

PatchExcess labExcess(const G_COLOR& p)
{
    // Beyond the picture's range: L* · 655.35 outside 0 to 65535, a* · 256 and b* · 256 outside
    // the signed 16 bits.
    PatchExcess worst;
    const std::pair<char, double> values[3] = {{'L', double(p.lab.L)}, {'a', double(p.lab.a)}, {'b', double(p.lab.b)}};
    for (const auto& [channel, v] : values) {
        const double past = channel == 'L' ? pastRange(v, 0.0, 100.0) : pastRange(v, -128.0, 32767.0 / 256.0);
        if (past > worst.past)
            worst = {past, channel, v, 0};
    }
    return worst;
}

// A reflectance below 0 or above 100 % (a brightened paper, a fluorescent ink) is drawn at the
// picture's edge.
PatchExcess spectralExcess(const G_COLOR& p)
{
    PatchExcess worst;
    const SPECTRUM s = drawnSpectrum(p);
    for (int c = 0; c < cSpectralBands; ++c) {
        const double past = pastRange(s.values[c], 0.0, 100.0);
        if (past > worst.past)
            worst = {past, 'R', s.values[c], 400 + 10 * c};
    }
    return worst;
}

// Which patches the picture cannot hold as measured, and which lies furthest beyond.
ChartClipping clippingOf(const CollectData& data, PatchExcess (*excess)(const G_COLOR&))
{
    ChartClipping clipping;
    clipping.total = data.count;
    double furthest = 0.0;
    for (int i = 0; i < data.count; ++i) {
        const PatchExcess e = excess(data.patches[i]);
        if (!(e.past > 0.0))
            continue;
        const char* name = data.patches[i].name;
        const std::string id = name[0] ? std::string(name, strnlen(name, kPatchNameSize)) : std::to_string(i + 1);
        if (e.past > furthest) {
            furthest = e.past;
            clipping.furthestId = id;
            clipping.furthestChannel = e.channel;
            clipping.furthestValue = e.value;
            clipping.furthestWavelength = e.wavelength;
        }
        if (clipping.patches < ChartClipping::cMaxIds)
            clipping.firstIds.push_back(id);
        ++clipping.patches;
    }
    return clipping;
}

} // namespace

double chartValueAsShown(double v)
{
    // The decimal nearest to the value as it is held, as a printf("%.1f") in the C locale
    // writes it: 10 * v rounded would take a reflectance read as 100.05 (held a hair below) for
    // 100.1, which is written 100.0.
    if (!std::isfinite(v))
        return v;
    char digits[400];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 1);
    double shown = v;
    if (written.ec == std::errc() && std::from_chars(digits, written.ptr, shown).ec == std::errc())
        return shown;
    return v;
}

bool chartPicture(std::string& text, const char* outPath, int columns, int rows, int patchSize,
                  CgatsRefusal* why, ChartClipping* clipped)
{
    CgatsRefusal ignored;
    CgatsRefusal& refusal = why ? *why : ignored;
    refusal = CgatsRefusal();
    if (clipped)
        *clipped = ChartClipping();
    if (!outPath)
        return false;
    CollectData data;
    CollectData* set = &data;
    SpectralScale scale = SpectralScale::None;
    if (CollectTheDataText(text, &set, &refusal, &scale) != 0 || data.count < 1 || !data.patches)
        return false;
    const ChartFacts facts = chartFacts(text, data);
    const PixelLayout l = pixelLayoutOf(data);
    // In the file's order, before the patches are laid out.
    ChartClipping clipping = l.kind == PixelKind::Lab        ? clippingOf(data, labExcess)
                             : l.kind == PixelKind::Spectral ? clippingOf(data, spectralExcess)
                                                             : ChartClipping();
    clipping.spectralScale = scale;
    toLineOrder(data, text, rows);
    qint64 gridColumns = 0;
    qint64 gridRows = 0;
    if (!chartGrid(data, text, columns, rows, &gridColumns, &gridRows) || patchSize < 1)
        return false;
    const qint64 patch = (gridColumns == 1 && gridRows == 1) ? 4 * qint64(patchSize) : patchSize;

    // The picture must stay within what an image can hold.
    const quint64 width = quint64(gridColumns) * quint64(patch) + 2 * cBorder;
    const quint64 height = quint64(gridRows) * quint64(patch) + 2 * cBorder;
    if (gridColumns > (1 << 24) || gridRows > (1 << 24) || patch > (1 << 16) ||
        RawImage::bufferBytes(2, width, height, quint64(l.channels)) == 0) {
        std::fprintf(stderr, "Error, cannot create %s\n", outPath);
        return false;
    }

    TiffSaveFile pending(QFile::decodeName(outPath));
    TIFF* tiff = pending.tiff();
    if (!tiff) {
        std::fprintf(stderr, "Error, cannot create %s\n", outPath);
        return false;
    }
    setChartTags(tiff, l, width, height, facts);
    const std::vector<quint16> colours = cellColours(data, l, int(gridColumns * gridRows), facts.fullScale);
    if (!writeChartLines(tiff, l, colours, gridColumns, gridRows, patch, width) || !pending.commit()) {
        std::fprintf(stderr, "Error, cannot create %s\n", outPath);
        return false;
    }
    if (clipped)
        *clipped = clipping;
    return true;
}

