#include "colour/profiles/spectral/Qv_SpectralCMM.h"

#include "colour/framework/spectra/Qv_CIEStandardIF.h"
#include "colour/framework/spectra/Qv_ColorSpectrumIF.h"
#include "colour/maths/FourCC.h"
#include "colour/profiles/spectral/Qv_SpectralCMM_LCMS.h"
#include "colour/profiles/spectral/SpectralProfileBytes.h"
#include "colour/profiles/spectral/SpectralViewingConditions.h"

#include <memory>

namespace {

Qv_SpectralCMMIF* validOrNull(Qv_SpectralCMMIF* cmm)
{
    if (!cmm->isValid()) {
        delete cmm;
        return nullptr;
    }
    return cmm;
}

QFileInfoList readableFiles(QDir folder, const QString& filter)
{
    folder.setNameFilters({filter});
    folder.setFilter(QDir::Files | QDir::Readable);
    folder.setSorting(QDir::Name);
    return folder.entryInfoList();
}

// The viewing conditions of a spectral profile file; false when there are none.
bool viewingConditions(const QString& path, SpectralViewingConditions* out)
{
    SpectralProfileBytes profile;
    return SpectralProfileBytes::parse(SpectralProfileBytes::readFile(path), &profile)
        && SpectralViewingConditions::parse(profile.tag(fourcc("svcn")), out);
}

} // namespace

Qv_SpectralCMMIF* Qv_SpectralCMM::createSpectralCMM(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                                                    Qv_ColorimetryIF::eIlluminant illuminant,
                                                    Qv_ColorWorldIF::eRenderingIntent intent)
{
    return validOrNull(new Qv_SpectralCMM_LCMS(observer, observerFile, illuminant, intent));
}

Qv_SpectralCMMIF* Qv_SpectralCMM::createSpectralCMM(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                                                    const QString& illuminantProfile,
                                                    Qv_ColorWorldIF::eRenderingIntent intent)
{
    return validOrNull(new Qv_SpectralCMM_LCMS(observer, observerFile, illuminantProfile, intent));
}

QFileInfoList Qv_SpectralCMM::getSpectralObserverInfoList(const QDir& folder)
{
    return readableFiles(folder, QStringLiteral("*.cmf"));
}

QFileInfoList Qv_SpectralCMM::getSpectralIlluminantInfoList(const QDir& folder)
{
    QFileInfoList list;
    for (const QFileInfo& info : readableFiles(folder, QStringLiteral("*.icc"))) {
        SpectralViewingConditions svcn;
        if (viewingConditions(info.filePath(), &svcn) && svcn.illuminantSteps > 0)
            list.append(info);
    }
    return list;
}

QVector<double> Qv_SpectralCMM::illuminantSpectrum(Qv_ColorimetryIF::eIlluminant illuminant, double* minLambda,
                                                   double* maxLambda)
{
    const std::unique_ptr<Qv_ColorSpectrumIF> s(Qv_CIEStandardIF::createIlluminant(illuminant));
    if (!s)
        return {};
    QVector<double> values(s->numSamples());
    s->copyOut(values.data(), values.size());
    if (minLambda)
        *minLambda = s->minLambda();
    if (maxLambda)
        *maxLambda = s->maxLambda();
    return values;
}

QVector<double> Qv_SpectralCMM::illuminantSpectrum(const QString& profilePath, double* minLambda, double* maxLambda)
{
    SpectralViewingConditions svcn;
    if (!viewingConditions(profilePath, &svcn))
        return {};
    if (minLambda)
        *minLambda = svcn.illuminantStartNm();
    if (maxLambda)
        *maxLambda = svcn.illuminantEndNm();
    QVector<double> values;
    values.reserve(svcn.illuminant.size());
    for (float v : svcn.illuminant)
        values.append(v > 0.0f ? double(v) / 100.0 : 0.0);
    return values;
}

void Qv_SpectralCMM::setSpectralProfDirPath(const QString& folder)
{
    Qv_SpectralCMM_LCMS::setSpectralProfDirPath(folder);
}
