/*
 * Tests AverageDoublettes, which averages patches that share device values, and Smooth1DWedges,
 * which smooths runs of patches stepping along a single device channel. Both are run on XYZ, Lab
 * and spectral sets. Each check also confirms that derived values are recomputed: Lab from
 * averaged XYZ, XYZ and Lab from averaged or smoothed spectra, and XYZ from smoothed Lab.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/toolkit/WedgeSmoothing.h"

#include <QtTest>

#include <cmath>

namespace {

SPECTRUM noLight()
{
    SPECTRUM s;
    std::memset(&s, 0, sizeof s);
    return s;
}

// A 31-sample ramp over 400..700 nm, so sample 0 is level and sample 30 is level + 15.
void giveSpectrum(G_COLOR& p, double level)
{
    p.spectrum.start = 400;
    p.spectrum.end = 700;
    p.spectrum.step = 10;
    for (int k = 0; k < 31; ++k)
        p.spectrum.values[k] = level + k * 0.5;
}

} // namespace

class TestProfilingWedges : public QObject
{
    Q_OBJECT

private slots:
    // Patches 0, 2 and 3 match in the four compared channels, so their X values 10, 20 and 30
    // average to 20, and Z 12, 22 and 32 to 22. Patch 4 differs by 1 in Y and keeps 40.
    void doubletsAveraged()
    {
        auto set = makeSet("CMYK", {{{10, 20, 30, 0}, {0, 0, 0}, ""},
                                    {{0, 0, 0, 0}, {0, 0, 0}, ""},
                                    {{10, 20, 30, 0}, {0, 0, 0}, ""},
                                    {{10, 20, 30, 0, 55}, {0, 0, 0}, ""}, // a fifth slot is not compared
                                    {{10, 20, 31, 0}, {0, 0, 0}, ""}},
                           "XYZ ");
        const float xs[5] = {10, 50, 20, 30, 40};
        for (int i = 0; i < 5; ++i)
            set->patches[i].xyz = {xs[i], xs[i] + 1, xs[i] + 2};
        SPECTRUM light = noLight();
        QCOMPARE(AverageDoublettes(set.get(), &light), short(0));
        for (int i : {0, 2, 3}) {
            QCOMPARE(set->patches[i].xyz.X, 20.0f);
            QCOMPARE(set->patches[i].xyz.Z, 22.0f);
        }
        QCOMPARE(set->patches[4].xyz.X, 40.0f);
        LABCol lab{};
        XYZ2Lab(&set->patches[0].xyz, &lab);
        QCOMPARE(set->patches[0].lab.L, lab.L);
        XYZ2Lab(&set->patches[1].xyz, &lab);
        QCOMPARE(set->patches[1].lab.b, lab.b); // every patch's Lab follows its XYZ
    }

    // XYZ is overwritten with -1 while Lab holds 50 and 60, and averaging leaves both Lab values
    // as they were.
    void labOnlyDataStays()
    {
        auto set = makeSet("CMYK", {{{10, 20, 30, 0}, {50, 1, 2}, ""}, {{10, 20, 30, 0}, {60, 3, 4}, ""}});
        for (int i = 0; i < 2; ++i)
            set->patches[i].xyz = {-1, -1, -1};
        SPECTRUM light = noLight();
        QCOMPARE(AverageDoublettes(set.get(), &light), short(0));
        QCOMPARE(set->patches[0].lab.L, 50.0f);
        QCOMPARE(set->patches[1].lab.L, 60.0f);
    }

    // P0 and P1 share RGB (1, 2, 3): sample 0 averages 20 and 40 to 30, and sample 30 averages 35
    // and 55 to 45. P2 is unique and keeps 80.
    void spectraAveraged()
    {
        auto set = makeSet("RGB ", {{{1, 2, 3}, {0, 0, 0}, ""}, {{1, 2, 3}, {0, 0, 0}, ""}, {{9, 9, 9}, {0, 0, 0}, ""}});
        set->hasSpectra = true;
        giveSpectrum(set->patches[0], 20);
        giveSpectrum(set->patches[1], 40);
        giveSpectrum(set->patches[2], 80);
        SPECTRUM light = noLight();
        QCOMPARE(AverageDoublettes(set.get(), &light), short(0));
        QCOMPARE(set->patches[1].spectrum.values[0], 30.0);
        QCOMPARE(set->patches[0].spectrum.values[30], 45.0);
        QCOMPARE(set->patches[2].spectrum.values[0], 80.0);
        XYZCol xyz{};
        LABCol lab{};
        Spectral2XYZLAB(&set->patches[0].spectrum, &xyz, &lab);
        QCOMPARE(set->patches[0].xyz.Y, xyz.Y);
        QCOMPARE(set->measSpace, fourcc("XYZ "));
    }

    // The cyan wedge runs through C 0, 50 and 100 with L 100, middleL and 20; the straight line
    // between the ends gives 60 at C 50. The middle moves toward 60 by strength times half the
    // gap: 50 becomes 55 at strength 1 and 52.5 at 0.5.
    void wedge_data()
    {
        QTest::addColumn<float>("middleL");
        QTest::addColumn<float>("strength");
        QTest::addColumn<float>("expected");
        QTest::newRow("full kernel") << 50.0f << 1.0f << 55.0f;
        QTest::newRow("half strength") << 50.0f << 0.5f << 52.5f;
        QTest::newRow("linear stays") << 60.0f << 0.3f << 60.0f;
        QTest::newRow("no strength") << 50.0f << 0.0f << 50.0f;
    }
    void wedge()
    {
        QFETCH(float, middleL);
        QFETCH(float, strength);
        QFETCH(float, expected);
        auto set = makeSet("CMYK", {{{0, 0, 0, 0}, {100, 0, 0}, ""},
                                    {{100, 0, 0, 0}, {20, -30, -40}, ""},
                                    {{50, 0, 0, 0}, {middleL, -15, -20}, ""},
                                    {{50, 0, 0, 0}, {70, 7, 7}, ""},    // a repeat of the inner step
                                    {{100, 0, 0, 0}, {21, -30, -40}, ""}, // a repeat of the last step
                                    {{0, 60, 0, 0}, {60, 40, 0}, ""},     // a wedge of two values
                                    {{50, 10, 0, 0}, {40, 0, 0}, ""}});   // no wedge
        SPECTRUM light = noLight();
        QCOMPARE(Smooth1DWedges(set.get(), strength, &light), short(0));
        const G_COLOR* p = set->patches;
        QVERIFY(std::fabs(p[2].lab.L - expected) < 1e-4f);
        QVERIFY(std::fabs(p[2].lab.a - (-15.0f)) < 1e-4f); // a* is linear along the wedge
        XYZCol xyz{};
        Lab2XYZ(&p[2].lab, &xyz);
        QCOMPARE(p[2].xyz.Y, xyz.Y);
        QCOMPARE(p[3].lab.L, p[2].lab.L); // the repeat takes the new value
        QCOMPARE(p[4].lab.L, 21.0f);      // a repeat of an end keeps its own
        QCOMPARE(p[0].lab.L, 100.0f);
        QCOMPARE(p[1].lab.L, 20.0f);
        // Marks: the inner step and every repeat; not the ends, not the short wedge.
        QVERIFY(p[2].flags & kPatchWedgeSmoothed);
        QVERIFY(p[3].flags & kPatchWedgeSmoothed);
        QVERIFY(p[4].flags & kPatchWedgeSmoothed);
        QVERIFY(!(p[0].flags & kPatchWedgeSmoothed));
        QVERIFY(!(p[1].flags & kPatchWedgeSmoothed));
        QVERIFY(!(p[5].flags & kPatchWedgeSmoothed));
        QVERIFY(!(p[6].flags & kPatchWedgeSmoothed));
        QCOMPARE(p[5].lab.L, 60.0f);
    }

    // A three-step Y wedge with spectra: at strength 1 the middle spectrum moves halfway toward
    // the interpolation of the end spectra, and its Lab is recomputed from it.
    void spectralWedge()
    {
        auto set = makeSet("CMY ", {{{0, 0, 0}, {0, 0, 0}, ""}, {{0, 0, 40}, {0, 0, 0}, ""}, {{0, 0, 100}, {0, 0, 0}, ""}});
        set->hasSpectra = true;
        giveSpectrum(set->patches[0], 90);
        giveSpectrum(set->patches[1], 70);
        giveSpectrum(set->patches[2], 10);
        SPECTRUM light = noLight();
        QCOMPARE(Smooth1DWedges(set.get(), 1.0f, &light), short(0));
        // Y 40 between 0 and 100: the interpolation is 0.6 * 90.x + 0.4 * 10.x.
        const double interpolated = 0.6 * 90.0 + 0.4 * 10.0;
        // Sample 0: 0.6 * 90 + 0.4 * 10 = 58, and halfway from 70 toward 58 gives 64.
        QVERIFY(std::fabs(set->patches[1].spectrum.values[0] - (interpolated + 70.0) * 0.5) < 1e-5);
        XYZCol xyz{};
        LABCol lab{};
        Spectral2XYZLAB(&set->patches[1].spectrum, &xyz, &lab);
        QCOMPARE(set->patches[1].lab.L, lab.L);
    }
};

QTEST_GUILESS_MAIN(TestProfilingWedges)
#include "tst_profiling_wedges.moc"
