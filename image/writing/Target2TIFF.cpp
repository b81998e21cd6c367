/*
 * Turns a measurement file's text into TIFF pictures of its patches, and copies 8-bit TIFFs
 * through per-channel curves. chartPicture parses the text and takes the device range and camera
 * tags from it. It then turns column order into line order, picks the pixel kind and the grid, and
 * writes 16-bit LZW rows of square patches inside a grey border through a TiffSaveFile that must
 * be committed. The four-argument Target2TIFF instead writes one pixel per patch, at 8 bits (16
 * for spectra), uncompressed, on a default grid of 39 columns. TIFF_Check and TIFF_CopyWithCurves
 * accept only RGB or CMYK pictures.
 */
#include "image/writing/Target2TIFF.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/files/CgatsProbes.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/files/MeasurementText.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/SpectrumTools.h"
#include "image/core/RawImage.h"
#include "image/writing/TiffSaveFile.h"

#include <QFile>
#include <algorithm>
#include <limits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

enum class PixelKind { RGB, CMYK, Lab, Spectral };

constexpr int cBorder = 50;
// The border's grey in the encoding of each kind of picture: neutral, so that it does not tint
// the judgement of the patches beside it (a* and b* are signed: the grey's bits read as an
// a*b* pair would be a saturated cyan-blue).
constexpr quint16 cBorderGrey = 0xA0A0;

// Every channel starts at the grey. Lab keeps it only in L* and sets a* and b* to zero. CMYK
// leaves C, M and Y at zero and puts 0xFFFF - 0xA0A0 = 0x5F5F in K, its last channel. RGB and the
// spectral bands keep the grey throughout, which as reflectance is 41120 / 655.35 ≈ 62.7 %.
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
// 31 = (700 - 400) / 10 + 1: the bands from 400 to 700 nm in 10 nm steps that Spectral2Spectral
// resamples every spectrum to below.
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
    // Found only when CollectTheString returns zero and its text starts with a finite number.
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
    // Only whole counts from 1 to below 2^31 are taken. The fraction is dropped and the count is
    // capped at the patches, so a comment starting "40.7" on a 30-patch chart gives 30; with no
    // patches the cap is 1.
    double first = 0.0;
    if (leadingNumber(comment, &first) && first >= 1.0 && first < 2147483648.0)
        *columns = std::min(qint64(first), qint64(std::max(patches, 1)));
    // True whenever there is a comment, with or without a number, so callers recompute rows from
    // whatever column count they then hold.
    return true;
}

quint16 limitedUnsigned(double v)
{
    // Truncates into 0..65535. The negated test sends negatives and NaN to 0, and 32767.9 gives
    // 32767.
    if (!(v > 0.0))
        return 0;
    return v >= 65535.0 ? 65535 : quint16(v);
}

qint16 limitedSigned(double v)
{
    // Truncates toward zero into -32768..32767, and NaN (v != v) gives 0 rather than the low end.
    // An a* of -20.5 scaled by 256 gives -5248.
    if (!(v > -32768.0))
        return v != v ? 0 : -32768;
    return v >= 32767.0 ? 32767 : qint16(v);
}

// Columns of the automatic grid: the smallest divisor of n not below √n and below n; else the
// nearest square layout.
void autoGrid(int n, qint64* columns, qint64* rows)
{
    // Worked cases: 12 patches give d = 4 (√12 ≈ 3.46), so 4 columns by 3 rows; 16 give 4 by 4.
    // Prime 7 finds no divisor among 3 to 6 and falls to floor(2.65) = 2 columns and (7 + 1) / 2 =
    // 4 rows. 2 gives 1 column by 2 rows.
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
    // The filler is a neutral L* 50 whose XYZ is derived from that Lab; the memset has already
    // left its device values at zero.
    filler.lab = {50.0f, 0.0f, 0.0f};
    LABCol lab = filler.lab;
    XYZCol xyz{};
    Lab2XYZ(&lab, &xyz);
    filler.xyz = xyz;
    // Device values and spectra of the filler: none (zero), a flat mid-grey reflectance.
    filler.spectrum.start = set.patches[0].spectrum.start;
    filler.spectrum.end = set.patches[0].spectrum.end;
    filler.spectrum.step = set.patches[0].spectrum.step;
    // Every stored value of the filler's spectrum is 18.42 %, on patch 0's wavelength range and
    // step, so a spectral picture shows the filler as flat.
    for (double& v : filler.spectrum.values)
        v = 18.42;

    std::vector<G_COLOR> cells(24 * 16, filler);
    int k = 0;
    // Patches 0 to 263 fill rows 1 to 12, columns 1 to 22 (12 × 22 = 264), which leaves row 0, row
    // 13 and the outer columns of those rows as filler. Rows 14 and 15 each take the last 24
    // patches, 264 to 287.
    for (int r = 1; r <= 12; ++r)
        for (int c = 1; c <= 22; ++c)
            cells[size_t(r * 24 + c)] = set.patches[k++];
    for (int r = 14; r <= 15; ++r)
        for (int c = 0; c < 24; ++c)
            cells[size_t(r * 24 + c)] = set.patches[264 + c];
    (void)n;
    // Every cell is gathered into the separate vector first, so all reads of set.patches are done
    // before mAllocate is called for the 384 cells.
    set.mAllocate(int(cells.size()));
    std::memcpy(set.patches, cells.data(), cells.size() * sizeof(G_COLOR));
}

} // namespace

TIFF* TIFF_Init_Write(const char* path)
{
    return path ? TIFFOpen(path, "w") : nullptr;
}

TIFF* TIFF_Init_Read(const char* path)
{
    // The 'm' in the mode asks libtiff not to memory-map the file.
    return path ? TIFFOpen(path, "rm") : nullptr;
}

void TIFF_DeInit(TIFF* tiff)
{
    // Accepts null, as a failed TIFF_Init_Write or TIFF_Init_Read returns.
    if (tiff)
        TIFFClose(tiff);
}

namespace {

// What the measurement file says about its picture besides the patches.
struct ChartFacts
{
    double fullScale = 255.0; // of the device values
    QByteArray make;
    QByteArray model;
    QByteArray uniqueModel;
};

ChartFacts chartFacts(const std::string& chart)
{
    ChartFacts facts;
    double value = 0.0;
    if (keywordNumber(chart, "DataRange=", &value))
        facts.fullScale = value;
    // Read after DataRange=, so MaxValue= wins when both are given, and it never drops below 255.
    // DataRange=100 alone scales by 100, but MaxValue=100 scales by 255.
    if (keywordNumber(chart, "MaxValue=", &value))
        facts.fullScale = std::max(value, 255.0);
    if (!(facts.fullScale > 0.0))
        facts.fullScale = 255.0; // a zero or negative range cannot scale anything
    facts.make = keywordText(chart, "CameraMake=");
    // "CameraModel=" is also the tail of "UniqueCameraModel=": only the key standing on its own
    // gives the model.
    for (const char* key : {"\nCameraModel=", "\tCameraModel=", " CameraModel="}) {
        facts.model = keywordText(chart, key);
        // An empty value counts as not found, and the next separator is tried.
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
    // Needs both keywords somewhere in the text and a caller's row count from 1 to count - 1;
    // otherwise the order is left as read.
    if (!(rows > 0 && rows < data.count && StringExists(chart, "TOP_LEFT") && StringExists(chart, "BY_COLUMNS")))
        return;
    const int n = data.count;
    std::vector<G_COLOR> reordered(static_cast<size_t>(n));
    int s = 0;
    // s steps `rows` cells at a time, from one column to the next along a line, and passing the
    // end wraps to the start of the next line. With 6 patches in 2 rows, s runs 0, 2, 4, then 6 -
    // 5 = 1, 3, 5.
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

// The picture's pixels from what the set measured; XYZ is drawn as Lab against the first
// patch's white.
PixelLayout pixelLayoutOf(CollectData& data)
{
    // Spectra come first. Then XYZ and Lab are chosen by measurement space or, when that is blank,
    // by device space, and CMYK only with a blank measurement space. Anything else stays 3-channel
    // RGB drawn from the device values.
    PixelLayout l;
    const uint32_t blank = fourcc("    ");
    bool fromXYZ = false;
    if (data.hasSpectra) {
        l.kind = PixelKind::Spectral;
        l.channels = cSpectralBands;
    } else if (data.measSpace == fourcc("XYZ ") || (data.measSpace == blank && data.deviceSpace == fourcc("XYZ "))) {
        l.kind = PixelKind::Lab;
        fromXYZ = true;
    } else if (data.measSpace == fourcc("Lab ") || (data.measSpace == blank && data.deviceSpace == fourcc("Lab "))) {
        l.kind = PixelKind::Lab;
    } else if (data.measSpace == blank && data.deviceSpace == fourcc("CMYK")) {
        l.kind = PixelKind::CMYK;
        l.channels = 4;
        l.photometric = PHOTOMETRIC_SEPARATED;
    }
    if (l.kind == PixelKind::Lab)
        l.photometric = PHOTOMETRIC_CIELAB;
    if (fromXYZ) {
        // White is patch 0's XYZ, so by CIELab's definition patch 0 itself becomes L* 100 with a*
        // and b* at 0. The values are not limited here; cellColours limits them when encoding.
        const XYZCol white = data.patches[0].xyz;
        for (int i = 0; i < data.count; ++i) {
            const XYZCol xyz = data.patches[i].xyz;
            XYZ2LabNoLimit(&xyz, &data.patches[i].lab, &white);
        }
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
    // Known counts take fixed layouts whatever the caller asks: 288 is re-laid to 24 × 16 cells
    // and 864 is drawn as 36 × 24. Otherwise a negative column count asks for autoGrid. A grid
    // that does not match the count keeps its columns and takes count / columns rows, rounded
    // down, so 100 patches in 12 columns give 8 rows.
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
    // A comment overrides all of the above with rows rounded up: 100 patches in 12 columns give
    // (100 + 11) / 12 = 9 rows. A comment without a number keeps the columns but still recomputes
    // the rows this way.
    if (commentColumns(chart, n, gridColumns) && *gridColumns > 0)
        *gridRows = (n + *gridColumns - 1) / *gridColumns;
    return *gridColumns >= 1 && *gridRows >= 0;
}

// The pixel of each cell, in line order; cells beyond the patches repeat the last.
std::vector<quint16> cellColours(const CollectData& data, const PixelLayout& l, int cells, double fullScale)
{
    const int channels = l.channels;
    // At least one pixel is allocated, so the buffer has storage even for an empty grid.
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
        case PixelKind::Lab:
            // L* 0..100 spans 0..65535. a* and b* are stored as signed 1/256 units in the bits of
            // an unsigned sample, so 32767 / 256 ≈ 127.996 is the highest, and an a* of 10.5
            // becomes 2688.
            out[0] = limitedUnsigned(double(p.lab.L) * 65535.0 / 100.0);
            out[1] = quint16(limitedSigned(double(p.lab.a) * 256.0));
            out[2] = quint16(limitedSigned(double(p.lab.b) * 256.0));
            break;
        case PixelKind::Spectral: {
            SPECTRUM s = p.spectrum;
            // Reflectance in percent times 655.35 puts 100 % at 65535 and 62.5 % at 40959.
            Spectral2Spectral(&s, 400, 700, 10);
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
    // Spectral pictures keep PHOTOMETRIC_RGB, so readers take the first three bands as red, green
    // and blue and the other 28 as extra samples.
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
    // A full border line is built once, and each grid row starts from a copy of it, so the left
    // and right 50-pixel margins stay grey.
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
                // Cell c starts at pixel 50 + c × patch: with 20-pixel patches, column 2 starts at
                // 90.
                quint16* px = line.data() + size_t(cBorder + c * patch + x) * size_t(channels);
                std::copy(colour, colour + channels, px);
            }
        }
        // The same line is written patch times, which makes each patch square. y counts every line
        // in order from 0, and the first failed write stops all further writes.
        for (qint64 i = 0; i < patch && ok; ++i)
            ok = TIFFWriteScanline(tiff, line.data(), y++, 0) >= 0;
    }
    line = borderLine;
    for (int i = 0; i < cBorder && ok; ++i)
        ok = TIFFWriteScanline(tiff, line.data(), y++, 0) >= 0;
    return ok;
}

} // namespace

int Target2TIFF(const char* inPath, const char* outPath, int columns, int rows, int patchSize)
{
    std::string text;
    // Returns 0 whether or not the text could be read and whether or not chartPicture wrote a
    // picture; no refusal is asked for.
    if (inPath && readMeasurementText(inPath, &text) == kStatusOk)
        chartPicture(text, outPath, columns, rows, patchSize, nullptr);
    return 0;
}

bool chartPicture(std::string& text, const char* outPath, int columns, int rows, int patchSize,
                  CgatsRefusal* why)
{
    CgatsRefusal ignored;
    CgatsRefusal& refusal = why ? *why : ignored;
    // Reset before the first return, so a failure that is not the reader's leaves the refusal at
    // its default.
    refusal = CgatsRefusal();
    if (!outPath)
        return false;
    CollectData data;
    CollectData* set = &data;
    if (CollectTheDataText(text, &set, &refusal) != 0 || data.count < 1 || !data.patches)
        return false;
    const ChartFacts facts = chartFacts(text);
    // The caller's row count, not the grid's, says how the file's columns run. This step precedes
    // chartGrid, whose relay288 moves patches into new cells.
    toLineOrder(data, text, rows);
    const PixelLayout l = pixelLayoutOf(data);
    qint64 gridColumns = 0;
    qint64 gridRows = 0;
    if (!chartGrid(data, text, columns, rows, &gridColumns, &gridRows) || patchSize < 1)
        return false;
    // A single-cell grid draws its patch four times as large: a patchSize of 20 gives 80 pixels
    // and a picture 80 + 100 = 180 pixels square.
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
    return true;
}

namespace {

int roundHalfAway(double v)
{
    // A measurement file's value can be anything: beyond int's range the conversion would be
    // undefined, so the value is held at its ends first (every caller clamps further).
    if (std::isnan(v))
        return 0;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain cast would give 2 and
    // -2.
    const double rounded = v < 0.0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
    return int(std::min(double(std::numeric_limits<int>::max()), std::max(double(std::numeric_limits<int>::min()), rounded)));
}

uchar clamp8(int v)
{
    return uchar(std::min(255, std::max(0, v)));
}

uchar truncated8(double v)
{
    // Truncates rather than rounds: an L* of 50 scaled by 2.55 is 127.5 and becomes 127.
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : uchar(v);
}

qint8 truncatedSigned8(double v)
{
    // Truncates toward zero, so an a* of -20.7 becomes -20, and NaN gives 0.
    if (!(v > -128.0))
        return v != v ? 0 : -128;
    return v >= 127.0 ? 127 : qint8(v);
}

} // namespace

int Target2TIFF(const char* inPath, const char* outPath, int columns, int rows)
{
    // Returns the reader's status on a read or parse failure and kStatusNoPatches on an empty set.
    // It returns -99 when the picture cannot be made, and 0 with nothing written for a device
    // space it cannot draw. Otherwise it returns 0 when the file has a comment and -1 when it has
    // none, even if writing failed.
    if (!inPath || !outPath)
        return kStatusFileError;
    std::string text;
    short status = readMeasurementText(inPath, &text);
    if (status != 0)
        return status;
    CollectData data;
    CollectData* set = &data;
    status = CollectTheDataText(text, &set, nullptr);
    if (status != 0)
        return status;
    if (data.count < 1 || !data.patches)
        return kStatusNoPatches;
    const int n = data.count;

    // The default grid is 39 columns by count / 39 rows, rounded down. A comment's columns then
    // set the rows, rounded up, and the caller's positive columns or rows override each one alone,
    // without recomputing the other. 100 patches with no comment and no override give 39 × 2.
    qint64 gridColumns = 39;
    qint64 gridRows = n / 39;
    const int commentStatus = commentColumns(text, n, &gridColumns) ? 0 : -1;
    if (commentStatus == 0)
        gridRows = (n + gridColumns - 1) / gridColumns;
    if (columns > 0)
        gridColumns = columns;
    if (rows >= 1)
        gridRows = rows;
    // Fewer patches than one row of the default grid still make one row.
    gridRows = std::max<qint64>(gridRows, 1);

    // The kind comes from the device space alone; Lab with spectra is drawn as spectra.
    const uint32_t code = data.deviceSpace;
    enum { kCMYK, kCMY, kRGB, kLab, kSpectral } kind;
    if (code == fourcc("CMYK"))
        kind = kCMYK;
    else if (code == fourcc("CMY "))
        kind = kCMY;
    else if (code == fourcc("RGB "))
        kind = kRGB;
    else if (code == fourcc("Lab "))
        kind = data.hasSpectra ? kSpectral : kLab;
    else
        return 0;
    const int channels = kind == kCMYK ? 4 : kind == kSpectral ? cSpectralBands : 3;
    const int bits = kind == kSpectral ? 16 : 8;
    const uint16_t photometric = kind == kCMYK ? PHOTOMETRIC_SEPARATED : kind == kLab ? PHOTOMETRIC_CIELAB : PHOTOMETRIC_RGB;
    // Here the image holds one pixel per patch, so the limits apply to the grid itself.
    if (gridColumns > (1 << 24) || gridRows > (1 << 24) ||
        RawImage::bufferBytes(kind == kSpectral ? 2 : 1, quint64(gridColumns), quint64(gridRows), quint64(channels)) == 0) {
        std::fprintf(stderr, "Error, cannot create %s\n", outPath);
        return -99;
    }

    TiffSaveFile pending(QFile::decodeName(outPath));
    TIFF* tiff = pending.tiff();
    if (!tiff) {
        std::fprintf(stderr, "Error, cannot create %s\n", outPath);
        return -99;
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(gridColumns));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(gridRows));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    if (kind == kSpectral) {
        std::vector<uint16_t> extra(size_t(channels - 3), EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
    }

    const size_t rowSamples = size_t(gridColumns) * size_t(channels);
    std::vector<uchar> line8(kind == kSpectral ? 0 : rowSamples);
    std::vector<quint16> line16(kind == kSpectral ? rowSamples : 0);
    bool ok = true;
    for (qint64 r = 0; r < gridRows && ok; ++r) {
        for (qint64 c = 0; c < gridColumns; ++c) {
            const qint64 k = r * gridColumns + c;
            const size_t at = size_t(c) * size_t(channels);
            if (kind == kSpectral) {
                // Spectral cells past the last patch repeat it, while the other kinds draw such
                // cells as white.
                SPECTRUM s = data.patches[std::min<qint64>(k, n - 1)].spectrum;
                Spectral2Spectral(&s, 400, 700, 10);
                for (int b = 0; b < channels; ++b)
                    line16[at + size_t(b)] = limitedUnsigned(s.values[b] * 655.35);
                continue;
            }
            uchar* px = line8.data() + at;
            if (k >= n) {
                // White for each kind: RGB and CMY at 255, CMYK with no ink, and Lab as L* 255 of
                // 255 with a* and b* at 0.
                const uchar white[4] = {255, 255, 255, 0};
                const uchar none[4] = {0, 0, 0, 0};
                const uchar lab[3] = {255, 0, 0};
                std::memcpy(px, kind == kCMYK ? none : kind == kLab ? lab : white, size_t(channels));
                continue;
            }
            const G_COLOR& p = data.patches[k];
            switch (kind) {
            case kCMYK:
                for (int i = 0; i < 4; ++i)
                    px[i] = clamp8(roundHalfAway(double(p.channels[i]) * 2.55));
                break;
            case kCMY:
                for (int i = 0; i < 3; ++i)
                    px[i] = clamp8(roundHalfAway(255.0 - double(p.channels[i]) * 2.55));
                break;
            case kRGB:
                for (int i = 0; i < 3; ++i)
                    px[i] = clamp8(roundHalfAway(double(p.channels[i])));
                break;
            default:
                // L* 0..100 spans 0..255, and a* and b* are stored as signed bytes in unsigned
                // samples.
                px[0] = truncated8(double(p.lab.L) * 2.55);
                px[1] = uchar(truncatedSigned8(double(p.lab.a)));
                px[2] = uchar(truncatedSigned8(double(p.lab.b)));
                break;
            }
        }
        ok = TIFFWriteScanline(tiff, kind == kSpectral ? static_cast<void*>(line16.data()) : line8.data(),
                               uint32_t(r), 0) >= 0;
    }
    if (!ok || !pending.commit())
        std::fprintf(stderr, "Error, cannot create %s\n", outPath);
    return commentStatus;
}

int TIFF_Check(TIFF* tiff, unsigned int* colorSpace)
{
    uint16_t photometric = 0;
    if (tiff)
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    unsigned int code = fourcc("????");
    int result = kStatusWrongSpace;
    if (photometric == PHOTOMETRIC_RGB) {
        code = fourcc("RGB ");
        result = 0;
    } else if (photometric == PHOTOMETRIC_SEPARATED) {
        code = fourcc("CMYK");
        result = 0;
    }
    if (colorSpace)
        *colorSpace = code;
    return result;
}

int TIFF_CopyWithCurves(TIFF* in, TIFF* out, Curves** curves)
{
    if (!in || !out)
        return kStatusWrongSpace;
    uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, unit = RESUNIT_INCH, orientation = 0;
    uint32_t width = 0, height = 0;
    float xRes = 72.0f, yRes = 72.0f;
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(in, TIFFTAG_PLANARCONFIG, &planar);
    const int channels = photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_SEPARATED ? 4 : 0;
    // Only pixel-interleaved pictures of exactly the colour channels are copied sample by sample.
    if (channels == 0 || bits != 8 || samples != channels || planar != PLANARCONFIG_CONTIG || TIFFIsTiled(in))
        return kStatusWrongSpace;
    if (TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height) != 1)
        return kStatusWrongSpace;
    // Resolution and unit stay at 72 per inch when the input has none, since TIFFGetField leaves
    // its output alone when a tag is missing.
    TIFFGetField(in, TIFFTAG_XRESOLUTION, &xRes);
    TIFFGetField(in, TIFFTAG_YRESOLUTION, &yRes);
    TIFFGetField(in, TIFFTAG_RESOLUTIONUNIT, &unit);
    const bool hasOrientation = TIFFGetField(in, TIFFTAG_ORIENTATION, &orientation) == 1;

    // Each channel's table from its curve's 16-bit entries; a missing or short curve leaves the
    // values it does not cover unchanged.
    uchar table[4][256];
    for (int c = 0; c < channels; ++c) {
        const Curves* curve = curves ? curves[c] : nullptr;
        // Only the low 8 bits of a curve entry are kept, so an entry of 0x1234 gives 0x34.
        for (int v = 0; v < 256; ++v)
            table[c][v] = (curve && curve->table16 && curve->length > v) ? uchar(curve->table16[v] & 0xFF) : uchar(v);
    }

    const tmsize_t lineSize = TIFFScanlineSize(in);
    // The scan line must hold width × channels bytes, because the loop below rewrites that many in
    // place.
    if (lineSize < tmsize_t(width) * channels)
        return kStatusWrongSpace;
    std::unique_ptr<uchar[]> line(new (std::nothrow) uchar[size_t(lineSize)]);
    if (!line)
        return kStatusOutOfMemory;

    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(out, TIFFTAG_XRESOLUTION, xRes);
    TIFFSetField(out, TIFFTAG_YRESOLUTION, yRes);
    TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, unit);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, planar);
    if (hasOrientation)
        TIFFSetField(out, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
    // Each line is read, mapped in place through its channel's table and written to the same row
    // of out. Any failed read or write returns kStatusFileError.
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(in, line.get(), y, 0) < 0)
            return kStatusFileError;
        uchar* p = line.get();
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c, ++p)
                *p = table[c][*p];
        if (TIFFWriteScanline(out, line.get(), y, 0) < 0)
            return kStatusFileError;
    }
    return 0;
}
