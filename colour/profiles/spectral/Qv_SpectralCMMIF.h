#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QDir>
#include <QFileInfoList>
#include <QString>
#include <QVector>

// Turns reflectance spectra (0..1 per sample) into CIELab or XYZ for one observer, illuminant
// and rendering intent. The factories build the implementation on spectral profiles; they
// need the spectral profile folder (setSpectralProfDirPath) with its template and Lab
// profiles. Intents outside 0..3 are taken as relative colorimetric.
class Qv_SpectralCMMIF
{
public:
    virtual ~Qv_SpectralCMMIF();

    virtual bool isValid() const = 0;
    // spectra: count spectra, each with the channel count the CMM was built for.
    virtual bool matchColors(const QVector<double>* spectra, Qv_ColorimetryIF::LabColor* out, int count) const = 0;
    // The same on the Y = 1 scale.
    virtual bool matchColors(const QVector<double>* spectra, Qv_ColorimetryIF::xyzColor* out, int count) const = 0;

    // A new CMM owned by the caller, or null. observerFile is read for observer 3 only. The
    // first form adapts the default template to the illuminant; the second takes the given
    // spectral profile as template and keeps its illuminant.
    static Qv_SpectralCMMIF* createSpectralCMM(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                                               Qv_ColorimetryIF::eIlluminant illuminant,
                                               Qv_ColorWorldIF::eRenderingIntent intent);
    static Qv_SpectralCMMIF* createSpectralCMM(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                                               const QString& illuminantProfile,
                                               Qv_ColorWorldIF::eRenderingIntent intent);

    // Readable "*.cmf" files of the folder, sorted by name.
    static QFileInfoList getSpectralObserverInfoList(const QDir& folder);
    // Readable "*.icc" files of the folder that are spectral profiles with an illuminant,
    // sorted by name.
    static QFileInfoList getSpectralIlluminantInfoList(const QDir& folder);
    // The CIE illuminant on its own table range; empty (range untouched) when unknown.
    static QVector<double> illuminantSpectrum(Qv_ColorimetryIF::eIlluminant illuminant, double* minLambda,
                                              double* maxLambda);
    // The illuminant of a spectral profile, scaled by 1/100 with values below 0 as 0; empty
    // (range untouched) for a file that is not such a profile. A profile whose illuminant has
    // a range but no samples gives an empty vector and its range.
    static QVector<double> illuminantSpectrum(const QString& profilePath, double* minLambda, double* maxLambda);
    static void setSpectralProfDirPath(const QString& folder);
};
