#include "app/densitometer/Qv_Tarvik_Densitometer.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/pipeline/Qv_Tarvik_FileReading.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "app/pipeline/Qv_Tarvik_SpaceNumbers.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "app/pipeline/Qv_Tarvik_SpotMix.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"
#include "colour/spots/SpSpotProcessIF.h"
#include "colour/spots/SpotListIF.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Space = Qv_ColorProfileIF::eColorSpace;
using ColourImage = std::unique_ptr<Qv_ColorImageIF>;
using C = Qv_ColorimetryIF;

namespace {

using namespace Qv_Tarvik_SpaceNumbers;
const C::LabColor kNoLab = C::noLab;
const C::rgbColor kNoRGB{-1.0, -1.0, -1.0};

bool available(const C::LabColor& lab)
{
    return C::hasLab(lab);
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
    pcsLab = Qv_ColorProfileIF::createLabProfile();
    assumed = std::make_shared<const Qv_Tarvik_AssumedProfiles>();
    spectralProfile = profileFromPath(Qv_Tarvik_ApplicationPaths::defaultSpectralProfilePath());
    setCameraTemperature();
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
    delete embeddedProfile;
    delete labProfile;
    delete pcsLab;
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
    imageProfile.reset(Qv_Tarvik_SetUpProfile::imageProfileOf(imageParameter, cameraMatrixProfile.get()));
    setCameraTemperature();
    setupIlluminantSpectrum();
    setupSpotList();
    workProfile.reset(imageParameter.useWorkProfile() ? profileFromPath(imageParameter.workProfilePath())
                                                      : nullptr);
    outputProfile.reset(imageParameter.useOutputProfile() ? profileFromPath(imageParameter.outputProfilePath())
                                                          : nullptr);
    profileFailure =
        Qv_Tarvik_SetUpProfile::unusableProfile(imageParameter, workProfile.get(), outputProfile.get());
    emit refusalChecked(refusal());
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

void Qv_Tarvik_Densitometer::setCameraTemperature()
{
    // Camera pixels convert at the set-up's colour temperature, whichever profile reads them.
    for (Qv_ColorProfileIF* profile : {imageProfile.get(), embeddedProfile})
        if (profile && profile->isDCP())
            profile->setTemperature(imageParameter.imageColorTemp());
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
    setCameraTemperature();
    calcLabPixel();
    emitImagePixel();
    emitDeltaEs();
}

void Qv_Tarvik_Densitometer::setCameraMatrixProfile(const Qv_ColorProfileIF* profile)
{
    if (!profile && !cameraMatrixProfile)
        return;
    cameraMatrixProfile.reset(profile ? Qv_ColorProfileIF::createProfile(*profile) : nullptr);
    // Only a set-up that names no profile reads through it.
    const bool named =
        !imageParameter.imageProfileData().isEmpty() || !imageParameter.imageProfilePath().isEmpty();
    if (imageParameter.imageType() != Qv_Tarvik_ImageParameter::imageTypeDCP || named)
        return;
    imageProfile.reset(Qv_Tarvik_SetUpProfile::imageProfileOf(imageParameter, cameraMatrixProfile.get()));
    setCameraTemperature();
    forgetLastPixel();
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
    if (factors != rgbFactors) {
        rgbFactors = factors;
        // The factors white-balance the pixels of a camera profile: there the same pixel reads
        // otherwise now. Other profiles take no factors.
        if (imageProfile && imageProfile->isDCP())
            forgetLastPixel();
    }
    takeChangedLight();
    calcLabPixel();
    emitImagePixel();
    emitDeltaEs();
}

void Qv_Tarvik_Densitometer::recheckFiles()
{
    const bool lightChanged = takeChangedLight();
    if (!takeChangedProfiles() && !lightChanged)
        return;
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
    bool ok = false;
    // Without a profile the set-up names, the reading would be of another picture than the one
    // the set-up draws: there is none.
    if (!profileFailure.isEmpty())
        ok = false;
    else if (!imageParameter.useOutputProfile())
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
    // A Lab pixel is its own reading; the working space and the output take it on as any other.
    if (orgSpace == int(Qv_ColorProfileIF::csLab))
        orgLab = labFromPixel(orgPixel);
    lastPixel = orgPixel;
    hasLastPixel = true;
}

namespace {

// One computation's view of the image: the profile its colour comes from and the colour's
// values in that profile's space (see valueFormat). Camera and spectral pixels arrive here as
// the Lab of their XYZ (through the camera profile, from the spectrum), on the exact Lab
// connection.
struct Source
{
    const Qv_ColorProfileIF* profile = nullptr;
    std::vector<double> values;
    bool spectral = false;
};

// How one colour travels to and from the transform cache: device values in Little CMS's
// normalised doubles (0..1), Lab as L*, a*, b* themselves, XYZ on the Y = 1 scale.
cmsUInt32Number valueFormat(const Qv_ColorProfileIF& profile)
{
    const int space = int(profile.dataColorSpace());
    if (space == int(Qv_ColorProfileIF::csLab))
        return TYPE_Lab_DBL;
    if (space == int(Qv_ColorProfileIF::csXYZ))
        return TYPE_XYZ_DBL;
    return Qv_ColorWorld_LCMS::doubleFormat(channelsOf(space));
}

bool allFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// One colour from one ICC profile to another through the exact transform of the cache, built
// once per set-up; no table and no integer step on the way. Device values that come out are
// held to 0..1, as an image in that space holds them; Lab and XYZ stay as they are.
bool convertColour(const Qv_ColorProfileIF& from, const Qv_ColorProfileIF& to, int intent,
                   const std::vector<double>& in, std::vector<double>& out)
{
    const std::vector<Qv_ChainLink> chain{
        {&from, Qv_ColorWorldIF::perceptual, Qv_ColorMatchIF::c_blackPointComp_auto,
         Qv_ColorMatchIF::c_blackPointComp_auto},
        {&to, Qv_ColorWorldIF::eRenderingIntent(intent), Qv_ColorMatchIF::c_blackPointComp_auto,
         Qv_ColorMatchIF::c_blackPointComp_auto}};
    const auto transform = Qv_TransformCache::transform(chain, valueFormat(from), valueFormat(to),
                                                        Qv_TransformCache::Precision::exact);
    if (!transform || in.size() < size_t(transform->inputChannels()))
        return false;
    out.assign(size_t(transform->outputChannels()), 0.0);
    transform->apply(in.data(), out.data(), 1);
    if (!allFinite(out))
        return false;
    const int space = int(to.dataColorSpace());
    if (space != int(Qv_ColorProfileIF::csLab) && space != int(Qv_ColorProfileIF::csXYZ))
        for (double& v : out)
            v = std::clamp(v, 0.0, 1.0);
    return true;
}

C::LabColor labFromValues(const std::vector<double>& v)
{
    return v.size() < 3 ? kNoLab : C::LabColor{v[0], v[1], v[2]};
}

// Lab (D50) of XYZ on the Y = 1 scale, against the connection white the transforms use.
C::LabColor labFromXYZ(const std::vector<double>& xyz)
{
    if (xyz.size() < 3)
        return kNoLab;
    const cmsCIEXYZ in{xyz[0], xyz[1], xyz[2]};
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &in);
    return C::LabColor{lab.L, lab.a, lab.b};
}

// A camera pixel through its camera profile into XYZ (Y = 1). Readouts take the conversion the
// image itself gets (its curves and maps read from tables, at the colour temperature the
// profile holds: the set-up's), so the pixel goes as a 1 x 1 16-bit image.
bool cameraToXYZ(const Qv_ColorProfileIF& profile, int space, const std::vector<double>& values,
                 const QVector<double>& neutral, std::vector<double>& xyz)
{
    const auto* dcp = dynamic_cast<const Qv_ColorProfileDCPIF*>(&profile);
    const int channels = int(values.size());
    ColourImage in(Qv_ColorImageIF::createColorImage(1, 1, Space(space), 16, channels, 0, false));
    ColourImage out(Qv_ColorImageIF::createColorImage(1, 1, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    if (!dcp || !in || !out)
        return false;
    for (int k = 0; k < channels; ++k)
        *reinterpret_cast<quint16*>(in->data(0, 0, k)) = quint16(std::floor(values[size_t(k)] * 65535.0 + 0.5));
    // The neutral carries one value per source channel; a shorter one is not handed on.
    const double* n = neutral.size() >= channels ? neutral.constData() : nullptr;
    if (!dcp->matchImage(*in, *out, n))
        return false;
    xyz.resize(3);
    for (int k = 0; k < 3; ++k)
        xyz[size_t(k)] = *reinterpret_cast<const quint16*>(out->data(0, 0, k)) / 32768.0;
    return true;
}

} // namespace

// Fills the source of a computation; false when the pixel has no colour through the profiles
// of the set-up.
static bool prepareSource(Source& src, const Qv_Tarvik_ImageParameter& p, int orgSpace,
                          const QVector<double>& orgPixel, const Qv_ColorProfileIF* image,
                          const Qv_ColorProfileIF* embedded, const Qv_ColorProfileIF* rgb,
                          const Qv_ColorProfileIF* cmyk, const Qv_ColorProfileIF* pcsLab,
                          const SPECTRUM* illuminantSpectrum, bool lightRefused, const QVector<double>& neutral)
{
    // Spectra are weighted here, on to the profiles as connection-space Lab.
    src.spectral = p.imageType() == Qv_Tarvik_ImageParameter::imageTypeSpectral;
    src.profile = Qv_Tarvik_FileReading::reader(p.imageType(), Space(orgSpace), embedded,
                                                {image, rgb, cmyk, pcsLab, pcsLab});
    if (!src.profile || !pcsLab)
        return false;
    if (src.spectral) {
        // Weighed under another light than the one chosen, the reading would be a wrong one.
        if (lightRefused)
            return false;
        QVector<double> percent(orgPixel.size());
        for (int k = 0; k < orgPixel.size(); ++k)
            percent[k] = orgPixel[k] * 100.0;
        SPECTRUM s;
        if (!Qv_Tarvik_SpectralPixel::toSpectrum(percent.constData(), percent.size(), &s))
            return false;
        const Qv_Tarvik_SpectralPixel::SpectralLight lit =
            Qv_Tarvik_SpectralPixel::lightFor(p.imageObserver(), p.imageIlluminant(), illuminantSpectrum);
        XYZCol xyzValue;
        if (!Qv_Tarvik_SpectralPixel::toXYZ(s, lit, &xyzValue))
            return false;
        // The colour the screen, the exports and the hot folders take, and the one read out as
        // the original Lab: against D50, so that a white under a table light reads that light's
        // colour as it is drawn (and a white under a light file reads white).
        const C::LabColor lab = labFromXYZ({xyzValue.X / 100.0, xyzValue.Y / 100.0, xyzValue.Z / 100.0});
        src.profile = pcsLab;
        src.values = {lab.L, lab.a, lab.b};
        return allFinite(src.values);
    }
    // Multichannel images may carry more channels than their profile converts (spot channels
    // after the process colours): those beyond the profile's are not part of its colour.
    int space = orgSpace;
    if (isMulti(orgSpace)) {
        const int ps = int(src.profile->dataColorSpace());
        if (ps == int(Qv_ColorProfileIF::csCMYK) || (isMulti(ps) && channelsOf(ps) <= channelsOf(orgSpace)))
            space = ps;
    }
    const int channels = channelsOf(space);
    if (space != int(src.profile->dataColorSpace()) || channels < 1 || orgPixel.size() < channels)
        return false;
    if (space == int(Qv_ColorProfileIF::csLab)) {
        const C::LabColor lab = Qv_Tarvik_Densitometer::labFromPixel(orgPixel);
        src.values = {lab.L, lab.a, lab.b};
        return allFinite(src.values);
    }
    src.values.resize(size_t(channels));
    for (int k = 0; k < channels; ++k)
        src.values[size_t(k)] = std::isnan(orgPixel[k]) ? 0.0 : std::clamp(orgPixel[k], 0.0, 1.0);
    if (!src.profile->isDCP())
        return true;
    std::vector<double> cameraXYZ;
    if (!cameraToXYZ(*src.profile, space, src.values, neutral, cameraXYZ))
        return false;
    const C::LabColor lab = labFromXYZ(cameraXYZ);
    src.profile = pcsLab;
    src.values = {lab.L, lab.a, lab.b};
    return true;
}

bool Qv_Tarvik_Densitometer::matchPixel()
{
    if (orgPixel.isEmpty())
        return false;
    const Qv_ColorProfileIF* work = workProfile.get();
    Source src;
    if (!prepareSource(src, imageParameter, orgSpace, orgPixel, imageProfile.get(), embeddedProfile,
                       assumed->rgb(), assumed->cmyk(), pcsLab, light->spectrum(),
                       !light->failure().isEmpty(), rgbFactors) ||
        !pcsLab)
        return false;
    const int monitorIntent = imageParameter.monitorRenderIntent();
    std::vector<double> lab;
    bool ok = true;
    if (src.spectral) {
        orgLab = labFromValues(src.values);
    } else {
        ok = convertColour(*src.profile, *pcsLab, monitorIntent, src.values, lab);
        if (ok)
            orgLab = labFromValues(lab);
    }
    if (!work)
        return ok;
    std::vector<double> wrk;
    if (!convertColour(*src.profile, *work, imageParameter.workRenderIntent(), src.values, wrk))
        return false;
    wrkRGB = rgbFromValues(QVector<double>(wrk.begin(), wrk.end()));
    if (convertColour(*work, *pcsLab, monitorIntent, wrk, lab))
        wrkLab = labFromValues(lab);
    return true;
}

bool Qv_Tarvik_Densitometer::outputPixel()
{
    if (orgPixel.isEmpty())
        return false;
    const Qv_ColorProfileIF* work = workProfile.get();
    const Qv_ColorProfileIF* output = outputProfile.get();
    Source src;
    if (!output || !pcsLab ||
        !prepareSource(src, imageParameter, orgSpace, orgPixel, imageProfile.get(), embeddedProfile,
                       assumed->rgb(), assumed->cmyk(), pcsLab, light->spectrum(),
                       !light->failure().isEmpty(), rgbFactors))
        return false;
    const int monitorIntent = imageParameter.monitorRenderIntent();
    const int outputIntent = imageParameter.outputRenderIntent();
    std::vector<double> lab;
    if (src.spectral)
        orgLab = labFromValues(src.values);
    else if (convertColour(*src.profile, *pcsLab, monitorIntent, src.values, lab))
        orgLab = labFromValues(lab);
    std::vector<double> out;
    if (work) {
        std::vector<double> wrk;
        if (!convertColour(*src.profile, *work, imageParameter.workRenderIntent(), src.values, wrk))
            return false;
        wrkRGB = rgbFromValues(QVector<double>(wrk.begin(), wrk.end()));
        if (convertColour(*work, *pcsLab, monitorIntent, wrk, lab))
            wrkLab = labFromValues(lab);
        if (!convertColour(*work, *output, outputIntent, wrk, out))
            return false;
    } else if (!convertColour(*src.profile, *output, outputIntent, src.values, out)) {
        return false;
    }
    if (!convertColour(*output, *pcsLab, monitorIntent, out, lab))
        return false;
    outPixel = QVector<double>(out.begin(), out.end());
    outLab = labFromValues(lab);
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
    const short channels = short(std::min(orgPixel.size(), 32767));
    if (spotList->mMixSpots(channels, tints.data(), 3, lab) != 0)
        return false;
    outLab = labOf(lab[0]);
    return true;
}

void Qv_Tarvik_Densitometer::takeSetUpLight()
{
    // A light shared with a tab is left as the tab holds it where this set-up weighs under none.
    if (!weighsSpectra())
        return;
    const int observer = imageParameter.imageObserver();
    const int illuminant = imageParameter.imageIlluminant();
    const QString& name = imageParameter.imageIlluminantName();
    if (ownLight)
        light->update(observer, illuminant, name);
    else
        light->follow(observer, illuminant, name);
}

void Qv_Tarvik_Densitometer::setupIlluminantSpectrum()
{
    takeSetUpLight();
    lightSeen = light->changes();
}

bool Qv_Tarvik_Densitometer::takeChangedLight()
{
    if (!weighsSpectra())
        return false;
    takeSetUpLight();
    if (light->changes() == lightSeen)
        return false;
    lightSeen = light->changes();
    // The same pixel reads otherwise now, or not at all, and the panel says why.
    forgetLastPixel();
    emit refusalChecked(refusal());
    return true;
}

void Qv_Tarvik_Densitometer::readLightOf(std::shared_ptr<Qv_Tarvik_SpectralPixel::HeldLight> held)
{
    if (held == light)
        return;
    ownLight = !held;
    light = held ? std::move(held) : std::make_shared<Qv_Tarvik_SpectralPixel::HeldLight>();
    setupIlluminantSpectrum();
    forgetLastPixel();
    emit refusalChecked(refusal());
}

void Qv_Tarvik_Densitometer::readAssumedProfilesOf(std::shared_ptr<const Qv_Tarvik_AssumedProfiles> profiles)
{
    if (!profiles)
        profiles = std::make_shared<const Qv_Tarvik_AssumedProfiles>();
    if (profiles == assumed)
        return;
    assumed = std::move(profiles);
    // The spot mix of process colours reads them through the same profile.
    setupSpotList();
    forgetLastPixel();
    calcLabPixel();
    emitImagePixel();
    emitDeltaEs();
}

bool Qv_Tarvik_Densitometer::takeChangedProfiles()
{
    std::unique_ptr<Qv_ColorProfileIF> work(
        imageParameter.useWorkProfile() ? profileFromPath(imageParameter.workProfilePath()) : nullptr);
    std::unique_ptr<Qv_ColorProfileIF> output(
        imageParameter.useOutputProfile() ? profileFromPath(imageParameter.outputProfilePath()) : nullptr);
    const QString failure = Qv_Tarvik_SetUpProfile::unusableProfile(imageParameter, work.get(), output.get());
    if (failure == profileFailure)
        return false;
    // The profiles as they are on disk now: those the picture is drawn through.
    profileFailure = failure;
    workProfile = std::move(work);
    outputProfile = std::move(output);
    forgetLastPixel();
    emit refusalChecked(refusal());
    return true;
}

void Qv_Tarvik_Densitometer::setupSpotList()
{
    delete spotList;
    spotList = nullptr;
    const int type = imageParameter.outputType();
    if (type != Qv_Tarvik_ImageParameter::outputTypeCMYKandSpots
        && type != Qv_Tarvik_ImageParameter::outputTypeSpotsOnly)
        return;
    // Spectra are no process colours: the set-up's profile stands for them.
    const Qv_ColorProfileIF* process =
        imageParameter.imageType() == Qv_Tarvik_ImageParameter::imageTypeSpectral
            ? imageProfile.get()
            : Qv_Tarvik_FileReading::reader(imageParameter.imageType(), Space(orgSpace), embeddedProfile,
                                            {imageProfile.get(), assumed->rgb(), assumed->cmyk(), pcsLab, nullptr});
    const bool withProcess = type == Qv_Tarvik_ImageParameter::outputTypeCMYKandSpots && process
                             && !process->path().isEmpty();

    // Prepared as the picture and the export prepare it: a channel whose name the list lacks
    // leaves no value to read rather than one mixed as if that plate had no ink.
    Qv_Tarvik_SpotMix::Request mix;
    mix.listPath = Qv_Tarvik_ApplicationPaths::spotListFilePath(imageParameter.spotListName());
    mix.channelNames = imageParameter.spotNameList().mid(0, std::max(0, channelCount));
    if (withProcess) {
        mix.processChannels = channelsOf(int(process->dataColorSpace()));
        mix.processPath = process->path();
        mix.processIntent = imageParameter.monitorRenderIntent();
        mix.spectralPath = spectralProfile ? spectralProfile->path() : QString();
    }
    mix.targetPath = labProfile ? labProfile->path() : QString();
    mix.relative = imageParameter.outputRenderIntent() != Qv_ColorWorldIF::eRenderingIntent(3);
    mix.opacities = imageParameter.spotOpacityList();
    QString why;
    spotList = Qv_Tarvik_SpotMix::prepare(mix, &why).release();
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
