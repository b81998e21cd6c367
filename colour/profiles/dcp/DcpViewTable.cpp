#include "colour/profiles/dcp/DcpViewTable.h"

#include "colour/framework/colorimetry/HsvConversion.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/dcp/DcpColourSteps.h"
#include "colour/profiles/dcp/DcpLookupTables.h"
#include "colour/profiles/dcp/DcpProPhoto.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/LcmsMatrixShaperEncoder.h"
#include "colour/profiles/lcms/LcmsXyzWordLab.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using C = Qv_ColorimetryIF;

// The most pixels a row's steps take at a time.
constexpr int kRun = 128;

using DcpColourSteps::limit01;
using DcpColourSteps::roundedWord;

inline void storeWord(unsigned char* p, std::uint16_t w)
{
    std::memcpy(p, &w, 2);
}

inline std::uint16_t loadWord(const unsigned char* p)
{
    std::uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

// Samples of a function on 0..1 at equal steps in single precision, read by linear
// interpolation: the double tables of the profile's image conversion, sampled at their own
// steps, so that the view reads the same curve.
struct FloatTable
{
    std::vector<float> samples;

    static FloatTable of(const UnitIntervalTable& table)
    {
        FloatTable t;
        if (table.isEmpty())
            return t;
        t.samples.resize(UnitIntervalTable::steps + 1);
        for (int i = 0; i <= UnitIntervalTable::steps; ++i)
            t.samples[std::size_t(i)] = float(table.at(double(i) / UnitIntervalTable::steps));
        return t;
    }
};

// The table's values at a run of x of 0..1, in place. The places in the table are worked out
// for the whole run at once, then the samples are read one by one, then interpolated at once.
void tableRun(const float* samples, float* x, int n)
{
    constexpr int steps = UnitIntervalTable::steps;
    int at[kRun];
    float fraction[kRun], lower[kRun], upper[kRun];
    for (int i = 0; i < n; ++i) {
        const float t = x[i] * float(steps);
        const int whole = std::min(int(t), steps - 1);
        at[i] = whole;
        fraction[i] = t - float(whole);
    }
    for (int i = 0; i < n; ++i) {
        lower[i] = samples[at[i]];
        upper[i] = samples[at[i] + 1];
    }
    for (int i = 0; i < n; ++i)
        x[i] = lower[i] + (upper[i] - lower[i]) * fraction[i];
}

const FloatTable& srgbEncoding()
{
    static const FloatTable table = FloatTable::of(srgbEncodingTable());
    return table;
}

const FloatTable& srgbDecoding()
{
    static const FloatTable table = FloatTable::of(srgbDecodingTable());
    return table;
}

struct ByteSample
{
    using Type = std::uint8_t;
    static constexpr int size = 1;
    static constexpr float scale = 1.0f / 255.0f;
    static float read(const unsigned char* p) { return float(*p) * scale; }
};

struct WordSample
{
    using Type = std::uint16_t;
    static constexpr int size = 2;
    static constexpr float scale = 1.0f / 65535.0f;
    static float read(const unsigned char* p) { return float(loadWord(p)) * scale; }
};

} // namespace

// Four values side by side, for the compiler's vector operations.
using Lanes = float __attribute__((vector_size(16)));

// A run of pixels, one array per channel.
struct DcpViewTable::Run
{
    float c[3][kRun];
};

DcpViewTable::~DcpViewTable() = default;

namespace {

void toFloat(const double (*m)[3], float (*out)[3])
{
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            out[k][j] = float(m[k][j]);
}

} // namespace

std::unique_ptr<DcpViewTable> DcpViewTable::create(const Qv_ColorProfileDCP& profile,
                                                   const double* whiteBalance)
{
    double camera[3][3];
    if (!profile.cameraMatrix(whiteBalance, camera))
        return nullptr;
    std::unique_ptr<DcpViewTable> table(new DcpViewTable);
    table->m_steps = profile.hasColourSteps();
    if (!table->m_steps) {
        toFloat(camera, table->m_matrix);
        return table;
    }
    double toProPhoto[3][3];
    C::mult(DcpProPhoto::fromXyz, camera, toProPhoto);
    toFloat(toProPhoto, table->m_matrix);
    toFloat(DcpProPhoto::toXyz(), table->m_toXyz);
    table->m_tone = FloatTable::of(UnitIntervalTable::of(profile.toneCurve())).samples;
    if (const std::unique_ptr<double[]> map = profile.createHueSatMap()) {
        const QVector<int>& dims = profile.content().hueSatDims;
        for (int k = 0; k < 3; ++k)
            table->m_dims[k] = unsigned(dims[k]);
        table->m_map.assign(map.get(), map.get() + std::size_t(3) * dims[0] * dims[1] * dims[2]);
        table->m_map.push_back(0.0f); // read with the map's last triple, never used
        table->m_srgbValues = profile.content().hueSatEncoding == 1;
    }
    // The shared tables are made here, before the bands, rather than by the first band to need them.
    srgbEncoding();
    srgbDecoding();
    return table;
}

// One row of each image written, or none: its pixels' addresses and steps.
struct DcpViewTable::Row
{
    unsigned char* at = nullptr;
    long long column = 0;
    long long channel = 0;

    Row(Qv_ColorImageIF* image, int y)
    {
        if (image) {
            at = image->data(y);
            column = image->columnOffset();
            channel = image->channelOffset();
        }
    }
    // A run of words, one array per channel, into the row's next pixels.
    void store(const std::uint16_t (*words)[kRun], int n)
    {
        // Packed pixels (the usual layout) with steps the compiler knows.
        if (channel == 2 && column == 6) {
            std::uint16_t packed[3 * kRun];
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < 3; ++k)
                    packed[3 * i + k] = words[k][i];
            std::memcpy(at, packed, std::size_t(6) * std::size_t(n));
            at += 6 * n;
            return;
        }
        for (int i = 0; i < n; ++i, at += column)
            for (int k = 0; k < 3; ++k)
                storeWord(at + k * channel, words[k][i]);
    }
};

// The DNG hue/sat map (DcpColourSteps::mapHueSatRgb) on a run of colours of 0..1, in steps over
// the whole run: hue, saturation and value without a branch on which channel is largest, the
// cells of the map and the positions within them, the map's triples, and the colours made
// again, with the sextant of the hue chosen without a branch too. Only the reading of the
// map's cells is done one pixel at a time.
void DcpViewTable::mapHueSat(Run& run, int n) const
{
    float hue[kRun], saturation[kRun], value[kRun], hFraction[kRun], sFraction[kRun], vFraction[kRun];
    int hIndex[kRun], hNext[kRun], sIndex[kRun], vIndex[kRun];
    float triple[3][kRun];
    float* const red = run.c[0];
    float* const green = run.c[1];
    float* const blue = run.c[2];
    const unsigned valueDivisions = m_dims[2];
    const bool withValues = valueDivisions >= 2;
    const bool encoded = m_srgbValues && withValues;
    for (int i = 0; i < n; ++i) {
        const float r = red[i], g = green[i], b = blue[i];
        const float top = std::max(std::max(r, g), b);
        const float span = top - std::min(std::min(r, g), b);
        // A grey spans nothing: its hue comes out 0 and its saturation 0.
        const float inverse = 1.0f / std::max(span, 1e-30f);
        float fromRed = (g - b) * inverse;
        fromRed += fromRed < 0.0f ? 6.0f : 0.0f;
        const float fromGreen = (b - r) * inverse + 2.0f;
        const float fromBlue = (r - g) * inverse + 4.0f;
        hue[i] = r == top ? fromRed : g == top ? fromGreen : fromBlue;
        saturation[i] = span / std::max(top, 1e-30f);
        value[i] = top;
    }
    if (encoded)
        tableRun(srgbEncoding().samples.data(), value, n);
    const int hueDivisions = int(m_dims[0]), saturationDivisions = int(m_dims[1]);
    const float hueScale = hueDivisions < 2 ? 0.0f : float(hueDivisions) * (1.0f / 6.0f);
    const float saturationScale = float(saturationDivisions - 1);
    const float valueScale = withValues ? float(valueDivisions - 1) : 0.0f;
    const int lastValueCell = withValues ? int(valueDivisions) - 2 : 0;
    for (int i = 0; i < n; ++i) {
        const float hScaled = hue[i] * hueScale;
        const float sScaled = saturation[i] * saturationScale;
        const float vScaled = value[i] * valueScale;
        int h = int(hScaled);
        const bool wraps = h + 1 >= hueDivisions;
        h = wraps ? hueDivisions - 1 : h;
        const int s = std::min(int(sScaled), saturationDivisions - 2);
        const int v = std::min(int(vScaled), lastValueCell);
        hIndex[i] = h;
        hNext[i] = wraps ? 0 : h + 1;
        sIndex[i] = s;
        vIndex[i] = v;
        hFraction[i] = hScaled - float(h);
        sFraction[i] = sScaled - float(s);
        vFraction[i] = vScaled - float(v);
    }
    // The map's triples at the four corners of each pixel's cell (and of the cell above it in
    // value), interpolated one pixel at a time with the three values of a triple side by side.
    // A triple and the next along saturation are read as four values at once (the table holds
    // one value more, so that the last of them can be read too).
    const float* const table = m_map.data();
    const std::size_t rowSize = 3 * std::size_t(saturationDivisions);
    const std::size_t planeSize = rowSize * std::size_t(hueDivisions);
    const auto at = [](const float* p) {
        Lanes v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    const auto cell = [&](const float* a, const float* c, float hf, float sf) {
        const Lanes lower = at(a) + (at(c) - at(a)) * hf;
        const Lanes upper = at(a + 3) + (at(c + 3) - at(a + 3)) * hf;
        return lower + (upper - lower) * sf;
    };
    for (int i = 0; i < n; ++i) {
        const float* lower = table + std::size_t(vIndex[i]) * planeSize + 3 * std::size_t(sIndex[i]);
        const float* a = lower + std::size_t(hIndex[i]) * rowSize;
        const float* c = lower + std::size_t(hNext[i]) * rowSize;
        Lanes t = cell(a, c, hFraction[i], sFraction[i]);
        if (withValues)
            t += (cell(a + planeSize, c + planeSize, hFraction[i], sFraction[i]) - t) * vFraction[i];
        for (int k = 0; k < 3; ++k)
            triple[k][i] = t[k];
    }
    float shifted[kRun];
    for (int i = 0; i < n; ++i) {
        float h = hue[i] + triple[0][i] * (1.0f / 60.0f);
        h += h >= 6.0f ? -6.0f : h < 0.0f ? 6.0f : 0.0f;
        shifted[i] = h;
        // A hue shifted by a turn or more, or one that is not a number, is left to the exact
        // form below.
        hue[i] = h >= 0.0f ? (h <= 6.0f ? h : 0.0f) : 0.0f;
        const float s = std::min(1.0f, saturation[i] * triple[1][i]);
        saturation[i] = s > 0.0f ? s : 0.0f;
        value[i] = limit01(value[i] * triple[2][i]);
    }
    if (encoded)
        tableRun(srgbDecoding().samples.data(), value, n);
    // RGB again: each channel is the value less a part of value x saturation that rises and
    // falls with the hue, the same for every channel a third of a turn apart. The usual
    // choice by sextant, without a choice.
    const auto part = [](float k) {
        k -= k >= 6.0f ? 6.0f : 0.0f;
        return limit01(std::min(k, 4.0f - k));
    };
    for (int i = 0; i < n; ++i) {
        const float h = hue[i], v = value[i];
        const float vs = v * saturation[i];
        red[i] = v - vs * part(h + 5.0f);
        green[i] = v - vs * part(h + 3.0f);
        blue[i] = v - vs * part(h + 1.0f);
    }
    for (int i = 0; i < n; ++i) {
        if (shifted[i] >= 0.0f && shifted[i] <= 6.0f)
            continue;
        double r, g, b;
        hsv::toRgb(double(shifted[i]), double(saturation[i]), double(value[i]), r, g, b);
        red[i] = float(r);
        green[i] = float(g);
        blue[i] = float(b);
    }
}

// The tone curve keeping hue (DcpColourSteps::toneKeepingHue) on a run of colours: the
// largest and the smallest channel through the curve, every channel kept in its place between
// them, with no branch on which channel is which (the order changes from pixel to pixel).
// A grey, spanning nothing, takes the curve's value of itself.
void DcpViewTable::toneKeepingHue(Run& run, int n) const
{
    float top[kRun], bottom[kRun], toneTop[kRun], toneBottom[kRun];
    for (int i = 0; i < n; ++i) {
        top[i] = std::max(std::max(run.c[0][i], run.c[1][i]), run.c[2][i]);
        bottom[i] = std::min(std::min(run.c[0][i], run.c[1][i]), run.c[2][i]);
    }
    for (int i = 0; i < n; ++i) {
        toneTop[i] = top[i];
        toneBottom[i] = bottom[i];
    }
    tableRun(m_tone.data(), toneTop, n);
    tableRun(m_tone.data(), toneBottom, n);
    for (int i = 0; i < n; ++i) {
        const float span = top[i] - bottom[i];
        const float scale = span > 0.0f ? (toneTop[i] - toneBottom[i]) / std::max(span, 1e-30f) : 0.0f;
        for (int k = 0; k < 3; ++k)
            run.c[k][i] = toneBottom[i] + (run.c[k][i] - bottom[i]) * scale;
    }
}

// The row goes through the steps in runs of pixels, one step over the whole run before the
// next: each step's loop is short enough for the processor to work on several pixels at once,
// where one pixel's whole chain, a long sequence of dependent operations, would leave it waiting.
template <typename Sample>
void DcpViewTable::convertRow(const unsigned char* in, long long column, long long channel, Row lab, Row xyz,
                              Row device, const LcmsMatrixShaperEncoder* encoder, int width) const
{
    Run camera, run;
    std::uint16_t words[3][kRun], values[3][kRun];
    float wordValues[3][kRun];
    const float* const wordColumns[3] = {wordValues[0], wordValues[1], wordValues[2]};
    std::uint16_t* const valueColumns[3] = {values[0], values[1], values[2]};
    const float(*m)[3] = m_matrix;
    for (int x0 = 0; x0 < width; x0 += kRun) {
        const int n = std::min(kRun, width - x0);
        if (channel == Sample::size && column == 3 * Sample::size) {
            typename Sample::Type packed[3 * kRun];
            std::memcpy(packed, in, sizeof packed[0] * 3 * std::size_t(n));
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < n; ++i)
                    camera.c[k][i] = float(int(packed[3 * i + k])) * Sample::scale;
            in += 3 * Sample::size * n;
        } else {
            for (int i = 0; i < n; ++i, in += column)
                for (int k = 0; k < 3; ++k)
                    camera.c[k][i] = Sample::read(in + k * channel);
        }
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < n; ++i)
                run.c[k][i] = m[k][0] * camera.c[0][i] + m[k][1] * camera.c[1][i] + m[k][2] * camera.c[2][i];
        if (m_steps) {
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < n; ++i)
                    run.c[k][i] = limit01(run.c[k][i]);
            if (!m_map.empty())
                mapHueSat(run, n);
            if (!m_tone.empty())
                toneKeepingHue(run, n);
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < n; ++i)
                    camera.c[k][i] = limit01(m_toXyz[k][0] * run.c[0][i] + m_toXyz[k][1] * run.c[1][i] +
                                             m_toXyz[k][2] * run.c[2][i]);
        }
        const Run& colour = m_steps ? camera : run;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < n; ++i) {
                words[k][i] = roundedWord(colour.c[k][i] * 32768.0f);
                wordValues[k][i] = float(words[k][i]) * (1.0f / 32768.0f);
            }
        if (lab.at) {
            const float* const f[3] = {LcmsXyzWordLab::f(0), LcmsXyzWordLab::f(1), LcmsXyzWordLab::f(2)};
            for (int i = 0; i < n; ++i) {
                const float fx = f[0][words[0][i]], fy = f[1][words[1][i]], fz = f[2][words[2][i]];
                values[0][i] = roundedWord((116.0f * fy - 16.0f) * 652.8f);
                values[1][i] = roundedWord((500.0f * (fx - fy) + 128.0f) * 256.0f);
                values[2][i] = roundedWord((200.0f * (fy - fz) + 128.0f) * 256.0f);
            }
            lab.store(values, n);
        }
        if (xyz.at)
            xyz.store(words, n);
        // The device values come from the XYZ words, as from an image of them.
        if (device.at) {
            encoder->encode(wordColumns, n, valueColumns);
            device.store(values, n);
        }
    }
}

bool DcpViewTable::convert(const Qv_ColorImageIF& camera, int first, int last, const Outputs& outputs) const
{
    const auto fits = [&](const Qv_ColorImageIF* image, Qv_ColorProfileIF::eColorSpace space, int firstRow) {
        return !image || (image->width() == camera.width() && image->colorSpace() == space &&
                          image->isWordEntry() && image->channels() >= 3 && first >= firstRow &&
                          (last <= first || last - firstRow <= image->height()));
    };
    const auto whole = [&](const Qv_ColorImageIF* image) {
        return !image || image->height() == camera.height();
    };
    if (camera.channels() != 3 || (!camera.isByteEntry() && !camera.isWordEntry()) || first < 0 ||
        last > camera.height() || first > last || !whole(outputs.lab) || !whole(outputs.xyz) ||
        !fits(outputs.lab, Qv_ColorProfileIF::csLab, 0) || !fits(outputs.xyz, Qv_ColorProfileIF::csXYZ, 0) ||
        !fits(outputs.device, Qv_ColorProfileIF::csRGB, outputs.deviceFirstRow) ||
        (outputs.device && !outputs.encoder))
        return false;
    const int width = camera.width();
    for (int y = first; y < last; ++y) {
        const Row lab(outputs.lab, y), xyz(outputs.xyz, y),
            device(outputs.device, y - outputs.deviceFirstRow);
        if (camera.isByteEntry())
            convertRow<ByteSample>(camera.data(y), camera.columnOffset(), camera.channelOffset(), lab, xyz,
                                   device, outputs.encoder, width);
        else
            convertRow<WordSample>(camera.data(y), camera.columnOffset(), camera.channelOffset(), lab, xyz,
                                   device, outputs.encoder, width);
    }
    return true;
}
