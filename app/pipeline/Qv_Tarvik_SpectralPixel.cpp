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

void toXYZ(const SPECTRUM& s, int observer, int illuminantIndex, bool illuminantSpectrumLoaded, XYZCol* xyz)
{
    *xyz = XYZCol{0.0f, 0.0f, 0.0f};
    const bool observerKnown = observer == 0 || observer == 1;
    if (observerKnown && illuminantIndex >= 0 && illuminantIndex < kIlluminantTableSize)
        Spectral2XYZ(&s, xyz, Illuminants, short(illuminantIndex), Observers, short(observer));
    else if (illuminantSpectrumLoaded)
        Spectral2XYZ(&s, xyz, true);
    else
        Spectral2XYZ(&s, xyz);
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

bool rowToXYZ(const RawImageIF& image, unsigned y, int observer, int illuminantIndex, bool illuminantSpectrumLoaded,
              std::uint16_t* xyz)
{
    const int width = int(image.getWidth());
    const int channels = image.getChannels();
    const int type = image.getSampleType();
    std::vector<double> percent(static_cast<size_t>(channels));
    for (int x = 0; x < width; ++x) {
        const size_t base = size_t(x) * size_t(channels);
        for (int c = 0; c < channels; ++c) {
            if (type == 1)
                percent[size_t(c)] = image.getRow8(y)[base + size_t(c)] * 100.0 / 255.0;
            else if (type == 2)
                percent[size_t(c)] = image.getRow16(y)[base + size_t(c)] * 100.0 / 65535.0;
            else
                percent[size_t(c)] = double(image.getRow32(y)[base + size_t(c)]) * 100.0;
        }
        SPECTRUM s;
        if (!toSpectrum(percent.data(), channels, &s))
            return false;
        XYZCol v;
        toXYZ(s, observer, illuminantIndex, illuminantSpectrumLoaded, &v);
        xyz[3 * x] = xyzSample(v.X);
        xyz[3 * x + 1] = xyzSample(v.Y);
        xyz[3 * x + 2] = xyzSample(v.Z);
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
    for (const QFileInfo& file : files) {
        if (file.completeBaseName() == name)
            return CreateSpectrum(file.absoluteFilePath().toUtf8().constData());
    }
    return nullptr;
}

} // namespace Qv_Tarvik_SpectralPixel
