#include "app/densitometer/Qv_Tarvik_ConversionSteps.h"

#include "app/densitometer/Qv_Tarvik_SpectralPixel.h"
#include "colour/maths/FourCC.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"
#include "image/core/RawImage.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Space = Qv_ColorProfileIF::eColorSpace;
using Match = std::unique_ptr<Qv_ColorMatchIF>;

constexpr int kCMYK = int(fourcc("CMYK"));

bool isMulti(int space)
{
    return Qv_ColorProfileIF::isMultiChannelSpace(Space(space));
}

int channelsOf(int space)
{
    return Qv_ColorProfileIF::colorChannelsFromSpace(Space(space));
}

Match makeMatch(const Qv_ColorProfileIF& from, const Qv_ColorProfileIF& to, int intent)
{
    return Match(Qv_ColorMatchIF::createColorMatch(from, to, Qv_ColorWorldIF::eRenderingIntent(intent),
                                                   Qv_ColorMatchIF::c_blackPointComp_auto,
                                                   Qv_ColorMatchIF::c_blackPointComp_auto));
}

const Qv_ColorimetryIF::xyzColor kD50{0.96422, 1.0, 0.82521};

} // namespace

namespace Qv_Tarvik_ConversionSteps {

int matchSpace(int imageSpace, const Qv_ColorProfileIF* profile)
{
    if (!profile || !isMulti(imageSpace))
        return imageSpace;
    const int ps = int(profile->dataColorSpace());
    if (ps == kCMYK)
        return kCMYK;
    if (isMulti(ps) && channelsOf(ps) <= channelsOf(imageSpace))
        return ps;
    return imageSpace;
}

void floatsToWords(const float* in, quint16* out, quint64 count)
{
    for (quint64 i = 0; i < count; ++i) {
        const float f = in[i];
        out[i] = std::isnan(f) ? 0 : quint16(std::floor(std::min(1.0f, std::max(0.0f, f)) * 65535.0f + 0.5f));
    }
}

bool floatsToWords(const RawImage& floats, RawImage& words)
{
    const quint16 channels = floats.getChannels();
    words.allocate(floats.getWidth(), floats.getHeight(), channels, 16, nullptr, nullptr, 0, 0);
    if (words.getSampleType() != 2)
        return false;
    floatsToWords(floats.getRow32(0), words.getRow16(0),
                  quint64(floats.getWidth()) * quint64(floats.getHeight()) * quint64(channels));
    return true;
}

Chain::Chain(const Qv_ColorProfileIF& from, const Qv_ColorProfileIF* work, int workIntent,
             const Qv_ColorProfileIF& to, int intent, double temperature, bool whiteD50)
{
    _first = work ? makeMatch(from, *work, workIntent) : makeMatch(from, to, intent);
    if (work) {
        _second = makeMatch(*work, to, intent);
        _workSpace = int(work->dataColorSpace());
    }
    if (_first && from.isDCP())
        _first->setTemperature(temperature);
    Qv_ColorMatchIF* last = work ? _second.get() : _first.get();
    if (last && whiteD50 && intent != 3)
        last->setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
}

Chain::~Chain() = default;

bool Chain::isValid() const
{
    return _first && (_workSpace == 0 || _second);
}

bool Chain::match(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination)
{
    if (!isValid())
        return false;
    if (!_second)
        return _first->matchImage(source, destination, nullptr);
    // The image between the two steps is kept for the next image of the same size.
    if (!_between || _between->width() != source.width() || _between->height() != source.height()) {
        const int ws = _workSpace;
        _between.reset(Qv_ColorImageIF::createColorImage(source.width(), source.height(), Space(ws),
                                                         isMulti(ws) ? 8 : 16, channelsOf(ws), 0, false));
    }
    return _between && _first->matchImage(source, *_between, nullptr) &&
           _second->matchImage(*_between, destination, nullptr);
}

bool matchThroughWork(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination, const Qv_ColorProfileIF& from,
                      const Qv_ColorProfileIF* work, int workIntent, const Qv_ColorProfileIF& to, int intent,
                      double temperature)
{
    Chain chain(from, work, workIntent, to, intent, temperature, true);
    return chain.match(source, destination);
}

std::unique_ptr<Qv_ColorImageIF> sourceRows(const RawImage& image, const SourceRows& how, int startY, int rows,
                                            std::vector<quint16>& scratch)
{
    using ImagePtr = std::unique_ptr<Qv_ColorImageIF>;
    const int width = int(image.getWidth());
    const int channels = image.getChannels();
    const int type = image.getSampleType();
    if (startY < 0 || rows < 1 || quint64(startY) + quint64(rows) > image.getHeight())
        return nullptr;
    if (how.spectral) {
        scratch.resize(size_t(width) * size_t(rows) * 3);
        for (int y = 0; y < rows; ++y)
            if (!Qv_Tarvik_SpectralPixel::rowToXYZ(image, uint(startY + y), how.observer, how.illuminantIndex,
                                                   how.illuminantSpectrumLoaded,
                                                   scratch.data() + size_t(y) * size_t(width) * 3))
                return nullptr;
        return ImagePtr(Qv_ColorImageIF::createColorImage(scratch.data(), width, rows, Qv_ColorProfileIF::csXYZ, 16,
                                                          3, 0, false));
    }
    void* pixels = const_cast<uchar*>(image.getRow8(uint(startY)));
    if (type == 3) {
        const quint64 count = quint64(width) * quint64(rows) * quint64(channels);
        scratch.resize(size_t(count));
        floatsToWords(image.getRow32(uint(startY)), scratch.data(), count);
        pixels = scratch.data();
    }
    return ImagePtr(Qv_ColorImageIF::createColorImage(pixels, width, rows, Space(how.space), type == 1 ? 8 : 16,
                                                      channels, 0, false));
}

int bandCount(int width, int height, const std::vector<int>& inputChannels, int minimumRows)
{
    const long long whole = (long long)(std::max(0, width)) * std::max(0, height);
    long long least = 0;
    for (int channels : inputChannels) {
        const long long threshold = Qv_ColorWorldIF::precalculatedImagePixels(channels);
        if (whole >= threshold)
            least = std::max(least, threshold);
    }
    const long long rows = std::max<long long>({width > 0 ? (least + width - 1) / width : 1, minimumRows, 1});
    // Even bands of at least `rows` rows each: the height divided by it, rounded down.
    return int(std::max<long long>(1, height / rows));
}

} // namespace Qv_Tarvik_ConversionSteps
