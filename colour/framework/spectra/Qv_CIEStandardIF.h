#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QVector>

class Qv_ColorSpectrumIF;

// The CIE standard observers and illuminants as sampled spectra, tristimulus values and
// correlated colour temperature. Every spectrum handed out is new and owned by the caller;
// vectors of spectra are released with deleteVector. Observer vectors hold x, y, z in order.
// Grid arguments (minLambda, maxLambda, n) resample the table spectrum; a refused grid gives
// null.
class Qv_CIEStandardIF
{
public:
    Qv_CIEStandardIF() = delete;

    using SpectrumVector = QVector<const Qv_ColorSpectrumIF*>;
    using MutableSpectrumVector = QVector<Qv_ColorSpectrumIF*>;

    // Observers (380-780 nm by 1 nm); null entries for an unknown observer.
    static SpectrumVector createObserver(Qv_ColorimetryIF::eObserver observer);
    static SpectrumVector createObserver(Qv_ColorimetryIF::eObserver observer, double minLambda,
                                         double maxLambda, int n);
    static Qv_ColorSpectrumIF* createObserverX(Qv_ColorimetryIF::eObserver observer);
    static Qv_ColorSpectrumIF* createObserverY(Qv_ColorimetryIF::eObserver observer);
    static Qv_ColorSpectrumIF* createObserverZ(Qv_ColorimetryIF::eObserver observer);
    static Qv_ColorSpectrumIF* createObserverX(Qv_ColorimetryIF::eObserver observer, double minLambda,
                                               double maxLambda, int n);
    static Qv_ColorSpectrumIF* createObserverY(Qv_ColorimetryIF::eObserver observer, double minLambda,
                                               double maxLambda, int n);
    static Qv_ColorSpectrumIF* createObserverZ(Qv_ColorimetryIF::eObserver observer, double minLambda,
                                               double maxLambda, int n);

    // Illuminants; null for an identifier without a spectrum. The D series is computed at
    // 5000, 5500, 6500 and 7500 K exactly.
    static Qv_ColorSpectrumIF* createIlluminant(Qv_ColorimetryIF::eIlluminant illuminant);
    static Qv_ColorSpectrumIF* createIlluminant(Qv_ColorimetryIF::eIlluminant illuminant, double minLambda,
                                                double maxLambda, int n);
    static Qv_ColorSpectrumIF* createIlluminantA();
    static Qv_ColorSpectrumIF* createIlluminantB();
    static Qv_ColorSpectrumIF* createIlluminantC();
    static Qv_ColorSpectrumIF* createIlluminantA(double minLambda, double maxLambda, int n);
    static Qv_ColorSpectrumIF* createIlluminantB(double minLambda, double maxLambda, int n);
    static Qv_ColorSpectrumIF* createIlluminantC(double minLambda, double maxLambda, int n);
    // CIE daylight of correlated colour temperature T kelvin (380-780 nm by 1 nm); null for a
    // temperature that is not a positive number.
    static Qv_ColorSpectrumIF* createDaylight(double T);
    static Qv_ColorSpectrumIF* createDaylight(double T, double minLambda, double maxLambda, int n);
    static SpectrumVector createDaylightComponents();
    static Qv_ColorSpectrumIF* createDaylightComponent(int i); // S0, S1, S2 for 0, 1, 2
    static Qv_ColorSpectrumIF* createEqualEnergy(double minLambda, double maxLambda, int n);
    static Qv_ColorSpectrumIF* createFluorescent(int i); // F1 to F12
    static Qv_ColorSpectrumIF* createFluorescent(int i, double minLambda, double maxLambda, int n);
    // Relative power of a blackbody of T kelvin, 1.0 at 560 nm; null when the grid is refused
    // or the temperature is too low (or not positive) for the power to be represented.
    static Qv_ColorSpectrumIF* createPlanck(double T, double minLambda, double maxLambda, int n);

    // Tristimulus values on the Y = 100 scale: of the light itself (sample null), or of a
    // reflectance sample (0..1) under the light. (0, 0, 0) when the observer is not valid, the
    // light is not a spectrum of this framework or has no luminance.
    static Qv_ColorimetryIF::XYZColor XYZ(const SpectrumVector& observer, const Qv_ColorSpectrumIF& light,
                                          const Qv_ColorSpectrumIF* sample);
    static Qv_ColorimetryIF::XYZColor XYZ(const MutableSpectrumVector& observer, const Qv_ColorSpectrumIF& light,
                                          const Qv_ColorSpectrumIF* sample);
    // Kelvin, 0 when it cannot be determined.
    static double correlatedColorTemperature(const Qv_ColorSpectrumIF& light);

    static bool isValidVector(const SpectrumVector& v, double n);
    static bool isValidVector(const MutableSpectrumVector& v, double n);
    static void deleteVector(SpectrumVector& v);
    static void deleteVector(MutableSpectrumVector& v);
    static SpectrumVector constVector(const MutableSpectrumVector& v);
};

// Correlated colour temperature of XYZ by Robertson's method: 0 and *T set, or -1 (T kept)
// when the chromaticity lies outside the isotemperature table (below about 1667 K).
int XYZtoCorColorTemp(const double* XYZ, double* T);
