#include "colour/profiles/dcp/DcpViewTable.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/dcp/DcpColourSteps.h"
#include "colour/profiles/dcp/DcpProPhoto.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/LcmsMatrixShaperEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using C = Qv_ColorimetryIF;

// The most pixels a row's steps take at a time.
constexpr int kRun = 128;

// Little CMS's D50 (cmsD50_XYZ), which its CIELab of the XYZ words is relative to.
constexpr double kWhite[3] = {0.9642, 1.0, 0.8249};

// CIELab's function of X / Xn, Y / Yn and Z / Zn.
double labF(double t)
{
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

// CIELab's function of every 16-bit XYZ word (value x 32768), for X, Y and Z.
struct WordFunctions
{
    std::vector<float> f[3];
    WordFunctions()
    {
        for (int k = 0; k < 3; ++k) {
            f[k].resize(65536);
            for (int w = 0; w < 65536; ++w)
                f[k][std::size_t(w)] = float(labF(w / 32768.0 / kWhite[k]));
        }
    }
};

const WordFunctions& wordFunctions()
{
    static const WordFunctions functions;
    return functions;
}

// Little CMS's rounding into a 16-bit word: half up, limited to 0..65535.
inline std::uint16_t saturatedWord(double v)
{
    v += 0.5;
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return std::uint16_t(v);
}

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

// CIELab of a run of XYZ words in the version 2 encoding: L* x 652.8, (a* + 128) x 256.
void labWords(const std::uint16_t (*xyz)[3], int count, std::uint16_t (*lab)[3])
{
    const WordFunctions& functions = wordFunctions();
    const float* const f[3] = {functions.f[0].data(), functions.f[1].data(), functions.f[2].data()};
    for (int i = 0; i < count; ++i) {
        const double fx = f[0][xyz[i][0]], fy = f[1][xyz[i][1]], fz = f[2][xyz[i][2]];
        lab[i][0] = saturatedWord((116.0 * fy - 16.0) * 652.8);
        lab[i][1] = saturatedWord((500.0 * (fx - fy) + 128.0) * 256.0);
        lab[i][2] = saturatedWord((200.0 * (fy - fz) + 128.0) * 256.0);
    }
}

// The hue/sat map (DcpColourSteps::mapHueSatRgb) on a run of colours of 0..1, in steps over
// the whole run: hue, saturation and value without a branch on which channel is largest, the
// cells of the map and the positions within them, the map's triples, and the colours made
// again. Short loops, so that the processor works on several colours at once.
void mapHueSatRun(const DcpColourSteps::HueSatGrid<float>& g, const DcpColourSteps::TabledValueAxis& axis,
                  double (*colour)[3], int n)
{
    using DcpColourSteps::lerp;
    using DcpColourSteps::limit01;
    double hue[kRun], saturation[kRun], value[kRun], hFraction[kRun], sFraction[kRun], vFraction[kRun];
    std::size_t lowerAt[kRun], planeAt[kRun], nextHue[kRun];
    double triple[kRun][3];
    const bool withValues = g.valueDivisions >= 2;
    const bool encoded = g.srgbValues && withValues;
    for (int i = 0; i < n; ++i) {
        const double r = colour[i][0], gr = colour[i][1], b = colour[i][2];
        const double top = std::max(std::max(r, gr), b);
        const double span = top - std::min(std::min(r, gr), b);
        const double inverse = span > 0.0 ? 1.0 / span : 0.0;
        double fromRed = (gr - b) * inverse;
        fromRed += fromRed < 0.0 ? 6.0 : 0.0;
        const double fromGreen = (b - r) * inverse + 2.0;
        const double fromBlue = (r - gr) * inverse + 4.0;
        hue[i] = r == top ? fromRed : gr == top ? fromGreen : fromBlue;
        saturation[i] = span > 0.0 ? span / top : 0.0;
        value[i] = top;
    }
    if (encoded)
        for (int i = 0; i < n; ++i)
            value[i] = axis.encode(limit01(value[i]));
    const unsigned hueDivisions = g.hueDivisions, saturationDivisions = g.saturationDivisions;
    const double hueScale = hueDivisions < 2 ? 0.0 : hueDivisions * (1.0 / 6.0);
    const std::size_t planeSize = 3 * std::size_t(hueDivisions) * saturationDivisions;
    for (int i = 0; i < n; ++i) {
        const double hScaled = hue[i] * hueScale;
        const double sScaled = saturation[i] * (saturationDivisions - 1);
        unsigned hIndex = unsigned(hScaled);
        const unsigned sIndex = std::min(unsigned(sScaled), saturationDivisions - 2);
        const bool wraps = hIndex + 1 >= hueDivisions;
        hIndex = wraps ? hueDivisions - 1 : hIndex;
        hFraction[i] = hScaled - hIndex;
        sFraction[i] = sScaled - sIndex;
        lowerAt[i] = 3 * (std::size_t(hIndex) * saturationDivisions + sIndex);
        nextHue[i] = 3 * (std::size_t(wraps ? 0 : hIndex + 1) * saturationDivisions + sIndex);
        double vFractionHere = 0.0;
        std::size_t plane = 0;
        if (withValues) {
            const double vScaled = value[i] * (g.valueDivisions - 1);
            const unsigned vIndex = std::min(vScaled > 0.0 ? unsigned(vScaled) : 0u, g.valueDivisions - 2);
            vFractionHere = vScaled - vIndex;
            plane = vIndex * planeSize;
        }
        vFraction[i] = vFractionHere;
        planeAt[i] = plane;
    }
    const float* const table = g.table;
    for (int i = 0; i < n; ++i) {
        const float* lower = table + planeAt[i];
        const std::size_t a = lowerAt[i], c = nextHue[i];
        const double hf = hFraction[i], sf = sFraction[i];
        double t[3];
        for (int k = 0; k < 3; ++k)
            t[k] = lerp(lerp(lower[a + k], lower[c + k], hf), lerp(lower[a + 3 + k], lower[c + 3 + k], hf), sf);
        if (withValues) {
            const float* upper = lower + planeSize;
            for (int k = 0; k < 3; ++k) {
                const double u =
                    lerp(lerp(upper[a + k], upper[c + k], hf), lerp(upper[a + 3 + k], upper[c + 3 + k], hf), sf);
                t[k] = lerp(t[k], u, vFraction[i]);
            }
        }
        for (int k = 0; k < 3; ++k)
            triple[i][k] = t[k];
    }
    for (int i = 0; i < n; ++i) {
        double h = hue[i] + triple[i][0] * (1.0 / 60.0);
        h += h >= 6.0 ? -6.0 : h < 0.0 ? 6.0 : 0.0;
        const double s = std::min(1.0, saturation[i] * triple[i][1]);
        saturation[i] = s;
        hue[i] = h;
        value[i] = limit01(value[i] * triple[i][2]);
    }
    if (encoded)
        for (int i = 0; i < n; ++i)
            value[i] = axis.decode(value[i]);
    for (int i = 0; i < n; ++i)
        hsv::toRgb(hue[i], saturation[i], value[i], colour[i][0], colour[i][1], colour[i][2]);
}

// The tone curve keeping hue (DcpColourSteps::toneKeepingHue) on a run of colours: the
// largest and the smallest channel through the curve, every channel kept in its place between
// them, with no branch on which channel is which (the order changes from pixel to pixel).
// A grey, spanning nothing, takes the curve's value of itself.
void toneKeepingHueRun(const UnitIntervalTable& tone, double (*colour)[3], int n)
{
    for (int i = 0; i < n; ++i) {
        double* c = colour[i];
        const double top = std::max(std::max(c[0], c[1]), c[2]);
        const double bottom = std::min(std::min(c[0], c[1]), c[2]);
        const double toneTop = tone.at(top), toneBottom = tone.at(bottom);
        const double span = top - bottom;
        const double scale = span > 0.0 ? (toneTop - toneBottom) / span : 0.0;
        for (int k = 0; k < 3; ++k)
            c[k] = toneBottom + (c[k] - bottom) * scale;
    }
}

struct ByteSample
{
    static double read(const unsigned char* p) { return *p * (1.0 / 255.0); }
};

struct WordSample
{
    static double read(const unsigned char* p) { return loadWord(p) * (1.0 / 65535.0); }
};

} // namespace

DcpViewTable::~DcpViewTable() = default;

std::unique_ptr<DcpViewTable> DcpViewTable::create(const Qv_ColorProfileDCP& profile, const double* whiteBalance)
{
    double camera[3][3];
    if (!profile.cameraMatrix(whiteBalance, camera))
        return nullptr;
    std::unique_ptr<DcpViewTable> table(new DcpViewTable);
    table->m_steps = profile.hasColourSteps();
    if (!table->m_steps) {
        C::copy(camera, table->m_matrix);
        return table;
    }
    C::mult(DcpProPhoto::fromXyz, camera, table->m_matrix);
    table->m_tone = UnitIntervalTable::of(profile.toneCurve());
    if (const std::unique_ptr<double[]> map = profile.createHueSatMap()) {
        const QVector<int>& dims = profile.content().hueSatDims;
        for (int k = 0; k < 3; ++k)
            table->m_dims[k] = unsigned(dims[k]);
        table->m_map.assign(map.get(), map.get() + std::size_t(3) * dims[0] * dims[1] * dims[2]);
        table->m_srgbValues = profile.content().hueSatEncoding == 1;
    }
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
    void store(const std::uint16_t words[3])
    {
        for (int k = 0; k < 3; ++k)
            storeWord(at + k * channel, words[k]);
    }
    void next() { at += column; }
};

// The row goes through the steps in runs of pixels, one step over the whole run before the
// next: each step's loop is short enough for the processor to work on several pixels at once,
// where one pixel's whole chain, a long sequence of dependent operations, would leave it waiting.
template <typename Sample>
void DcpViewTable::convertRow(const unsigned char* in, long long column, long long channel, Row lab, Row xyz,
                              Row device, const LcmsMatrixShaperEncoder* encoder, int width) const
{
    using namespace DcpColourSteps;
    const double (*m)[3] = m_matrix;
    const double (*toXyz)[3] = DcpProPhoto::toXyz();
    const HueSatGrid<float> grid{m_dims[0], m_dims[1], m_dims[2], m_map.data(), m_srgbValues};
    const bool hasMap = !m_map.empty();
    const TabledValueAxis valueAxis;
    const bool hasTone = !m_tone.isEmpty();
    double colour[kRun][3];
    std::uint16_t words[kRun][3];
    for (int x0 = 0; x0 < width; x0 += kRun) {
        const int n = std::min(kRun, width - x0);
        for (int i = 0; i < n; ++i, in += column)
            mult(m, Sample::read(in), Sample::read(in + channel), Sample::read(in + 2 * channel), colour[i]);
        if (m_steps) {
            for (int i = 0; i < n; ++i)
                for (double& v : colour[i])
                    v = limit01(v);
            if (hasMap)
                mapHueSatRun(grid, valueAxis, colour, n);
            if (hasTone)
                toneKeepingHueRun(m_tone, colour, n);
            for (int i = 0; i < n; ++i) {
                double out[3];
                mult(toXyz, colour[i][0], colour[i][1], colour[i][2], out);
                for (int k = 0; k < 3; ++k)
                    colour[i][k] = limit01(out[k]);
            }
        }
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                words[i][k] = xyzWord(colour[i][k]);
        std::uint16_t values[kRun][3];
        if (lab.at) {
            labWords(words, n, values);
            for (int i = 0; i < n; ++i, lab.next())
                lab.store(values[i]);
        }
        if (xyz.at)
            for (int i = 0; i < n; ++i, xyz.next())
                xyz.store(words[i]);
        // The device values come from the XYZ words, as from an image of them.
        if (device.at) {
            encoder->encodeWords(words, n, values);
            for (int i = 0; i < n; ++i, device.next())
                device.store(values[i]);
        }
    }
}

bool DcpViewTable::convert(const Qv_ColorImageIF& camera, int first, int last, const Outputs& outputs) const
{
    const auto fits = [&](const Qv_ColorImageIF* image, Qv_ColorProfileIF::eColorSpace space) {
        return !image || (image->width() == camera.width() && image->height() == camera.height() &&
                          image->colorSpace() == space && image->isWordEntry() && image->channels() >= 3);
    };
    if (camera.channels() != 3 || (!camera.isByteEntry() && !camera.isWordEntry()) ||
        !fits(outputs.lab, Qv_ColorProfileIF::csLab) || !fits(outputs.xyz, Qv_ColorProfileIF::csXYZ) ||
        !fits(outputs.device, Qv_ColorProfileIF::csRGB) || (outputs.device && !outputs.encoder) || first < 0 ||
        last > camera.height() || first > last)
        return false;
    const int width = camera.width();
    for (int y = first; y < last; ++y) {
        const Row lab(outputs.lab, y), xyz(outputs.xyz, y), device(outputs.device, y);
        if (camera.isByteEntry())
            convertRow<ByteSample>(camera.data(y), camera.columnOffset(), camera.channelOffset(), lab, xyz, device,
                                   outputs.encoder, width);
        else
            convertRow<WordSample>(camera.data(y), camera.columnOffset(), camera.channelOffset(), lab, xyz, device,
                                   outputs.encoder, width);
    }
    return true;
}
