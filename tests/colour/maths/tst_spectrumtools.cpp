/*
 * Qt Test cases for the spectral toolkit: status densities, regridding and expanding SPECTRUM
 * records, specular correction, fixed D50 weighting, and estimating a reflectance that matches an
 * XYZ target. Helpers in the anonymous namespace build synthetic spectra. These are flat values,
 * samples that hold their own wavelength, or a smooth coloured curve, plus a spectrum made from an
 * illuminant coefficient table. Data-driven slots pair a `_data` slot that adds rows with a slot
 * that fetches them. Several tests copy inputs and compare bytes afterwards to show that the
 * functions only read them.
 */
#include "colour/maths/conversions/ColourDifferences.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/spectral/SpectralRefinement.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"
#include "colour/maths/toolkit/FixedD50Weighting.h"
#include "colour/maths/toolkit/ReflectanceEstimate.h"
#include "colour/maths/toolkit/SpectrumTools.h"
#include "colour/maths/toolkit/StatusDensity.h"

#include <QtTest>

#include <cmath>
#include <cstring>

// Registering SPECTRUM lets QTest::addColumn and QFETCH carry whole spectra in data rows.
Q_DECLARE_METATYPE(SPECTRUM)

namespace {

// Fills samples 0 to (end - start) / step with value, so 400-700 nm at 10 nm fills 31 samples. A
// zero or negative step fills none, and the kSpectrumSamples bound keeps wide ranges inside the
// array.
SPECTRUM flat(int start, int end, int step, double value)
{
    // Value-initialised so unused tail samples are zero, which matters because regrid compares
    // every slot of the record.
    SPECTRUM s{};
    s.start = start;
    s.end = end;
    s.step = step;
    for (int k = 0; step > 0 && k <= (end - start) / step && k < kSpectrumSamples; ++k)
        s.values[k] = value;
    return s;
}

// Sample k holds its own wavelength, so every moved sample shows where it came from.
SPECTRUM wavelengths(int start, int end, int step)
{
    SPECTRUM s = flat(start, end, step, 0);
    for (int k = 0; k <= (end - start) / step; ++k)
        s.values[k] = start + k * step;
    return s;
}

// Reflectance value at a wavelength of a smooth, coloured test sample.
double smoothSample(double nm)
{
    // A base of 20 plus a bump of height 50 centred at 560 nm, plus a slope of 0.05 per nm from
    // 400 nm. At 560 nm this gives 20 + 50 + 8 = 78; at 400 nm it gives about 20.
    return 20 + 50 * std::exp(-std::pow((nm - 560) / 60, 2)) + 0.05 * (nm - 400);
}

SPECTRUM smooth(int start, int end, int step)
{
    SPECTRUM s = flat(start, end, step, 0);
    for (int k = 0; k <= (end - start) / step; ++k)
        s.values[k] = smoothSample(start + k * step);
    return s;
}

// Starts from a zero record and lets Illu2Spectral fill it from the coefficient table.
SPECTRUM tableSpectrum(const ILLUM_COEFFS& t)
{
    SPECTRUM s{};
    Illu2Spectral(&t, &s);
    return s;
}

using StatusFunction = void (*)(const SPECTRUM*, CMYKCol*);

} // namespace

class TestSpectrumTools : public QObject
{
    Q_OBJECT
private slots:
    // A flat reflectance R % should give density -log10(R / 100). So 10 % gives 1, 1 % gives 2 and
    // 100 % gives 0, whatever the grid. Values above 100 % are expected to clamp to 0 rather than
    // go negative.
    void statusDensitiesOfFlatSpectra_data()
    {
        QTest::addColumn<SPECTRUM>("s");
        QTest::addColumn<double>("density");
        QTest::newRow("10 % at 10 nm") << flat(400, 700, 10, 10) << 1.0;
        QTest::newRow("10 % at 5 nm, 380-730") << flat(380, 730, 5, 10) << 1.0;
        QTest::newRow("1 % at 10 nm, 360-780") << flat(360, 780, 10, 1) << 2.0;
        QTest::newRow("100 %") << flat(400, 700, 10, 100) << 0.0;
        QTest::newRow("above 100 % is clamped") << flat(400, 700, 10, 140) << 0.0;
    }
    void statusDensitiesOfFlatSpectra()
    {
        QFETCH(SPECTRUM, s);
        QFETCH(double, density);
        // Kept so the memcmp at the end proves none of the four functions writes to its input.
        const SPECTRUM before = s;
        for (StatusFunction f : {Spectral2StatusT, Spectral2StatusE, Spectral2StatusI, Spectral2StatusA}) {
            // The -9 start values make any channel a function leaves unset fail the tolerance
            // check.
            CMYKCol d{-9, -9, -9, -9};
            f(&s, &d);
            for (float v : {d.C, d.M, d.Y, d.K})
                QVERIFY2(std::fabs(v - density) < 2e-4, qPrintable(QString::number(v)));
        }
        QVERIFY(std::memcmp(&before, &s, sizeof s) == 0);
    }

    void statusFiltersSeeTheirOwnBands()
    {
        // A cyan-like sample absorbs red only: the red-filter density (C) is high, the others low;
        // a yellow-like sample absorbs blue only (the blue filters reach on to about 520 nm, so
        // its blue density stays lower).
        SPECTRUM cyan = flat(400, 700, 10, 90);
        SPECTRUM yellow = flat(400, 700, 10, 90);
        // Indices 0-30 are 400-700 nm. Cyan drops to 2 % from 590 nm (k = 19) and yellow from 400
        // to 490 nm (k = 0-9).
        for (int k = 0; k <= 30; ++k) {
            if (400 + 10 * k >= 590)
                cyan.values[k] = 2;
            if (400 + 10 * k <= 490)
                yellow.values[k] = 2;
        }
        for (StatusFunction f : {Spectral2StatusT, Spectral2StatusE, Spectral2StatusI, Spectral2StatusA}) {
            CMYKCol c{}, y{};
            f(&cyan, &c);
            f(&yellow, &y);
            QVERIFY2(c.C > 1.4f && c.M < 0.1f && c.Y < 0.1f, qPrintable(QStringLiteral("%1 %2 %3").arg(c.C).arg(c.M).arg(c.Y)));
            QVERIFY2(y.Y > 0.9f && y.M < 0.1f && y.C < 0.1f, qPrintable(QStringLiteral("%1 %2 %3").arg(y.C).arg(y.M).arg(y.Y)));
            QVERIFY(c.K > 0.05f && c.K < 1.0f && y.K > 0.0f && y.K < c.K); // the eye sees red more than blue
        }
        // Status E is status T with a wider blue filter: equal for the cyan sample's red.
        CMYKCol t{}, e{};
        Spectral2StatusT(&cyan, &t);
        Spectral2StatusE(&cyan, &e);
        QCOMPARE(t.C, e.C);
        QCOMPARE(t.K, e.K);
    }

    // Each column of every 31-row table must sum to 100000 within 2, so a flat spectrum weighs to
    // its own value. Column 3 must match status T in every table, and status E must match T in
    // columns 1-3.
    void statusTablesAreNormalised()
    {
        for (const auto* table : {StatusT_400_700, StatusE_400_700, StatusI_400_700, StatusA_400_700}) {
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = 0; k < 31; ++k)
                    sum += table[k][c];
                QVERIFY2(std::fabs(sum - 100000) <= 2, qPrintable(QString::number(sum)));
            }
            for (int k = 0; k < 31; ++k)
                QCOMPARE(table[k][3], StatusT_400_700[k][3]);
        }
        for (int k = 0; k < 31; ++k)
            for (int c = 1; c < 4; ++c)
                QCOMPARE(StatusE_400_700[k][c], StatusT_400_700[k][c]);
    }

    void regrid_data()
    {
        QTest::addColumn<SPECTRUM>("in");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("step");
        QTest::addColumn<SPECTRUM>("expected");
        // A requested step finer than the record's own is expected to leave the record as it is.
        QTest::newRow("finer step changes nothing") << wavelengths(400, 700, 10) << 400 << 700 << 5 << wavelengths(400, 700, 10);
        QTest::newRow("every second 5 nm sample") << wavelengths(380, 730, 5) << 400 << 700 << 10 << wavelengths(400, 700, 10);
        QTest::newRow("same step, narrower") << wavelengths(380, 780, 10) << 400 << 700 << 10 << wavelengths(400, 700, 10);
        // The 20 nm grid from 360 nm has 22 samples; those below 400 or above 700 nm lie outside
        // the input, so the row expects 0 there.
        SPECTRUM wider = wavelengths(360, 780, 20);
        for (int k = 0; k <= 21; ++k)
            if (360 + 20 * k < 400 || 360 + 20 * k > 700)
                wider.values[k] = 0;
        QTest::newRow("wider range is 0 outside") << wavelengths(400, 700, 10) << 360 << 780 << 20 << wider;
        // The expected record runs to 1490 nm rather than the requested 1600 nm, because its
        // sample slots end there; slots outside the input's 380-730 nm hold 0.
        SPECTRUM cut = wavelengths(300, 1490, 10);
        for (int k = 0; k < kSpectrumSamples; ++k)
            if (300 + 10 * k < 380 || 300 + 10 * k > 730)
                cut.values[k] = 0;
        QTest::newRow("range beyond the record ends at its last sample")
            << wavelengths(380, 730, 10) << 300 << 1600 << 10 << cut;
        // With step 0, flat leaves every value 0, and the row expects regrid to change nothing.
        QTest::newRow("no step: unchanged") << flat(400, 700, 0, 3) << 400 << 700 << 10 << flat(400, 700, 0, 3);
    }
    void regrid()
    {
        QFETCH(SPECTRUM, in);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, step);
        QFETCH(SPECTRUM, expected);
        // Works in place. Every slot up to kSpectrumSamples is checked, so leftover values past
        // the new end also count.
        Spectral2Spectral(&in, start, end, step);
        QCOMPARE(in.start, expected.start);
        QCOMPARE(in.end, expected.end);
        QCOMPARE(in.step, expected.step);
        for (int k = 0; k < kSpectrumSamples; ++k)
            QVERIFY2(in.values[k] == expected.values[k],
                     qPrintable(QStringLiteral("sample %1: %2 != %3").arg(k).arg(in.values[k]).arg(expected.values[k])));
    }

    // Samples added below the old start are expected to repeat the first value, and those above
    // the old end the last. So 360 nm reads 400 and 780 nm reads 700, while the step stays 10.
    void expand()
    {
        SPECTRUM s = wavelengths(400, 700, 10);
        SpectralExpand(&s, 360, 780, 0);
        QCOMPARE(s.start, 360);
        QCOMPARE(s.end, 780);
        QCOMPARE(s.step, 10);
        for (int k = 0; k <= 42; ++k) {
            const int nm = 360 + 10 * k;
            QCOMPARE(s.values[k], double(nm < 400 ? 400 : nm > 700 ? 700 : nm));
        }
        // Already covering the range: unchanged.
        SPECTRUM same = wavelengths(380, 730, 5);
        SpectralExpand(&same, 400, 700, 0);
        QCOMPARE(same.start, 380);
        QCOMPARE(same.end, 730);
        // Index 70 of 380-730 nm at 5 nm is 730 nm, showing the original samples stay in place.
        QCOMPARE(same.values[70], 730.0);
        // A 1 nm spectrum stretched to 300-800 nm ends where the record ends.
        SPECTRUM fine = wavelengths(400, 450, 1);
        SpectralExpand(&fine, 300, 800, 0);
        QCOMPARE(fine.start, 300);
        QCOMPARE(fine.end, 300 + kSpectrumSamples - 1);
        QCOMPARE(fine.values[0], 400.0);
        QCOMPARE(fine.values[100], 400.0);
        QCOMPARE(fine.values[119], 419.0);
        // An all-zero record is expected to keep end 0.
        SPECTRUM empty{};
        SpectralExpand(&empty, 360, 780, 0);
        QCOMPARE(empty.end, 0);
    }

    void specularCorrection()
    {
        // A 100 % sample at 5 nm shows the correction factors directly: 96.43 means 1 - 0.0357 at
        // 380-410 nm, and 96.25 means 1 - 0.0375 at 710-780 nm.
        const SPECTRUM five = flat(380, 780, 5, 100);
        SPECTRUM out{};
        Spin2Spex(&five, &out);
        QCOMPARE(out.start, 380);
        QCOMPARE(out.end, 780);
        for (int k = 0; k <= 6; ++k) // 380-410 nm
            QVERIFY(std::fabs(out.values[k] - 96.43) < 1e-5);
        QVERIFY(std::fabs(out.values[7] - 96.42) < 1e-5); // 415 nm
        for (int k = 66; k <= 80; ++k) // 710-780 nm
            QVERIFY(std::fabs(out.values[k] - 96.25) < 1e-5);

        // A 10 nm spectrum reads the table every 10 nm; samples outside 380-780 nm stay.
        const SPECTRUM ten = flat(360, 800, 10, 50);
        Spin2Spex(&ten, &out);
        QCOMPARE(out.values[0], 50.0); // 360
        QCOMPARE(out.values[1], 50.0); // 370
        QVERIFY(std::fabs(out.values[2] - 50 * (1 - 0.0357)) < 1e-5); // 380
        QVERIFY(std::fabs(out.values[6] - 50 * (1 - 0.0358)) < 1e-5); // 420
        QVERIFY(std::fabs(out.values[9] - 50 * (1 - 0.0360)) < 1e-5); // 450
        QVERIFY(std::fabs(out.values[42] - 50 * (1 - 0.0375)) < 1e-5); // 780
        QCOMPARE(out.values[43], 50.0); // 790
        QCOMPARE(out.values[44], 50.0); // 800
        // Confirms the source spectrum is left alone and only out is written.
        QCOMPARE(ten.values[2], 50.0);

        // A spectrum entirely outside the table is expected to come out as a byte-for-byte copy.
        const SPECTRUM far = flat(900, 1000, 10, 50);
        Spin2Spex(&far, &out);
        QVERIFY(std::memcmp(&far, &out, sizeof out) == 0);
    }

    void fixedD50Weighting()
    {
        // Plain 31-value arrays at 400-700 nm in 10 nm steps, the form the fixed D50 Spectral2XYZ
        // takes.
        float white[31], sample[31];
        for (int k = 0; k < 31; ++k) {
            white[k] = 100;
            sample[k] = float(smoothSample(400 + 10 * k));
        }
        XYZCol w{}, s{};
        Spectral2XYZ(white, &w, 0);
        QVERIFY(std::fabs(w.Y - 100.0f) < 1e-4f);
        // A 100 % white is expected to give the D50 white point: X = 96421 / 999.97 ≈ 96.42 and Z
        // = 82524 / 999.97 ≈ 82.53, with Y = 100.
        QVERIFY(std::fabs(w.X - 96421 / 999.97f) < 1e-3f);
        QVERIFY(std::fabs(w.Z - 82524 / 999.97f) < 1e-3f);

        // The same sample through the full D50 tables at 5 nm, 360-780 nm.
        Spectral2XYZ(sample, &s, 0);
        SPECTRUM full = smooth(400, 700, 10);
        XYZCol ref{};
        LABCol lab{};
        SPECTRUM d50 = tableSpectrum(IlluminantD50);
        Spectral2XYZLAB(&full, &ref, &lab, &d50);
        // The fixed 10 nm path may differ from the full-table path by at most 0.3 in each of X, Y
        // and Z.
        QVERIFY2(std::fabs(s.X - ref.X) < 0.3f && std::fabs(s.Y - ref.Y) < 0.3f && std::fabs(s.Z - ref.Z) < 0.3f,
                 qPrintable(QStringLiteral("%1 %2 %3 / %4 %5 %6").arg(s.X).arg(s.Y).arg(s.Z).arg(ref.X).arg(ref.Y).arg(ref.Z)));
    }

    void reflectanceForTarget_data()
    {
        QTest::addColumn<SPECTRUM>("sample");
        QTest::addColumn<int>("illuminant");
        QTest::newRow("smooth sample, D50") << smooth(380, 730, 10) << int(kIlluminantD50);
        QTest::newRow("smooth sample, A") << smooth(380, 730, 10) << int(kIlluminantA);
        SPECTRUM blue = flat(380, 730, 10, 8);
        // Slots 0-12 are 380-500 nm at 60 %, with 8 % elsewhere, giving a blue sample.
        for (int k = 0; k <= 12; ++k)
            blue.values[k] = 60;
        QTest::newRow("blue, D65") << blue << int(kIlluminantD65);
        QTest::newRow("white") << flat(380, 730, 10, 100) << int(kIlluminantD50);
        QTest::newRow("black") << flat(380, 730, 10, 0) << int(kIlluminantD50);
    }
    void reflectanceForTarget()
    {
        QFETCH(SPECTRUM, sample);
        QFETCH(int, illuminant);
        const SPECTRUM ill = tableSpectrum(*Illuminants[illuminant]);
        XYZCol target{};
        LABCol targetLab{};
        // The target is the sample's own XYZ and Lab under the chosen illuminant, so an exact
        // reflectance exists.
        Spectral2XYZLAB(&sample, &target, &targetLab, &ill, Observers, 0);

        // out starts on an unrelated grid with negative values. The estimate must replace it with
        // a 400-700 nm, 10 nm record.
        SPECTRUM out = flat(300, 400, 5, -7);
        QCOMPARE(XYZ2Spectral_iterate(&target, &out, &ill, Observers, 0), short(0));
        QCOMPARE(out.start, 400);
        QCOMPARE(out.end, 700);
        QCOMPARE(out.step, 10);
        // Also checks one slot past the 31 samples, so leftover data from the start grid would
        // fail the 0-200 bound.
        for (int k = 0; k < 32; ++k)
            QVERIFY(out.values[k] >= 0 && out.values[k] <= 200);
        XYZCol got{};
        LABCol gotLab{};
        Spectral2XYZLAB(&out, &got, &gotLab, &ill, Observers, 0);
        // The round trip is judged by colour difference, not by matching the spectrum, and must
        // stay within ΔE2000 3.
        const float de = DeltaE2000(gotLab, targetLab, nullptr, false);
        QVERIFY2(de <= 3.0f, qPrintable(QString::number(de)));
    }

    void reflectanceForTargetRefusesWhatItCannotWeigh()
    {
        const SPECTRUM ill = tableSpectrum(IlluminantD50);
        const XYZCol target{40, 30, 20};
        SPECTRUM out = flat(400, 700, 10, 5);
        const SPECTRUM before = out;
        // Selector values 2 and -1, and an illuminant with no power, must each return
        // kStatusWrongSpace and leave out unchanged.
        QCOMPARE(XYZ2Spectral_iterate(&target, &out, &ill, Observers, 2), kStatusWrongSpace);
        QCOMPARE(XYZ2Spectral_iterate(&target, &out, &ill, Observers, -1), kStatusWrongSpace);
        const SPECTRUM dark = flat(380, 780, 5, 0);
        QCOMPARE(XYZ2Spectral_iterate(&target, &out, &dark, Observers, 0), kStatusWrongSpace);
        QVERIFY(std::memcmp(&before, &out, sizeof out) == 0);
    }

    void reflectanceForTargetEndsUnderABlueLight()
    {
        // A light with power at 400-480 nm only: the red and green bands move nothing, and the
        // estimate must still come back.
        SPECTRUM blueLight = flat(380, 780, 5, 0);
        // At 5 nm from 380 nm, slots 4-20 are 400-480 nm.
        for (int k = 4; k <= 20; ++k)
            blueLight.values[k] = 100;
        const XYZCol target{30, 20, 90};
        SPECTRUM out{};
        QCOMPARE(XYZ2Spectral_iterate(&target, &out, &blueLight, Observers, 0), short(0));
        QCOMPARE(out.end, 700);
    }
};

// Runs the tests without creating an application object; the moc include supplies the meta-object
// the private slots need.
QTEST_APPLESS_MAIN(TestSpectrumTools)
#include "tst_spectrumtools.moc"
