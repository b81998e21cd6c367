/*
 * Checks the CIE tables and generators behind Std against published values and Little CMS: the two
 * colour-matching observers, the tabulated illuminants, daylight and blackbody spectra,
 * tristimulus integration and correlated colour temperature. Factories hand back owned pointers.
 * Single spectra are held in Ptr, and three-spectrum vectors in Vec, whose destructor passes them
 * to Std::deleteVector. A factory refuses an argument by returning null, or a vector of three
 * nulls, so many cases check that bad input yields nothing rather than a spectrum. Each _data slot
 * feeds table rows to the slot of the same name, and every slot runs as an independent QtTest
 * case.
 */
#include "colour/framework/spectra/Qv_CIEStandardIF.h"
#include "colour/framework/spectra/Qv_ColorSpectrum.h"

#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

using Std = Qv_CIEStandardIF;
using C = Qv_ColorimetryIF;
using Ptr = std::unique_ptr<Qv_ColorSpectrumIF>;

namespace {

// Owns the spectra of a vector for the length of a test.
struct Vec {
    // The wrapper owns all three spectra from construction on, null entries included.
    Std::SpectrumVector v;
    explicit Vec(Std::SpectrumVector s) : v(std::move(s)) {}
    // deleteVector frees every spectrum, and it also runs when a failed QVERIFY returns early from
    // the test.
    ~Vec() { Std::deleteVector(v); }
    // Copying is forbidden, so two wrappers never free the same spectra.
    Vec(const Vec&) = delete;
    Vec& operator=(const Vec&) = delete;
};

// Chromaticity x = X / (X + Y + Z); chromaY is the same with Y on top. Here both are applied only
// to lit whites, whose sum is positive.
double chromaX(const C::XYZColor& c) { return c.X / (c.X + c.Y + c.Z); }
double chromaY(const C::XYZColor& c) { return c.Y / (c.X + c.Y + c.Z); }

// Asks Little CMS for the correlated colour temperature of a chromaticity, with Y set to 1. It
// returns -1 when the library reports failure, so the caller can tell failure from a temperature.
double lcmsTemp(double x, double y)
{
    cmsCIExyY w{x, y, 1.0};
    double t = 0;
    return cmsTempFromWhitePoint(&t, &w) ? t : -1.0;
}

} // namespace

class TestCIEStandard : public QObject
{
    Q_OBJECT
private slots:
    void observers();
    void observerSumsAndEqualEnergyWhite();
    void illuminants_data();
    void illuminants();
    void daylight();
    void daylightRefusesNonsenseTemperatures_data();
    void daylightRefusesNonsenseTemperatures();
    void planck();
    void planckRefusesWhatItCannotRepresent_data();
    void planckRefusesWhatItCannotRepresent();
    void tristimulus();
    void robertsonAgainstLittleCms_data();
    void robertsonAgainstLittleCms();
    void correlatedColorTemperature();
    void vectors();
};

void TestCIEStandard::observers()
{
    // Observers 0 and 1 are the two enum values; both are sampled every 1 nm from 380 to 780 nm,
    // which gives (780 - 380) + 1 = 401 samples.
    for (int o = 0; o < 2; ++o) {
        Vec obs(Std::createObserver(C::eObserver(o)));
        QVERIFY(Std::isValidVector(obs.v, 3));
        for (const Qv_ColorSpectrumIF* s : obs.v) {
            QCOMPARE(s->minLambda(), 380.0);
            QCOMPARE(s->maxLambda(), 780.0);
            QCOMPARE(s->numSamples(), 401);
        }
        // ybar peaks at 555 nm (2 deg) / 555-560 nm (10 deg) with 1.0 on the 5 nm points.
        QVERIFY(std::fabs((*obs.v[1])(555) - 1.0) < 2e-3);
    }
    // at(0) is the 380 nm sample. It is compared exactly, so the tabulated value must be stored as
    // given.
    Ptr x(Std::createObserverX(C::CIE_1931_2deg));
    QCOMPARE(x->at(0), 0.001368);
    Ptr x10(Std::createObserverX(C::CIE_1964_10deg));
    QCOMPARE(x10->at(0), 0.000160);
    // The 1 nm values between the 5 nm points are smooth: 381 nm lies between 380 and 385 nm.
    QVERIFY(x->at(1) > 0.001368 && x->at(1) < 0.002236);
    // 400 to 700 nm in 31 samples is a 10 nm step, and sample 0 is the z value at 400 nm.
    Ptr z(Std::createObserverZ(C::CIE_1931_2deg, 400, 700, 31));
    QCOMPARE(z->numSamples(), 31);
    QVERIFY(std::fabs(z->at(0) - 0.067850) < 1e-6);

    // An observer outside the enum still yields three entries, all null, and isValidVector rejects
    // them.
    Vec none(Std::createObserver(C::eObserver(5)));
    QCOMPARE(none.v.size(), 3);
    QVERIFY(!none.v[0] && !none.v[1] && !none.v[2]);
    QVERIFY(!Std::isValidVector(none.v, 3));
    // Integrating with the invalid observer must give zeros rather than dereference the null
    // entries.
    Ptr light(Std::createIlluminantA());
    const C::XYZColor zero = Std::XYZ(none.v, *light, nullptr);
    QCOMPARE(zero.X, 0.0);
    QCOMPARE(zero.Y, 0.0);
    // The single-function factories return null for an unknown observer.
    QVERIFY(!Std::createObserverY(C::eObserver(-1)));
    // A reversed wavelength range is refused, so the first and last entries are null.
    Vec refused(Std::createObserver(C::CIE_1931_2deg, 700, 400, 10));
    QVERIFY(!refused.v[0] && !refused.v[2]);
}

void TestCIEStandard::observerSumsAndEqualEnergyWhite()
{
    // The CIE sums of the 1 nm 2 deg functions are about 106.86 each; equal energy is white
    // at x = y = 1/3 for both observers.
    Vec obs(Std::createObserver(C::CIE_1931_2deg));
    // Each of the three functions sums to about 106.86 over its 401 samples; on failure the
    // message prints the actual sum.
    for (const Qv_ColorSpectrumIF* s : obs.v)
        QVERIFY2(std::fabs(s->sum() - 106.86) < 0.05, qPrintable(QString::number(s->sum())));
    Ptr e(Std::createIlluminant(C::illuminantE));
    for (int o = 0; o < 2; ++o) {
        Vec ob(Std::createObserver(C::eObserver(o)));
        // A null sample pointer measures the light itself.
        const C::XYZColor w = Std::XYZ(ob.v, *e, nullptr);
        QVERIFY2(std::fabs(chromaX(w) - 1.0 / 3) < 3e-4, qPrintable(QString::number(chromaX(w))));
        QVERIFY(std::fabs(chromaY(w) - 1.0 / 3) < 3e-4);
    }
}

void TestCIEStandard::illuminants_data()
{
    // n is the native sample count, 0 for an id with no illuminant; a value of -1 skips the point
    // check.
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("minL");
    QTest::addColumn<double>("maxL");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("at");
    QTest::addColumn<double>("value");

    // A is tabulated every 1 nm from 300 to 830 nm, 531 samples. B is tabulated every 5 nm from
    // 320 to 780 nm, (780 - 320) / 5 + 1 = 93 samples, and C every 5 nm to 830 nm, 103 samples.
    QTest::newRow("A at 300") << 2 << 300.0 << 830.0 << 531 << 300.0 << 0.930483;
    QTest::newRow("A at 560") << 2 << 300.0 << 830.0 << 531 << 560.0 << 100.0;
    QTest::newRow("B at 320") << 19 << 320.0 << 780.0 << 93 << 320.0 << 0.02;
    QTest::newRow("B at 560") << 19 << 320.0 << 780.0 << 93 << 560.0 << 102.8;
    QTest::newRow("C at 320") << 20 << 320.0 << 830.0 << 103 << 320.0 << 0.01;
    QTest::newRow("C at 780") << 20 << 320.0 << 830.0 << 103 << 780.0 << 59.1;
    // 780 and 785 nm are neighbouring 5 nm points of C, so the two rows check adjacent stored
    // values, not an interpolation.
    QTest::newRow("C at 785") << 20 << 320.0 << 830.0 << 103 << 785.0 << 78.91;
    QTest::newRow("F1 at 380") << 4 << 380.0 << 780.0 << 401 << 380.0 << 0.0428;
    QTest::newRow("F1 at 560") << 4 << 380.0 << 780.0 << 401 << 560.0 << 0.3281;
    // The -1 value skips the point check for F12, leaving only the grid and peak checks.
    QTest::newRow("F12") << 15 << 380.0 << 780.0 << 401 << 380.0 << -1.0;
    // E is flat, so two end samples describe it and any wavelength between them reads 1.
    QTest::newRow("E") << 16 << 380.0 << 780.0 << 2 << 500.0 << 1.0;
    // The D rows expect 100 at 560 nm, the normalisation point.
    QTest::newRow("D50") << 1 << 380.0 << 780.0 << 401 << 560.0 << 100.0;
    QTest::newRow("D55") << 17 << 380.0 << 780.0 << 401 << 560.0 << 100.0;
    QTest::newRow("D65") << 3 << 380.0 << 780.0 << 401 << 560.0 << 100.0;
    QTest::newRow("D75") << 18 << 380.0 << 780.0 << 401 << 560.0 << 100.0;
    // Ids 0 and 21 lie outside the enum; both the native and the resampled factories must return
    // null.
    QTest::newRow("0") << 0 << 0.0 << 0.0 << 0 << 0.0 << 0.0;
    QTest::newRow("21") << 21 << 0.0 << 0.0 << 0 << 0.0 << 0.0;
}

void TestCIEStandard::illuminants()
{
    QFETCH(int, id);
    QFETCH(double, minL);
    QFETCH(double, maxL);
    QFETCH(int, n);
    QFETCH(double, at);
    QFETCH(double, value);
    Ptr s(Std::createIlluminant(C::eIlluminant(id)));
    if (n == 0) {
        QVERIFY(!s);
        QVERIFY(!Std::createIlluminant(C::eIlluminant(id), 400, 700, 31));
        return;
    }
    QVERIFY(s);
    QCOMPARE(s->minLambda(), minL);
    QCOMPARE(s->maxLambda(), maxL);
    QCOMPARE(s->numSamples(), n);
    // The tolerance of 1e-9 requires stored values to be reproduced, not approximated; the failure
    // message prints ten digits.
    if (value >= 0)
        QVERIFY2(std::fabs((*s)(at) - value) < 1e-9, qPrintable(QString::number((*s)(at), 'g', 10)));
    // Ids 4 to 15 are F1 to F12, so createFluorescent takes id - 3. On the 380 nm grid, index 200
    // is 580 nm.
    if (id >= 4 && id <= 15) { // fluorescent: each peaks at exactly 1.0
        double peak = 0;
        for (int i = 0; i < s->numSamples(); ++i)
            peak = std::max(peak, s->at(i));
        QCOMPARE(peak, 1.0);
        Ptr f(Std::createFluorescent(id - 3));
        QCOMPARE(f->at(200), s->at(200));
    }
    // Resampled onto another grid inside the range.
    Ptr r(Std::createIlluminant(C::eIlluminant(id), 400, 700, 31));
    // On the 31-sample grid from 400 to 700 nm, sample 0 must equal the native spectrum read at
    // 400 nm.
    QVERIFY(r);
    QCOMPARE(r->numSamples(), 31);
    QCOMPARE(r->at(0), (*s)(400));
    if (id == C::illuminantE)
        for (int i = 0; i < 31; ++i)
            QCOMPARE(r->at(i), 1.0);
    // A grid of zero samples is refused.
    QVERIFY(!Std::createIlluminant(C::eIlluminant(id), 400, 700, 0));
}

void TestCIEStandard::daylight()
{
    // D65 is computed at 6500 K, not at 6504 K.
    Ptr d65(Std::createIlluminant(C::illuminantD65));
    // Every twentieth of the 401 samples is compared exactly with the 6500 K daylight, and only
    // sample 0 is checked against 6504 K.
    Ptr at6500(Std::createDaylight(6500));
    Ptr at6504(Std::createDaylight(6504));
    for (int i = 0; i < 401; i += 20)
        QCOMPARE(d65->at(i), at6500->at(i));
    QVERIFY(d65->at(0) != at6504->at(0));

    // The daylight method reproduces the CIE's tabulated D65 at its own temperature, up to
    // the CIE's rounding of M1 and M2 to three decimals.
    const double tabulatedD65[5][2] = {{380, 49.9755}, {460, 117.812}, {560, 100.0}, {660, 80.2146}, {780, 63.5927}};
    // 6500 x 1.4388 / 1.438 is about 6503.6 K. A tolerance of 0.3 absorbs the rounding of M1 and
    // M2.
    Ptr cie(Std::createDaylight(6500.0 * 1.4388 / 1.438));
    for (const auto& p : tabulatedD65)
        QVERIFY2(std::fabs((*cie)(p[0]) - p[1]) < 0.3, qPrintable(QString::number((*cie)(p[0]))));

    // 7000 K takes the coefficients of the upper range.
    const double T = 7000.0;
    // The daylight locus x is a cubic in 1/T, and y follows from x by a quadratic. M1 and M2
    // weight the second and third components. Sample 0 is 380 nm, where the components are 63.4,
    // 38.5 and 3.0.
    const double xD = -2.0064e9 / (T * T * T) + 1.9018e6 / (T * T) + 247.48 / T + 0.237040;
    const double yD = -3.0 * xD * xD + 2.87 * xD - 0.275;
    const double M = 0.0241 + 0.2562 * xD - 0.7341 * yD;
    const double M1 = (-1.3515 - 1.7703 * xD + 5.9114 * yD) / M;
    const double M2 = (0.0300 - 31.4424 * xD + 30.0717 * yD) / M;
    Ptr d7000(Std::createDaylight(T));
    QVERIFY(std::fabs(d7000->at(0) - (63.4 + M1 * 38.5 + M2 * 3.0)) < 1e-9);

    // Components keep their negative values.
    Vec comps(Std::createDaylightComponents());
    // There are exactly three components, and only indices 0 to 2 are accepted.
    QVERIFY(Std::isValidVector(comps.v, 3));
    // Index 1 is 381 nm, between tabulated 5 nm points, so the exact value shows how the component
    // is filled between them.
    QCOMPARE(comps.v[0]->at(1), 63.64);
    // Index 400 is 780 nm; the second component is negative there and must not be clipped.
    QCOMPARE(comps.v[1]->at(400), -10.4);
    QVERIFY(!Std::createDaylightComponent(3));
    QVERIFY(!Std::createDaylightComponent(-1));

    Ptr dr(Std::createDaylight(5000, 400, 700, 31));
    QCOMPARE(dr->numSamples(), 31);
    // A minimum wavelength of 0 is refused.
    QVERIFY(!Std::createDaylight(5000, 0, 700, 31));
}

void TestCIEStandard::daylightRefusesNonsenseTemperatures_data()
{
    QTest::addColumn<double>("T");
    // Zero, negative, NaN and infinite temperatures must each give null on both the native and the
    // resampled grid.
    QTest::newRow("0") << 0.0;
    QTest::newRow("negative") << -6500.0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
}

void TestCIEStandard::daylightRefusesNonsenseTemperatures()
{
    QFETCH(double, T);
    QVERIFY(!Std::createDaylight(T));
    QVERIFY(!Std::createDaylight(T, 400, 700, 31));
}

void TestCIEStandard::planck()
{
    // A Planck spectrum is divided by its own value at 560 nm, so 560 nm reads exactly 1.
    Ptr p(Std::createPlanck(5000, 380, 780, 401));
    QCOMPARE(p->numSamples(), 401);
    QCOMPARE((*p)(560), 1.0);
    // 560 nm outside the grid: normalised by the nearest end sample.
    Ptr q(Std::createPlanck(5000, 600, 700, 11));
    // The 600 to 700 nm grid in 11 samples has no 560 nm point, so at(0), 600 nm, is the sample
    // that reads 1.
    QCOMPARE(q->at(0), 1.0);
    // Illuminant A is a blackbody (c2 = 1.435e-2 m K at 2848 K).
    Ptr b(Std::createPlanck(2848.0 * 0.014388 / 0.01435, 300, 830, 531));
    // Rescaling 2848 K by 0.014388 / 0.01435 gives about 2855.5 K. A is 100 at 560 nm where b is
    // 1, hence the factor 100 before the ratio is compared with 1.
    Ptr a(Std::createIlluminantA());
    for (int i = 0; i < 531; i += 10)
        QVERIFY(std::fabs(100.0 * b->at(i) / a->at(i) - 1.0) < 1e-5);
    // Four samples of 1 sum to 4; a reversed range gives null.
    Ptr e(Std::createEqualEnergy(400, 700, 4));
    QCOMPARE(e->sum(), 4.0);
    QVERIFY(!Std::createEqualEnergy(700, 400, 4));
}

void TestCIEStandard::planckRefusesWhatItCannotRepresent_data()
{
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("minL");
    QTest::addColumn<double>("maxL");
    QTest::addColumn<int>("n");
    // At 10 and 30 K the exponential overflows. 0 K, negative and NaN temperatures have no
    // spectrum, and the last two rows are grid refusals.
    QTest::newRow("10 K overflows") << 10.0 << 380.0 << 780.0 << 401;
    QTest::newRow("30 K overflows at 560 nm") << 30.0 << 380.0 << 780.0 << 401;
    QTest::newRow("0 K") << 0.0 << 380.0 << 780.0 << 401;
    QTest::newRow("negative") << -100.0 << 380.0 << 780.0 << 401;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 380.0 << 780.0 << 401;
    QTest::newRow("refused grid") << 5000.0 << 780.0 << 380.0 << 401;
    QTest::newRow("no samples") << 5000.0 << 380.0 << 780.0 << 0;
}

void TestCIEStandard::planckRefusesWhatItCannotRepresent()
{
    QFETCH(double, T);
    QFETCH(double, minL);
    QFETCH(double, maxL);
    QFETCH(int, n);
    QVERIFY(!Std::createPlanck(T, minL, maxL, n));
    // A cool but representable blackbody is still made, finite throughout.
    Ptr cool(Std::createPlanck(60, 380, 780, 401));
    // At 60 K the values are tiny, but every one of the 401 samples must still be finite. This is
    // checked again on every row.
    QVERIFY(cool);
    for (int i = 0; i < 401; ++i)
        QVERIFY(std::isfinite(cool->at(i)));
}

void TestCIEStandard::tristimulus()
{
    Vec obs(Std::createObserver(C::CIE_1931_2deg));
    // Illuminant A: the published white is (109.850, 100, 35.585).
    Ptr a(Std::createIlluminantA());
    // With no sample, Y is scaled to exactly 100 for the light, and X and Z follow the published
    // white.
    const C::XYZColor wa = Std::XYZ(obs.v, *a, nullptr);
    QCOMPARE(wa.Y, 100.0);
    QVERIFY2(std::fabs(wa.X - 109.850) < 0.05, qPrintable(QString::number(wa.X)));
    QVERIFY2(std::fabs(wa.Z - 35.585) < 0.05, qPrintable(QString::number(wa.Z)));

    // Any light without a sample has Y = 100 exactly.
    for (int id : {1, 3, 4, 10, 16, 19, 20}) {
        // These ids cover D50, D65, F1, F7, E, B and C, so every family and native grid gets Y
        // exactly 100.
        Ptr l(Std::createIlluminant(C::eIlluminant(id)));
        QCOMPARE(Std::XYZ(obs.v, *l, nullptr).Y, 100.0);
    }

    // A perfect white sample has Y = 100 and the light's own chromaticity, whatever grid it
    // comes on; a grey of 0.5 has Y = 50.
    Ptr d50(Std::createIlluminant(C::illuminantD50));
    const C::XYZColor w = Std::XYZ(obs.v, *d50, nullptr);
    // The sample grids differ from the observer's 1 nm grid: 10 nm on 400 to 700 nm and on 360 to
    // 780 nm (43 samples), and 1 nm on 300 to 830 nm. Each grid must still give Y within 1e-9 of
    // 100.
    for (const auto& grid : {std::make_tuple(380.0, 780.0, 401), std::make_tuple(400.0, 700.0, 31),
                             std::make_tuple(300.0, 830.0, 531), std::make_tuple(360.0, 780.0, 43)}) {
        Ptr white(Std::createEqualEnergy(std::get<0>(grid), std::get<1>(grid), std::get<2>(grid)));
        const C::XYZColor c = Std::XYZ(obs.v, *d50, white.get());
        QVERIFY2(std::fabs(c.Y - 100.0) < 1e-9, qPrintable(QString::number(c.Y, 'g', 12)));
        QVERIFY(std::fabs(c.X - w.X) < 0.2 && std::fabs(c.Z - w.Z) < 0.2);
        Ptr grey(Std::createEqualEnergy(std::get<0>(grid), std::get<1>(grid), std::get<2>(grid)));
        // Setting every sample to 0.5 halves the reflectance, so Y must fall to 50.
        for (int i = 0; i < grey->numSamples(); ++i)
            (*grey)[i] = 0.5;
        QVERIFY(std::fabs(Std::XYZ(obs.v, *d50, grey.get()).Y - 50.0) < 1e-9);
    }

    // No luminance: (0, 0, 0).
    Ptr dark(Qv_ColorSpectrumIF::createSpectrum(380, 780, 401));
    const C::XYZColor z = Std::XYZ(obs.v, *dark, nullptr);
    // The sum is compared exactly with 0.0, so a NaN from normalising by a zero luminance would
    // fail.
    QCOMPARE(z.X + z.Y + z.Z, 0.0);

    // The non-const vector form gives the same.
    Std::MutableSpectrumVector mv{const_cast<Qv_ColorSpectrumIF*>(obs.v[0]), const_cast<Qv_ColorSpectrumIF*>(obs.v[1]),
                                  const_cast<Qv_ColorSpectrumIF*>(obs.v[2])};
    // The const_cast only builds the mutable form. obs keeps ownership and mv is never deleted.
    QCOMPARE(Std::XYZ(mv, *a, nullptr).X, wa.X);
}

void TestCIEStandard::robertsonAgainstLittleCms_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("A") << 0.44757 << 0.40745;
    QTest::newRow("D50") << 0.34567 << 0.35850;
    QTest::newRow("D65") << 0.31271 << 0.32902;
    QTest::newRow("D75") << 0.29902 << 0.31485;
    QTest::newRow("F2") << 0.37208 << 0.37529;
    QTest::newRow("2000 K locus") << 0.52669 << 0.41331;
    QTest::newRow("10000 K locus") << 0.28070 << 0.28844;
}

void TestCIEStandard::robertsonAgainstLittleCms()
{
    QFETCH(double, x);
    QFETCH(double, y);
    // The chromaticity becomes XYZ with Y = 1: X = x / y and Z = (1 - x - y) / y.
    const double xyz[3] = {x / y, 1.0, (1 - x - y) / y};
    double T = 0;
    // The return value 0 means success; T is written only on success.
    QCOMPARE(XYZtoCorColorTemp(xyz, &T), 0);
    const double ref = lcmsTemp(x, y);
    QVERIFY(ref > 0);
    // Both use Robertson's table; the interpolation differs slightly.
    QVERIFY2(std::fabs(T - ref) < 0.002 * ref, qPrintable(QStringLiteral("%1 / %2").arg(T).arg(ref)));
    // The A row must also land within 2 K of 2856.
    if (QByteArray(QTest::currentDataTag()) == "A")
        QVERIFY(std::fabs(T - 2856) < 2);
    // McCamy's approximation of the same chromaticity agrees closely below 8000 K.
    if (T < 8000)
        QVERIFY(std::fabs(C::xyYColor{x, y, 100}.toK() - T) < 0.01 * T);
}

void TestCIEStandard::correlatedColorTemperature()
{
    // Illuminant A must come within 3 K of 2856, and D65 within 30 K of 6500.
    Ptr a(Std::createIlluminantA());
    QVERIFY(std::fabs(Std::correlatedColorTemperature(*a) - 2856) < 3);
    Ptr d65(Std::createIlluminant(C::illuminantD65));
    QVERIFY(std::fabs(Std::correlatedColorTemperature(*d65) - 6500) < 30);
    Ptr dark(Qv_ColorSpectrumIF::createSpectrum(380, 780, 401));
    // A dark spectrum and a 1200 K blackbody both give 0.0, which stands for no temperature.
    QCOMPARE(Std::correlatedColorTemperature(*dark), 0.0);
    Ptr cool(Std::createPlanck(1200, 380, 780, 401)); // below the table
    QCOMPARE(Std::correlatedColorTemperature(*cool), 0.0);

    // Outside the table, and nothing to measure: -1 and T untouched.
    double T = 123;
    // x = 0.6 and y = 0.38 written with Y = 1; this chromaticity lies too far from the locus for
    // the table.
    const double reddish[3] = {0.6 / 0.38, 1.0, 0.02 / 0.38};
    QCOMPARE(XYZtoCorColorTemp(reddish, &T), -1);
    const double black[3] = {0, 0, 0};
    QCOMPARE(XYZtoCorColorTemp(black, &T), -1);
    const double negative[3] = {-1, -1, -1};
    QCOMPARE(XYZtoCorColorTemp(negative, &T), -1);
    const double nan[3] = {std::nan(""), 1, 1};
    QCOMPARE(XYZtoCorColorTemp(nan, &T), -1);
    QCOMPARE(T, 123.0);
}

void TestCIEStandard::vectors()
{
    // An empty vector is valid when zero entries are asked for.
    Std::SpectrumVector empty;
    QVERIFY(Std::isValidVector(empty, 0));
    Vec obs(Std::createObserver(C::CIE_1931_2deg));
    // The expected count must match exactly, so 3.5 and 2 both fail for three spectra.
    QVERIFY(!Std::isValidVector(obs.v, 3.5));
    QVERIFY(!Std::isValidVector(obs.v, 2));
    Std::SpectrumVector withEmpty = obs.v;
    // A default-constructed spectrum in the middle makes the vector invalid.
    Qv_ColorSpectrum blank;
    withEmpty[1] = &blank;
    QVERIFY(!Std::isValidVector(withEmpty, 3));

    // The vector owns two fluorescent spectra and a null, and deleteVector must cope with the
    // null.
    Std::MutableSpectrumVector m{Std::createFluorescent(1), nullptr, Std::createFluorescent(12)};
    QVERIFY(!Std::isValidVector(m, 3));
    // constVector copies the pointers, so the addresses match and ownership stays with m.
    const Std::SpectrumVector c = Std::constVector(m);
    QCOMPARE(c.size(), 3);
    QCOMPARE(c[2], m[2]);
    // deleteVector frees the spectra and also empties the vector.
    Std::deleteVector(m);
    QCOMPARE(m.size(), 0);
    // Fluorescent numbers run from 1 to 12 only, for both the native and the resampled factory.
    QVERIFY(!Std::createFluorescent(0));
    QVERIFY(!Std::createFluorescent(13));
    QVERIFY(!Std::createFluorescent(13, 400, 700, 31));
}

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCIEStandard)
#include "tst_cie_standard.moc"
