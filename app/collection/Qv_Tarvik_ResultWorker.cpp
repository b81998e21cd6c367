#include "app/collection/Qv_Tarvik_ResultWorker.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/collection/Qv_Tarvik_MixStripWorker.h"
#include "app/pipeline/Qv_Tarvik_FileReading.h"
#include "app/pipeline/Qv_Tarvik_SpectralRows.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "app/pipeline/Qv_Tarvik_SpotMix.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/pipeline/Qv_Tarvik_CameraGamutMap.h"
#include "colour/pipeline/Qv_Tarvik_CameraView.h"
#include "colour/pipeline/Qv_Tarvik_ChainGamutMap.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/ConnectionWhite.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"
#include "colour/spots/SpotListIF.h"
#include "colour/maths/toolkit/UsableCores.h"

#include <QFile>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <QThread>

#include <cmath>
#include <functional>
#include <vector>

using Space = Qv_ColorProfileIF::eColorSpace;
using Intent = Qv_ColorWorldIF::eRenderingIntent;
using Parameter = Qv_Tarvik_ImageParameter;

namespace {

constexpr Space kRGB = Qv_ColorProfileIF::csRGB;
constexpr Space kCMYK = Qv_ColorProfileIF::csCMYK;
constexpr Space kXYZ = Qv_ColorProfileIF::csXYZ;
constexpr Space kLab = Qv_ColorProfileIF::csLab;
constexpr Space kNAME = Qv_ColorProfileIF::csNAME;
constexpr int kAbsolute = 3;
const Qv_ColorimetryIF::xyzColor kD50 = ConnectionWhite::d50();

Qv_ColorProfileIF* copyOf(const Qv_ColorProfileIF* profile)
{
    return profile ? Qv_ColorProfileIF::createProfile(*profile) : nullptr;
}

Qv_ColorMatchIF* makeMatch(const Qv_ColorProfileIF& from, const Qv_ColorProfileIF& to, int intent)
{
    return Qv_ColorMatchIF::createColorMatch(from, to, Intent(intent), Qv_ColorMatchIF::c_blackPointComp_auto,
                                             Qv_ColorMatchIF::c_blackPointComp_auto);
}

// A new image in a profile's data colour space: 8 bits for multichannel spaces, else 16.
Qv_ColorImageIF* imageInSpace(Space space, int width, int height)
{
    const int channels = Qv_ColorProfileIF::colorChannelsFromSpace(space);
    if (channels <= 0)
        return nullptr;
    return Qv_ColorImageIF::createColorImage(width, height, space,
                                             Qv_ColorProfileIF::isMultiChannelSpace(space) ? 8 : 16, channels, 0,
                                             false);
}

quint16 toWord(double v)
{
    const double r = v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); // halves away from zero
    return quint16(r < 0.0 ? 0.0 : r > 65535.0 ? 65535.0 : r);
}

} // namespace

// The source side of a conversion: the colour image the chain reads, its profile and the
// destination view of the result image.
struct Qv_Tarvik_ResultWorker::Source
{
    const Qv_ColorProfileIF* profile = nullptr;
    std::unique_ptr<Qv_ColorImageIF> image;
    std::unique_ptr<Qv_ColorImageIF> destination;
    std::vector<quint16> words; // 16-bit samples of a float image, or a spectral image's XYZ
};

namespace {

// A copy of the samples and the extra block, without the camera names and resolutions.
std::shared_ptr<const RawImage> samplesOf(const RawImage& scaledImage)
{
    auto copy = std::make_shared<RawImage>();
    if (scaledImage.getSampleType() != 0) {
        copy->allocate(scaledImage.getWidth(), scaledImage.getHeight(), scaledImage.getChannels(),
                       scaledImage.getBitsPerSample());
        if (copy->getSampleType() == scaledImage.getSampleType())
            copy->setData(scaledImage._data);
        else
            copy->freeData();
    }
    std::copy(scaledImage._extra, scaledImage._extra + RawImage::cExtraSize, copy->_extra);
    return copy;
}

} // namespace

Qv_Tarvik_ResultWorker::Qv_Tarvik_ResultWorker(
    const RawImage& scaledImage, Space colorSpace, const Parameter& parameter,
    const Qv_ColorProfileIF* sourceProfile, const Qv_ColorProfileIF* monitorProfile,
    const Qv_ColorProfileIF* spectralProfile, const Qv_ColorProfileIF* imageProfile,
    const QVector<double>& whiteBalance, const Qv_ColorProfileIF* workProfile,
    const Qv_ColorProfileIF* outputProfile, const QString& spotListPath, bool wantGamutWarningMap)
    : Qv_Tarvik_ResultWorker(samplesOf(scaledImage), colorSpace, parameter, sourceProfile, monitorProfile,
                             spectralProfile, imageProfile, whiteBalance, workProfile, outputProfile, spotListPath,
                             wantGamutWarningMap)
{
}

Qv_Tarvik_ResultWorker::Qv_Tarvik_ResultWorker(
    std::shared_ptr<const RawImage> scaledImage, Space colorSpace, const Parameter& parameter,
    const Qv_ColorProfileIF* sourceProfile, const Qv_ColorProfileIF* monitorProfile,
    const Qv_ColorProfileIF* spectralProfile, const Qv_ColorProfileIF* imageProfile,
    const QVector<double>& whiteBalance, const Qv_ColorProfileIF* workProfile,
    const Qv_ColorProfileIF* outputProfile, const QString& spotListPath, bool wantGamutWarningMap)
    : QObject(nullptr), m_shared(scaledImage ? std::move(scaledImage) : std::make_shared<const RawImage>()),
      m_image(*m_shared), m_colorSpace(colorSpace),
      // Only the map converts to Lab, and only spectral images come as XYZ.
      m_labProfile(wantGamutWarningMap ? Qv_ColorProfileIF::createProfile(
                                             Qv_Tarvik_ApplicationPaths::defaultProfilePath(kLab, false))
                                       : nullptr),
      m_xyzProfile(parameter.imageType() == Parameter::imageTypeSpectral
                       ? Qv_ColorProfileIF::createXYZProfile()
                       : nullptr),
      m_sourceProfile(copyOf(sourceProfile)), m_monitorProfile(copyOf(monitorProfile)),
      m_spectralProfile(copyOf(spectralProfile)), m_imageProfile(copyOf(imageProfile)),
      m_imageType(parameter.imageType()), m_colorTemp(parameter.imageColorTemp()),
      m_whiteBalance(whiteBalance), m_observer(parameter.imageObserver()),
      m_illuminant(parameter.imageIlluminant()),
      m_illuminantName(parameter.imageIlluminantName()), m_workProfile(copyOf(workProfile)),
      m_workIntent(parameter.workRenderIntent()), m_useOutputProfile(parameter.useOutputProfile()),
      m_outputType(parameter.outputType()), m_outputProfile(copyOf(outputProfile)),
      m_outputIntent(parameter.outputRenderIntent()), m_monitorIntent(parameter.monitorRenderIntent()),
      m_wantGamutWarningMap(wantGamutWarningMap), m_threads(usableCores())
{
    // The match reads the white-balance factors as one neutral per channel of an RGB source.
    while (m_whiteBalance.size() < 3)
        m_whiteBalance.append(1.0);

    const int channels = m_image.getChannels();
    m_mixChannels = std::min(int(parameter.spotNameList().size()), channels);
    if (m_colorSpace == kNAME)
        m_mixChannels = channels;
    m_activeChannels = new bool[std::max(1, m_mixChannels)]();
    const std::vector<bool>& active = parameter.channelActiveList();
    for (int i = 0; i < m_mixChannels; ++i)
        m_activeChannels[i] = size_t(i) < active.size() && active[size_t(i)];

    if (m_imageType == Parameter::imageTypeSpectral)
        m_illuminantSpectrum.reset(
            Qv_Tarvik_SpectralPixel::lightFileFor(m_observer, m_illuminant, m_illuminantName, &m_lightFailure));

    if (m_outputType == Parameter::outputTypeCMYKandSpots || m_outputType == Parameter::outputTypeSpotsOnly)
        prepareSpotList(parameter, spotListPath);
}

Qv_Tarvik_ResultWorker::~Qv_Tarvik_ResultWorker()
{
    if (!m_tempProfilePath.isEmpty() && QFile::exists(m_tempProfilePath))
        QFile::remove(m_tempProfilePath);
    delete[] m_activeChannels;
    delete m_spotList;
}

void Qv_Tarvik_ResultWorker::setThreadCount(int threads)
{
    m_threads = std::max(1, threads);
}

void Qv_Tarvik_ResultWorker::setLight(const SPECTRUM* light, const QString& failure)
{
    m_illuminantSpectrum.reset(light ? new SPECTRUM(*light) : nullptr);
    m_lightFailure = failure;
}

void Qv_Tarvik_ResultWorker::prepareSpotList(const Parameter& parameter, const QString& spotListPath)
{
    int processChannels = 0;
    QString processPath;
    std::unique_ptr<Qv_ColorProfileIF> written;
    if (m_outputType == Parameter::outputTypeCMYKandSpots) {
        // Spectra are no process colours: the set-up's profile stands for them.
        const Qv_ColorProfileIF* process =
            m_imageType == Parameter::imageTypeSpectral ? m_imageProfile.get() : readingProfile();
        if (process && process->path().isEmpty()) {
            // A profile made from bytes gets a file of its own for the spot list to open: a
            // private temporary file with a generated name, removed with the worker.
            QTemporaryFile file(Qv_Tarvik_ApplicationPaths::tempDirPath() + QStringLiteral("/tarvik-process-XXXXXX.icc"));
            file.setAutoRemove(false);
            if (file.open()) {
                m_tempProfilePath = file.fileName();
                file.close();
                if (process->save(m_tempProfilePath)) {
                    written.reset(Qv_ColorProfileIF::createProfile(m_tempProfilePath));
                    if (written && written->isValid())
                        process = written.get();
                }
            }
        }
        if (process && !process->path().isEmpty()) {
            processChannels = Qv_ColorProfileIF::colorChannelsFromSpace(process->dataColorSpace());
            processPath = process->path();
        }
    }

    Qv_Tarvik_SpotMix::Request mix;
    mix.listPath = spotListPath;
    mix.channelNames = parameter.spotNameList().mid(0, m_mixChannels);
    mix.processChannels = processChannels;
    mix.processPath = processPath;
    mix.processIntent = m_monitorIntent;
    mix.targetPath = m_monitorProfile ? m_monitorProfile->path() : QString();
    mix.spectralPath = m_spectralProfile ? m_spectralProfile->path() : QString();
    mix.relative = m_outputIntent != kAbsolute;
    mix.opacities = parameter.spotOpacityList();
    m_spotList = Qv_Tarvik_SpotMix::prepare(mix, &m_mixFailure).release();
}

bool Qv_Tarvik_ResultWorker::isCancelled()
{
    // Also asked from the conversion's and the strips' threads: the teardown stops the worker
    // by an interruption request to the thread that runs makeResult().
    return m_cancel.isSet(m_runThread);
}

void Qv_Tarvik_ResultWorker::requestCancel()
{
    QMutexLocker lock(&m_cancelMutex);
    if (m_cancel.request())
        emit requestCancelStrip();
}

void Qv_Tarvik_ResultWorker::makeResult()
{
    m_runThread = QThread::currentThread();
    emit progress(0);
    if (!m_useOutputProfile || m_outputType > Parameter::outputTypeMonitor)
        matchResult();
    else if (mixes())
        mixResult();
    else
        outputResult();
    emit progress(0);
    // The images go out shared: the worker writes neither again.
    if (!isCancelled()) {
        if (m_imageType == Parameter::imageTypeSpectral)
            emit lightChecked(m_lightFailure);
        emit mixChecked(mixes() && m_result.isNull() ? m_mixFailure : QString());
        emit result(m_result, m_gamutWarningMap);
    }
    emit finished();
}

bool Qv_Tarvik_ResultWorker::mixes() const
{
    return m_useOutputProfile && (m_outputType == Parameter::outputTypeCMYKandSpots ||
                                  m_outputType == Parameter::outputTypeSpotsOnly);
}

const Qv_ColorProfileIF* Qv_Tarvik_ResultWorker::readingProfile() const
{
    Qv_Tarvik_FileReading::Offered offered;
    offered.setUp = m_imageProfile.get();
    offered.spectral = m_xyzProfile.get();
    return Qv_Tarvik_FileReading::reader(m_imageType, m_colorSpace, m_sourceProfile.get(), offered);
}

bool Qv_Tarvik_ResultWorker::prepareSource(Source& source)
{
    m_result = QImage();
    m_gamutWarningMap = QImage();
    if (m_image.getSampleType() == 0 || m_image.getChannels() < m_mixChannels)
        return false;
    const bool spectral = m_imageType == Parameter::imageTypeSpectral;
    // Spectra weighed under another light than the one chosen would be a wrong picture: there is
    // none, and the reason goes out with it.
    if (spectral && !m_lightFailure.isEmpty())
        return false;
    source.profile = readingProfile();

    const int width = int(m_image.getWidth());
    const int height = int(m_image.getHeight());
    const int channels = m_image.getChannels();
    // Filled by the conversion (see convertChain) or before the step-by-step paths.
    m_result = QImage(width, height, QImage::Format_RGB32);
    if (m_result.isNull())
        return false;

    Space space = m_colorSpace;
    if (source.profile && Qv_ColorProfileIF::isMultiChannelSpace(m_colorSpace)) {
        const Space p = source.profile->dataColorSpace();
        if (p == kCMYK)
            space = kCMYK;
        else if (Qv_ColorProfileIF::isMultiChannelSpace(p) &&
                 Qv_ColorProfileIF::colorChannelsFromSpace(p) <= Qv_ColorProfileIF::colorChannelsFromSpace(m_colorSpace))
            space = p;
    }

    if (spectral) {
        source.words.resize(size_t(width) * height * 3);
        source.image.reset(Qv_ColorImageIF::createColorImage(source.words.data(), width, height, kXYZ, 16, 3, 0,
                                                             false));
    } else if (m_image.getSampleType() == 3) {
        // Float samples outside a spectral image: read as 0..1 and held as 16-bit words.
        source.words.resize(size_t(width) * height * channels);
        for (int y = 0; y < height; ++y) {
            const float* row = m_image.getRow32(uint(y));
            for (size_t i = 0; i < size_t(width) * channels; ++i)
                source.words[size_t(y) * width * channels + i] = toWord(double(row[i]) * 65535.0);
        }
        source.image.reset(Qv_ColorImageIF::createColorImage(source.words.data(), width, height, space, 16, channels,
                                                             0, false));
    } else {
        source.image.reset(Qv_ColorImageIF::createColorImage(m_image._data, width, height, space,
                                                             m_image.getSampleType() == 1 ? 8 : 16, channels, 0,
                                                             false));
    }
    source.destination.reset(Qv_ColorImageIF::createColorImage(m_result, kRGB));
    if (!source.image || !source.destination) {
        m_result.fill(0xFF000000u);
        source.image.reset();
        source.destination.reset();
        return false;
    }

    if (!spectral)
        return true;

    const Qv_Tarvik_SpectralPixel::SpectralLight light =
        Qv_Tarvik_SpectralPixel::lightFor(m_observer, m_illuminant, m_illuminantSpectrum.get());
    // The XYZ words are the source image's own (see the spectral branch above); a spectrum that
    // cannot be weighted shows as the fallback, not as black.
    const size_t rowWords = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        if (isCancelled())
            break;
        if (!Qv_Tarvik_SpectralPixel::rowToXYZ(Qv_Tarvik_SpectralPixel::rowOf(m_image, uint(y)), light,
                                                   source.words.data() + size_t(y) * rowWords)) {
            fallback(source);
            return false;
        }
        emit progress((y * 100 + 100) / height);
    }
    return true;
}

void Qv_Tarvik_ResultWorker::fallback(Source& source)
{
    m_gamutWarningMap = QImage();
    if (m_imageType == Parameter::imageTypeSpectral)
        m_result.fill(0xFFFFFFFFu);
    else if (source.image && source.destination)
        source.destination->copyFrom_fillChannels(*source.image);
}

// The profiles from the source on (the working space, the output if asked for) and the intent
// each is entered at; the source's own is never used.
void Qv_Tarvik_ResultWorker::chainFrom(const Qv_ColorProfileIF* source, bool withOutput,
                                       std::vector<const Qv_ColorProfileIF*>& profiles,
                                       std::vector<int>& intents) const
{
    profiles = {source};
    intents = {0};
    if (m_workProfile) {
        profiles.push_back(m_workProfile.get());
        intents.push_back(m_workIntent);
    }
    if (withOutput) {
        profiles.push_back(m_outputProfile.get());
        intents.push_back(m_outputIntent);
    }
}

void Qv_Tarvik_ResultWorker::matchResult()
{
    Source source;
    if (!prepareSource(source) || isCancelled())
        return;
    if (cameraView(source, false) || isCancelled())
        return;
    if (source.profile && m_monitorProfile) {
        std::vector<const Qv_ColorProfileIF*> profiles;
        std::vector<int> intents;
        chainFrom(source.profile, false, profiles, intents);
        if (convertChain(source, profiles, intents, m_monitorProfile.get(), m_monitorIntent)) {
            if (m_workProfile && m_wantGamutWarningMap)
                m_gamutWarningMap = chainGamutWarningMap(source, profiles, intents);
            return;
        }
        if (isCancelled())
            return;
    }
    m_result.fill(0xFF000000u);
    matchResultByStep(source);
}

// The chain one step at a time: for camera-profile sources, which Little CMS cannot link.
void Qv_Tarvik_ResultWorker::matchResultByStep(Source& source)
{
    bool done = false;
    if (source.profile && m_monitorProfile) {
        const double* neutral = m_whiteBalance.constData();
        if (m_workProfile) {
            std::unique_ptr<Qv_ColorImageIF> intermediate(
                imageInSpace(m_workProfile->dataColorSpace(), m_result.width(), m_result.height()));
            std::unique_ptr<Qv_ColorMatchIF> work(makeMatch(*source.profile, *m_workProfile, m_workIntent));
            std::unique_ptr<Qv_ColorMatchIF> monitor(makeMatch(*m_workProfile, *m_monitorProfile, m_monitorIntent));
            if (intermediate && work && monitor) {
                if (source.profile->isDCP())
                    work->setTemperature(m_colorTemp);
                if (m_monitorIntent != kAbsolute)
                    monitor->setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
                if (work->matchImage(*source.image, *intermediate, neutral) &&
                    monitor->matchImage(*intermediate, *source.destination, nullptr)) {
                    done = true;
                    if (m_wantGamutWarningMap) {
                        std::vector<const Qv_ColorProfileIF*> profiles;
                        std::vector<int> intents;
                        chainFrom(source.profile, false, profiles, intents);
                        m_gamutWarningMap = stepGamutWarningMap(source, profiles, intents);
                    }
                }
            }
        } else {
            std::unique_ptr<Qv_ColorMatchIF> monitor(makeMatch(*source.profile, *m_monitorProfile, m_monitorIntent));
            if (monitor) {
                if (source.profile->isDCP())
                    monitor->setTemperature(m_colorTemp);
                if (m_monitorIntent != kAbsolute)
                    monitor->setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
                done = monitor->matchImage(*source.image, *source.destination, neutral);
            }
        }
    }
    if (!done)
        fallback(source);
}

void Qv_Tarvik_ResultWorker::outputResult()
{
    Source source;
    if (!prepareSource(source) || isCancelled())
        return;
    if ((m_outputProfile && cameraView(source, true)) || isCancelled())
        return;
    if (source.profile && m_outputProfile && m_monitorProfile) {
        std::vector<const Qv_ColorProfileIF*> profiles;
        std::vector<int> intents;
        chainFrom(source.profile, true, profiles, intents);
        if (convertChain(source, profiles, intents, m_monitorProfile.get(), m_monitorIntent)) {
            if (m_wantGamutWarningMap)
                m_gamutWarningMap = chainGamutWarningMap(source, profiles, intents);
            return;
        }
        if (isCancelled())
            return;
    }
    m_result.fill(0xFF000000u);
    const Space outputSpace = m_outputProfile ? m_outputProfile->dataColorSpace() : kRGB;
    std::unique_ptr<Qv_ColorImageIF> output(imageInSpace(outputSpace, m_result.width(), m_result.height()));
    if (output)
        outputResultByStep(source, *output);
}

// The chain one step at a time: for camera-profile sources, which Little CMS cannot link.
void Qv_Tarvik_ResultWorker::outputResultByStep(Source& source, Qv_ColorImageIF& output)
{
    bool done = false;
    if (source.profile && m_outputProfile && m_monitorProfile) {
        const double* neutral = m_whiteBalance.constData();
        std::unique_ptr<Qv_ColorMatchIF> monitor(makeMatch(*m_outputProfile, *m_monitorProfile, m_monitorIntent));
        auto prepareTail = [&](Qv_ColorMatchIF& toOutput) {
            if (m_outputIntent != kAbsolute)
                toOutput.setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
            if (m_monitorIntent != kAbsolute) {
                monitor->setInputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
                monitor->setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
            }
        };
        if (m_workProfile) {
            std::unique_ptr<Qv_ColorImageIF> intermediate(
                imageInSpace(m_workProfile->dataColorSpace(), m_result.width(), m_result.height()));
            std::unique_ptr<Qv_ColorMatchIF> work(makeMatch(*source.profile, *m_workProfile, m_workIntent));
            std::unique_ptr<Qv_ColorMatchIF> toOutput(makeMatch(*m_workProfile, *m_outputProfile, m_outputIntent));
            if (intermediate && work && toOutput && monitor) {
                if (source.profile->isDCP())
                    work->setTemperature(m_colorTemp);
                prepareTail(*toOutput);
                done = work->matchImage(*source.image, *intermediate, neutral) &&
                       toOutput->matchImage(*intermediate, output, nullptr) &&
                       monitor->matchImage(output, *source.destination, nullptr);
            }
        } else {
            std::unique_ptr<Qv_ColorMatchIF> toOutput(makeMatch(*source.profile, *m_outputProfile, m_outputIntent));
            if (toOutput && monitor) {
                if (source.profile->isDCP())
                    toOutput->setTemperature(m_colorTemp);
                prepareTail(*toOutput);
                done = toOutput->matchImage(*source.image, output, neutral) &&
                       monitor->matchImage(output, *source.destination, nullptr);
            }
        }
        if (done && m_wantGamutWarningMap) {
            std::vector<const Qv_ColorProfileIF*> profiles;
            std::vector<int> intents;
            chainFrom(source.profile, true, profiles, intents);
            m_gamutWarningMap = stepGamutWarningMap(source, profiles, intents);
        }
    }
    if (!done)
        fallback(source);
}

namespace {

std::vector<Qv_ChainLink> chainOf(const std::vector<const Qv_ColorProfileIF*>& profiles,
                                  const std::vector<int>& intents)
{
    std::vector<Qv_ChainLink> chain;
    for (size_t i = 0; i < profiles.size(); ++i)
        chain.push_back({profiles[i], Intent(intents[i]), Qv_ColorMatchIF::c_blackPointComp_auto,
                         Qv_ColorMatchIF::c_blackPointComp_auto});
    return chain;
}

// A chain's links, ending in the monitor's.
std::vector<Qv_ChainLink> toMonitor(std::vector<Qv_ChainLink> chain, const Qv_ColorProfileIF* monitor,
                                    int monitorIntent)
{
    chain.push_back({monitor, Intent(monitorIntent), Qv_ColorMatchIF::c_blackPointComp_auto,
                     Qv_ColorMatchIF::c_blackPointComp_auto});
    return chain;
}

// Linear-light XYZ (a spectral image's colours) is far too coarse on a precalculated grid in
// the shadows; everything else takes the 16-bit table.
Qv_TransformCache::Precision precisionFor(const Qv_ColorProfileIF& source)
{
    return source.dataColorSpace() == kXYZ ? Qv_TransformCache::Precision::exact
                                           : Qv_TransformCache::Precision::precalculated;
}

// The conversions write red, green and blue; each band's thread makes its rows opaque.
std::function<void(int, int)> opaqueRows(QImage& result)
{
    uchar* const bits = result.bits();
    const qsizetype bytesPerLine = result.bytesPerLine();
    const int width = result.width();
    return [bits, bytesPerLine, width](int first, int end) {
        for (int y = first; y < end; ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
            for (int x = 0; x < width; ++x)
                row[x] |= 0xFF000000u;
        }
    };
}

} // namespace

bool Qv_Tarvik_ResultWorker::convertChain(Source& source,
                                          const std::vector<const Qv_ColorProfileIF*>& profiles,
                                          const std::vector<int>& intents, const Qv_ColorProfileIF* monitor,
                                          int monitorIntent)
{
    return Qv_TransformCache::convertImage(
        toMonitor(chainOf(profiles, intents), monitor, monitorIntent), *source.image, *source.destination, precisionFor(*source.profile), m_threads,
        [this] { return isCancelled(); }, opaqueRows(m_result));
}

// A camera's pixels (three channels through a camera profile): converted once for the request
// into the first ICC profile after the camera's, from where the chain is one of ICC profiles,
// linked and shared as any other source's (see Qv_Tarvik_CameraView). False, with nothing shown,
// where that cannot be done; the chain one step at a time then takes over.
bool Qv_Tarvik_ResultWorker::cameraView(Source& source, bool withOutput)
{
    // The worker's own copy of the camera profile, which takes the request's temperature.
    Qv_ColorProfileIF* camera = source.profile == m_imageProfile.get()    ? m_imageProfile.get()
                                : source.profile == m_sourceProfile.get() ? m_sourceProfile.get()
                                                                          : nullptr;
    if (!camera || !camera->isDCP() || !m_monitorProfile || !source.image || source.image->channels() != 3)
        return false;
    std::vector<const Qv_ColorProfileIF*> profiles;
    std::vector<int> intents;
    chainFrom(source.profile, withOutput, profiles, intents);
    // The first profile after the camera's and the intent it is entered at: absolute
    // colorimetric (media whites) and black-point compensation are left to the step one at a
    // time.
    const Qv_ColorProfileIF* first = profiles.size() > 1 ? profiles[1] : m_monitorProfile.get();
    const int firstIntent = profiles.size() > 1 ? intents[1] : m_monitorIntent;
    if (firstIntent != Intent::perceptual && firstIntent != Intent::relativeColorimetric &&
        firstIntent != Intent::saturation)
        return false;
    const bool wantMap = m_wantGamutWarningMap && m_labProfile && profiles.size() >= 2;
    // From the first profile on to the monitor's, linked and shared as any other source's chain.
    std::vector<const Qv_ColorProfileIF*> rest(profiles.begin() + (profiles.size() > 1 ? 1 : 0), profiles.end());
    std::vector<int> restIntents(intents.begin() + (intents.size() > 1 ? 1 : 0), intents.end());
    if (profiles.size() == 1)
        rest.front() = first;
    const std::vector<Qv_ChainLink> restChain =
        toMonitor(chainOf(rest, restIntents), m_monitorProfile.get(), m_monitorIntent);
    Qv_Tarvik_CameraView::Colours colours;
    if (!source.destination ||
        !Qv_Tarvik_CameraView::convert(*source.image, *camera, m_colorTemp, m_whiteBalance.constData(), restChain,
                                       *source.destination, wantMap, m_threads, colours,
                                       [this] { return isCancelled(); }, opaqueRows(m_result)))
        return false;
    if (wantMap) {
        // The map's chain is the same, without the monitor's link.
        const std::vector<Qv_ChainLink> after(restChain.begin(), restChain.end() - 1);
        m_gamutWarningMap = Qv_Tarvik_CameraGamutMap::create(
            *colours.lab, *colours.xyz, after, *m_labProfile, cGamutWarningDeltaE, m_threads,
            [this] { return isCancelled(); }, [this] { sendPictureAhead(); });
        Qv_Tarvik_CameraView::keepForNext(std::move(colours));
    }
    return true;
}

// The map of the pixels the chain's last profile cannot reproduce.
QImage Qv_Tarvik_ResultWorker::chainGamutWarningMap(const Source& source,
                                                    const std::vector<const Qv_ColorProfileIF*>& profiles,
                                                    const std::vector<int>& intents)
{
    if (!m_labProfile || profiles.size() < 2)
        return QImage();
    // The picture is whole: it need not wait for a map that takes long.
    return Qv_Tarvik_ChainGamutMap::create(
        *source.image, chainOf(profiles, intents), *m_labProfile, cGamutWarningDeltaE, m_threads,
        [this] { return isCancelled(); }, [this] { sendPictureAhead(); });
}

void Qv_Tarvik_ResultWorker::sendPictureAhead()
{
    if (!isCancelled())
        emit picture(m_result);
}

// The step-by-step form of the same map: a camera's pixels, which only the camera profile
// converts (see Qv_Tarvik_CameraGamutMap); other sources as the chain.
QImage Qv_Tarvik_ResultWorker::stepGamutWarningMap(const Source& source,
                                                   const std::vector<const Qv_ColorProfileIF*>& profiles,
                                                   const std::vector<int>& intents)
{
    if (!m_labProfile || profiles.size() < 2 || profiles.size() != intents.size())
        return QImage();
    if (!profiles.front()->isDCP())
        return chainGamutWarningMap(source, profiles, intents);
    std::vector<Qv_ChainLink> chain = chainOf(profiles, intents);
    chain.erase(chain.begin());
    return Qv_Tarvik_CameraGamutMap::create(
        *source.image, *profiles.front(), m_colorTemp, m_whiteBalance.constData(), chain, *m_labProfile,
        cGamutWarningDeltaE, m_threads, [this] { return isCancelled(); }, [this] { sendPictureAhead(); });
}

void Qv_Tarvik_ResultWorker::mixResult()
{
    m_result = QImage();
    m_gamutWarningMap = QImage();
    if (m_imageType == Parameter::imageTypeSpectral) {
        if (m_image.getSampleType() != 0) {
            m_result = QImage(int(m_image.getWidth()), int(m_image.getHeight()), QImage::Format_RGB32);
            m_result.fill(0xFFFFFFFFu);
        }
        return;
    }
    if (m_image.getSampleType() == 0 || m_image.getChannels() < m_mixChannels)
        return;
    // No picture where no mix can be made: the tab says why in its place.
    if (!m_spotList)
        return;
    m_result = QImage(int(m_image.getWidth()), int(m_image.getHeight()), QImage::Format_RGB32);
    if (m_result.isNull())
        return;
    m_result.fill(0xFF000000u);

    // The spot list's transforms keep no cache, so process colour and spots alike mix in
    // every strip at once.
    const int n = cSpotStrips;
    const int height = m_result.height();
    {
        QMutexLocker stripLock(&m_stripMutex);
        {
            QMutexLocker waitLock(&m_waitMutex);
            m_runningStrips = n;
        }
        m_stripFractions = QVector<double>(n, 0.0);
        for (int i = 0; i < n; ++i)
            startStripThread(i * height / n, (i + 1) * height / n - i * height / n);
    }
    {
        QMutexLocker waitLock(&m_waitMutex);
        while (m_runningStrips != 0)
            m_stripsDone.wait(&m_waitMutex);
    }
    // Every strip has reported its end: join the threads before the image copy, the result
    // and the spot list they use can go. The cancel mutex keeps a concurrent requestCancel()
    // from reaching a strip while it is deleted.
    QMutexLocker cancelLock(&m_cancelMutex);
    short status = 0;
    for (const auto& strip : m_strips) {
        strip.first->wait();
        if (status == 0)
            status = strip.second->mixStatus();
        delete strip.second;
        delete strip.first;
    }
    m_strips.clear();
    // Rows a strip could not mix would show as black: there is no picture but the reason.
    if (status != 0) {
        m_mixFailure = Qv_Tarvik_SpotMix::mixFailure(status);
        m_result = QImage();
    }
}

void Qv_Tarvik_ResultWorker::startStripThread(int startY, int countY)
{
    auto* strip = new Qv_Tarvik_MixStripWorker(m_image, m_result, m_mixChannels, startY, countY, m_spotList,
                                               m_activeChannels);
    auto* thread = new QThread;
    strip->moveToThread(thread);
    connect(thread, &QThread::started, strip, &Qv_Tarvik_MixStripWorker::process);
    connect(strip, &Qv_Tarvik_MixStripWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(strip, &Qv_Tarvik_MixStripWorker::progress, this, &Qv_Tarvik_ResultWorker::catchStripProgress,
            Qt::DirectConnection);
    connect(this, &Qv_Tarvik_ResultWorker::requestCancelStrip, strip, &Qv_Tarvik_MixStripWorker::requestCancel,
            Qt::DirectConnection);
    m_strips.append(qMakePair(thread, strip));
    thread->start(QThread::InheritPriority);
}

void Qv_Tarvik_ResultWorker::catchStripProgress(int startY, int countY, int permille, bool isCancelling)
{
    QMutexLocker stripLock(&m_stripMutex);
    QMutexLocker waitLock(&m_waitMutex);
    const int height = m_result.height();
    if (height > 0 && !m_stripFractions.isEmpty()) {
        const int index = int(std::floor(double(startY) * m_stripFractions.size() / height + 0.5));
        if (index >= 0 && index < m_stripFractions.size())
            m_stripFractions[index] = countY * (permille / 1000.0) / height;
    }
    if (!isCancelled())
        emitProgress();
    else
        requestCancel(); // reaches the strips also when the teardown stopped this thread
    if (permille > 999 || isCancelling) {
        if (m_runningStrips > 0)
            --m_runningStrips;
        m_stripsDone.wakeAll();
    }
}

void Qv_Tarvik_ResultWorker::emitProgress()
{
    double sum = 0.0;
    for (double f : m_stripFractions)
        sum += f;
    emit progress(m_stripFractions.isEmpty() ? 0 : int(std::floor(100.0 * sum + 0.5)));
}
