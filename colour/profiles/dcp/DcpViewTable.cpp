#include "colour/profiles/dcp/DcpViewTable.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/dcp/DcpColourSteps.h"
#include "colour/profiles/dcp/DcpProPhoto.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/LcmsMatrixShaperEncoder.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using C = Qv_ColorimetryIF;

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

// CIELab of XYZ words in the version 2 encoding: L* x 652.8, (a* + 128) x 256.
inline void writeLab(std::uint16_t x, std::uint16_t y, std::uint16_t z, unsigned char* out, long long channel)
{
    const WordFunctions& f = wordFunctions();
    const double fx = f.f[0][x], fy = f.f[1][y], fz = f.f[2][z];
    storeWord(out, saturatedWord((116.0 * fy - 16.0) * 652.8));
    storeWord(out + channel, saturatedWord((500.0 * (fx - fy) + 128.0) * 256.0));
    storeWord(out + 2 * channel, saturatedWord((200.0 * (fy - fz) + 128.0) * 256.0));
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
    const UnitIntervalTable& toneTable = m_tone;
    const auto tone = [&toneTable](double v) { return toneTable.at(v); };
    const bool hasTone = !m_tone.isEmpty();
    for (int x = 0; x < width; ++x, in += column, lab.next(), xyz.next(), device.next()) {
        const double c0 = Sample::read(in), c1 = Sample::read(in + channel), c2 = Sample::read(in + 2 * channel);
        double out[3];
        if (!m_steps) {
            mult(m, c0, c1, c2, out);
        } else {
            double rgb[3];
            mult(m, c0, c1, c2, rgb);
            for (double& v : rgb)
                v = limit01(v);
            if (hasMap)
                mapHueSatRgb(grid, valueAxis, rgb);
            if (hasTone)
                toneKeepingHue(tone, rgb);
            mult(toXyz, rgb[0], rgb[1], rgb[2], out);
            for (double& v : out)
                v = limit01(v);
        }
        // The device values come from the XYZ words, as from an image of them.
        const std::uint16_t words[3] = {xyzWord(out[0]), xyzWord(out[1]), xyzWord(out[2])};
        if (lab.at)
            writeLab(words[0], words[1], words[2], lab.at, lab.channel);
        if (xyz.at)
            xyz.store(words);
        if (device.at) {
            const double fromWords[3] = {words[0] / 32768.0, words[1] / 32768.0, words[2] / 32768.0};
            std::uint16_t values[3];
            encoder->encode(fromWords, values);
            device.store(values);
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
