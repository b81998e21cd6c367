/*
 * Builds the colour conversion of an image pipeline. Chain joins a source profile, an optional
 * working space and a target as one or two colour matches. BandMatcher serves band-by-band runs:
 * prepare tries one shared transform-cache link for every worker and otherwise makes one Chain per
 * worker, and convert then wraps a band through sourceRows, matches it and fixes up the Lab or
 * multi-ink encoding. prepare must run before match or convert. Helpers turn float samples into
 * 16-bit words, estimate white-balance factors and choose a band count.
 */
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"

#include "app/pipeline/Qv_Tarvik_SpaceNumbers.h"
#include "app/pipeline/Qv_Tarvik_SpectralRows.h"
#include "colour/pipeline/Qv_Tarvik_SpectralPixel.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/ConnectionWhite.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"
#include "image/core/RawImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using Space = Qv_ColorProfileIF::eColorSpace;
using Match = std::unique_ptr<Qv_ColorMatchIF>;

using namespace Qv_Tarvik_SpaceNumbers;

// Both black-point compensation arguments are automatic; Chain::isValid treats a null result as a
// failed step.
Match makeMatch(const Qv_ColorProfileIF& from, const Qv_ColorProfileIF& to, int intent)
{
    return Match(Qv_ColorMatchIF::createColorMatch(from, to, Qv_ColorWorldIF::eRenderingIntent(intent),
                                                   Qv_ColorMatchIF::c_blackPointComp_auto,
                                                   Qv_ColorMatchIF::c_blackPointComp_auto));
}

// Written as the media white point of the last step when a D50 white is asked for.
const Qv_ColorimetryIF::xyzColor kD50 = ConnectionWhite::d50();

} // namespace

namespace Qv_Tarvik_ConversionSteps {

// Only multichannel image spaces are changed. A CMYK profile makes the image CMYK, and a
// multichannel profile replaces the image's space when it has no more channels than the image. A
// 7-channel profile on a 6-channel image leaves the image's space as it is.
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
        // The sample is clamped to 0..1, scaled and rounded half up: 0.5 gives 32767.5 + 0.5,
        // floored to 32768; -0.2 gives 0 and 1.3 gives 65535. NaN becomes 0.
        out[i] = std::isnan(f) ? 0 : quint16(std::floor(std::min(1.0f, std::max(0.0f, f)) * 65535.0f + 0.5f));
    }
}

bool floatsToWords(const RawImage& floats, RawImage& words)
{
    const quint16 channels = floats.getChannels();
    words.allocate(floats.getWidth(), floats.getHeight(), channels, 16);
    // Sample type 2 is the 16-bit layout this conversion writes; any other result of allocate is
    // reported as failure.
    if (words.getSampleType() != 2)
        return false;
    // All rows are handled as one run starting at row 0, width × height × channels samples long.
    floatsToWords(floats.getRow32(0), words.getRow16(0),
                  quint64(floats.getWidth()) * quint64(floats.getHeight()) * quint64(channels));
    return true;
}

QVector<double> whiteBalance(const RawImage& image, int colorSpace)
{
    QVector<double> factors(3, 1.0);
    const int bits = image.getBitsPerSample();
    // Only RGB images with 9 to 16 bits and at least one pixel are measured; every other image
    // keeps the neutral 1, 1, 1.
    if (image.getSampleType() == 0 || image.getWidth() == 0 || image.getHeight() == 0 || bits <= 8 || bits > 16 ||
        colorSpace != int(Qv_ColorProfileIF::csRGB))
        return factors;
    const std::unique_ptr<Qv_ColorImageIF> wrapper(Qv_ColorImageIF::createColorImage(
        const_cast<uchar*>(image.getRow8(0)), int(image.getWidth()), int(image.getHeight()), Qv_ColorProfileIF::csRGB,
        16, image.getChannels(), 0, false));
    double f[3] = {1.0, 1.0, 1.0};
    // The factors are taken only when the estimate succeeds, so a failed estimate leaves them
    // neutral.
    if (wrapper && wrapper->autoWhiteBalance(f))
        factors = {f[0], f[1], f[2]};
    return factors;
}

Chain::Chain(const Qv_ColorProfileIF& from, const Qv_ColorProfileIF* work, int workIntent,
             const Qv_ColorProfileIF& to, int intent, double temperature, bool whiteD50,
             const QVector<double>& whiteBalance)
    : _whiteBalance(whiteBalance)
{
    // With a working space the first step goes from the source into it at workIntent and the
    // second from it to the target at intent; without one, a single step goes straight to the
    // target at intent.
    _first = work ? makeMatch(from, *work, workIntent) : makeMatch(from, to, intent);
    if (work) {
        _second = makeMatch(*work, to, intent);
        _workSpace = int(work->dataColorSpace());
    }
    // The colour temperature is given only to a source that is a camera (DCP) profile.
    if (_first && from.isDCP())
        _first->setTemperature(temperature);
    Qv_ColorMatchIF* last = work ? _second.get() : _first.get();
    // The D50 white is set on whichever step writes the target: the second when there is a working
    // space, otherwise the first. Intent 3 never gets it.
    if (last && whiteD50 && intent != 3)
        last->setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
}

Chain::~Chain() = default;

bool Chain::isValid() const
{
    // When a working space was set, the second step must exist as well.
    return _first && (_workSpace == 0 || _second);
}

void Chain::setImagePixels(long long pixels)
{
    // Every step is told the size of the whole image, so each one picks its path from that size
    // rather than from the band it is given.
    for (const auto& step : {_first.get(), _second.get()})
        if (step)
            step->setImagePixels(pixels);
}

bool Chain::match(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination)
{
    if (!isValid())
        return false;
    // One factor per channel of the source, or none.
    const double* neutral = _whiteBalance.size() >= source.channels() ? _whiteBalance.constData() : nullptr;
    if (!_second)
        return _first->matchImage(source, destination, neutral);
    // The image between the two steps is kept for the next image of the same size.
    if (!_between || _between->width() != source.width() || _between->height() != source.height()) {
        const int ws = _workSpace;
        _between.reset(Qv_ColorImageIF::createColorImage(source.width(), source.height(), Space(ws),
                                                         isMulti(ws) ? 8 : 16, channelsOf(ws), 0, false));
    }
    return _between && _first->matchImage(source, *_between, neutral) &&
           _second->matchImage(*_between, destination, nullptr);
}

// The chain's links for the transform cache, with the profiles they point to.
struct BandMatcher::Shared
{
    std::unique_ptr<Qv_ColorProfileIF> target; // `to` with a D50 media white, where asked for
    // In order: source, the working space if there is one, then the target.
    std::vector<Qv_ChainLink> links;
    // Chosen in prepare from the image's pixel count.
    Qv_TransformCache::Precision precision = Qv_TransformCache::Precision::precalculated;
};

// At least one worker, so that there is always one scratch buffer and one chain to use.
BandMatcher::BandMatcher(const ChainSetup& setup, int threads) : _setup(setup), _threads(std::max(1, threads))
{}

BandMatcher::~BandMatcher() = default;

bool BandMatcher::isShared() const
{
    // True when prepare settled on a single transform-cache link for all workers instead of
    // per-worker chains.
    return _shared != nullptr;
}

bool BandMatcher::prepare(const RawImage& image, const SourceRows& how, int destinationSpace,
                          int destinationBits, int destinationChannels)
{
    // Earlier state is dropped first, so a prepare that fails leaves neither path behind, and
    // convert then returns false.
    _shared.reset();
    _chains.clear();
    _how = how;
    _destinationSpace = destinationSpace;
    _destinationBits = destinationBits;
    _destinationChannels = destinationChannels;
    // One scratch buffer per worker, because workers convert bands at the same time and each one
    // resizes its own.
    _scratch.assign(size_t(_threads), {});
    const ChainSetup& c = _setup;
    if (!c.from || !c.to)
        return false;
    // One pixel of each layout, to try the shared transform on.
    RawImage pixel;
    pixel.allocate(1, 1, image.getChannels(), image.getBitsPerSample());
    if (pixel.getSampleType() == 0)
        return false;
    // The test pixel is zeroed, so the trial conversion reads defined values.
    std::memset(pixel.getRow8(0), 0, pixel.getBytesPerRow());
    std::vector<quint16> scratch;
    const std::unique_ptr<Qv_ColorImageIF> sampleSource = sourceRows(pixel, how, 0, 1, scratch);
    // For example, 4 channels at 16 bits make 8 bytes; bit depths below 8 still take one byte per
    // channel.
    std::vector<unsigned char> out(size_t(std::max(0, destinationChannels)) *
                                   size_t(std::max(8, destinationBits) / 8));
    const std::unique_ptr<Qv_ColorImageIF> sampleDestination(Qv_ColorImageIF::createColorImage(
        out.data(), 1, 1, Space(destinationSpace), destinationBits, destinationChannels, 0, false));
    if (!sampleSource || !sampleDestination)
        return false;
    // Camera profiles are no ICC profiles; between the two steps a multichannel working space
    // is held in 8 bits, which one transform cannot give; CIELab pixels keep the colour match's
    // own encoding, which the readouts show.
    const auto joins = [](const Qv_ColorProfileIF* p) {
        const int space = int(p->dataColorSpace());
        return !p->isDCP() && !isMulti(space) && space != kLab;
    };
    // The shared path needs every profile in the chain to pass this test.
    const bool linkable = joins(c.from) && joins(c.to) && (!c.work || joins(c.work));
    if (linkable) {
        auto shared = std::make_unique<Shared>();
        const Qv_ColorProfileIF* to = c.to;
        if (c.whiteD50 && c.intent != 3) {
            // The target is copied so that the D50 white can be set without changing the caller's
            // profile.
            shared->target.reset(Qv_ColorProfileIF::createProfile(*c.to));
            int error = 0;
            if (shared->target &&
                shared->target->setXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50, &error))
                to = shared->target.get();
            else
                to = nullptr;
        }
        const auto link = [](const Qv_ColorProfileIF* profile, int intent) {
            return Qv_ChainLink{profile, Qv_ColorWorldIF::eRenderingIntent(intent),
                                Qv_ColorMatchIF::c_blackPointComp_auto,
                                Qv_ColorMatchIF::c_blackPointComp_auto};
        };
        shared->links.push_back(link(c.from, 0));
        if (c.work)
            shared->links.push_back(link(c.work, c.workIntent));
        shared->links.push_back(link(to, c.intent));
        // As the colour match: small images through the exact pipeline, the rest the table.
        const int space = int(c.from->dataColorSpace());
        // Below the precalculation threshold for the source's channel count the exact pipeline is
        // used; at or above it, the table.
        const bool exact = c.imagePixels < Qv_ColorWorldIF::precalculatedImagePixels(channelsOf(space));
        shared->precision =
            exact ? Qv_TransformCache::Precision::exact : Qv_TransformCache::Precision::precalculated;
        // The link is tried on the single test pixel, and any failure falls through to the
        // per-worker chains.
        if (to && Qv_TransformCache::convertImage(shared->links, *sampleSource, *sampleDestination,
                                                  shared->precision, 1)) {
            _shared = std::move(shared);
            return true;
        }
    }
    // One chain per worker, because a chain keeps its own intermediate image between calls.
    for (int t = 0; t < _threads; ++t) {
        _chains.push_back(std::make_unique<Chain>(*c.from, c.work, c.workIntent, *c.to, c.intent,
                                                  c.temperature, c.whiteD50, c.whiteBalance));
        if (!_chains.back()->isValid()) {
            // If any one chain is invalid, no chain is kept.
            _chains.clear();
            return false;
        }
        // Each band as the whole image: a band's own size would choose the path by where the
        // image was cut.
        _chains.back()->setImagePixels(c.imagePixels);
    }
    return true;
}

bool BandMatcher::match(int worker, const Qv_ColorImageIF& source, Qv_ColorImageIF& destination)
{
    if (_shared)
        return Qv_TransformCache::convertImage(_shared->links, source, destination, _shared->precision, 1);
    if (worker < 0 || size_t(worker) >= _chains.size())
        return false;
    return _chains[size_t(worker)]->match(source, destination);
}

bool BandMatcher::convert(int worker, const RawImage& image, int firstRow, int rows, unsigned char* out)
{
    // The worker number must be one that prepare made scratch space for.
    if (worker < 0 || size_t(worker) >= _scratch.size())
        return false;
    const std::unique_ptr<Qv_ColorImageIF> source = sourceRows(image, _how, firstRow, rows, _scratch[size_t(worker)]);
    const std::unique_ptr<Qv_ColorImageIF> destination(
        Qv_ColorImageIF::createColorImage(out, int(image.getWidth()), rows, Space(_destinationSpace),
                                          _destinationBits, _destinationChannels, 0, false));
    if (!source || !destination || !match(worker, *source, *destination))
        return false;
    if (_destinationSpace == kLab)
        return destination->convertLab_ICC2CIE();
    // Separated files of more than four inks hold those past the fourth inverted, as the
    // image reader takes them.
    return !isMulti(_destinationSpace) || _destinationChannels <= 4 || destination->invert(4, -1);
}

bool matchThroughWork(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination, const Qv_ColorProfileIF& from,
                      const Qv_ColorProfileIF* work, int workIntent, const Qv_ColorProfileIF& to, int intent,
                      double temperature)
{
    // A fresh chain is made for each call, so nothing is reused from one image to the next.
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
    // The band must lie inside the image; an empty band or one running past the last row gives
    // null.
    if (startY < 0 || rows < 1 || quint64(startY) + quint64(rows) > image.getHeight())
        return nullptr;
    if (how.spectral) {
        // Spectral rows become three 16-bit XYZ values per pixel under how.light; a row that fails
        // to convert makes the whole band null.
        scratch.resize(size_t(width) * size_t(rows) * 3);
        for (int y = 0; y < rows; ++y)
            if (!Qv_Tarvik_SpectralPixel::rowToXYZ(Qv_Tarvik_SpectralPixel::rowOf(image, uint(startY + y)), how.light,
                                                   scratch.data() + size_t(y) * size_t(width) * 3))
                return nullptr;
        return ImagePtr(Qv_ColorImageIF::createColorImage(scratch.data(), width, rows, Qv_ColorProfileIF::csXYZ, 16,
                                                          3, 0, false));
    }
    void* pixels = const_cast<uchar*>(image.getRow8(uint(startY)));
    // Float samples (type 3) are turned into 16-bit words in scratch: 1000 pixels × 64 rows × 3
    // channels need 192000 words. 8-bit rows (type 1) and 16-bit rows are passed on as they are
    // stored.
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
    // least becomes the largest precalculation threshold that the whole image reaches, for any of
    // the input channel counts; 0 when it reaches none.
    for (int channels : inputChannels) {
        const long long threshold = Qv_ColorWorldIF::precalculatedImagePixels(channels);
        if (whole >= threshold)
            least = std::max(least, threshold);
    }
    // Rows per band are least divided by the width and rounded up, with at least minimumRows and
    // at least 1. With a threshold of 100000 and a width of 1000 that is 100 rows, so a height of
    // 950 gives 9 bands. A height of 0 still gives 1.
    const long long rows = std::max<long long>({width > 0 ? (least + width - 1) / width : 1, minimumRows, 1});
    // Even bands of at least `rows` rows each: the height divided by it, rounded down.
    return int(std::max<long long>(1, height / rows));
}

} // namespace Qv_Tarvik_ConversionSteps
