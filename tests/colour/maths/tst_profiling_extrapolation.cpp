/*
 * Exercises grid extrapolation on synthetic CMYK and RGB charts. Each chart is a cube of patches
 * per K level, with Lab a linear function of the device values, so every node PerformExtrapolation
 * adds can be checked exactly. PerformExtrapolation reads a source set and fills an empty output
 * set. It widens the device range up to hi and, for a negative lo, adjusts lo to the low-side
 * extension it settles on. The curves passed in, when given, are rescaled to the new range.
 * Further slots cover its refusals, single ExtrapolatePatch calls, FindKLevels reordering grids
 * into rising K, and SetupCMYLevels with its ownership of the level array.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/curves/Curves.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/GridAlignment.h"
#include "colour/maths/toolkit/GridExtrapolation.h"

#include <QtTest>

#include <cmath>

namespace {

LABCol linearLab(float c, float m, float y, float k)
{
    // Paper (all 0) gives L* 95, a* 3 and b* -2, and every ink lowers L*. Nodes beyond the old top
    // level must land on the same plane.
    return {95.0f - 0.15f * c - 0.2f * m - 0.1f * y - 0.3f * k, 0.5f * c - 0.2f * m + 3.0f, 0.1f * m - 0.4f * y - 2.0f};
}

// One C x M x Y cube (C slowest) per K, Lab linear in the device values.
std::unique_ptr<CollectData> cubes(const std::vector<float>& levels, const std::vector<float>& ks, const char* space = "CMYK")
{
    // Lab and XYZ of each patch are derived from the device values cmykCubes placed in it.
    return cmykCubes(levels, ks, space, [](G_COLOR& p) {
        p.lab = linearLab(p.channels[0], p.channels[1], p.channels[2], p.channels[3]);
        Lab2XYZ(&p.lab, &p.xyz);
    });
}

bool sameLab(const LABCol& a, const LABCol& b, float tolerance = 2e-3f)
{
    // Checks each component against a default tolerance of 2e-3, which allows for float rounding
    // in extrapolated nodes.
    return std::fabs(a.L - b.L) <= tolerance && std::fabs(a.a - b.a) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

SPECTRUM noLight()
{
    SPECTRUM s;
    // Zeroed so the spectrum carries no light; every PerformExtrapolation call here gets it as the
    // illuminant.
    std::memset(&s, 0, sizeof s);
    return s;
}

struct ThreeCurves
{
    short err = 0;
    // Each curve is built with 256 entries and reports construction errors into the shared err.
    // The array all lists the three curves in the order PerformExtrapolation receives them.
    Curves c{256, &err}, m{256, &err}, y{256, &err};
    Curves* all[3] = {&c, &m, &y};
};

// Extends data to hi (lo 0) without an illuminant into a new set; the status in *status.
std::unique_ptr<CollectData> extendedHigh(CollectData* data, ThreeCurves& curves, float hi, short* status)
{
    auto out = emptySet();
    CollectData* o = out.get();
    SPECTRUM light = noLight();
    // lo is passed as a variable because PerformExtrapolation may change it, as lowSideSearched
    // shows. A value of 0 here keeps the low end at 0.
    float lo = 0;
    *status = PerformExtrapolation(data, o, curves.all, &light, lo, hi);
    return out;
}

} // namespace

class TestProfilingExtrapolation : public QObject
{
    Q_OBJECT

private slots:
    void nothingToExtend()
    {
        auto data = cubes({0, 50, 100}, {0, 40});
        auto out = emptySet();
        CollectData* o = out.get();
        ThreeCurves curves;
        // Remembers one curve output so the test can show the curves stay untouched when hi equals
        // the data's top level.
        const float y2 = curves.c.ctrlY[2];
        SPECTRUM light = noLight();
        float lo = 0;
        QCOMPARE(PerformExtrapolation(data.get(), o, curves.all, &light, lo, 100.0f), short(0));
        QCOMPARE(out->count, data->count);
        for (int i = 0; i < out->count; ++i) {
            QCOMPARE(out->patches[i].channels[1], data->patches[i].channels[1]);
            QCOMPARE(out->patches[i].lab.L, data->patches[i].lab.L);
        }
        // Three levels per axis give 27 patches per K, so the second K grid starts at 27.
        QCOMPARE(out->kLevels.levelStart[1], 27);
        QCOMPARE(curves.c.ctrlY[2], y2);
    }

    void highSideExtended()
    {
        const std::vector<float> levels = {0, 25, 50, 75, 100};
        auto data = cubes(levels, {0, 40});
        ThreeCurves curves;
        short status = -5;
        auto out = extendedHigh(data.get(), curves, 110.0f, &status);
        QCOMPARE(status, short(0));
        // Adding 110 to the five levels 0 to 100 gives six per axis. That is 6^3 = 216 nodes per K
        // grid, times two K values.
        QCOMPARE(out->count, 2 * 216);
        QCOMPARE(out->kLevels.levelStart[1], 216);
        QCOMPARE(int(out->kLevels.levelRamp[0]), 6);
        // Every node, old or new, lies on the linear colour of its original device values, which
        // now read 100 / 110 of what they were.
        for (int i = 0; i < out->count; ++i) {
            const float* c = out->patches[i].channels;
            // Only C, M and Y are scaled back by 1.1; K keeps its value.
            const LABCol expected = linearLab(c[0] * 1.1f, c[1] * 1.1f, c[2] * 1.1f, c[3]);
            QVERIFY2(sameLab(out->patches[i].lab, expected), qPrintable(QString("patch %1").arg(i)));
        }
        // Patch 215 is the last node of the first grid, the new top of every axis, and reads 100
        // on the rescaled axis.
        const G_COLOR& corner = out->patches[215];
        QCOMPARE(corner.channels[0], 100.0f);
        // Patch 214 has Y at the old top level 100, which now reads 100 x 100 / 110 = 90.9091.
        QVERIFY(std::fabs(out->patches[214].channels[2] - 90.9091f) < 1e-3f);
        // Patch 216 is the first node of the K 40 grid, so its K is unchanged.
        QCOMPARE(out->patches[216].channels[3], 40.0f);
        XYZCol xyz{};
        Lab2XYZ(&corner.lab, &xyz);
        QCOMPARE(corner.xyz.Y, xyz.Y);
        // The curves' outputs are rescaled to the enlarged range.
        QVERIFY(std::fabs(curves.c.ctrlY[4] - 110.0f) < 1e-4f);
        QVERIFY(std::fabs(curves.y.ctrlY[2] - 55.0f) < 1e-4f);
    }

    void lowSideSearched_data()
    {
        QTest::addColumn<float>("given");
        QTest::addColumn<float>("lowest");
        QTest::addColumn<float>("highest");
        // Paper L* 95, the (25, 25, 25) node 15 darker: L* 100 is reached at 25 / 3 = 8.33 below 0.
        QTest::newRow("given is safe") << -5.0f << -5.0f << -5.0f;
        // From -5, which stays at or below L* 100, lo is kept. From -20 the search ends between
        // the exact point -8.33 and 0.5 above it.
        QTest::newRow("narrowed") << -20.0f << -25.0f / 3.0f << -25.0f / 3.0f + 0.5f;
    }
    void lowSideSearched()
    {
        QFETCH(float, given);
        QFETCH(float, lowest);
        QFETCH(float, highest);
        auto data = cubes({0, 25, 50, 75, 100}, {0});
        for (int i = 0; i < data->count; ++i) {
            const float* c = data->patches[i].channels;
            // L* depends only on C + M + Y. Along the neutral diagonal it falls 0.6 per unit, 15
            // over a step of 25, which is what fixes the 25 / 3 limit above.
            data->patches[i].lab.L = 95.0f - 0.2f * (c[0] + c[1] + c[2]);
        }
        auto out = emptySet();
        CollectData* o = out.get();
        ThreeCurves curves;
        SPECTRUM light = noLight();
        float lo = given;
        QCOMPARE(PerformExtrapolation(data.get(), o, curves.all, &light, lo, 100.0f), short(0));
        QVERIFY2(lo >= lowest - 1e-4f && lo <= highest + 1e-4f, qPrintable(QString::number(double(lo))));
        // One added level on the low side gives six levels per axis, so 216 patches.
        QCOMPARE(out->count, 216);
        // The new paper sits at device 0, old paper at -lo scaled; its L* stays at or below 100.
        QCOMPARE(out->patches[0].channels[0], 0.0f);
        QVERIFY(out->patches[0].lab.L <= 100.0f + 1e-4f);
        // Node (1,1,1), at index 43, is the old paper, placed at -lo on the rescaled axis. For
        // example, lo -5 puts it at 5 x 100 / 105 = 4.76.
        QVERIFY(std::fabs(out->patches[(1 * 6 + 1) * 6 + 1].channels[2] - (-lo) * 100.0f / (100.0f - lo)) < 1e-3f);
    }

    void lowSideTooLight()
    {
        auto data = cubes({0, 50, 100}, {0});
        data->patches[0].lab.L = 100.0f; // any lighter level would pass L* 100
        auto out = emptySet();
        CollectData* o = out.get();
        SPECTRUM light = noLight();
        float lo = -10.0f;
        // The paper already sits at L* 100, so no lighter low level is possible. lo is reset to 0,
        // the 27 patches stay, and no curves are passed.
        QCOMPARE(PerformExtrapolation(data.get(), o, nullptr, &light, lo, 100.0f), short(0));
        QCOMPARE(lo, 0.0f);
        QCOMPARE(out->count, 27);
    }

    void rgbKeepsDeviceValues()
    {
        auto data = cubes({0, 50, 100}, {0}, "RGB ");
        auto out = emptySet();
        CollectData* o = out.get();
        ThreeCurves curves;
        SPECTRUM light = noLight();
        float lo = 0;
        QCOMPARE(PerformExtrapolation(data.get(), o, curves.all, &light, lo, 120.0f), short(0));
        // Four levels, 0, 50, 100 and 120, per axis give 64 patches.
        QCOMPARE(out->count, 64);
        // Unlike CMYK, RGB device values are not scaled back to 100: the new top node reads 120.
        // The curves are rescaled all the same.
        QCOMPARE(out->patches[63].channels[0], 120.0f);
        QVERIFY(std::fabs(curves.m.ctrlY[4] - 120.0f) < 1e-4f);
    }

    void refusals()
    {
        SPECTRUM light = noLight();
        float lo = 0;
        auto data = cubes({0, 50, 100}, {0});
        auto out = emptySet();
        CollectData* o = out.get();
        // A hi below the data's top level 100 is refused with a negative status, and out stays
        // empty.
        QCOMPARE(PerformExtrapolation(data.get(), o, nullptr, &light, lo, 90.0f), short(-32756));
        QCOMPARE(out->count, 0);
        auto notPaper = cubes({10, 50, 100}, {0});
        // Levels starting at 10 give no all-zero paper node, and the call returns a different
        // negative status.
        QCOMPARE(PerformExtrapolation(notPaper.get(), o, nullptr, &light, lo, 110.0f), short(-32758));
        auto cut = cubes({0, 50, 100}, {0});
        cut->count = 20; // the cube claims more patches than there are
        // A count of 20 is short of the 27 patches the 3 x 3 x 3 cube needs. The status matches
        // the hi 90 refusal, and out is still empty.
        QCOMPARE(PerformExtrapolation(cut.get(), o, nullptr, &light, lo, 110.0f), short(-32756));
        QCOMPARE(out->count, 0);
    }

    void singlePatches()
    {
        auto src = cubes({0, 100}, {0});
        auto out = cubes({0, 100}, {0});
        const LABCol before = out->patches[1].lab;
        // Source nodes 0 and 7 are the cube's corners, (0,0,0) and (100,100,100), in a cube of 0
        // and 100 levels.
        ExtrapolatePatch(src.get(), out.get(), 0, 7, 1, 0, 0, 0, 0, 100, 100, 100, 0, 0, 0, 0, 0);
        QCOMPARE(out->patches[1].lab.L, before.L); // target equals source: nothing written
        ExtrapolatePatch(src.get(), out.get(), 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, -5, -5, -5, 0);
        QCOMPARE(out->patches[1].lab.L, src->patches[0].lab.L); // no neighbour distance: a copy
        QCOMPARE(out->patches[1].channels[0], -5.0f);
        ExtrapolatePatch(src.get(), out.get(), 0, 7, 99, 0, 0, 0, 0, 100, 100, 100, 0, -5, -5, -5, 0); // outside: ignored

        // With spectra on, the output spectrum is extended from the two sources. Values 10 and 30
        // give 10 - 20, which is held at 0. Values 80 and 60 give 100, and equal values of 50 stay
        // 50.
        src->hasSpectra = true;
        for (int i : {0, 7}) {
            SPECTRUM& s = src->patches[i].spectrum;
            s.start = 400;
            s.end = 420;
            s.step = 10;
            s.values[0] = i == 0 ? 10.0 : 30.0;
            s.values[1] = i == 0 ? 80.0 : 60.0;
            s.values[2] = 50.0;
        }
        ExtrapolatePatch(src.get(), out.get(), 0, 7, 2, 0, 0, 0, 0, 100, 100, 100, 0, -100, -100, -100, 0);
        QCOMPARE(out->patches[2].spectrum.values[0], 0.0); // 10 - 20, held at 0
        QCOMPARE(out->patches[2].spectrum.values[1], 100.0);
        QCOMPARE(out->patches[2].spectrum.values[2], 50.0);
    }

    // A chart whose grids do not come in rising K (K 0, then 100, 90, 80, 70, 60, as a newsprint
    // characterisation file holds them): the K-level analysis refuses it rather than merge five
    // grids into one level; grid extraction puts the grids in rising K, and the toolkit then
    // keeps every one of them.
    void fallingKOrderKeepsEveryGrid()
    {
        const std::vector<float> ks = {0, 100, 90, 80, 70, 60};
        auto chart = cubes({0, 50, 100}, ks);
        QCOMPARE(chart->count, 6 * 27);
        QCOMPARE(chart->mGetKLevels(), kStatusUnusableData);

        auto grids = emptySet();
        CollectData* in = chart.get();
        CollectData* g = grids.get();
        int next = 0;
        // FindKLevels receives the addresses of both set pointers; it copies every patch of the
        // chart into g.
        QCOMPARE(FindKLevels(&in, &g, &next), short(0));
        QCOMPARE(grids->count, chart->count);
        QCOMPARE(grids->mGetKLevels(), short(0));
        QCOMPARE(int(grids->kLevels.levelCount), 6);
        const float rising[6] = {0, 60, 70, 80, 90, 100};
        for (int k = 0; k < 6; ++k) {
            QCOMPARE(grids->kLevels.levelK[k], rising[k]);
            // Each grid of 27 follows the previous one directly, in rising K.
            QCOMPARE(grids->kLevels.levelStart[k], 27 * k);
        }

        ThreeCurves curves;
        short status = -5;
        auto out = extendedHigh(grids.get(), curves, 110.0f, &status);
        QCOMPARE(status, short(0));
        // Every grid grows from 27 to 64 nodes, and the first node of each grid keeps its K.
        QCOMPARE(out->count, 6 * 64);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(out->patches[64 * k].channels[3], rising[k]);
    }

    void levelValues()
    {
        auto set = cubes({0, 30, 100}, {0, 50});
        QCOMPARE(set->mGetKLevels(), short(0));
        float* values = nullptr;
        int n = 0;
        // SetupCMYLevels allocates values itself, and the caller frees it with delete[]. For
        // channel 1 it finds the three levels 0, 30 and 100.
        QCOMPARE(SetupCMYLevels(set.get(), 1, values, n), short(0));
        QCOMPARE(n, 3);
        QCOMPARE(values[1], 30.0f);
        set->patches[0].work[1] = 0;
        // After work[1] of the first patch is cleared, channel 0 is refused with -1 and n is set
        // to 0. values is neither freed nor reset, so the earlier array still has to be deleted at
        // the end.
        QCOMPARE(SetupCMYLevels(set.get(), 0, values, n), short(-1));
        QCOMPARE(n, 0);
        QVERIFY(values != nullptr); // left alone
        // Channel 7 is also refused with -1.
        QCOMPARE(SetupCMYLevels(set.get(), 7, values, n), short(-1));
        delete[] values;
    }
};

QTEST_GUILESS_MAIN(TestProfilingExtrapolation)
#include "tst_profiling_extrapolation.moc"
