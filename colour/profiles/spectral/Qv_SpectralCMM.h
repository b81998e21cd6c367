#pragma once

#include "colour/profiles/spectral/Qv_SpectralCMMIF.h"

// The common base of the spectral CMMs; its statics carry out those of the interface.
class Qv_SpectralCMM : public Qv_SpectralCMMIF
{
public:
    static Qv_SpectralCMMIF* createSpectralCMM(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                                               Qv_ColorimetryIF::eIlluminant illuminant,
                                               Qv_ColorWorldIF::eRenderingIntent intent);
    static Qv_SpectralCMMIF* createSpectralCMM(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                                               const QString& illuminantProfile,
                                               Qv_ColorWorldIF::eRenderingIntent intent);
    static QFileInfoList getSpectralObserverInfoList(const QDir& folder);
    static QFileInfoList getSpectralIlluminantInfoList(const QDir& folder);
    static QVector<double> illuminantSpectrum(Qv_ColorimetryIF::eIlluminant illuminant, double* minLambda,
                                              double* maxLambda);
    static QVector<double> illuminantSpectrum(const QString& profilePath, double* minLambda, double* maxLambda);
    static void setSpectralProfDirPath(const QString& folder);
};
