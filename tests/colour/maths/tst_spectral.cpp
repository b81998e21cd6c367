/*
 * Checks the spectral weighting, the illuminant and observer tables, and the refinement of 20 and
 * 10 nm spectra onto finer grids. Small builders (flat, ramp, tableSpectrum) make SPECTRUM
 * records, and the test slots pass them to the Spectral2XYZ family in each of its forms: by table
 * index, against an explicit light spectrum, or on the 10 nm path chosen by a trailing true. An
 * independent reference integrates full-precision CIE rows read from colord's data files, so the
 * tables are judged against data outside them. The failure slots check which inputs leave the
 * output untouched, which zero it and which give NaN.
 */
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/spectral/SpectralRefinement.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"
#include "tests/support/ColordSpectra.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fills one value from start to end inclusive: (end - start) / step + 1 samples, e.g. 380..780 by
// 10 gives 41, so callers must keep that count within the values array.
SPECTRUM flat(int start, int end, int step, double value)
{
    // Value-initialised, so every value past the last sample is 0.
    SPECTRUM s{};
    s.start = start;
    s.end = end;
    s.step = step;
    for (int k = 0; k <= (end - start) / step; ++k)
        s.values[k] = value;
    return s;
}

// 0 at 380 nm rising to 100 at 780 nm.
SPECTRUM ramp(int step)
{
    // A zero spectrum first, then sample k (at 380 + k * step nm) gets k * step / 4; at 5 nm, k =
    // 80 is 780 nm and gets 400 / 4 = 100.
    SPECTRUM s = flat(380, 780, step, 0.0);
    for (int k = 0; k <= 400 / step; ++k)
        s.values[k] = (k * step) / 4.0;
    return s;
}

// Turns an illuminant table into a SPECTRUM through the library's own conversion, so the
// explicit-light forms can be fed the same data as the table-index forms.
SPECTRUM tableSpectrum(const ILLUM_COEFFS& t)
{
    // Zeroed first, because Illu2Spectral writes only as many values as the table holds
    // (illuminantToSpectrum shows later values left as they were).
    SPECTRUM s{};
    Illu2Spectral(&t, &s);
    return s;
}


// XYZ of a reflectance measured at 5 nm from 380 to 780 nm, computed straight from the
// full-precision CIE data that colord-data ships: k = 100 / Σ S ȳ over 360..780 nm, the
// reflectance below 380 nm taken as its value there (ASTM E308).
XYZCol referenceXYZ(const std::map<int, double>& illuminant, double (*reflectance)(int))
{
    int cmfStart = 0;
    // cmfStart receives the first wavelength of the rows; rows 0, 1 and 2 are x̄, ȳ and z̄ on a 5
    // nm grid from there.
    const auto cmf = colordRows("/usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf", &cmfStart);
    double x = 0, y = 0, z = 0, norm = 0;
    for (int wl = 360; wl <= 780; wl += 5) {
        // Index into the 5 nm rows; if they began at 360 nm, 380 nm would be k = 4.
        const std::size_t k = std::size_t((wl - cmfStart) / 5);
        const double s = illuminant.at(wl);
        const double r = reflectance(std::max(wl, 380));
        x += cmf[0][k] * s * r;
        y += cmf[1][k] * s * r;
        z += cmf[2][k] * s * r;
        // The normaliser sums S ȳ alone; with reflectance in percent, flatReflectance's 100
        // everywhere gives Y = 100 · norm / norm = 100.
        norm += cmf[1][k] * s;
    }
    return {float(x / norm), float(y / norm), float(z / norm)};
}

std::map<int, double> referenceD65()
{
    int start = 0;
    const auto rows = colordRows("/usr/share/colord/illuminant/CIE-D65.sp", &start);
    std::map<int, double> out;
    // The step is derived by taking the last row entry as 830 nm; a start of 300 with 107 entries
    // gives 530 / 106 = 5.
    const int step = int((830 - start) / (rows[0].size() - 1));
    for (std::size_t k = 0; k < rows[0].size(); ++k)
        out[start + int(k) * step] = rows[0][k];
    return out;
}

// D50 from the daylight components at full precision (CIE 15 method).
std::map<int, double> referenceD50()
{
    int start = 0;
    const auto c = colordRows("/usr/share/colord/ref/CIE-1986-daylight-SPD.cmf", &start);
    const double T = 5000 * 1.4388 / 1.4380;
    // x from the cubic in 1/T for the corrected temperature; y then follows from x on the
    // quadratic daylight locus.
    const double x = -4.6070e9 / (T * T * T) + 2.9678e6 / (T * T) + 0.09911e3 / T + 0.244063;
    const double y = -3.0 * x * x + 2.870 * x - 0.275;
    const double m = 0.0241 + 0.2562 * x - 0.7341 * y;
    // M1 and M2 are rounded to three decimals before they weight the component rows.
    const double m1 = std::round((-1.3515 - 1.7703 * x + 5.9114 * y) / m * 1000) / 1000;
    const double m2 = std::round((0.0300 - 31.4424 * x + 30.0717 * y) / m * 1000) / 1000;
    std::map<int, double> out;
    for (std::size_t k = 0; k < c[0].size(); ++k)
        out[start + 5 * int(k)] = c[0][k] + m1 * c[1][k] + m2 * c[2][k];
    return out;
}

// A perfect reflector in percent at every wavelength.
double flatReflectance(int)
{
    return 100.0;
}

// Matches ramp(): 0 at 380 nm and 100 at 780 nm, so the reference and the SPECTRUM agree sample
// for sample.
double rampReflectance(int wl)
{
    return (wl - 380) / 4.0;
}

// The curve refinement as a full 65536-entry tone curve computes it.
void curveMidpointsReference(const SPECTRUM& s, double* mids)
{
    const int n = (s.end - s.start) / s.step + 1;
    short err = 0;
    // A full 65536-entry table; construction must report err 0 before the curve is used.
    Curves curve(65536, &err);
    QCOMPARE(err, short(0));
    curve.ctrlCount = short(n);
    for (int k = 0; k < n; ++k) {
        // One control point per sample, spread evenly over 0..100 on x; y is halved so the 0..200
        // value range maps onto the curve's 0..100.
        curve.ctrlX[k] = float(100.0 * k / (n - 1));
        curve.ctrlY[k] = float(s.values[k] / 2);
    }
    curve.mCompute();
    for (int k = 0; k + 1 < n; ++k) {
        // a and b are the table indices of control points k and k+1; for n = 3, k = 0 gives a = 0
        // and b = 32767, so the midpoint read is entry 16383.
        const long a = long(k) * 65535 / (n - 1), b = long(k + 1) * 65535 / (n - 1);
        // The entry is brought back to the value scale: divided by 655.35 for 0..100, then doubled
        // for 0..200.
        mids[k] = curve.table16[(a + b) / 2] / 655.35 * 2;
    }
}

} // namespace

class TestSpectral : public QObject
{
    Q_OBJECT
private slots:
    // Each row names a table slot, its expected name, range and one sample at a given wavelength.
    void illuminantTables_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("wavelength");
        QTest::addColumn<double>("value");
        QTest::newRow("E") << 0 << "SE" << 300 << 830 << 555 << 1.0;
        QTest::newRow("A") << 1 << "A" << 300 << 830 << 560 << 100.0;
        QTest::newRow("B") << 2 << "B" << 320 << 780 << 560 << 102.8;
        QTest::newRow("C low") << 3 << "C" << 300 << 830 << 315 << 4.91;
        QTest::newRow("C high") << 3 << "C" << 300 << 830 << 830 << 74.44;
        QTest::newRow("D50") << 4 << "D50" << 300 << 830 << 560 << 100.0;
        QTest::newRow("D55") << 5 << "D55" << 300 << 830 << 560 << 100.0;
        QTest::newRow("D65") << 6 << "D65" << 300 << 830 << 300 << 0.03;
        QTest::newRow("D75") << 7 << "D75" << 320 << 780 << 560 << 100.0;
        QTest::newRow("UV peak") << 8 << "UV" << 380 << 750 << 430 << 20.44;
        QTest::newRow("UV dip") << 8 << "UV" << 380 << 750 << 395 << 5.90;
        QTest::newRow("F2") << 9 << "F2" << 380 << 780 << 380 << 1.18;
        QTest::newRow("F11") << 10 << "F11" << 380 << 780 << 560 << 2.83;
        QTest::newRow("LED-B3 560") << 11 << "LED_B3" << 380 << 780 << 560 << 15.08;
        QTest::newRow("LED-B3 blue") << 11 << "LED_B3" << 380 << 780 << 450 << 18.87;
        QTest::newRow("LED-B3 min") << 11 << "LED_B3" << 380 << 780 << 475 << 5.11;
    }
    void illuminantTables()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, wavelength);
        QFETCH(double, value);
        const ILLUM_COEFFS* t = Illuminants[index];
        QVERIFY(t);
        QCOMPARE(QString(t->name), name);
        QCOMPARE(t->start, start);
        QCOMPARE(t->end, end);
        QCOMPARE(t->step, 5);
        // Index of the wavelength on the 5 nm grid (D65 at 300 nm is index 0); the literal goes
        // through float because the tables hold floats.
        QCOMPARE(double(t->values[(wavelength - start) / 5]), double(float(value)));
        // Only slots 0..11 hold tables; 12 and 13 are null.
        QVERIFY(!Illuminants[12] && !Illuminants[13]);
    }

    void observerSums_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::addColumn<double>("sz");
        // Expected sums of each colour-matching column over the observer's 85 samples.
        QTest::newRow("2 degrees") << 0 << 21.3727 << 21.3711 << 21.3776;
        QTest::newRow("10 degrees") << 1 << 23.3294 << 23.3324 << 23.3345;
    }
    void observerSums()
    {
        QFETCH(int, index);
        QFETCH(double, sx);
        QFETCH(double, sy);
        QFETCH(double, sz);
        const XYZ_COEFFS* o = Observers[index];
        QCOMPARE(o->start, 360);
        QCOMPARE(o->end, 780);
        double sum[3] = {};
        // 85 samples = (780 - 360) / 5 + 1; the cmf array is interleaved x̄, ȳ, z̄ per wavelength,
        // hence 3 * k + c.
        for (int k = 0; k < 85; ++k)
            for (int c = 0; c < 3; ++c)
                sum[c] += o->cmf[3 * k + c];
        // One 10° value (z̄ at 525 nm, 0.04305) is a rounding tie: 1e-4 either way.
        QVERIFY2(std::abs(sum[0] - sx) < 1.5e-4, qPrintable(QString::number(sum[0], 'f', 5)));
        QVERIFY2(std::abs(sum[1] - sy) < 1.5e-4, qPrintable(QString::number(sum[1], 'f', 5)));
        QVERIFY2(std::abs(sum[2] - sz) < 1.5e-4, qPrintable(QString::number(sum[2], 'f', 5)));
        // Only slots 0 and 1 hold observers.
        QVERIFY(!Observers[2] && !Observers[3]);
    }

    void lightChromaticity_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("LED-B3") << int(kIlluminantLED_B3) << 0.3756 << 0.3723;
        QTest::newRow("D65") << int(kIlluminantD65) << 0.3127 << 0.3290;
        QTest::newRow("D50") << int(kIlluminantD50) << 0.3457 << 0.3585;
        QTest::newRow("A") << int(kIlluminantA) << 0.4476 << 0.4074;
        QTest::newRow("F2") << int(kIlluminantF2) << 0.3721 << 0.3751;
    }
    void lightChromaticity()
    {
        QFETCH(int, index);
        QFETCH(double, x);
        QFETCH(double, y);
        // The light is weighed with no reflectance, so its XYZ gives its own chromaticity.
        const SPECTRUM light = tableSpectrum(*Illuminants[index]);
        XYZCol xyz;
        Spectral2XYZ(&light, &xyz, Observers, kObserver2);
        // Summed in double so the ratios are not rounded to float before the 6e-4 check.
        const double sum = double(xyz.X) + xyz.Y + xyz.Z;
        QVERIFY2(std::abs(xyz.X / sum - x) < 6e-4, qPrintable(QString::number(xyz.X / sum, 'f', 5)));
        QVERIFY2(std::abs(xyz.Y / sum - y) < 6e-4, qPrintable(QString::number(xyz.Y / sum, 'f', 5)));
    }

    // The tables against the full-precision CIE data, through every spectrum form.
    void independentReference_data()
    {
        QTest::addColumn<bool>("d65");
        QTest::addColumn<bool>("isRamp");
        QTest::newRow("D50 flat") << false << false;
        QTest::newRow("D50 ramp") << false << true;
        QTest::newRow("D65 flat") << true << false;
        QTest::newRow("D65 ramp") << true << true;
    }
    void independentReference()
    {
        QFETCH(bool, d65);
        QFETCH(bool, isRamp);
        // One reference per light and reflectance pair, computed once and checked at both steps.
        const XYZCol ref = referenceXYZ(d65 ? referenceD65() : referenceD50(), isRamp ? rampReflectance : flatReflectance);
        const short index = d65 ? kIlluminantD65 : kIlluminantD50;
        for (int step : {5, 10}) {
            const SPECTRUM s = isRamp ? ramp(step) : flat(380, 780, step, 100.0);
            XYZCol table, spectrum, direct;
            // The table-index form; the next call weighs the same light given as a spectrum, and
            // both must land within 0.01 of the reference.
            Spectral2XYZ(&s, &table, Illuminants, index, Observers, kObserver2);
            const SPECTRUM ill = tableSpectrum(*Illuminants[index]);
            Spectral2XYZ(&s, &spectrum, &ill, Observers, kObserver2);
            // The trailing true selects the 10 nm path, which is held only to 0.3.
            Spectral2XYZ(&s, &direct, Illuminants, index, Observers, kObserver2, true);
            for (const XYZCol& got : {table, spectrum}) {
                QVERIFY2(std::abs(got.X - ref.X) < 0.01 && std::abs(got.Y - ref.Y) < 0.01 && std::abs(got.Z - ref.Z) < 0.01,
                         qPrintable(QString("%1 %2 %3 vs %4 %5 %6 at %7 nm").arg(got.X).arg(got.Y).arg(got.Z)
                                        .arg(ref.X).arg(ref.Y).arg(ref.Z).arg(step)));
            }
            // Weighted on a 10 nm grid the result moves a little, never far.
            QVERIFY(std::abs(direct.X - ref.X) < 0.3 && std::abs(direct.Y - ref.Y) < 0.3 && std::abs(direct.Z - ref.Z) < 0.3);
        }
    }

    // A perfect reflector has Y = 100 and reads L* = 100 against its own white, whatever the light.
    void perfectWhite_data()
    {
        QTest::addColumn<int>("index");
        // Only the twelve filled slots, each of which has a name for its row.
        for (int i = 0; i < 12; ++i)
            QTest::newRow(Illuminants[i]->name) << i;
    }
    void perfectWhite()
    {
        QFETCH(int, index);
        for (int obs : {0, 1}) {
            // Three grids: one ending short at 730 nm, one exactly the observer's 360..780, and
            // one wider at 20 nm.
            for (const SPECTRUM& s : {flat(380, 730, 10, 100.0), flat(360, 780, 5, 100.0), flat(300, 830, 20, 100.0)}) {
                // Preset to -5 so that an output the call never writes fails the check.
                XYZCol table{-5, -5, -5};
                Spectral2XYZ(&s, &table, Illuminants, short(index), Observers, short(obs));
                QVERIFY2(std::abs(table.Y - 100.0f) < 1e-3f, qPrintable(QString::number(table.Y)));
                const SPECTRUM ill = tableSpectrum(*Illuminants[index]);
                XYZCol xyz;
                LABCol lab{-1, -1, -1};
                Spectral2XYZLAB(&s, &xyz, &lab, &ill, Observers, short(obs));
                // Lab is taken against the light's own white, so any light gives L* 100, a* 0, b*
                // 0.
                QVERIFY2(std::abs(lab.L - 100.0f) < 1e-3f && std::abs(lab.a) < 1e-3f && std::abs(lab.b) < 1e-3f,
                         qPrintable(QString("%1 %2 %3").arg(lab.L).arg(lab.a).arg(lab.b)));
                LABCol hunter{-1, -1, -1};
                Spectral2XYZHunterLAB(&s, &xyz, &hunter, &ill, Observers, short(obs));
                // Hunter a and b get the looser 1e-2.
                QVERIFY(std::abs(hunter.L - 100.0f) < 1e-3f && std::abs(hunter.a) < 1e-2f && std::abs(hunter.b) < 1e-2f);
            }
        }
    }

    // A spectrum measured over 400..700 nm is the colour of the whole range: a perfect white
    // on a short grid reads as the perfect white of 380..780 nm by 5 nm, through every form.
    void shortSpectraWhite_data()
    {
        QTest::addColumn<int>("illuminant");
        QTest::addColumn<int>("observer");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("step");
        const struct
        {
            int start, end, step;
        } grids[] = {{380, 780, 5}, {400, 700, 10}, {400, 700, 20}};
        for (short i : {kIlluminantA, kIlluminantD50, kIlluminantD65, kIlluminantF11})
            for (short j : {kObserver2, kObserver10})
                for (const auto& g : grids)
                    QTest::addRow("%s %s° %d-%d/%d", Illuminants[i]->name, Observers[j]->name, g.start, g.end, g.step)
                        << int(i) << int(j) << g.start << g.end << g.step;
    }
    void shortSpectraWhite()
    {
        QFETCH(int, illuminant);
        QFETCH(int, observer);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, step);
        const short i = short(illuminant);
        const short j = short(observer);
        const SPECTRUM full = flat(380, 780, 5, 100.0);
        const SPECTRUM s = flat(start, end, step, 100.0);
        const SPECTRUM ill = tableSpectrum(*Illuminants[i]);
        XYZCol white, table, spectrum;
        // The white of the full-range perfect reflector is the Lab reference for both short forms.
        Spectral2XYZ(&full, &white, Illuminants, i, Observers, j);
        Spectral2XYZ(&s, &table, Illuminants, i, Observers, j);
        Spectral2XYZ(&s, &spectrum, &ill, Observers, j);
        for (const XYZCol& got : {table, spectrum}) {
            LABCol lab;
            XYZ2Lab(&got, &lab, &white);
            // ΔE against that white must stay under 0.01.
            const double dE = std::sqrt(double(lab.L - 100.0f) * (lab.L - 100.0f) + double(lab.a) * lab.a +
                                        double(lab.b) * lab.b);
            QVERIFY2(dE < 0.01, qPrintable(QString("L* %1 a* %2 b* %3").arg(lab.L).arg(lab.a).arg(lab.b)));
        }
        // On its own 10 nm grid (D50 and 2° only) the white of the full range is the 10 nm one.
        if (i == kIlluminantD50 && j == kObserver2 && step != 5) {
            XYZCol direct, fullDirect;
            const SPECTRUM full10 = flat(380, 780, 10, 100.0);
            Spectral2XYZ(&s, &direct, true);
            Spectral2XYZ(&full10, &fullDirect, true);
            QVERIFY(std::abs(direct.X - fullDirect.X) < 1e-3f && std::abs(direct.Z - fullDirect.Z) < 1e-3f);
        }
    }

    // The extension repeats the end values: the same as the spectrum with its ends written out
    // by hand over the observer's range, and never a colour for a spectrum outside that range.
    void shortSpectraRepeatTheirEnds()
    {
        // 31 samples over 400..700 nm with a wobble, so that a wrong extension would show.
        SPECTRUM shortRamp = flat(400, 700, 10, 0.0);
        for (int k = 0; k <= 30; ++k)
            shortRamp.values[k] = 10.0 + 2.5 * k + 5.0 * std::sin(k * 0.4);
        SPECTRUM written = flat(360, 780, 10, 0.0);
        // The index is clamped: 360 nm gives -4, clamped to 0 (the 400 nm value); 780 nm gives 38,
        // clamped to 30 (the 700 nm value).
        for (int wl = 360, k = 0; wl <= 780; wl += 10, ++k)
            written.values[k] = shortRamp.values[std::clamp((wl - 400) / 10, 0, 30)];
        const SPECTRUM a = tableSpectrum(IlluminantA);
        for (short j : {kObserver2, kObserver10}) {
            XYZCol got, want;
            // Table-index and explicit-light forms are both compared with the hand-extended
            // spectrum.
            Spectral2XYZ(&shortRamp, &got, Illuminants, kIlluminantA, Observers, j);
            Spectral2XYZ(&written, &want, Illuminants, kIlluminantA, Observers, j);
            QVERIFY2(std::abs(got.X - want.X) < 1e-4f && std::abs(got.Y - want.Y) < 1e-4f && std::abs(got.Z - want.Z) < 1e-4f,
                     qPrintable(QString("%1 %2 %3 vs %4 %5 %6").arg(got.X).arg(got.Y).arg(got.Z).arg(want.X).arg(want.Y).arg(want.Z)));
            Spectral2XYZ(&shortRamp, &got, &a, Observers, j);
            Spectral2XYZ(&written, &want, &a, Observers, j);
            QVERIFY(std::abs(got.X - want.X) < 1e-4f && std::abs(got.Y - want.Y) < 1e-4f && std::abs(got.Z - want.Z) < 1e-4f);
            // Only the top end short.
            SPECTRUM low = written;
            // The same values 360..700 nm, so only the top end is left to extend.
            low.end = 700;
            Spectral2XYZ(&low, &got, Illuminants, kIlluminantA, Observers, j);
            Spectral2XYZ(&written, &want, Illuminants, kIlluminantA, Observers, j);
            QVERIFY(std::abs(got.X - want.X) < 1e-4f && std::abs(got.Z - want.Z) < 1e-4f);
        }
        // Entirely above 780 nm: both the XYZ and the Lab forms give a NaN Y.
        const SPECTRUM infrared = flat(800, 1000, 10, 50.0);
        XYZCol out;
        LABCol lab;
        Spectral2XYZ(&infrared, &out, Illuminants, kIlluminantA, Observers, kObserver2);
        QVERIFY(std::isnan(out.Y));
        Spectral2XYZLAB(&infrared, &out, &lab, &a, Observers, kObserver2);
        QVERIFY(std::isnan(out.Y));
    }

    void d50Defaults()
    {
        const SPECTRUM s = flat(380, 730, 10, 100.0);
        XYZCol a, b;
        LABCol lab;
        // With no light or observer named, the white's X and Z checked are those of D50.
        Spectral2XYZ(&s, &a);
        QVERIFY(std::abs(a.Y - 100.0f) < 1e-3f);
        QVERIFY(std::abs(a.X - 96.4f) < 0.2f && std::abs(a.Z - 82.5f) < 0.3f);
        Spectral2XYZLAB(&s, &b, &lab);
        QVERIFY(std::abs(b.X - a.X) < 0.02f && std::abs(b.Z - a.Z) < 0.05f);
        QVERIFY(std::abs(lab.L - 100.0f) < 1e-3f && std::abs(lab.a) < 0.02f && std::abs(lab.b) < 0.02f);
        // The 10 nm form equals the table form on the same grid.
        SPECTRUM five = flat(380, 730, 5, 100.0);
        // A 5 nm spectrum sent down the 10 nm path still reads Y = 100.
        Spectral2XYZ(&five, &b, true);
        QVERIFY(std::abs(b.Y - 100.0f) < 1e-3f);
    }

    void lightOnItsOwnScale()
    {
        const SPECTRUM e = tableSpectrum(IlluminantE);
        XYZCol xyz;
        Spectral2XYZ(&e, &xyz, Observers, kObserver2);
        // A light alone reads on its own scale: E's value 1 gives Y exactly 1, and a flat 50 below
        // gives Y = 50.
        QCOMPARE(xyz.Y, 1.0f);
        QVERIFY(std::abs(xyz.X - 1.0f) < 1e-3f && std::abs(xyz.Z - 1.0f) < 1e-3f);
        // A 10 nm light is read at 10 nm, a 20 nm one against a 5 nm observer cannot be paired.
        XYZCol ten, twenty{7, 7, 7};
        const SPECTRUM t10 = flat(380, 780, 10, 50.0), t20 = flat(380, 780, 20, 50.0);
        Spectral2XYZ(&t10, &ten, Observers, kObserver2);
        QCOMPARE(ten.Y, 50.0f);
        // A 20 nm light cannot be paired with the 5 nm observer, and the preset 7s are replaced by
        // zeros rather than left alone.
        Spectral2XYZ(&t20, &twenty, Observers, kObserver2);
        QCOMPARE(twenty.X, 0.0f);
        QCOMPARE(twenty.Y, 0.0f);
    }

    void failures()
    {
        const SPECTRUM s = flat(380, 730, 10, 50.0);
        // Missing or out-of-range table entries leave the output alone.
        for (short i : {short(12), short(13), short(14), short(-1), short(300)}) {
            XYZCol out{1, 2, 3};
            Spectral2XYZ(&s, &out, Illuminants, i, Observers, 0);
            QCOMPARE(out.X, 1.0f);
            Spectral2XYZ(&s, &out, Illuminants, i, Observers, 0, true);
            QCOMPARE(out.Z, 3.0f);
        }
        // Null observer slots 2 and 3 and out-of-range 4 and -2: every form, Lab2XYZ included,
        // leaves both outputs untouched.
        for (short j : {short(2), short(3), short(4), short(-2)}) {
            XYZCol out{1, 2, 3};
            LABCol lab{4, 5, 6};
            Spectral2XYZ(&s, &out, Illuminants, 4, Observers, j);
            Spectral2XYZ(&s, &out, Observers, j);
            const SPECTRUM ill = tableSpectrum(IlluminantD65);
            Spectral2XYZ(&s, &out, &ill, Observers, j);
            Spectral2XYZLAB(&s, &out, &lab, &ill, Observers, j);
            Lab2XYZ(&lab, &out, &ill, Observers, j);
            QCOMPARE(out.Y, 2.0f);
            QCOMPARE(lab.L, 4.0f);
        }
        // A 1 nm spectrum cannot be paired with the 5 nm tables.
        XYZCol out{1, 2, 3};
        const SPECTRUM fine = flat(500, 600, 1, 50.0);
        // An unpairable step zeroes the output, unlike a bad index, which leaves it.
        Spectral2XYZ(&fine, &out);
        QCOMPARE(out.Y, 0.0f);
        const SPECTRUM d65 = tableSpectrum(IlluminantD65);
        out = {1, 2, 3};
        LABCol lab{4, 5, 6};
        Spectral2XYZ(&fine, &out, &d65, Observers, 0);
        QCOMPARE(out.X, 0.0f);
        // The Lab form zeroes its XYZ but leaves the Lab output at 4.
        Spectral2XYZLAB(&fine, &out, &lab, &d65, Observers, 0);
        QCOMPARE(out.Z, 0.0f);
        QCOMPARE(lab.L, 4.0f);
        // Nothing in common with the observer: not a number.
        const SPECTRUM infrared = flat(800, 1000, 10, 50.0);
        Spectral2XYZ(&infrared, &out);
        QVERIFY(std::isnan(out.X) && std::isnan(out.Y) && std::isnan(out.Z));
        // Degenerate ranges do not reach outside the record.
        SPECTRUM odd = flat(380, 780, 5, 50.0);
        // A huge end is bounded by the record and the observer: the 50 flat still reads Y = 50.
        odd.end = 2000000000;
        Spectral2XYZ(&odd, &out);
        QVERIFY(std::abs(out.Y - 50.0f) < 1e-3f);
        // Without an assertion, this call must simply read nothing outside the record.
        odd.start = -2000000000;
        Spectral2XYZ(&odd, &out);
        odd.step = 0;
        // A zero step gives a zeroed result.
        Spectral2XYZ(&odd, &out);
        QCOMPARE(out.Y, 0.0f);
    }

    // Spectra too long to refine within the record are cut to the observer's range first.
    void longSpectra_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("10 nm to 1000") << 10 << 380 << 1000;
        QTest::newRow("10 nm from 200") << 10 << 200 << 780;
        QTest::newRow("20 nm to 1000") << 20 << 380 << 1000;
        QTest::newRow("20 nm wide") << 20 << 100 << 2000;
    }
    void longSpectra()
    {
        QFETCH(int, step);
        QFETCH(int, start);
        QFETCH(int, end);
        SPECTRUM s = flat(start, end, step, 0.0);
        // Samples 40 ± 30, so a reflectance in range whatever part is weighed.
        for (int k = 0; k <= (end - start) / step; ++k)
            s.values[k] = 40 + 30 * std::sin(k * 0.3);
        // Kept to prove that the weighting cuts a copy and leaves the caller's spectrum byte for
        // byte as it was.
        const SPECTRUM original = s;
        XYZCol xyz{-1, -1, -1};
        Spectral2XYZ(&s, &xyz);
        QVERIFY(memcmp(&s, &original, sizeof s) == 0);
        QVERIFY(xyz.Y > 5 && xyz.Y < 80);
        // The same as the samples D50 and the observer can reach (300..780 nm), when those fit.
        const int first = start < 300 ? (300 - start) / step : 0;
        // Index of the first sample at or past 780 nm, rounding up; 100..2000 at 20 nm gives (680
        // + 19) / 20 = 34, which is 780 nm.
        const int last = std::min((end - start) / step, (780 - start + step - 1) / step);
        SPECTRUM cut{};
        cut.step = step;
        cut.start = start + first * step;
        cut.end = start + last * step;
        for (int k = first; k <= last; ++k)
            cut.values[k - first] = s.values[k];
        // Compared exactly only when the cut fits 30 samples at 20 nm or 60 at 10 nm; every row
        // here fits (the widest, 100..2000 at 20 nm, keeps 25).
        if (last - first + 1 <= (step == 20 ? 30 : 60)) {
            XYZCol direct;
            Spectral2XYZ(&cut, &direct);
            QCOMPARE(xyz.X, direct.X);
            QCOMPARE(xyz.Y, direct.Y);
        }
        LABCol lab{-1, -1, -1};
        Spectral2XYZLAB(&s, &xyz, &lab);
        QVERIFY(lab.L > 30 && lab.L < 95);
    }

    void midpointRefinement()
    {
        SPECTRUM s = flat(400, 700, 10, 0.0);
        // Values k² make the midpoints easy to predict: k = 1 and 2 give (1 + 4) / 2 = 2.5.
        for (int k = 0; k <= 30; ++k)
            s.values[k] = k * k;
        // Index 31 is the first slot past 700 nm; after halving, nothing may be left there.
        s.values[31] = 1234; // beyond the range: cleared
        Spectral10toSpectral5(&s);
        QCOMPARE(s.step, 5);
        // 31 samples at 10 nm become 61 at 5 nm, still spanning 400..700.
        QCOMPARE((s.end - s.start) / s.step + 1, 61);
        for (int k = 0; k <= 30; ++k)
            QCOMPARE(s.values[2 * k], double(k * k));
        for (int k = 0; k < 30; ++k)
            QCOMPARE(s.values[2 * k + 1], (k * k + (k + 1) * (k + 1)) / 2.0);
        // Past the 61 samples the record is cleared, including where the stray 1234 lay.
        QCOMPARE(s.values[61], 0.0);
        // Only the matching step is halved.
        SPECTRUM twenty = flat(400, 700, 20, 7.0);
        Spectral10toSpectral5(&twenty);
        QCOMPARE(twenty.step, 20);
        Spectral20toSpectral10(&twenty);
        QCOMPARE(twenty.step, 10);
        // After 20 → 10, index 30 is 700 nm and keeps the flat 7.
        QCOMPARE(twenty.values[30], 7.0);
        // More than 60 samples would not fit halved: left as they are.
        SPECTRUM wide = flat(380, 380 + 70 * 10, 10, 3.0);
        const SPECTRUM before = wide;
        Spectral10toSpectral5(&wide);
        QVERIFY(memcmp(&wide, &before, sizeof wide) == 0);
        // The checking form reports the refusal as a status and also leaves the record alone.
        QCOMPARE(Spectral10toSpectral5c(&wide), short(-32756));
        QVERIFY(memcmp(&wide, &before, sizeof wide) == 0);
        // A range running backwards gives the halved step and no samples.
        SPECTRUM backwards = flat(400, 700, 20, 5.0);
        backwards.end = 100;
        // An end before the start is not an error: the step is still halved and the samples are
        // cleared.
        QCOMPARE(Spectral20toSpectral10c(&backwards), short(0));
        QCOMPARE(backwards.step, 10);
        QCOMPARE(backwards.values[0], 0.0);
    }

    // The curve refinement reads a handful of entries of a 65536-entry tone curve; computing
    // only those must give exactly what the full curve gives.
    void curveRefinementEqualsFullCurve_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("step");
        QTest::newRow("2 at 20 nm") << 2 << 20;
        QTest::newRow("3 at 10 nm") << 3 << 10;
        QTest::newRow("5 at 20 nm") << 5 << 20;
        QTest::newRow("8 at 10 nm") << 8 << 10;
        QTest::newRow("16 at 20 nm") << 16 << 20;
        QTest::newRow("24 at 20 nm") << 24 << 20;
        QTest::newRow("31 at 10 nm") << 31 << 10;
        QTest::newRow("36 at 10 nm") << 36 << 10;
        QTest::newRow("45 at 10 nm") << 45 << 10;
        QTest::newRow("60 at 20 nm") << 60 << 20;
    }
    void curveRefinementEqualsFullCurve()
    {
        QFETCH(int, samples);
        QFETCH(int, step);
        // Seeded from the row, so each row sees the same random values on every run.
        std::mt19937 random(uint32_t(samples * 7919 + step));
        std::uniform_real_distribution<double> value(0.0, 100.0);
        for (int round = 0; round < 10; ++round) {
            SPECTRUM s = flat(400, 400 + (samples - 1) * step, step, 0.0);
            for (int k = 0; k < samples; ++k) {
                switch (round) {
                case 0: s.values[k] = value(random); break;                  // rough
                case 1: s.values[k] = 50 + 45 * std::sin(k * 0.4); break;   // smooth
                case 2: s.values[k] = k < samples / 2 ? 2.0 : 98.0; break;  // a step
                // Scaled to -20..230, deliberately outside the 0..200 the curve maps.
                case 3: s.values[k] = value(random) * 2.5 - 20; break;      // beyond 0..200
                case 4: s.values[k] = k % 2 ? 199.9 : 0.01; break;          // zigzag
                case 5: s.values[k] = 100.0 * k / samples; break;           // ramp
                default: s.values[k] = value(random) * 2; break;            // rough, to 200
                }
            }
            double expected[kSpectrumSamples] = {};
            curveMidpointsReference(s, expected);
            SPECTRUM refined = s;
            // The checking forms must succeed and keep start and end, only halving the step.
            const short status = step == 20 ? Spectral20toSpectral10c(&refined) : Spectral10toSpectral5c(&refined);
            QCOMPARE(status, short(0));
            QCOMPARE(refined.step, step / 2);
            QCOMPARE(refined.start, s.start);
            QCOMPARE(refined.end, s.end);
            for (int k = 0; k < samples; ++k)
                QCOMPARE(refined.values[2 * k], s.values[k]);
            for (int k = 0; k + 1 < samples; ++k)
                QVERIFY2(refined.values[2 * k + 1] == expected[k],
                         qPrintable(QString("round %1 midpoint %2: %3 vs %4").arg(round).arg(k)
                                        .arg(refined.values[2 * k + 1], 0, 'g', 17).arg(expected[k], 0, 'g', 17)));
        }
    }

    void labInverse()
    {
        const SPECTRUM ill = tableSpectrum(IlluminantF11);
        SPECTRUM s = ramp(10);
        XYZCol xyz, back;
        LABCol lab;
        // F11 with the 10° observer; Lab2XYZ must return within 0.01 of the XYZ that gave the Lab.
        Spectral2XYZLAB(&s, &xyz, &lab, &ill, Observers, kObserver10);
        Lab2XYZ(&lab, &back, &ill, Observers, kObserver10);
        QVERIFY(std::abs(back.X - xyz.X) < 0.01f && std::abs(back.Y - xyz.Y) < 0.01f && std::abs(back.Z - xyz.Z) < 0.01f);
        // L* 100 is the white itself, on the Y = 100 scale.
        LABCol white{100, 0, 0};
        // L* 100 with a* and b* 0 is the light's white, on the scale where its Y is 100.
        Lab2XYZ(&white, &back, &ill, Observers, kObserver10);
        QVERIFY(std::abs(back.Y - 100.0f) < 1e-3f);
    }

    void illuminantToSpectrum()
    {
        SPECTRUM s;
        // Preset to -7 to show which values the conversion writes.
        for (double& v : s.values)
            v = -7;
        Illu2Spectral(&IlluminantF2, &s);
        QCOMPARE(s.start, 380);
        QCOMPARE(s.end, 780);
        QCOMPARE(s.step, 5);
        QCOMPARE(s.values[0], double(illu_F2_Coeffs[0]));
        // 380..780 at 5 nm is 81 values, so index 80 is the last one written and 81 keeps its -7.
        QCOMPARE(s.values[80], double(illu_F2_Coeffs[80]));
        QCOMPARE(s.values[81], -7.0);
        const float none[1] = {9};
        // A table whose end lies before its start, holding a single value.
        const ILLUM_COEFFS backwards{"x", 700, 400, 5, none};
        Illu2Spectral(&backwards, &s);
        QCOMPARE(s.start, 700);
        QCOMPARE(s.end, 400);
        // Start and end are copied as given, but no value is written: index 0 still holds F2's
        // first sample.
        QCOMPARE(s.values[0], double(illu_F2_Coeffs[0]));
    }
};

// The tests run without a GUI application.
QTEST_GUILESS_MAIN(TestSpectral)
#include "tst_spectral.moc"
