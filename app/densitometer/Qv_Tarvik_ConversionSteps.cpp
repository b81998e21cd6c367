#include "app/densitometer/Qv_Tarvik_ConversionSteps.h"

#include "colour/maths/FourCC.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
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

bool floatsToWords(const RawImage& floats, RawImage& words)
{
    const quint16 channels = floats.getChannels();
    words.allocate(floats.getWidth(), floats.getHeight(), channels, 16, nullptr, nullptr, 0, 0);
    if (words.getSampleType() != 2)
        return false;
    const quint64 n = quint64(floats.getWidth()) * quint64(floats.getHeight()) * quint64(channels);
    const float* in = floats.getRow32(0);
    quint16* out = words.getRow16(0);
    for (quint64 i = 0; i < n; ++i) {
        const float f = in[i];
        out[i] = std::isnan(f) ? 0 : quint16(std::floor(std::min(1.0f, std::max(0.0f, f)) * 65535.0f + 0.5f));
    }
    return true;
}

bool matchThroughWork(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination, const Qv_ColorProfileIF& from,
                      const Qv_ColorProfileIF* work, int workIntent, const Qv_ColorProfileIF& to, int intent,
                      double temperature)
{
    if (!work) {
        Match m = makeMatch(from, to, intent);
        if (!m)
            return false;
        if (from.isDCP())
            m->setTemperature(temperature);
        if (intent != 3)
            m->setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
        return m->matchImage(source, destination, nullptr);
    }
    const int ws = int(work->dataColorSpace());
    std::unique_ptr<Qv_ColorImageIF> between(Qv_ColorImageIF::createColorImage(
        source.width(), source.height(), Space(ws), isMulti(ws) ? 8 : 16, channelsOf(ws), 0, false));
    Match m1 = makeMatch(from, *work, workIntent);
    Match m2 = makeMatch(*work, to, intent);
    if (!between || !m1 || !m2)
        return false;
    if (from.isDCP())
        m1->setTemperature(temperature);
    if (intent != 3)
        m2->setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
    return m1->matchImage(source, *between, nullptr) && m2->matchImage(*between, destination, nullptr);
}

} // namespace Qv_Tarvik_ConversionSteps
