/*
 * Turns spectral pixels into XYZ. Channel samples become percent reflectance, toSpectrum lays them
 * on an evenly spaced grid from 400, and toXYZ weighs them; rowToXYZ does a whole row and packs
 * each result into three 16-bit samples through xyzSample. The weighting uses a table illuminant
 * and observer where both are known, else a loaded light spectrum, else its default. A zero result
 * is checked against a white on the same grid, so a grid that cannot be weighed is told apart from
 * black.
 */
#include "app/pipeline/Qv_Tarvik_SpectralPixel.h"

#include "app/Qv_Tarvik_ApplicationPaths.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"
#include "image/core/RawImageIF.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Qv_Tarvik_SpectralPixel {

bool toSpectrum(const double* percent, int n, SPECTRUM* s)
{
    if (percent == nullptr || s == nullptr || n < 2 || n > kSpectrumSamples)
        return false;
    // n channels span 400 to 700 in whole steps: n = 31 gives step 10 and end 700, while n = 8
    // gives step 42 (300 / 7 truncated) and end 694.
    const int step = 300 / (n - 1);
    if (step < 1)
        return false;
    s->start = 400;
    s->step = step;
    s->end = 400 + step * (n - 1);
    // Samples past the n given are zero, so nothing from an earlier spectrum stays in the buffer.
    for (int k = 0; k < kSpectrumSamples; ++k)
        s->values[k] = k < n ? percent[k] : 0.0;
    return true;
}

namespace {

void weigh(const SPECTRUM& s, int observer, int illuminantIndex, bool illuminantSpectrumLoaded, XYZCol* xyz)
{
    *xyz = XYZCol{0.0f, 0.0f, 0.0f};
    // Only observers 0 and 1 index the Observers table; an unknown observer, or an illuminant
    // outside the table, falls through to the loaded light or the default weighting.
    const bool observerKnown = observer == 0 || observer == 1;
    if (observerKnown && illuminantIndex >= 0 && illuminantIndex < kIlluminantTableSize)
        Spectral2XYZ(&s, xyz, Illuminants, short(illuminantIndex), Observers, short(observer));
    else if (illuminantSpectrumLoaded)
        Spectral2XYZ(&s, xyz, true);
    else
        Spectral2XYZ(&s, xyz);
}

bool isNumber(const XYZCol& v)
{
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

} // namespace

bool toXYZ(const SPECTRUM& s, int observer, int illuminantIndex, bool illuminantSpectrumLoaded, XYZCol* xyz)
{
    weigh(s, observer, illuminantIndex, illuminantSpectrumLoaded, xyz);
    bool weighed = isNumber(*xyz);
    if (weighed && xyz->X == 0.0f && xyz->Y == 0.0f && xyz->Z == 0.0f) {
        // The weighting answers a grid it cannot pair with its tables with black too: a white
        // on the same grid tells a black pixel from one that has no colour.
        SPECTRUM white = s;
        std::fill(std::begin(white.values), std::end(white.values), 100.0);
        XYZCol w;
        weigh(white, observer, illuminantIndex, illuminantSpectrumLoaded, &w);
        weighed = w.Y > 0.0f;
    }
    // A non-finite result, or a zero under which a white also weighs to no Y, gives false with xyz
    // zeroed.
    if (!weighed)
        *xyz = XYZCol{0.0f, 0.0f, 0.0f};
    return weighed;
}

std::uint16_t xyzSample(double value)
{
    // 100 percent maps to 32768 (100 × 327.68) and 50 to 16384. NaN and values at or below zero
    // give 0, and values from about 200 up clamp to 65535.
    const double scaled = value * 327.68;
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 65535.0)
        return 65535;
    return std::uint16_t(std::floor(scaled + 0.5));
}

namespace {

// The channel values of pixel x of row y in percent reflectance.
void readPercent(const RawImageIF& image, unsigned x, unsigned y, std::vector<double>& percent)
{
    const size_t channels = size_t(image.getChannels());
    const size_t base = size_t(x) * channels;
    percent.resize(channels);
    const int type = image.getSampleType();
    for (size_t c = 0; c < channels; ++c) {
        // Type 1 is 8-bit and type 2 is 16-bit, each scaled so that full scale is 100; any other
        // type is read from the 32-bit row, where 1.0 gives 100.
        if (type == 1)
            percent[c] = image.getRow8(y)[base + c] * 100.0 / 255.0;
        else if (type == 2)
            percent[c] = image.getRow16(y)[base + c] * 100.0 / 65535.0;
        else
            percent[c] = double(image.getRow32(y)[base + c]) * 100.0;
    }
}

} // namespace

bool pixelToXYZ(const RawImageIF& image, unsigned x, unsigned y, int observer, int illuminantIndex,
                bool illuminantSpectrumLoaded, XYZCol* xyz)
{
    // Sample type 0 marks an image without pixels, so nothing is read.
    if (x >= image.getWidth() || y >= image.getHeight() || image.getSampleType() == 0)
        return false;
    std::vector<double> percent;
    readPercent(image, x, y, percent);
    SPECTRUM s;
    return toSpectrum(percent.data(), int(percent.size()), &s) &&
           toXYZ(s, observer, illuminantIndex, illuminantSpectrumLoaded, xyz);
}

bool rowToXYZ(const RawImageIF& image, unsigned y, int observer, int illuminantIndex, bool illuminantSpectrumLoaded,
              std::uint16_t* xyz)
{
    // Whether the grid can be weighted is the same for every pixel of the image: asked once,
    // with a white, rather than for each black pixel.
    const std::vector<double> white(size_t(image.getChannels()), 100.0);
    SPECTRUM s;
    XYZCol v;
    if (!toSpectrum(white.data(), int(white.size()), &s) ||
        !toXYZ(s, observer, illuminantIndex, illuminantSpectrumLoaded, &v))
        return false;
    const unsigned width = image.getWidth();
    std::vector<double> percent;
    // Pixels are weighed without toXYZ's black check, which the white above has already answered.
    // The first non-finite result stops the row with false, and the pixels before it stay written.
    for (unsigned x = 0; x < width; ++x) {
        readPercent(image, x, y, percent);
        toSpectrum(percent.data(), int(percent.size()), &s); // the white's grid: it fits
        weigh(s, observer, illuminantIndex, illuminantSpectrumLoaded, &v);
        if (!isNumber(v))
            return false;
        // xyz holds three samples per pixel, X, Y and Z in turn, so it needs room for 3 × width.
        xyz[3 * size_t(x)] = xyzSample(v.X);
        xyz[3 * size_t(x) + 1] = xyzSample(v.Y);
        xyz[3 * size_t(x) + 2] = xyzSample(v.Z);
    }
    return true;
}

SPECTRUM* loadIlluminantSpectrum(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    if (folder.isEmpty())
        return nullptr;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    // The first readable file in name order whose name, up to its last suffix, equals name is
    // read, whatever that suffix is; null where none matches.
    for (const QFileInfo& file : files) {
        if (file.completeBaseName() == name)
            return CreateSpectrum(file.absoluteFilePath().toUtf8().constData());
    }
    return nullptr;
}

} // namespace Qv_Tarvik_SpectralPixel
