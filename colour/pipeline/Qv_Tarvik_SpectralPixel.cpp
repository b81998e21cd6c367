#include "colour/pipeline/Qv_Tarvik_SpectralPixel.h"

#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Qv_Tarvik_SpectralPixel {

bool toSpectrum(const double* percent, int n, SPECTRUM* s)
{
    if (percent == nullptr || s == nullptr || n < 2 || n > kSpectrumSamples)
        return false;
    const int step = 300 / (n - 1);
    if (step < 1)
        return false;
    s->start = 400;
    s->step = step;
    s->end = 400 + step * (n - 1);
    for (int k = 0; k < kSpectrumSamples; ++k)
        s->values[k] = k < n ? percent[k] : 0.0;
    return true;
}

namespace {

// The connection space's white (ICC D50) on the Y = 100 scale.
constexpr float kD50X = 96.42f;
constexpr float kD50Z = 82.49f;

bool observerKnown(const SpectralLight& light)
{
    return light.observer == 0 || light.observer == 1;
}

bool isNumber(const XYZCol& v)
{
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

// What takes XYZ under the light to the connection space, per component: 1 but for a light
// file, whose white (a perfect reflector on the spectrum's grid, weighted as the pixels are)
// becomes the D50 white. False when that white has no colour: the grid does not pair with the
// light file.
bool adaptation(const SPECTRUM& grid, const SpectralLight& light, float scale[3])
{
    scale[0] = scale[1] = scale[2] = 1.0f;
    if (fromTable(light) || light.spectrum == nullptr)
        return true;
    SPECTRUM white = grid;
    std::fill(std::begin(white.values), std::end(white.values), 100.0);
    XYZCol w{0.0f, 0.0f, 0.0f};
    Spectral2XYZ(&white, &w, light.spectrum, Observers, short(observerKnown(light) ? light.observer : 0));
    if (!isNumber(w) || !(w.X > 0.0f) || !(w.Y > 0.0f) || !(w.Z > 0.0f))
        return false;
    scale[0] = kD50X / w.X;
    scale[1] = 100.0f / w.Y;
    scale[2] = kD50Z / w.Z;
    return true;
}

void weigh(const SPECTRUM& s, const SpectralLight& light, const float scale[3], XYZCol* xyz)
{
    *xyz = XYZCol{0.0f, 0.0f, 0.0f};
    if (fromTable(light)) {
        Spectral2XYZ(&s, xyz, Illuminants, short(light.illuminantIndex), Observers, short(light.observer));
    } else if (light.spectrum != nullptr) {
        Spectral2XYZ(&s, xyz, light.spectrum, Observers, short(observerKnown(light) ? light.observer : 0));
        xyz->X *= scale[0];
        xyz->Y *= scale[1];
        xyz->Z *= scale[2];
    } else {
        Spectral2XYZ(&s, xyz);
    }
}

} // namespace

bool fromTable(const SpectralLight& light)
{
    return observerKnown(light) && light.illuminantIndex >= 0 && light.illuminantIndex < kIlluminantTableSize;
}

bool toXYZ(const SPECTRUM& s, const SpectralLight& light, XYZCol* xyz)
{
    float scale[3];
    bool weighed = adaptation(s, light, scale);
    if (weighed) {
        weigh(s, light, scale, xyz);
        weighed = isNumber(*xyz);
    }
    if (weighed && xyz->X == 0.0f && xyz->Y == 0.0f && xyz->Z == 0.0f) {
        // The weighting answers a grid it cannot pair with its tables with black too: a white
        // on the same grid tells a black pixel from one that has no colour.
        SPECTRUM white = s;
        std::fill(std::begin(white.values), std::end(white.values), 100.0);
        XYZCol w;
        weigh(white, light, scale, &w);
        weighed = w.Y > 0.0f;
    }
    if (!weighed)
        *xyz = XYZCol{0.0f, 0.0f, 0.0f};
    return weighed;
}

std::uint16_t xyzSample(double value)
{
    const double scaled = value * 327.68;
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 65535.0)
        return 65535;
    return std::uint16_t(std::floor(scaled + 0.5));
}

namespace {

// The channel values of pixel x of the row in percent reflectance.
void readPercent(const SampleRow& row, unsigned x, std::vector<double>& percent)
{
    const size_t channels = size_t(row.channels);
    const size_t base = size_t(x) * channels;
    percent.resize(channels);
    for (size_t c = 0; c < channels; ++c) {
        if (row.sampleType == 1)
            percent[c] = static_cast<const std::uint8_t*>(row.samples)[base + c] * 100.0 / 255.0;
        else if (row.sampleType == 2)
            percent[c] = static_cast<const std::uint16_t*>(row.samples)[base + c] * 100.0 / 65535.0;
        else
            percent[c] = double(static_cast<const float*>(row.samples)[base + c]) * 100.0;
    }
}

bool hasSamples(const SampleRow& row)
{
    return row.samples && row.sampleType != 0;
}

} // namespace

bool pixelToXYZ(const SampleRow& row, unsigned x, const SpectralLight& light, XYZCol* xyz)
{
    if (x >= row.width || !hasSamples(row))
        return false;
    std::vector<double> percent;
    readPercent(row, x, percent);
    SPECTRUM s;
    return toSpectrum(percent.data(), int(percent.size()), &s) &&
           toXYZ(s, light, xyz);
}

bool rowToXYZ(const SampleRow& row, const SpectralLight& light, std::uint16_t* xyz)
{
    if (!hasSamples(row))
        return false;
    // Whether the grid can be weighted is the same for every pixel of the image: asked once,
    // with a white, rather than for each black pixel.
    const std::vector<double> white(size_t(row.channels), 100.0);
    SPECTRUM s;
    XYZCol v;
    float scale[3];
    if (!toSpectrum(white.data(), int(white.size()), &s) || !toXYZ(s, light, &v) || !adaptation(s, light, scale))
        return false;
    std::vector<double> percent;
    for (unsigned x = 0; x < row.width; ++x) {
        readPercent(row, x, percent);
        toSpectrum(percent.data(), int(percent.size()), &s); // the white's grid: it fits
        weigh(s, light, scale, &v);
        if (!isNumber(v))
            return false;
        xyz[3 * size_t(x)] = xyzSample(v.X);
        xyz[3 * size_t(x) + 1] = xyzSample(v.Y);
        xyz[3 * size_t(x) + 2] = xyzSample(v.Z);
    }
    return true;
}

} // namespace Qv_Tarvik_SpectralPixel
