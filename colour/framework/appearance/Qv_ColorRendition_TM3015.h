#pragma once

#include "colour/framework/appearance/Qv_ColorRendition_TM3015IF.h"
#include "colour/framework/spectra/Qv_ColorSpectrum.h"

#include <QPointF>

class Qv_ColorRendition_TM3015 : public Qv_ColorRendition_TM3015IF
{
public:
    Qv_ColorRendition_TM3015();
    explicit Qv_ColorRendition_TM3015(const Qv_ColorSpectrum& spectrum);
    ~Qv_ColorRendition_TM3015() override;

    // The object owns the spectra of its sample and observer vectors.
    Qv_ColorRendition_TM3015(const Qv_ColorRendition_TM3015&) = delete;
    Qv_ColorRendition_TM3015& operator=(const Qv_ColorRendition_TM3015&) = delete;

    int colorRendition(double* Rf, double* Rg, QPolygonF* referenceGamut, QPolygonF* testGamut) const override;
    bool setSpectrum(const Qv_ColorSpectrumIF& spectrum) override;
    bool setSpectrum(double minLambda, double maxLambda, const QVector<double>& samples) override;
    bool setSpectrum(double minLambda, double maxLambda, int n, const double* samples) override;
    bool setSpectrum(double minLambda, double maxLambda, int n, const float* samples) override;
    void setVerbose(bool verbose) override;

    // Replaces the test light and rebuilds the samples and observers on its grid; false, with
    // them left empty, for a light without a valid grid.
    bool setTestSPD(const Qv_ColorSpectrum& spd);
    void fillCES();
    void fillObs();
    void clearCES();
    void clearObs();

    // The reference illuminant for T kelvin: blackbody up to 4500 K, CIE daylight from
    // 5500 K, a blend in between; each part normalised to Σ S·ȳ = 100. Empty for T <= 0.
    Qv_ColorSpectrum referenceSPD(double T) const;

    static double triangleArea(const QPointF& a, const QPointF& b, const QPointF& c);

    // The table converter. Reads five tab-separated exports from folder ("TM-30-15 CES.txt",
    // "TM-30-15 Obs.txt", "TM-30-15 S012.txt", "TM-30-15 F.txt", "CRI TCS.txt"), one line per
    // wavelength without gaps and without a heading, a comma read as a decimal point, and
    // writes each that reads whole as a header of constant arrays beside it. Silent: a table
    // that does not read is skipped.
    static void convertExcelToHeader(const QString& folder);
    // Readers: false unless every line carries the expected wavelength and every row of the
    // table (made at full size beforehand) is filled exactly.
    static bool parseCES(const QString& path, int firstLambda, QVector<QVector<double>>& table);
    static bool parseObs(const QString& path, int firstLambda, QVector<QVector<QVector<double>>>& table);
    static bool parseS012(const QString& path, int firstLambda, QVector<QVector<double>>& table);
    static bool parseF(const QString& path, int firstLambda, QVector<QVector<double>>& table);
    static bool parseTCS(const QString& path, int firstLambda, int stepLambda, QVector<QVector<double>>& table);
    // Writers; the file is replaced whole, or left as it was when it cannot be written.
    static void writeCES(const QString& path, int firstLambda, int lastLambda, const QVector<QVector<double>>& table);
    static void writeObs(const QString& path, int firstLambda, int lastLambda,
                         const QVector<QVector<QVector<double>>>& table);
    static void writeS012(const QString& path, int firstLambda, int lastLambda, const QVector<QVector<double>>& table);
    static void writeF(const QString& path, int firstLambda, int lastLambda, const QVector<QVector<double>>& table);
    static void writeTCS(const QString& path, int firstLambda, int stepLambda, int lastLambda,
                         const QVector<QVector<double>>& table);

private:
    int finish(int code) const;

    QVector<const Qv_ColorSpectrumIF*> mCES;
    QVector<const Qv_ColorSpectrumIF*> mObserver2;
    QVector<const Qv_ColorSpectrumIF*> mObserver10;
    Qv_ColorSpectrum mTest;
    bool mVerbose;
};
