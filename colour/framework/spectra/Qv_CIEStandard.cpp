/*
 * Builds CIE observer and illuminant spectra as new heap objects that the caller owns, most from
 * the tables in Qv_CIEStandardData. Each overload that takes lo, hi and n builds the spectrum on
 * its native grid and hands it to resampledFrom, which deletes that original. Daylight is built
 * from a temperature through a chromaticity formula and the three S components, and a blackbody
 * spectrum is computed from Planck's law. XYZ weighs a light, optionally multiplied by a sample,
 * against a three-axis observer. Bad input gives nullptr, or zero XYZ, never an exception.
 */
#include "colour/framework/spectra/Qv_CIEStandardIF.h"

#include "colour/framework/spectra/Qv_CIEStandardData.h"
#include "colour/framework/spectra/Qv_ColorSpectrum.h"

#include <cmath>
#include <memory>

using Std = Qv_CIEStandardIF;

namespace {

// keepNegative is passed through unchanged: the daylight components pass true, and every other
// table here passes false.
Qv_ColorSpectrum* table(double minLambda, double maxLambda, int n, const double* values, bool keepNegative)
{
    return new Qv_ColorSpectrum(minLambda, maxLambda, n, values, keepNegative);
}

// The spectrum on another grid; the original is released.
Qv_ColorSpectrumIF* resampledFrom(Qv_ColorSpectrumIF* s, double minLambda, double maxLambda, int n)
{
    // A failed creation stays null, so each resampling overload fails exactly when its native-grid
    // form does.
    if (!s)
        return nullptr;
    // The original is deleted whatever createResampled returns.
    Qv_ColorSpectrumIF* r = s->createResampled(minLambda, maxLambda, n);
    delete s;
    return r;
}

const double* observerTable(Qv_ColorimetryIF::eObserver observer, int axis)
{
    // Rows are the observer value (0 or 1); columns are the axis (0, 1, 2 for X, Y, Z). Callers in
    // this file pass only axes 0 to 2.
    static const double* const tables[2][3] = {
        {cCIEStandard_Obs_2deg_X, cCIEStandard_Obs_2deg_Y, cCIEStandard_Obs_2deg_Z},
        {cCIEStandard_Obs_10deg_X, cCIEStandard_Obs_10deg_Y, cCIEStandard_Obs_10deg_Z},
    };
    const int o = int(observer);
    // Any observer value other than 0 or 1 gives no table and therefore a null spectrum.
    return (o == 0 || o == 1) ? tables[o][axis] : nullptr;
}

Qv_ColorSpectrumIF* observerAxis(Qv_ColorimetryIF::eObserver observer, int axis)
{
    const double* t = observerTable(observer, axis);
    // 401 samples over 380 to 780 nm is a 1 nm step: (780 - 380) / (401 - 1) = 1.
    return t ? table(380, 780, 401, t, false) : nullptr;
}

bool allFinite(const Qv_ColorSpectrumIF& s)
{
    for (int i = 0; i < s.numSamples(); ++i)
        if (!std::isfinite(s.at(i)))
            return false;
    return true;
}

} // namespace

Std::SpectrumVector Std::createObserver(Qv_ColorimetryIF::eObserver observer)
{
    // Each axis is built on its own; an unknown observer gives three nulls, which isValidVector
    // rejects.
    return {observerAxis(observer, 0), observerAxis(observer, 1), observerAxis(observer, 2)};
}

Std::SpectrumVector Std::createObserver(Qv_ColorimetryIF::eObserver observer, double minLambda,
                                        double maxLambda, int n)
{
    return {createObserverX(observer, minLambda, maxLambda, n), createObserverY(observer, minLambda, maxLambda, n),
            createObserverZ(observer, minLambda, maxLambda, n)};
}

Qv_ColorSpectrumIF* Std::createObserverX(Qv_ColorimetryIF::eObserver o) { return observerAxis(o, 0); }
Qv_ColorSpectrumIF* Std::createObserverY(Qv_ColorimetryIF::eObserver o) { return observerAxis(o, 1); }
Qv_ColorSpectrumIF* Std::createObserverZ(Qv_ColorimetryIF::eObserver o) { return observerAxis(o, 2); }

Qv_ColorSpectrumIF* Std::createObserverX(Qv_ColorimetryIF::eObserver o, double lo, double hi, int n)
{
    return resampledFrom(observerAxis(o, 0), lo, hi, n);
}

Qv_ColorSpectrumIF* Std::createObserverY(Qv_ColorimetryIF::eObserver o, double lo, double hi, int n)
{
    return resampledFrom(observerAxis(o, 1), lo, hi, n);
}

Qv_ColorSpectrumIF* Std::createObserverZ(Qv_ColorimetryIF::eObserver o, double lo, double hi, int n)
{
    return resampledFrom(observerAxis(o, 2), lo, hi, n);
}

Qv_ColorSpectrumIF* Std::createIlluminant(Qv_ColorimetryIF::eIlluminant illuminant)
{
    const int id = int(illuminant);
    switch (id) {
    case Qv_ColorimetryIF::illuminantD50: return createDaylight(5000.0);
    case Qv_ColorimetryIF::illuminantA: return createIlluminantA();
    case Qv_ColorimetryIF::illuminantD65: return createDaylight(6500.0);
    // Two samples of 1.0 at the ends of 380 to 780 nm give a flat spectrum.
    case Qv_ColorimetryIF::illuminantE: {
        const double ones[2] = {1.0, 1.0};
        return table(380, 780, 2, ones, false);
    }
    case Qv_ColorimetryIF::illuminantD55: return createDaylight(5500.0);
    case Qv_ColorimetryIF::illuminantD75: return createDaylight(7500.0);
    case Qv_ColorimetryIF::illuminantB: return createIlluminantB();
    case Qv_ColorimetryIF::illuminantC: return createIlluminantC();
    default:
        // id - 3 is passed on as the index; createFluorescent returns null for any index outside 1
        // to 12.
        if (id >= Qv_ColorimetryIF::illuminantF1 && id <= Qv_ColorimetryIF::illuminantF12)
            return createFluorescent(id - 3);
        return nullptr;
    }
}

Qv_ColorSpectrumIF* Std::createIlluminant(Qv_ColorimetryIF::eIlluminant illuminant, double lo, double hi, int n)
{
    return resampledFrom(createIlluminant(illuminant), lo, hi, n);
}

// Native grids: A runs 300 to 830 nm in 531 samples (1 nm steps); B runs 320 to 780 nm in 93
// samples ((780 - 320) / 92 = 5 nm steps); C runs 320 to 830 nm in 103 samples (510 / 102 = 5 nm
// steps).
Qv_ColorSpectrumIF* Std::createIlluminantA() { return table(300, 830, 531, cCIEStandard_A, false); }
Qv_ColorSpectrumIF* Std::createIlluminantB() { return table(320, 780, 93, cCIEStandard_B, false); }
Qv_ColorSpectrumIF* Std::createIlluminantC() { return table(320, 830, 103, cCIEStandard_C, false); }

Qv_ColorSpectrumIF* Std::createIlluminantA(double lo, double hi, int n) { return resampledFrom(createIlluminantA(), lo, hi, n); }
Qv_ColorSpectrumIF* Std::createIlluminantB(double lo, double hi, int n) { return resampledFrom(createIlluminantB(), lo, hi, n); }
Qv_ColorSpectrumIF* Std::createIlluminantC(double lo, double hi, int n) { return resampledFrom(createIlluminantC(), lo, hi, n); }

Qv_ColorSpectrumIF* Std::createDaylight(double T)
{
    // The chromaticity formula divides by T and by M; a temperature that is not a positive
    // number gives no daylight rather than a spectrum of infinities.
    if (!(T > 0.0) || !std::isfinite(T))
        return nullptr;
    const double T2 = T * T;
    const double T3 = T2 * T;
    // Two polynomials in 1/T, split at 7000 K. For example, T = 6500 takes the first branch and T
    // = 7500 takes the second.
    const double xD = T < 7000.0 ? -4.6070e9 / T3 + 2.9678e6 / T2 + 99.11 / T + 0.244063
                                 : -2.0064e9 / T3 + 1.9018e6 / T2 + 247.48 / T + 0.237040;
    // yD follows from xD on a quadratic, so the chromaticity depends on T alone.
    const double yD = -3.000 * xD * xD + 2.870 * xD - 0.275;
    const double M = 0.0241 + 0.2562 * xD - 0.7341 * yD;
    // M1 and M2 are the weights of S1 and S2. Both divide by M, so an M at or near zero blows them
    // up.
    const double M1 = (-1.3515 - 1.7703 * xD + 5.9114 * yD) / M;
    const double M2 = (0.0300 - 31.4424 * xD + 30.0717 * yD) / M;

    // keepNegative is true for the S components, unlike every other table here.
    const Qv_ColorSpectrum S0(380, 780, 401, cCIEStandard_S012[0], true);
    const Qv_ColorSpectrum S1(380, 780, 401, cCIEStandard_S012[1], true);
    const Qv_ColorSpectrum S2(380, 780, 401, cCIEStandard_S012[2], true);
    // The result is S0 + M1 * S1 + M2 * S2 on the components' 380 to 780 nm grid.
    auto* S = new Qv_ColorSpectrum((S0 + S1 * M1) + S2 * M2);
    // Infinite or NaN weights make non-finite samples; such a spectrum is dropped instead of
    // returned.
    if (!allFinite(*S)) {
        delete S;
        return nullptr;
    }
    return S;
}

Qv_ColorSpectrumIF* Std::createDaylight(double T, double lo, double hi, int n)
{
    return resampledFrom(createDaylight(T), lo, hi, n);
}

Std::SpectrumVector Std::createDaylightComponents()
{
    return {createDaylightComponent(0), createDaylightComponent(1), createDaylightComponent(2)};
}

Qv_ColorSpectrumIF* Std::createDaylightComponent(int i)
{
    // The only valid indices are 0, 1 and 2 for S0, S1 and S2.
    if (i < 0 || i > 2)
        return nullptr;
    return table(380, 780, 401, cCIEStandard_S012[i], true);
}

Qv_ColorSpectrumIF* Std::createEqualEnergy(double lo, double hi, int n)
{
    // A grid that createSpectrum refuses gives null, which is passed on unfilled.
    Qv_ColorSpectrumIF* s = Qv_ColorSpectrumIF::createSpectrum(lo, hi, n);
    if (s)
        s->fill(1.0);
    return s;
}

Qv_ColorSpectrumIF* Std::createFluorescent(int i)
{
    // i is 1-based: F1 reads row 0 of the table.
    if (i < 1 || i > 12)
        return nullptr;
    return table(380, 780, 401, cCIEStandard_F[i - 1], false);
}

Qv_ColorSpectrumIF* Std::createFluorescent(int i, double lo, double hi, int n)
{
    return resampledFrom(createFluorescent(i), lo, hi, n);
}

Qv_ColorSpectrumIF* Std::createPlanck(double T, double lo, double hi, int n)
{
    // The unique_ptr frees the spectrum on every early return.
    std::unique_ptr<Qv_ColorSpectrumIF> s(Qv_ColorSpectrumIF::createSpectrum(lo, hi, n));
    // A temperature of zero, a negative one or NaN all fail !(T > 0.0).
    if (!s || !(T > 0.0))
        return nullptr;
    // Wavelengths are in nm and are turned into metres to match c2. The first radiation constant
    // is left out because the normalisation below cancels any constant factor.
    constexpr double c2 = 0.014388; // m K
    for (int i = 0; i < n; ++i) {
        const double l = s->lambda(i) * 1e-9;
        (*s)[i] = 1.0 / (std::pow(l, 5.0) * (std::exp(c2 / (l * T)) - 1.0));
    }
    // At very low temperatures exp() overflows and the power underflows to 0, so the
    // normalisation would divide 0 by 0: such a blackbody cannot be represented here.
    const double norm = (*s)(560.0);
    // A zero, negative, infinite or NaN normaliser would spread through every sample, so no
    // spectrum is returned.
    if (!(norm > 0.0) || !std::isfinite(norm))
        return nullptr;
    for (int i = 0; i < n; ++i)
        (*s)[i] /= norm;
    // A sample can still be non-finite after the division, for example an infinity at one end of
    // the grid. Any such sample rejects the whole spectrum.
    if (!allFinite(*s))
        return nullptr;
    // Ownership passes to the caller.
    return s.release();
}

Qv_ColorimetryIF::XYZColor Std::XYZ(const SpectrumVector& observer, const Qv_ColorSpectrumIF& light,
                                    const Qv_ColorSpectrumIF* sample)
{
    Qv_ColorimetryIF::XYZColor r{0.0, 0.0, 0.0};
    // The observer must be exactly three valid spectra; otherwise the result is zero XYZ.
    if (!isValidVector(observer, 3))
        return r;
    // A light that is not a Qv_ColorSpectrum gives zero XYZ.
    const auto* L = dynamic_cast<const Qv_ColorSpectrum*>(&light);
    if (!L)
        return r;
    // A null sample, or one that is not a Qv_ColorSpectrum, is treated as a perfect white: P stays
    // equal to the light.
    const auto* smp = dynamic_cast<const Qv_ColorSpectrum*>(sample);

    // The light and the product are weighted on the same grid, so that a perfect white
    // sample has Y = 100 whatever grid it comes on.
    Qv_ColorSpectrum lightOnGrid = *L;
    Qv_ColorSpectrum P = *L;
    if (smp) {
        // Multiplying the light by ones on the sample's grid puts the light on the same grid as P.
        Qv_ColorSpectrum ones(smp->minLambda(), smp->maxLambda(), smp->numSamples());
        ones.fill(1.0);
        lightOnGrid = L->doAlgebra(Qv_ColorSpectrum::eMultiplication, &ones);
        P = L->doAlgebra(Qv_ColorSpectrum::eMultiplication, smp);
    }
    // k is the light weighted by the Y axis. Dividing by it scales the result so that P equal to
    // the light gives Y = 100.
    const double k = lightOnGrid.sumProd(*observer.at(1));
    // A zero, negative or NaN k cannot normalise anything, so the result is zero XYZ.
    if (!(k > 0.0))
        return r;
    // For a sample of all ones, P equals lightOnGrid, so r.Y = 100 * k / k = 100 exactly.
    r.X = 100.0 * (P.sumProd(*observer.at(0)) / k);
    r.Y = 100.0 * (P.sumProd(*observer.at(1)) / k);
    r.Z = 100.0 * (P.sumProd(*observer.at(2)) / k);
    return r;
}

Qv_ColorimetryIF::XYZColor Std::XYZ(const MutableSpectrumVector& observer, const Qv_ColorSpectrumIF& light,
                                    const Qv_ColorSpectrumIF* sample)
{
    return XYZ(constVector(observer), light, sample);
}

double Std::correlatedColorTemperature(const Qv_ColorSpectrumIF& light)
{
    // Uses the 1931 2-degree observer, built anew on each call.
    SpectrumVector observer = createObserver(Qv_ColorimetryIF::CIE_1931_2deg);
    double T = 0.0;
    if (isValidVector(observer, 3)) {
        const Qv_ColorimetryIF::XYZColor c = XYZ(observer, light, nullptr);
        const double xyz[3] = {c.X, c.Y, c.Z};
        // A nonzero return means the conversion failed, and that is reported as 0.
        if (XYZtoCorColorTemp(xyz, &T) != 0)
            T = 0.0;
    }
    // Runs on every path, so the three observer spectra are freed even when they were not all
    // valid.
    deleteVector(observer);
    return T;
}

bool Std::isValidVector(const SpectrumVector& v, double n)
{
    // The size is compared as a double, so n = 3.0 matches three entries and 2.5 matches none.
    if (double(v.size()) != n)
        return false;
    // One null or invalid entry fails the whole vector.
    for (const Qv_ColorSpectrumIF* s : v)
        if (!s || !s->isValid())
            return false;
    return true;
}

bool Std::isValidVector(const MutableSpectrumVector& v, double n)
{
    return isValidVector(constVector(v), n);
}

void Std::deleteVector(SpectrumVector& v)
{
    // Deleting a null entry does nothing. Emptying the vector afterwards leaves it holding no
    // freed pointers.
    for (const Qv_ColorSpectrumIF* s : v)
        delete s;
    v.resize(0);
}

void Std::deleteVector(MutableSpectrumVector& v)
{
    for (Qv_ColorSpectrumIF* s : v)
        delete s;
    v.resize(0);
}

Std::SpectrumVector Std::constVector(const MutableSpectrumVector& v)
{
    // The pointers are copied without their ownership: both vectors name the same spectra, which
    // must be deleted through only one of them.
    SpectrumVector r;
    r.reserve(v.size());
    for (Qv_ColorSpectrumIF* s : v)
        r.append(s);
    return r;
}
