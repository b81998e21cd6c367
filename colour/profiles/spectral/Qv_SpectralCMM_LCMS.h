#pragma once

#include "colour/profiles/spectral/Qv_SpectralCMM.h"

#include <QByteArray>

#include <memory>

class Qv_ColorSpectrumIF;
class SpectralChain;
class SpectralProfileBytes;
class MultiProcessTag;

// The spectral CMM on spectral profiles: a template profile of the spectral profile folder is
// adapted to the observer, illuminant and intent (its viewing conditions, its custom-to-standard
// and standard-to-custom matrices, its white), and the chain from its reflectance to the
// folder's Lab profile is built from the adapted profile's bytes. Little CMS does the last
// stage (PCS XYZ into the Lab profile).
class Qv_SpectralCMM_LCMS : public Qv_SpectralCMM
{
public:
    Qv_SpectralCMM_LCMS(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                        Qv_ColorimetryIF::eIlluminant illuminant, Qv_ColorWorldIF::eRenderingIntent intent);
    Qv_SpectralCMM_LCMS(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                        const QString& templatePath, Qv_ColorWorldIF::eRenderingIntent intent);
    ~Qv_SpectralCMM_LCMS() override;
    Qv_SpectralCMM_LCMS(const Qv_SpectralCMM_LCMS&) = delete;
    Qv_SpectralCMM_LCMS& operator=(const Qv_SpectralCMM_LCMS&) = delete;

    bool isValid() const override;
    bool matchColors(const QVector<double>* spectra, Qv_ColorimetryIF::LabColor* out, int count) const override;
    bool matchColors(const QVector<double>* spectra, Qv_ColorimetryIF::xyzColor* out, int count) const override;

    static const QString cSpectralProfTemplate;    // "Spec400_10_700-%1_%2.icc"
    static const QString cSpectralLabProfTemplate; // "Lab-%1_%2.icc"

    static QString spectralProfDirPath();
    static void setSpectralProfDirPath(const QString& folder);
    static QString spectralProfName(Qv_ColorimetryIF::eObserver observer, Qv_ColorimetryIF::eIlluminant illuminant,
                                    Qv_ColorWorldIF::eRenderingIntent intent);
    static QString spectralLabProfName(Qv_ColorimetryIF::eObserver observer, Qv_ColorimetryIF::eIlluminant illuminant);
    static QString spectralProfPath(Qv_ColorimetryIF::eObserver observer, Qv_ColorimetryIF::eIlluminant illuminant,
                                    Qv_ColorWorldIF::eRenderingIntent intent);
    static QString spectralLabProfPath(Qv_ColorimetryIF::eObserver observer, Qv_ColorimetryIF::eIlluminant illuminant);
    // 0..3 stay, every other value becomes relative colorimetric.
    static Qv_ColorWorldIF::eRenderingIntent convertRenderingIntent(Qv_ColorWorldIF::eRenderingIntent intent);

    // The chain for the given intent (0..3) from an adapted profile, or null.
    static SpectralChain* createSpectralCmm(Qv_ColorimetryIF::eObserver observer, const QString& observerFile,
                                            Qv_ColorimetryIF::eIlluminant illuminant, const QString& templatePath,
                                            Qv_ColorWorldIF::eRenderingIntent intent);
    // The chain from a spectral profile's bytes to the folder's Lab profile under the intent,
    // or null when either is missing or refused.
    static SpectralChain* createSpectralCmm(const QByteArray& profile, Qv_ColorWorldIF::eRenderingIntent intent);
    // The template adapted to observer, illuminant and intent, or null.
    static std::unique_ptr<SpectralProfileBytes> createSpectralProfile(Qv_ColorimetryIF::eObserver observer,
                                                                       const QString& observerFile,
                                                                       Qv_ColorimetryIF::eIlluminant illuminant,
                                                                       const QString& templatePath,
                                                                       Qv_ColorWorldIF::eRenderingIntent intent);
    // x̄, ȳ, z̄ read from an observer file; three null entries when the file is refused.
    static QVector<Qv_ColorSpectrumIF*> createSpectralObserver(const QString& path);

    // The single 3 x 3 matrix element of a multi-process tag: written from the given arrays
    // (either may be null to keep it) or read into them. False when the tag does not hold
    // exactly one 3 x 3 matrix element.
    static bool setMatrixIntoMPE(MultiProcessTag& tag, const double (*matrix)[3], const double* offsets);
    static bool setMatrixIntoMPE(MultiProcessTag& tag, const float* matrix, const float* offsets);
    static bool getMatrixFromMPE(const MultiProcessTag& tag, double (*matrix)[3], double* offsets);
    static bool getMatrixFromMPE(const MultiProcessTag& tag, float* matrix, float* offsets);
    // Σ a[i] b[i] in double precision; 0 for n < 1.
    static double smult(const float* a, const float* b, int n);

private:
    static QString sSpectralProfDirPath; // empty until set; read and set under a lock

    std::unique_ptr<SpectralChain> m_cmm;
};
