#pragma once

#include <QPolygonF>
#include <QString>
#include <QVector>

class Qv_ColorSpectrumIF;

// Colour rendition of a light source by IES TM-30-15: fidelity index Rf, gamut index Rg and
// the reference and test gamut polygons over 16 hue bins. Made by the static factories, owned
// by the caller. One object is used by one thread at a time.
class Qv_ColorRendition_TM3015IF
{
public:
    // Results of colorRendition.
    enum eResult : int {
        eSuccess = 0,
        eInvalidObserver2 = 1,
        eInvalidObserver10 = 2,
        eInvalidTestSPD = 3,
        eInvalidReferenceSPD = 4,
        eNoColorEvaluationSamples = 5,
        eReferenceAreaZero = 6,
    };

    virtual ~Qv_ColorRendition_TM3015IF();

    // Any output may be null; only those asked for are computed and written. The polygons get
    // 17 points appended (the 16 bin means, then the first again).
    virtual int colorRendition(double* Rf, double* Rg, QPolygonF* referenceGamut, QPolygonF* testGamut) const = 0;
    // Replace the test light; false (and no samples) for a light without a valid grid.
    virtual bool setSpectrum(const Qv_ColorSpectrumIF& spectrum) = 0;
    virtual bool setSpectrum(double minLambda, double maxLambda, const QVector<double>& samples) = 0;
    virtual bool setSpectrum(double minLambda, double maxLambda, int n, const double* samples) = 0;
    virtual bool setSpectrum(double minLambda, double maxLambda, int n, const float* samples) = 0;
    // Writes the calculation to the standard error stream.
    virtual void setVerbose(bool verbose) = 0;

    static Qv_ColorRendition_TM3015IF* createTM_30_15();
    // Null when the spectrum is not one of this framework.
    static Qv_ColorRendition_TM3015IF* createTM_30_15(const Qv_ColorSpectrumIF& spectrum);
    static Qv_ColorRendition_TM3015IF* createTM_30_15(double minLambda, double maxLambda,
                                                      const QVector<double>& samples);
    // Null when minLambda <= 0, minLambda >= maxLambda or n <= 0.
    static Qv_ColorRendition_TM3015IF* createTM_30_15(double minLambda, double maxLambda, int n,
                                                      const double* samples);
    static Qv_ColorRendition_TM3015IF* createTM_30_15(double minLambda, double maxLambda, int n,
                                                      const float* samples);

    // Developer's tool: turns the tab-separated table exports in folder into header texts of
    // constant arrays (see Qv_ColorRendition_TM3015::convertExcelToHeader).
    static void convertExcelToHeader(const QString& folder);
};
