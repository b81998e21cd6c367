#include "ProfilingFixtures.h"

#include "colour/maths/curves/Curves.h"
#include "colour/maths/toolkit/GreyBalance.h"
#include "colour/maths/toolkit/GreyCurves.h"

#include <QtTest>

#include <cmath>

namespace {

// Inverse-distance weighting of four quadrant winners towards the a+ b- winner's lightness.
std::vector<double> expectedDevice(const std::vector<PatchSpec>& winners)
{
    // lr is the lightness of winner 2, the a+ b- quadrant. That winner's own distance uses only a*
    // and b*.
    const double lr = winners[2].lab.L;
    double d[4], w[4], sum = 0.0, m = 10000.0;
    for (int q = 0; q < 4; ++q) {
        const LABCol& l = winners[q].lab;
        const double dl = q == 2 ? 0.0 : l.L - lr;
        d[q] = dl * dl + double(l.a) * l.a + double(l.b) * l.b;
        // m ends as the smallest distance, so the nearest winner gets weight 1 and the others m /
        // d. For group1 the distances are 108, 74, 5 and 27, so winner 2 weighs 1 and the others
        // 5/108, 5/74 and 5/27 before normalising.
        m = std::min(m, d[q]);
    }
    for (int q = 0; q < 4; ++q)
        sum += w[q] = m / d[q];
    // Each device channel is the normalised weighted sum of the four winners' values.
    std::vector<double> v(3, 0.0);
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q)
            v[c] += w[q] / sum * winners[q].device[c];
    return v;
}

} // namespace

class TestProfilingGreys : public QObject
{
    Q_OBJECT

private slots:
    void greyBalanceGroups()
    {
        // Groups of five: the first patch with three equal device values is the fifth.
        const std::vector<PatchSpec> group1 = {{{10, 20, 30}, {50, -2, -2}, "GB"},
                                               {{20, 10, 30}, {52, -1, 3}, "GB"},
                                               {{30, 20, 10}, {60, 2, -1}, "GB"},
                                               {{25, 25, 20}, {55, 1, 1}, "GB"},
                                               {{20, 20, 20}, {58, 3, 3}, "GB"}};
        // The a+ b+ winner sits on the neutral axis at the reference lightness: it is the answer,
        // not a division by zero.
        const std::vector<PatchSpec> group2 = {{{40, 50, 60}, {30, -2, -2}, "GB2"},
                                               {{50, 40, 60}, {32, -1, 3}, "GB2"},
                                               {{44, 45, 46}, {36, 0, 0}, "GB2"},
                                               {{60, 50, 40}, {36, 4, -3}, "GB2"},
                                               {{55, 55, 50}, {35, 1, 1}, "GB2"}};
        auto ref = makeSet("RGB ", {});
        auto meas = makeSet("Lab ", {});
        std::vector<PatchSpec> all = group1;
        all.insert(all.end(), group2.begin(), group2.end());
        all.push_back({{1, 1, 1}, {90, 5, 5}, "GB"});
        all.push_back({{2, 2, 2}, {80, -5, -5}, "GB"}); // 12 patches: the third group is incomplete
        all.insert(all.begin() + 3, PatchSpec{{9, 9, 9}, {10, 0, 0}, "LC"}); // not collected
        ref->mAllocate(int(all.size()));
        meas->mAllocate(int(all.size()));
        // Only ref carries device values and control text, and only meas carries Lab; the two are
        // paired by index.
        for (std::size_t i = 0; i < all.size(); ++i) {
            G_COLOR& r = ref->patches[i];
            G_COLOR& m = meas->patches[i];
            std::memset(&r, 0, sizeof r);
            std::memset(&m, 0, sizeof m);
            for (int c = 0; c < 3; ++c)
                r.channels[c] = all[i].device[size_t(c)];
            copyFixedText(r.control, all[i].control);
            m.lab = all[i].lab;
        }
        // Set after filling the patches by hand, since ExtractGrayBalData takes the device values
        // from ref.
        ref->channelCount = 3;
        auto out = emptySet();
        CollectData* o = out.get();
        QCOMPARE(ExtractGrayBalData(ref.get(), meas.get(), &o), short(0));
        // Two complete groups give two records. The last two GB patches do not fill a group.
        QCOMPARE(out->count, 2);
        QCOMPARE(out->deviceSpace, fourcc("RGB "));
        const std::vector<double> v = expectedDevice({group1[0], group1[1], group1[2], group1[3]});
        for (int c = 0; c < 3; ++c)
            QVERIFY(std::fabs(out->patches[0].channels[c] - v[size_t(c)]) < 1e-3);
        // The record takes the reference lightness 60, with a* and b* set to 0.
        QCOMPARE(out->patches[0].lab.L, 60.0f);
        QCOMPARE(out->patches[0].lab.a, 0.0f);
        QCOMPARE(out->patches[0].lab.b, 0.0f);
        // group2's a+ b- winner lies at L* 36. Its a+ b+ winner, (36, 0, 0), has distance 0, so
        // that patch's device values are returned as they are.
        QCOMPARE(out->patches[1].lab.L, 36.0f);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(out->patches[1].channels[c], group2[2].device[size_t(c)]);
    }

    void greyBalanceWithoutGroups()
    {
        auto ref = makeSet("CMYK", {{{1, 2, 3, 0}, {50, 1, 1}, "GB"}});
        auto meas = makeSet("Lab ", {{{}, {50, 1, 1}, ""}});
        auto out = emptySet();
        CollectData* o = out.get();
        // One patch, the first with equal values at index 0: groups of one, no quadrant filled
        // but one, so no record.
        QCOMPARE(ExtractGrayBalData(ref.get(), meas.get(), &o), short(0));
        QCOMPARE(out->count, 0);
        auto lab = makeSet("Lab ", {{{1, 2, 3}, {50, 1, 1}, "GB"}});
        // A reference set whose device space is Lab is refused with a negative status.
        QCOMPARE(ExtractGrayBalData(lab.get(), meas.get(), &o), short(-32756));
    }

    void scanDataWithControls()
    {
        auto ref = makeSet("CMY ", {{{40, 40, 40}, {0, 0, 0}, "GB"},
                                    {{10, 20, 30}, {0, 0, 0}, "LC"},
                                    {{30, 20, 10}, {0, 0, 0}, "LC"},
                                    {{0, 0, 0}, {0, 0, 0}, "GB"},
                                    {{100, 100, 100}, {0, 0, 0}, "BK"}});
        auto meas = makeSet("Lab ", {{{}, {60, 1, 0}, ""}, {{}, {96, 0, 2}, ""}, {{}, {94, 0, 4}, ""},
                                     {{}, {97, 0, 0}, ""}, {{}, {5, 0, 0}, ""}});
        auto out = emptySet();
        CollectData* o = out.get();
        // With the flag set, the LC and BK patches are collected too, and patches sharing a
        // control are averaged. LC gives L* (96 + 94) / 2 = 95, b* 3, and device value 20 from 10
        // and 30.
        QCOMPARE(ExtractGrayBalScanData(ref.get(), meas.get(), &o, true), short(0));
        QCOMPARE(out->count, 4);
        // Descending lightness: paper GB (97), LC mean (95), GB 40 % (60), BK mean (5).
        QCOMPARE(out->patches[0].lab.L, 97.0f);
        // GB device values are converted to 0 to 255 as 255 x (1 - c / 100), so 0 gives 255 and 40
        // gives 153.
        QCOMPARE(out->patches[0].channels[0], 255.0f);
        QCOMPARE(QByteArray(out->patches[1].control), QByteArray("LC"));
        QCOMPARE(out->patches[1].lab.L, 95.0f);
        QCOMPARE(out->patches[1].lab.b, 3.0f);
        QCOMPARE(out->patches[1].channels[0], 20.0f); // not converted
        QCOMPARE(out->patches[2].channels[1], 153.0f);
        QCOMPARE(QByteArray(out->patches[3].control), QByteArray("BK"));

        auto plain = emptySet();
        o = plain.get();
        QCOMPARE(ExtractGrayBalScanData(ref.get(), meas.get(), &o, false), short(0));
        // Without the flag only the two GB patches remain.
        QCOMPARE(plain->count, 2);
        auto shorter = makeSet("Lab ", {{{}, {60, 1, 0}, ""}});
        // A measured set shorter than the reference set is refused.
        QCOMPARE(ExtractGrayBalScanData(ref.get(), shorter.get(), &o, false), short(-32764));
    }

    void scanDataByGroup()
    {
        auto set = makeSet("RGB ", {
            // GB1: no exact neutral, one patch per quadrant (the a- b- one twice).
            {{100, 100, 110}, {50, -2, -2}, "GB1"},
            {{100, 100, 120}, {50, -4, -4}, "GB1"},
            {{100, 110, 100}, {50, -1, 1}, "GB1"},
            {{110, 100, 100}, {50, 1, -1}, "GB1"},
            {{110, 110, 100}, {50, 2, 2}, "GB1"},
            // GB2: an exact neutral patch, 1.5 brighter than GB1's record: it stays, GB1's goes.
            {{130, 130, 130}, {51.5f, 0, 0}, "GB2"},
            {{140, 120, 130}, {53, 5, 5}, "GB2"},
            // GB3: no patch with a- and b-: no record.
            {{200, 200, 210}, {80, -1, 1}, "GB3"},
            {{210, 200, 200}, {80, 1, -1}, "GB3"},
            {{210, 210, 200}, {80, 1, 1}, "GB3"},
            // GB10 is not a GB1 patch.
            {{0, 0, 0}, {20, 0, 0}, "GB10"},
            {{255, 255, 255}, {99, 0, 0}, "MAX"},
        });
        auto out = emptySet();
        CollectData* o = out.get();
        // This form reads device values, Lab and control text all from one set.
        QCOMPARE(ExtractGrayBalScanData(set.get(), &o, false), short(0));
        // The records are the MAX patch at L* 99 and GB2's exact neutral. GB3 lacks the a- b-
        // quadrant, and GB1's record loses to GB2's.
        QCOMPARE(out->count, 2);
        QCOMPARE(out->patches[0].lab.L, 99.0f);
        QCOMPARE(out->patches[0].channels[3], -1.0f);
        QCOMPARE(out->patches[1].lab.L, 51.5f);
        QCOMPARE(out->patches[1].channels[0], 130.0f);

        // Without GB2, GB1's record is the chroma-weighted mean of its quadrant winners.
        set->patches[5].control[0] = 'X';
        set->patches[6].control[0] = 'X';
        auto out2 = emptySet();
        o = out2.get();
        QCOMPARE(ExtractGrayBalScanData(set.get(), &o, true), short(0));
        QCOMPARE(out2->count, 2);
        const double c1 = std::sqrt(8.0), c2 = std::sqrt(2.0);
        // Weights are 1000 / chroma per winner: (-2,-2) and (2,2) have chroma sqrt(8), while
        // (-1,1) and (1,-1) have sqrt(2). The weights stand 1:2:2:1, so blue is (110 + 5 x 100) /
        // 6 = 101.67.
        const double w[4] = {1000 / c1, 1000 / c2, 1000 / c2, 1000 / c1};
        const double sum = w[0] + w[1] + w[2] + w[3];
        const double blue = (w[0] * 110 + w[1] * 100 + w[2] * 100 + w[3] * 100) / sum;
        QVERIFY(std::fabs(out2->patches[1].channels[2] - blue) < 1e-3);
        // a* comes out 0 within 1e-5, and L* is 50, the shared lightness of the winners.
        QVERIFY(std::fabs(out2->patches[1].lab.a) < 1e-5);
        QCOMPARE(out2->patches[1].lab.L, 50.0f);

        auto lab = makeSet("Lab ", {{{1, 1, 1}, {50, 0, 0}, "GB1"}});
        // A single set in Lab space is refused with a negative status.
        QCOMPARE(ExtractGrayBalScanData(lab.get(), &o, false), short(-32756));
    }

    void scanDataWithinTolerance()
    {
        auto ref = makeSet("CMY ", {{{10, 10, 10}, {0, 0, 0}, ""}, {{20, 20, 20}, {0, 0, 0}, ""}, {{30, 30, 30}, {0, 0, 0}, ""}});
        auto meas = makeSet("Lab ", {{{}, {80, -2, 2}, ""}, {{}, {70, 2.01f, 0}, ""}, {{}, {60, NAN, 0}, ""}});
        auto out = emptySet();
        CollectData* o = out.get();
        // With tolerance 2, (-2, 2) is kept, a* 2.01 is over the limit, and a NaN a* is dropped.
        // That leaves one patch, whose device 10 is converted to 255 x 0.9 = 229.5.
        QCOMPARE(ExtractGrayScanData(ref.get(), meas.get(), &o, 2.0f), short(0));
        QCOMPARE(out->count, 1);
        QCOMPARE(out->patches[0].channels[0], 229.5f);
        QCOMPARE(out->patches[0].lab.L, 80.0f);
    }

    void greyCurves_data()
    {
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<short>("status");
        QTest::addColumn<QString>("points");
        // In RGB only patches with equal device values are neutral: (10,20,30) is not, and patch 4
        // is not after its first channel is set to 5 below. The first of the two device-0 patches,
        // at L* 10, gives the point, and 255 becomes x 100.
        QTest::newRow("RGB forwards") << QByteArray("RGB ") << false << short(0) << "0:10 100:95";
        QTest::newRow("RGB reversed") << QByteArray("RGB ") << true << short(0) << "0:0 100:95 0:12";
        // CMYK points come from patches with no C, M or Y, keyed by K. The two K 0 patches give
        // 0:95 from the first one, and K 50 gives 50:40.
        QTest::newRow("CMYK by K") << QByteArray("CMYK") << false << short(0) << "0:95 50:40";
        // Clearing the third channel of the 255 patch leaves device 0 as the only neutral value,
        // so CMY gets one point and returns -1. A Lab set gives no point at all.
        QTest::newRow("CMY one point") << QByteArray("CMY ") << false << short(-1) << "0:10";
        QTest::newRow("Lab none") << QByteArray("Lab ") << false << short(-1) << "";
    }
    void greyCurves()
    {
        QFETCH(QByteArray, space);
        QFETCH(bool, reverse);
        QFETCH(short, status);
        QFETCH(QString, points);
        auto set = makeSet(space.constData(), {{{0, 0, 0, 0}, {10, 0, 0}, ""},
                                               {{0, 0, 0, 0}, {12, 0, 0}, ""},
                                               {{10, 20, 30, 0}, {50, 0, 0}, ""},
                                               {{255, 255, 255, 0}, {95, 0, 0}, ""},
                                               {{0, 0, 0, 50}, {40, 0, 0}, ""}});
        if (space == "CMYK")
            set->patches[0].lab.L = 95, set->patches[1].lab.L = 96;
        if (space == "CMY ")
            set->patches[3].channels[2] = 0;
        if (space == "RGB ")
            set->patches[4].channels[0] = 5;
        short err = 0;
        Curves grey(256, &err), inverse(256, &err);
        QCOMPARE(ExtractGrayCurves(set.get(), &grey, &inverse, reverse), status);
        QStringList got;
        for (int k = 0; k < grey.ctrlCount; ++k)
            got << QString("%1:%2").arg(double(grey.ctrlX[k])).arg(double(grey.ctrlY[k]));
        QCOMPARE(got.join(' '), points);
        if (status != 0)
            return;
        for (int k = 0; k < grey.ctrlCount; ++k) {
            // The inverse swaps the axes of every control point.
            QCOMPARE(inverse.ctrlX[k], grey.ctrlY[k]);
            QCOMPARE(inverse.ctrlY[k], grey.ctrlX[k]);
        }
        // The inverse's table16 is the forward table read backwards.
        for (int j = 0; j < 256; ++j)
            QCOMPARE(inverse.table16[255 - j], grey.table16[j]);
    }

    void greyCurvesOfPairs()
    {
        auto ref = makeSet("CMY ", {{{0, 0, 0}, {0, 0, 0}, ""}, {{100, 100, 100}, {0, 0, 0}, ""}});
        auto meas = makeSet("Lab ", {{{}, {95, 0, 0}, ""}, {{}, {5, 0, 0}, ""}});
        short err = 0;
        Curves grey(256, &err), inverse(256, &err);
        // Reference device values pair with measured Lab by index: CMY 0 at L* 95 and 100 at L* 5,
        // giving two points.
        QCOMPARE(ExtractGrayCurves(ref.get(), meas.get(), &grey, &inverse, false), short(0));
        QCOMPARE(grey.ctrlCount, short(2));
        QCOMPARE(grey.ctrlY[1], 5.0f);
        auto shorter = makeSet("Lab ", {{{}, {95, 0, 0}, ""}});
        // With a measured set shorter than the reference set, the call returns -32767.
        QCOMPARE(ExtractGrayCurves(ref.get(), shorter.get(), &grey, &inverse, false), short(-32767));
    }

    void powerFit()
    {
        // L* = 10 x^0.5 through 4 neutral points of a CMY set (x is the device value itself).
        auto set = makeSet("CMY ", {});
        const float xs[5] = {0, 25, 50, 75, 100};
        set->mAllocate(5);
        for (int i = 0; i < 5; ++i) {
            std::memset(&set->patches[i], 0, sizeof(G_COLOR));
            for (int c = 0; c < 3; ++c)
                set->patches[i].channels[c] = xs[i];
            // L* is therefore 0, 50, 70.7, 86.6 and 100 for the five device values.
            set->patches[i].lab = {10.0f * std::sqrt(xs[i]), 0, 0};
        }
        short err = 0;
        Curves curve(256, &err), inverse(256, &err);
        QCOMPARE(FitGrayCurves(set.get(), &curve, &inverse), short(0));
        QCOMPARE(curve.ctrlCount, short(5));
        for (int l = 0; l < 5; ++l) {
            // Control points are spread evenly over 0 to xMax and must lie on 10 sqrt(x), so the
            // fit recovers the power law.
            const float x = float(l) * curve.xMax / 4.0f;
            QCOMPARE(curve.ctrlX[l], x);
            QVERIFY2(std::fabs(curve.ctrlY[l] - 10.0f * std::sqrt(x)) < 1e-3f, qPrintable(QString::number(curve.ctrlY[l])));
            QCOMPARE(inverse.ctrlY[l], curve.ctrlX[l]);
        }
        // The inverse table mirrors the forward one, so its last entry equals the forward table's
        // first.
        QCOMPARE(inverse.table16[255], curve.table16[0]);

        set->count = 3; // 0, 25 and 50 give three points ...
        QCOMPARE(FitGrayCurves(set.get(), &curve, &inverse), short(0));
        set->count = 2; // ... 0 and 25 one usable point: no slope
        // With one usable point there is no slope, and the status is -2.
        QCOMPARE(FitGrayCurves(set.get(), &curve, &inverse), short(-2));
        set->count = 1;
        // With a single patch, and with none, the status is -1 instead.
        QCOMPARE(FitGrayCurves(set.get(), &curve, &inverse), short(-1));
        set->count = 0;
        QCOMPARE(FitGrayCurves(set.get(), &curve, &inverse), short(-1));
    }

    void powerFitOfTwoPoints()
    {
        // CMYK pairs by K: 20 at L* 80 and 80 at L* 20. Two patches suffice, and the fitted curve
        // has two control points, at 0 and xMax, starting at L* 0.
        auto set = makeSet("CMYK", {{{0, 0, 0, 20}, {80, 0, 0}, ""}, {{0, 0, 0, 80}, {20, 0, 0}, ""}});
        short err = 0;
        Curves curve(256, &err), inverse(256, &err);
        QCOMPARE(FitGrayCurves(set.get(), &curve, &inverse), short(0));
        QCOMPARE(curve.ctrlCount, short(2));
        QCOMPARE(curve.ctrlX[0], 0.0f);
        QCOMPARE(curve.ctrlX[1], curve.xMax);
        QCOMPARE(curve.ctrlY[0], 0.0f);
    }
};

QTEST_GUILESS_MAIN(TestProfilingGreys)
#include "tst_profiling_greys.moc"
