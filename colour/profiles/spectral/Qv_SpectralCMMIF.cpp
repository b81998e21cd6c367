#include "colour/profiles/spectral/Qv_SpectralCMMIF.h"

#include "colour/profiles/spectral/Qv_SpectralCMM.h"

Qv_SpectralCMMIF::~Qv_SpectralCMMIF() = default;

Qv_SpectralCMMIF* Qv_SpectralCMMIF::createSpectralCMM(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                                                      Qv_ColorimetryIF::eIlluminant illuminant,
                                                      Qv_ColorWorldIF::eRenderingIntent intent)
{
    return Qv_SpectralCMM::createSpectralCMM(observer, observerFile, illuminant, intent);
}

Qv_SpectralCMMIF* Qv_SpectralCMMIF::createSpectralCMM(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                                                      const QString& illuminantProfile,
                                                      Qv_ColorWorldIF::eRenderingIntent intent)
{
    return Qv_SpectralCMM::createSpectralCMM(observer, observerFile, illuminantProfile, intent);
}

QFileInfoList Qv_SpectralCMMIF::getSpectralObserverInfoList(const QDir& folder)
{
    return Qv_SpectralCMM::getSpectralObserverInfoList(folder);
}

QFileInfoList Qv_SpectralCMMIF::getSpectralIlluminantInfoList(const QDir& folder)
{
    return Qv_SpectralCMM::getSpectralIlluminantInfoList(folder);
}

QVector<double> Qv_SpectralCMMIF::illuminantSpectrum(Qv_ColorimetryIF::eIlluminant illuminant, double* minLambda,
                                                     double* maxLambda)
{
    return Qv_SpectralCMM::illuminantSpectrum(illuminant, minLambda, maxLambda);
}

QVector<double> Qv_SpectralCMMIF::illuminantSpectrum(const QString& profilePath, double* minLambda,
                                                     double* maxLambda)
{
    return Qv_SpectralCMM::illuminantSpectrum(profilePath, minLambda, maxLambda);
}

void Qv_SpectralCMMIF::setSpectralProfDirPath(const QString& folder)
{
    Qv_SpectralCMM::setSpectralProfDirPath(folder);
}
