/*
 * Builds the point clouds that an image tab's gamut view draws. calculateRawCloud samples about
 * ten thousand evenly spaced pixels of the shown picture into a one-row image. calculateImageCloud
 * turns that row into Lab through the image's source profile. calculateResultCloud carries the row
 * through the set-up's work and output profiles before measuring it as Lab. The raw cloud has to
 * be made first, because both other clouds come out empty while _clouds.sampledImage is null or
 * empty. For a spectral image the row already holds 16-bit Lab, weighed under the light recorded
 * in _cloudsLight, so the image cloud only decodes it.
 */
#include "app/collection/Qv_Tarvik_ImageMatcher.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/collection/Qv_Tarvik_ImageMatcherProfiles.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "app/pipeline/Qv_Tarvik_SpectralRows.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/ConnectionWhite.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"

#include <QMutexLocker>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// The colour clouds of an image tab's gamut view: a sample of the shown pixels, their colours
// in the image's profile and as the result shows them.

using Space = Qv_ColorProfileIF::eColorSpace;
using Parameter = Qv_Tarvik_ImageParameter;
using Profile = std::unique_ptr<Qv_ColorProfileIF>;
using Qv_Tarvik_ImageMatcherProfiles::openProfile;
using Qv_Tarvik_SetUpProfile::imageProfileOf;

namespace {

// Reference white for turning XYZ into Lab, and for the media white given to the final match.
const Qv_ColorimetryIF::xyzColor kD50 = ConnectionWhite::d50();

// Reads channel k of pixel column in row 0. memcpy copies the two bytes without treating the
// sample address as a quint16 object.
quint16 word(const Qv_ColorImageIF& image, int column, int k)
{
    quint16 v;
    std::memcpy(&v, image.data(0, column, k), 2);
    return v;
}

// Lab of every pixel of a 16-bit XYZ image (1.0 at 0x8000) against D50.
QList<Qv_ColorimetryIF::LabColor> labOfXYZ(const Qv_ColorImageIF& xyz)
{
    QList<Qv_ColorimetryIF::LabColor> cloud;
    for (int x = 0; x < xyz.width(); ++x) {
        // Example: a stored word of 16384 gives 0.5 and one of 32768 gives 1.0, so Y at 1.0
        // becomes L 100 against D50.
        const Qv_ColorimetryIF::xyzColor c = {word(xyz, x, 0) / 32768.0, word(xyz, x, 1) / 32768.0,
                                              word(xyz, x, 2) / 32768.0};
        cloud.append(c.toLab(kD50));
    }
    return cloud;
}

// The sampled pixels as a one-row image in the source profile's terms: a multichannel image
// read through a CMYK profile, or through one of no more channels, takes the profile's space.
Qv_ColorImageIF* sampleRow(Qv_ColorImageIF& sampled, Space imageSpace, const Qv_ColorProfileIF& source)
{
    // Example: a six-channel image read through a CMYK profile, or through a five-channel profile,
    // is relabelled to the profile's space; a seven-channel profile leaves the sampled image's own
    // space.
    Space space = sampled.colorSpace();
    const Space p = source.dataColorSpace();
    if (Qv_ColorProfileIF::isMultiChannelSpace(imageSpace) &&
        (p == Qv_ColorProfileIF::csCMYK ||
         (Qv_ColorProfileIF::isMultiChannelSpace(p) &&
          Qv_ColorProfileIF::colorChannelsFromSpace(p) <= Qv_ColorProfileIF::colorChannelsFromSpace(imageSpace))))
        space = p;
    // The new image is made from the sampled image's data pointer, width, bit depth and channel
    // count, one row high; only its colour space label may differ.
    return Qv_ColorImageIF::createColorImage(sampled.data(0), sampled.width(), 1, space, sampled.bitsPerChannel(),
                                             sampled.channels(), 0, false);
}

} // namespace

void Qv_Tarvik_ImageMatcher::calculateRawCloud()
{
    // The old sample is dropped first, so every early return below leaves no sample and both other
    // clouds come out empty.
    delete _clouds.sampledImage;
    _clouds.sampledImage = nullptr;
    QMutexLocker lock(&_shown.mutex);
    const RawImage& raw = shownPixels();
    const int w = int(raw.getWidth());
    const int h = int(raw.getHeight());
    if (raw.getSampleType() == 0 || w == 0 || h == 0)
        return;
    // Sample type 3 gives 32 bits per channel, type 1 gives 8, and any other nonzero type gives
    // 16.
    const int bits = raw.getSampleType() == 3 ? 32 : raw.getSampleType() == 1 ? 8 : 16;
    const int channels = raw.getChannels();
    std::unique_ptr<Qv_ColorImageIF> wrapper(
        Qv_ColorImageIF::createColorImage(raw._data, w, h, _shown.colorSpace, bits, channels, 0, false));
    if (!wrapper)
        return;
    // The grid step g aims at about 10000 samples. Example: 4000 by 3000 gives q of about 34.64,
    // so g is 35, x0 is 5 and y0 is 12, giving 115 columns by 86 rows, which is 9890 samples. At
    // or below 10000 pixels every pixel is taken.
    const double q = std::sqrt(double(w) * h / 10000.0);
    int g = 1, x0 = 0, y0 = 0;
    if (q > 1.0) {
        g = qRound(q);
        // The offsets centre the grid by splitting the leftover w % g and h % g pixels between
        // both edges.
        x0 = (w % g) / 2;
        y0 = (h % g) / 2;
    }
    // Ceiling division counts exactly the positions the loops below visit, so the sample row is
    // filled to its last pixel.
    const int columns = (w - x0 + g - 1) / g;
    const int rows = (h - y0 + g - 1) / g;
    const bool spectral = _imageParameter.imageType() == Parameter::imageTypeSpectral;
    // Spectral samples are stored as three 16-bit Lab channels instead of their bands; other
    // images keep their raw pixel layout.
    _clouds.sampledImage = spectral ? Qv_ColorImageIF::createColorImage(columns * rows, 1, Qv_ColorProfileIF::csLab, 16, 3, 0,
                                                                 false)
                             : Qv_ColorImageIF::createColorImage(columns * rows, 1, _shown.colorSpace, bits, channels, 0,
                                                                 false);
    if (!_clouds.sampledImage)
        return;
    // Bytes of one whole pixel, used both for copying it and for comparing it with the previous
    // sample.
    const size_t pixelBytes = size_t(raw.getBytesPerSample()) * channels;
    if (!spectral) {
        int i = 0;
        for (int y = y0; y < h; y += g)
            for (int x = x0; x < w; x += g)
                std::memcpy(_clouds.sampledImage->data(0, i++, 0), raw.getPixel8(uint(x), uint(y)), pixelBytes);
        return;
    }

    // Under the light the picture is weighed under, as the folder holds it now.
    takeLight();
    // Records which light this cloud was weighed under, as taken just above.
    _cloudsLight = _lightTaken;
    const QString lightFailure = _light->failure();
    setLightFailure(lightFailure);
    // Colours weighed under another light than the one chosen make no cloud.
    if (!lightFailure.isEmpty()) {
        delete _clouds.sampledImage;
        _clouds.sampledImage = nullptr;
        return;
    }
    const Qv_Tarvik_SpectralPixel::SpectralLight light =
        Qv_Tarvik_SpectralPixel::lightFor(_imageParameter.imageObserver(), _imageParameter.imageIlluminant(),
                                          _light->spectrum());
    // Only the most recent distinct pixel is cached, so a run of identical samples, as in a flat
    // area, is weighed once.
    std::vector<uchar> previous;
    quint16 previousLab[3] = {0, 0, 0};
    int i = 0;
    for (int y = y0; y < h; y += g)
        for (int x = x0; x < w; x += g, ++i) {
            const uchar* p = raw.getPixel8(uint(x), uint(y));
            // The starting value is L 0, with a and b at their neutral code 32768.
            quint16 lab16[3] = {0, 32768, 32768};
            if (!previous.empty() && std::memcmp(previous.data(), p, pixelBytes) == 0) {
                std::memcpy(lab16, previousLab, sizeof lab16);
            } else {
                XYZCol xyz;
                if (!Qv_Tarvik_SpectralPixel::pixelToXYZ(Qv_Tarvik_SpectralPixel::rowOf(raw, uint(y)), uint(x), light, &xyz)) {
                    // Colours that cannot be weighted make no cloud, rather than one of black.
                    delete _clouds.sampledImage;
                    _clouds.sampledImage = nullptr;
                    return;
                }
                LABCol lab = {0.0f, 0.0f, 0.0f};
                XYZ2Lab(&xyz, &lab);
                // L spans 0 to 100 over 0 to 65535, while a and b map 128 to 32767 around 32768,
                // all clamped. Example: L 50 gives 32768, a 64 gives 16384 + 32768 = 49152, and a
                // of -129 clamps to 0.
                lab16[0] = quint16(std::max(0, std::min(65535, qRound(lab.L * 65535.0 / 100.0))));
                lab16[1] = quint16(std::max(0, std::min(65535, qRound(lab.a * 32767.0 / 128.0) + 32768)));
                lab16[2] = quint16(std::max(0, std::min(65535, qRound(lab.b * 32767.0 / 128.0) + 32768)));
                // This pixel's bytes and its Lab are kept for comparison with the next sample.
                previous.assign(p, p + pixelBytes);
                std::memcpy(previousLab, lab16, sizeof lab16);
            }
            // Each Lab word goes into channel k of column i in the single row.
            for (int k = 0; k < 3; ++k)
                std::memcpy(_clouds.sampledImage->data(0, i, k), &lab16[k], 2);
        }
}

void Qv_Tarvik_ImageMatcher::calculateImageCloud()
{
    // Cleared first, so every early return leaves an empty cloud.
    _clouds.image.clear();
    if (!_clouds.sampledImage || _clouds.sampledImage->width() < 1 || _clouds.sampledImage->height() < 1)
        return;
    Profile parameterProfile(imageProfileOf(_imageParameter, _shown.cameraMatrixProfile.get()));
    Profile labProfile(openProfile(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false)));
    Profile xyzProfile(Qv_ColorProfileIF::createXYZProfile());
    const int t = _imageParameter.imageType();
    // The sampled pixels of a spectral image are Lab already.
    const Qv_ColorProfileIF* source = Qv_Tarvik_FileReading::reader(
        t, _shown.colorSpace, _shown.embeddedProfile, offered(parameterProfile.get(), labProfile.get()));
    if (!xyzProfile || !source)
        return;
    if (t == Parameter::imageTypeSpectral) {
        // Decoding inverts the encoding in calculateRawCloud: a word of 49152 gives (1.5 - 1) *
        // 128 = 64.
        for (int x = 0; x < _clouds.sampledImage->width(); ++x)
            _clouds.image.append({word(*_clouds.sampledImage, x, 0) / 65535.0 * 100.0,
                                (word(*_clouds.sampledImage, x, 1) / 32768.0 - 1.0) * 128.0,
                                (word(*_clouds.sampledImage, x, 2) / 32768.0 - 1.0) * 128.0});
        return;
    }
    // Non-spectral pixels go straight to XYZ through the source profile with intent 1, balanced by
    // the shown picture's white-balance factors. If any step fails, the cloud stays empty.
    std::unique_ptr<Qv_ColorImageIF> wrapper(sampleRow(*_clouds.sampledImage, _shown.colorSpace, *source));
    std::unique_ptr<Qv_ColorImageIF> xyz(
        Qv_ColorImageIF::createColorImage(_clouds.sampledImage->width(), 1, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    std::unique_ptr<Qv_ColorMatchIF> match(Qv_ColorMatchIF::createColorMatch(
        *source, *xyzProfile, Qv_ColorWorldIF::eRenderingIntent(1), Qv_ColorMatchIF::c_blackPointComp_auto,
        Qv_ColorMatchIF::c_blackPointComp_auto));
    if (wrapper && xyz && match && match->matchImage(*wrapper, *xyz, _shown.whiteBalance.constData()))
        _clouds.image = labOfXYZ(*xyz);
}

void Qv_Tarvik_ImageMatcher::calculateResultCloud()
{
    // Cleared first, so every early return leaves an empty cloud.
    _clouds.result.clear();
    if (!_clouds.sampledImage || _clouds.sampledImage->width() < 1 || _clouds.sampledImage->height() < 1)
        return;
    const int t = _imageParameter.imageType();
    const int outputType = _imageParameter.outputType();
    Profile parameterProfile(imageProfileOf(_imageParameter, _shown.cameraMatrixProfile.get()));
    Profile workProfile(_imageParameter.useWorkProfile() ? openProfile(_imageParameter.workProfilePath()) : nullptr);
    Profile labProfile(openProfile(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false)));
    Profile xyzProfile(Qv_ColorProfileIF::createXYZProfile());
    // An output profile takes part only when it is active and the output type is neither of the
    // two spot types and not above the monitor type.
    Profile outputProfile(_imageParameter.useOutputProfile() &&
                                  outputType != Parameter::outputTypeCMYKandSpots &&
                                  outputType != Parameter::outputTypeSpotsOnly && outputType <= Parameter::outputTypeMonitor
                              ? openProfile(_imageParameter.outputProfilePath())
                              : nullptr);
    // No cloud without a profile the set-up names, as no picture.
    const QString unusable =
        Qv_Tarvik_SetUpProfile::unusableProfile(_imageParameter, workProfile.get(), outputProfile.get());
    if (!unusable.isEmpty())
        return;
    // The sampled pixels of a spectral image are Lab already.
    const Qv_ColorProfileIF* source = Qv_Tarvik_FileReading::reader(
        t, _shown.colorSpace, _shown.embeddedProfile, offered(parameterProfile.get(), labProfile.get()));
    if (!xyzProfile || !source)
        return;
    std::unique_ptr<Qv_ColorImageIF> wrapper(sampleRow(*_clouds.sampledImage, _shown.colorSpace, *source));
    std::unique_ptr<Qv_ColorImageIF> xyz(
        Qv_ColorImageIF::createColorImage(_clouds.sampledImage->width(), 1, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    if (!wrapper || !xyz)
        return;
    // The row carries the source profile, so the work or output conversion knows what it converts
    // from.
    wrapper->setColorProfile(source);
    std::unique_ptr<Qv_ColorImageIF> worked;
    std::unique_ptr<Qv_ColorImageIF> output;
    // last follows the newest stage: source, then work, then output. A conversion that fails
    // leaves it null, which ends the cloud.
    const Qv_ColorImageIF* last = wrapper.get();
    if (workProfile) {
        worked.reset(wrapper->createMatched(*workProfile, Qv_ColorWorldIF::eRenderingIntent(_imageParameter.workRenderIntent()),
                                            nullptr));
        last = worked.get();
    }
    if (outputProfile && last) {
        const int intent = _imageParameter.outputRenderIntent();
        // Intent 3 gives the output conversion no D50 white; any other intent passes D50.
        output.reset(last->createMatched(*outputProfile, Qv_ColorWorldIF::eRenderingIntent(intent),
                                         intent == 3 ? nullptr : &kD50));
        last = output.get();
    }
    if (!last || !last->colorProfile())
        return;
    // The final match to XYZ uses the output intent when an output profile was applied, and intent
    // 1 otherwise.
    const int intent = outputProfile ? _imageParameter.outputRenderIntent() : 1;
    std::unique_ptr<Qv_ColorMatchIF> match(Qv_ColorMatchIF::createColorMatch(
        *last->colorProfile(), *xyzProfile, Qv_ColorWorldIF::eRenderingIntent(intent),
        Qv_ColorMatchIF::c_blackPointComp_auto, Qv_ColorMatchIF::c_blackPointComp_auto));
    if (!match)
        return;
    // Outside intent 3, the match's input media white is set to D50, the same white labOfXYZ uses.
    if (intent != 3)
        match->setInputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
    if (match->matchImage(*last, *xyz, _shown.whiteBalance.constData()))
        _clouds.result = labOfXYZ(*xyz);
}
