#include "app/densitometer/Qv_Tarvik_Densitometer.h"

#include "app/Qv_Tarvik_ApplicationPaths.h"
#include "app/Qv_Tarvik_Settings.h"
#include "app/densitometer/Qv_Tarvik_SpectralPixel.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/spectral/SpectralRefinement.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/Qv_LcmsImageRows.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"
#include "colour/spots/SpSpotProcessIF.h"
#include "colour/spots/SpotListIF.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Space = Qv_ColorProfileIF::eColorSpace;
using Image = std::unique_ptr<Qv_ColorImageIF>;
using C = Qv_ColorimetryIF;

namespace {

constexpr int kNone = int(fourcc("    "));
const C::LabColor kNoLab{-1.0, 0.0, 0.0};
const C::rgbColor kNoRGB{-1.0, -1.0, -1.0};
const C::xyzColor kD50{0.96422, 1.0, 0.82521};

bool available(const C::LabColor& lab)
{
    return lab.L >= 0.0; // false for NaN too
}

void registerTypes()
{
    static const bool done = [] {
        qRegisterMetaType<Qv_ColorimetryIF::LabColor>("Qv_ColorimetryIF::LabColor");
        qRegisterMetaType<Qv_ColorimetryIF::rgbColor>("Qv_ColorimetryIF::rgbColor");
        qRegisterMetaType<QVector<double>>("QVector<double>");
        return true;
    }();
    (void)done;
}

Qv_ColorProfileIF* profileFromPath(const QString& path)
{
    return path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path);
}

// The profile an image parameter names for the image: its edited bytes, else its file.
Qv_ColorProfileIF* imageProfileOf(const Qv_Tarvik_ImageParameter& p)
{
    if (!p.imageProfileData().isEmpty())
        return Qv_ColorProfileIF::createProfile(p.imageProfileData());
    return profileFromPath(p.imageProfilePath());
}

bool isMulti(int space)
{
    return Qv_ColorProfileIF::isMultiChannelSpace(Space(space));
}

int channelsOf(int space)
{
    return Qv_ColorProfileIF::colorChannelsFromSpace(Space(space));
}

// A 1 x 1 image in the given space: 8 bits for multichannel spaces, 16 otherwise.
Image sampleFor(int space, int channels)
{
    if (channels < 1)
        return nullptr;
    return Image(Qv_ColorImageIF::createColorImage(1, 1, Space(space), isMulti(space) ? 8 : 16, channels, 0, false));
}

void fillSample(Qv_ColorImageIF& image, const QVector<double>& values)
{
    const int n = std::min(image.channels(), values.size());
    for (int k = 0; k < n; ++k) {
        const double v = std::clamp(values[k], 0.0, 1.0);
        if (std::isnan(values[k]))
            continue;
        if (image.isByteEntry())
            *image.data(0, 0, k) = uchar(std::floor(v * 255.0 + 0.5));
        else
            *reinterpret_cast<quint16*>(image.data(0, 0, k)) = quint16(std::floor(v * 65535.0 + 0.5));
    }
}

QVector<double> sampleValues(const Qv_ColorImageIF& image)
{
    QVector<double> values(image.channels());
    const double scale = Qv_LcmsImageRows::entryScale(image);
    for (int k = 0; k < image.channels(); ++k) {
        if (image.isByteEntry())
            values[k] = *image.data(0, 0, k) / scale;
        else
            values[k] = *reinterpret_cast<const quint16*>(image.data(0, 0, k)) / scale;
    }
    return values;
}

quint16 word(const Qv_ColorImageIF& image, int k)
{
    return *reinterpret_cast<const quint16*>(image.data(0, 0, k));
}

C::LabColor labFromXYZSample(const Qv_ColorImageIF& xyz)
{
    const double scale = 1.0 / 32768.0;
    const C::xyzColor c{word(xyz, 0) * scale, word(xyz, 1) * scale, word(xyz, 2) * scale};
    return c.toLab(kD50);
}

C::rgbColor rgbFromValues(const QVector<double>& v)
{
    if (v.isEmpty())
        return kNoRGB;
    // A working space of fewer than three channels repeats its last one.
    return C::rgbColor{v[0], v[std::min(1, v.size() - 1)], v[std::min(2, v.size() - 1)]};
}

C::LabColor labOf(const LABCol& lab)
{
    return C::LabColor{double(lab.L), double(lab.a), double(lab.b)};
}

} // namespace

Qv_Tarvik_Densitometer::Qv_Tarvik_Densitometer()
{
    registerTypes();
    labProfile = profileFromPath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false));
    if (!labProfile)
        labProfile = Qv_ColorProfileIF::createLabProfile();
    xyzProfile = Qv_ColorProfileIF::createXYZProfile();
    rgbProfile = profileFromPath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csRGB, false));
    cmykProfile = profileFromPath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csCMYK, false));
    spectralProfile = profileFromPath(Qv_Tarvik_ApplicationPaths::defaultSpectralProfilePath());
    rgbFactors = {1.0, 1.0, 1.0};
    orgLab = wrkLab = outLab = C::LabColor{0.0, 0.0, 0.0};
    wrkRGB = C::rgbColor{0.0, 0.0, 0.0};
    workSpace = outSpace = kNone;
    clearImagePixel();
    customLab = kNoLab;
}

Qv_Tarvik_Densitometer::~Qv_Tarvik_Densitometer()
{
    delete spotList;
    delete illuminantSpectrum;
    delete embeddedProfile;
    delete labProfile;
    delete xyzProfile;
    delete rgbProfile;
    delete cmykProfile;
    delete spectralProfile;
}

void Qv_Tarvik_Densitometer::forgetLastPixel()
{
    hasLastPixel = false;
    lastPixel.clear();
}

void Qv_Tarvik_Densitometer::setImageParameter(const Qv_Tarvik_ImageParameter& parameter)
{
    if (!(parameter != imageParameter))
        return;
    imageParameter = parameter;
    imageProfile.reset(imageProfileOf(imageParameter));
    setupIlluminantSpectrum();
    setupSpotList();
    workProfile.reset(imageParameter.useWorkProfile() ? profileFromPath(imageParameter.workProfilePath())
                                                      : nullptr);
    outputProfile.reset(profileFromPath(imageParameter.outputProfilePath()));
    auto spaceOf = [](bool use, const std::unique_ptr<Qv_ColorProfileIF>& profile) {
        return use && profile ? int(profile->dataColorSpace()) : int(Qv_ColorProfileIF::csRGB);
    };
    workSpace = spaceOf(imageParameter.useWorkProfile(), workProfile);
    outSpace = spaceOf(imageParameter.useOutputProfile(), outputProfile);
    forgetLastPixel();
    calcLabPixel();
    emitImagePixel();
    emitDeltaEs();
}

void Qv_Tarvik_Densitometer::setEmbeddedProfile(const Qv_ColorProfileIF* profile)
{
    if (profile != nullptr || embeddedProfile != nullptr) {
        forgetLastPixel();
        delete embeddedProfile;
        embeddedProfile = nullptr;
    }
    if (profile != nullptr)
        embeddedProfile = Qv_ColorProfileIF::createProfile(*profile);
    calcLabPixel();
    emitImagePixel();
    emitDeltaEs();
}

void Qv_Tarvik_Densitometer::setImagePixel(const QPoint& pos, int space, const QVector<double>& pixel,
                                           const QVector<double>& factors)
{
    imagePos = pos;
    if (space != orgSpace) {
        orgSpace = space;
        forgetLastPixel();
    }
    orgPixel = pixel;
    if (orgPixel.size() != channelCount) {
        channelCount = orgPixel.size();
        setupSpotList();
        forgetLastPixel();
    }
    if (factors != rgbFactors)
        rgbFactors = factors;
    calcLabPixel();
    emitImagePixel();
    emitDeltaEs();
}

void Qv_Tarvik_Densitometer::setCustomLab(double L, double a, double b)
{
    if (L == customLab.L && a == customLab.a && b == customLab.b)
        return;
    customLab = C::LabColor{L, a, b};
    emitDeltaEs();
}

void Qv_Tarvik_Densitometer::clearImagePixel()
{
    imagePos = QPoint(-1, -1);
    orgSpace = kNone;
    channelCount = 0;
    clearOrgPixel();
    clearOutPixel();
    wrkRGB = kNoRGB;
    wrkLab = kNoLab;
    forgetLastPixel();
    emitImagePixel();
    emitDeltaEs();
}

void Qv_Tarvik_Densitometer::clearOrgPixel()
{
    orgPixel.clear();
    orgLab = kNoLab;
}

void Qv_Tarvik_Densitometer::clearOutPixel()
{
    outPixel.clear();
    outLab = kNoLab;
}

void Qv_Tarvik_Densitometer::emitImagePixel()
{
    emit imagePixel(imagePos, orgSpace, orgPixel, orgLab, workSpace, wrkRGB, wrkLab, outSpace, outPixel, outLab);
}

C::LabColor Qv_Tarvik_Densitometer::labFromPixel(const QVector<double>& pixel)
{
    if (pixel.size() < 3)
        return kNoLab;
    return C::LabColor{pixel[0] * 100.0, pixel[1] * 255.0 - 128.0, pixel[2] * 255.0 - 128.0};
}

void Qv_Tarvik_Densitometer::calcLabPixel()
{
    if (hasLastPixel && orgPixel == lastPixel)
        return;
    ++computations;
    orgLab = wrkLab = outLab = kNoLab;
    wrkRGB = kNoRGB;
    outPixel.clear();
    if (orgSpace == int(Qv_ColorProfileIF::csLab)) {
        orgLab = labFromPixel(orgPixel);
    } else {
        bool ok = false;
        if (!imageParameter.useOutputProfile())
            ok = matchPixel();
        else if (imageParameter.outputType() == Qv_Tarvik_ImageParameter::outputTypeCMYKandSpots
                 || imageParameter.outputType() == Qv_Tarvik_ImageParameter::outputTypeSpotsOnly)
            ok = mixPixel();
        else
            ok = outputPixel();
        if (!ok) {
            wrkRGB = kNoRGB;
            wrkLab = kNoLab;
            clearOutPixel();
        }
    }
    lastPixel = orgPixel;
    hasLastPixel = true;
}

namespace {

// One computation's view of the image: its source profile and its source sample.
struct Source
{
    const Qv_ColorProfileIF* profile = nullptr;
    Image sample;
    bool spectral = false;
    bool spectralLabSet = false;
    C::LabColor spectralLab{-1.0, 0.0, 0.0};
};

bool runMatch(const Qv_ColorProfileIF& from, const Qv_ColorProfileIF& to, int intent, const Qv_ColorImageIF& in,
              Qv_ColorImageIF& out, const QVector<double>* neutral, double temperature)
{
    // ICC profiles: the exact conversion from the transform cache, built once per set-up.
    if (!from.isDCP() && !to.isDCP()) {
        const std::vector<Qv_ChainLink> chain{
            {&from, Qv_ColorWorldIF::perceptual, Qv_ColorMatchIF::c_blackPointComp_auto,
             Qv_ColorMatchIF::c_blackPointComp_auto},
            {&to, Qv_ColorWorldIF::eRenderingIntent(intent), Qv_ColorMatchIF::c_blackPointComp_auto,
             Qv_ColorMatchIF::c_blackPointComp_auto}};
        if (Qv_TransformCache::convertImage(chain, in, out, Qv_TransformCache::Precision::exact, 1))
            return true;
    }
    std::unique_ptr<Qv_ColorMatchIF> match(Qv_ColorMatchIF::createColorMatch(
        from, to, Qv_ColorWorldIF::eRenderingIntent(intent), Qv_ColorMatchIF::c_blackPointComp_auto,
        Qv_ColorMatchIF::c_blackPointComp_auto));
    if (!match)
        return false;
    const double* n = nullptr;
    if (neutral != nullptr) {
        if (from.isDCP())
            match->setTemperature(temperature);
        // The neutral carries one value per source channel; a shorter one is not handed on.
        if (neutral->size() >= in.channels())
            n = neutral->constData();
    }
    return match->matchImage(in, out, n);
}

} // namespace

// Fills the source of a computation; false when no sample could be made. For spectral
// images the original Lab is worked out here (withLab) as the spectral rules give it.
static bool prepareSource(Source& src, const Qv_Tarvik_ImageParameter& p, int orgSpace,
                          const QVector<double>& orgPixel, const Qv_ColorProfileIF* image,
                          const Qv_ColorProfileIF* embedded, const Qv_ColorProfileIF* rgb,
                          const Qv_ColorProfileIF* cmyk, const Qv_ColorProfileIF* xyz,
                          const SPECTRUM* illuminantSpectrum, bool withLab)
{
    const int type = p.imageType();
    if (type == Qv_Tarvik_ImageParameter::imageTypeDefault) {
        if (embedded)
            src.profile = embedded;
        else if (orgSpace == int(Qv_ColorProfileIF::csCMYK))
            src.profile = cmyk;
        else if (orgSpace == int(Qv_ColorProfileIF::csRGB))
            src.profile = rgb;
    } else if (type == Qv_Tarvik_ImageParameter::imageTypeSpectral) {
        src.profile = xyz;
        src.spectral = true;
    } else {
        src.profile = image;
    }
    if (src.spectral) {
        QVector<double> percent(orgPixel.size());
        for (int k = 0; k < orgPixel.size(); ++k)
            percent[k] = orgPixel[k] * 100.0;
        SPECTRUM s;
        if (!Qv_Tarvik_SpectralPixel::toSpectrum(percent.constData(), percent.size(), &s))
            return false;
        const int observer = Qv_Tarvik_Settings::instance()->defaultObserver();
        const int ill = C::spectralWeightID(C::eIlluminant(p.imageIlluminant()));
        const bool observerKnown = observer == 0 || observer == 1;
        XYZCol xyzValue;
        Qv_Tarvik_SpectralPixel::toXYZ(s, observer, ill, illuminantSpectrum != nullptr, &xyzValue);
        if (withLab) {
            // The white: a flat reflector under the same light and observer.
            SPECTRUM flat;
            flat.start = 300;
            flat.end = 800;
            flat.step = 5;
            std::fill(std::begin(flat.values), std::end(flat.values), 0.0);
            std::fill(flat.values, flat.values + 101, 100.0);
            XYZCol white{0.0f, 0.0f, 0.0f};
            bool haveWhite = false;
            if (observerKnown && ill >= 0) {
                SPECTRUM light;
                Illu2Spectral(Illuminants[ill], &light);
                Spectral2XYZ(&flat, &white, &light, Observers, short(observer));
                haveWhite = true;
            } else if (illuminantSpectrum != nullptr) {
                Spectral2XYZ(&flat, &white, illuminantSpectrum, Observers, short(observerKnown ? observer : 0));
                haveWhite = true;
            }
            if (haveWhite && white.Y > 0.0f) {
                LABCol lab;
                XYZ2Lab(&xyzValue, &lab, &white);
                src.spectralLab = labOf(lab);
                src.spectralLabSet = true;
            }
        }
        src.sample.reset(Qv_ColorImageIF::createColorImage(1, 1, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
        if (!src.sample)
            return false;
        const double v[3] = {xyzValue.X, xyzValue.Y, xyzValue.Z};
        for (int k = 0; k < 3; ++k)
            *reinterpret_cast<quint16*>(src.sample->data(0, 0, k)) = Qv_Tarvik_SpectralPixel::xyzSample(v[k]);
        return true;
    }
    int space = orgSpace;
    if (isMulti(orgSpace) && src.profile) {
        const int ps = int(src.profile->dataColorSpace());
        if (ps == int(Qv_ColorProfileIF::csCMYK) || (isMulti(ps) && channelsOf(ps) <= channelsOf(orgSpace)))
            space = ps;
    }
    src.sample.reset(Qv_ColorImageIF::createColorImage(1, 1, Space(space), isMulti(orgSpace) ? 8 : 16,
                                                       orgPixel.size(), 0, false));
    if (!src.sample)
        return false;
    fillSample(*src.sample, orgPixel);
    return true;
}

bool Qv_Tarvik_Densitometer::matchPixel()
{
    if (orgPixel.isEmpty())
        return false;
    const Qv_ColorProfileIF* work = workProfile.get();
    Source src;
    if (!prepareSource(src, imageParameter, orgSpace, orgPixel, imageProfile.get(), embeddedProfile,
                       rgbProfile, cmykProfile, xyzProfile, illuminantSpectrum, true) ||
        !src.profile || !xyzProfile)
        return false;
    Image xyz(Qv_ColorImageIF::createColorImage(1, 1, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    if (!xyz)
        return false;
    const double kelvin = imageParameter.imageColorTemp();
    const int monitorIntent = imageParameter.monitorRenderIntent();
    bool ok = true;
    if (src.spectral) {
        if (src.spectralLabSet)
            orgLab = src.spectralLab;
    } else {
        ok = runMatch(*src.profile, *xyzProfile, monitorIntent, *src.sample, *xyz, &rgbFactors, kelvin);
        if (ok)
            orgLab = labFromXYZSample(*xyz);
    }
    if (!work)
        return ok;
    const int ws = int(work->dataColorSpace());
    Image wrk = sampleFor(ws, channelsOf(ws));
    if (!wrk)
        return false;
    if (!runMatch(*src.profile, *work, imageParameter.workRenderIntent(), *src.sample, *wrk, &rgbFactors, kelvin))
        return false;
    wrkRGB = rgbFromValues(sampleValues(*wrk));
    if (runMatch(*work, *xyzProfile, monitorIntent, *wrk, *xyz, nullptr, kelvin))
        wrkLab = labFromXYZSample(*xyz);
    return true;
}

bool Qv_Tarvik_Densitometer::outputPixel()
{
    if (orgPixel.isEmpty())
        return false;
    const Qv_ColorProfileIF* work = workProfile.get();
    const Qv_ColorProfileIF* output = outputProfile.get();
    if (!output || !xyzProfile)
        return false;
    const int os = int(output->dataColorSpace());
    Image out = sampleFor(os, channelsOf(os));
    Source src;
    if (!out ||
        !prepareSource(src, imageParameter, orgSpace, orgPixel, imageProfile.get(), embeddedProfile,
                       rgbProfile, cmykProfile, xyzProfile, illuminantSpectrum, false) ||
        !src.profile)
        return false;
    Image xyz(Qv_ColorImageIF::createColorImage(1, 1, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    if (!xyz)
        return false;
    const double kelvin = imageParameter.imageColorTemp();
    const int monitorIntent = imageParameter.monitorRenderIntent();
    const int outputIntent = imageParameter.outputRenderIntent();
    if (src.spectral)
        orgLab = labFromXYZSample(*src.sample);
    else if (runMatch(*src.profile, *xyzProfile, monitorIntent, *src.sample, *xyz, &rgbFactors, kelvin))
        orgLab = labFromXYZSample(*xyz);
    if (work) {
        const int ws = int(work->dataColorSpace());
        Image wrk = sampleFor(ws, channelsOf(ws));
        if (!wrk
            || !runMatch(*src.profile, *work, imageParameter.workRenderIntent(), *src.sample, *wrk, &rgbFactors,
                         kelvin))
            return false;
        wrkRGB = rgbFromValues(sampleValues(*wrk));
        if (runMatch(*work, *xyzProfile, monitorIntent, *wrk, *xyz, nullptr, kelvin))
            wrkLab = labFromXYZSample(*xyz);
        if (!runMatch(*work, *output, outputIntent, *wrk, *out, nullptr, kelvin)
            || !runMatch(*output, *xyzProfile, monitorIntent, *out, *xyz, nullptr, kelvin))
            return false;
    } else {
        if (!runMatch(*src.profile, *output, outputIntent, *src.sample, *out, &rgbFactors, kelvin)
            || !runMatch(*output, *xyzProfile, monitorIntent, *out, *xyz, nullptr, kelvin))
            return false;
    }
    outPixel = sampleValues(*out);
    outLab = labFromXYZSample(*xyz);
    return true;
}

bool Qv_Tarvik_Densitometer::mixPixel()
{
    if (imageParameter.imageType() == Qv_Tarvik_ImageParameter::imageTypeSpectral || !spotList
        || orgPixel.isEmpty())
        return false;
    const std::vector<bool>& active = imageParameter.channelActiveList();
    std::vector<float> tints(size_t(orgPixel.size()));
    for (int k = 0; k < orgPixel.size(); ++k)
        tints[size_t(k)] = (size_t(k) < active.size() && active[size_t(k)]) ? float(orgPixel[k] * 100.0) : 0.0f;
    std::vector<LABCol> lab(1, LABCol{0.0f, 0.0f, 0.0f});
    short status = 0;
    const short channels = short(std::min(orgPixel.size(), 32767));
    QMutex* lock = imageParameter.outputType() == Qv_Tarvik_ImageParameter::outputTypeCMYKandSpots
                       ? Qv_ColorWorldIF::mutex()
                       : nullptr;
    if (lock) {
        QMutexLocker locker(lock);
        status = spotList->mMixSpots(channels, tints.data(), 3, lab);
    } else {
        status = spotList->mMixSpots(channels, tints.data(), 3, lab);
    }
    if (status != 0)
        return false;
    outLab = labOf(lab[0]);
    return true;
}

void Qv_Tarvik_Densitometer::setupIlluminantSpectrum()
{
    delete illuminantSpectrum;
    illuminantSpectrum = nullptr;
    if (imageParameter.imageType() == Qv_Tarvik_ImageParameter::imageTypeSpectral)
        illuminantSpectrum = Qv_Tarvik_SpectralPixel::loadIlluminantSpectrum(imageParameter.imageIlluminantName());
}

void Qv_Tarvik_Densitometer::setupSpotList()
{
    delete spotList;
    spotList = nullptr;
    const int type = imageParameter.outputType();
    if (type != Qv_Tarvik_ImageParameter::outputTypeCMYKandSpots
        && type != Qv_Tarvik_ImageParameter::outputTypeSpotsOnly)
        return;
    const Qv_ColorProfileIF* defaultProfile = embeddedProfile;
    if (!defaultProfile && orgSpace == int(Qv_ColorProfileIF::csCMYK))
        defaultProfile = cmykProfile;
    else if (!defaultProfile && orgSpace == int(Qv_ColorProfileIF::csRGB))
        defaultProfile = rgbProfile;
    const Qv_ColorProfileIF* process =
        imageParameter.imageType() == Qv_Tarvik_ImageParameter::imageTypeDefault ? defaultProfile
                                                                                  : imageProfile.get();
    const bool withProcess = type == Qv_Tarvik_ImageParameter::outputTypeCMYKandSpots && process
                             && !process->path().isEmpty();

    short error = -1;
    std::unique_ptr<SpotListIF> list(SpotListIF::createSpotList(
        Qv_Tarvik_ApplicationPaths::spotListFilePath(imageParameter.spotListName()).toUtf8().toStdString(), &error));
    if (error != 0)
        return;

    const int p = withProcess ? channelsOf(int(process->dataColorSpace())) : 0;
    const QStringList& spotNames = imageParameter.spotNameList();
    const int c = std::max(0, std::min(channelCount, int(spotNames.size())) - p);
    std::vector<std::string> names;
    for (int k = p; k < p + c; ++k)
        names.push_back(spotNames[k].toUtf8().toStdString());
    std::vector<const char*> namePointers;
    for (const std::string& n : names)
        namePointers.push_back(n.c_str());
    const auto utf8 = [](const Qv_ColorProfileIF* profile) {
        return profile ? profile->path().toUtf8().toStdString() : std::string();
    };

    list->mMixSpotsRelativeRI(imageParameter.outputRenderIntent() != Qv_ColorWorldIF::eRenderingIntent(3));
    if (withProcess)
        list->mMixSpotsInit(namePointers.data(), short(c), utf8(process).c_str(),
                            short(imageParameter.monitorRenderIntent()), utf8(labProfile).c_str(),
                            utf8(spectralProfile).c_str());
    else
        list->mMixSpotsInit(namePointers.data(), short(c), utf8(labProfile).c_str());

    const std::vector<double>& opacities = imageParameter.spotOpacityList();
    const int count = std::min(int(opacities.size()), list->mGetSpotCount());
    for (int k = 0; k < count; ++k) {
        SpSpotProcessIF* spot = list->mGetSpotProcess(k);
        if (!spot)
            continue;
        const double d = spot->mGetDefaultOpacity();
        // A spot without a default opacity cannot be scaled to a wanted one.
        if (!(d > 0.0))
            continue;
        spot->mIncOpacity(float((opacities[size_t(k)] - d) / d * 100.0));
    }
    spotList = list.release();
}

void Qv_Tarvik_Densitometer::emitDeltaEs()
{
    const double work = available(wrkLab) && available(orgLab)
                            ? C::deltaE(wrkLab, orgLab, C::dE_CIEDE2000, nullptr, nullptr, nullptr)
                            : -1.0;
    emit workDeltaE(work);
    emitOuputDeltaE();
    emitCustomDeltaE();
}

void Qv_Tarvik_Densitometer::emitOuputDeltaE()
{
    const C::LabColor* reference = available(wrkLab) ? &wrkLab : available(orgLab) ? &orgLab : nullptr;
    const double value = available(outLab) && reference
                             ? C::deltaE(outLab, *reference, C::dE_CIEDE2000, nullptr, nullptr, nullptr)
                             : -1.0;
    emit outputDeltaE(value);
}

void Qv_Tarvik_Densitometer::emitCustomDeltaE()
{
    const C::LabColor* reference = available(outLab)   ? &outLab
                                   : available(wrkLab) ? &wrkLab
                                   : available(orgLab) ? &orgLab
                                                       : nullptr;
    const double value = available(customLab) && reference
                             ? C::deltaE(customLab, *reference, C::dE_CIEDE2000, nullptr, nullptr, nullptr)
                             : -1.0;
    emit customDeltaE(value);
}
