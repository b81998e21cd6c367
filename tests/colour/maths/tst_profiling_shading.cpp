/*
 * Tests ShadeData, which takes the light-control patches of a 14 x 10 reference chart and fits a
 * surface through the scan's values at those patches. It then writes the fitted value for every
 * scan patch into the patch's fourth channel and stores each kept control's own scan value on the
 * reference patch. The chart helper sets every channel to -1, puts an index-dependent value in
 * channel 1 and uses the index as id. A channel that nobody writes therefore stays -1, and kept
 * patches can be traced by id.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/toolkit/ShadingCheck.h"

#include <QtTest>

#include <cmath>

namespace {

// A 14 x 10 chart; the patches at the given indexes are tagged (LC unless stated).
std::unique_ptr<CollectData> chart(const std::vector<int>& lightControls, const char* tag = "LC")
{
    auto set = makeSet("RGB ", {});
    set->mAllocate(140);
    for (int i = 0; i < 140; ++i) {
        G_COLOR& p = set->patches[i];
        std::memset(&p, 0, sizeof p);
        for (float& c : p.channels)
            c = -1.0f;
        p.channels[1] = 50.0f + float(i % 7); // measured value in the scan
        p.id = i;
    }
    for (int i : lightControls)
        copyFixedText(set->patches[i].control, tag);
    return set;
}

} // namespace

class TestProfilingShading : public QObject
{
    Q_OBJECT

private slots:
    // With no tagged patches the reference keeps only six fixed patches, from index 43 to 93, and
    // no scan patch receives a fitted value.
    void fixedControlsOnly()
    {
        auto ref = chart({});
        auto scan = chart({});
        QCOMPARE(ShadeData(ref.get(), scan.get()), short(0));
        QCOMPARE(ref->count, 6);
        QCOMPARE(ref->patches[0].id, 43);
        QCOMPARE(ref->patches[5].id, 93);
        for (int i = 0; i < scan->count; ++i)
            QCOMPARE(scan->patches[i].channels[3], -1.0f);
    }

    void splineOverTwentyControls_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::newRow("LC") << QByteArray("LC");
        QTest::newRow("XLC") << QByteArray("XLC");
    }
    // Both tags count as light controls, since each row gives the same twenty kept patches and the
    // same fit.
    void splineOverTwentyControls()
    {
        QFETCH(QByteArray, tag);
        // The six fixed patches and the first row: 20 light controls.
        std::vector<int> first;
        for (int c = 0; c < 14; ++c)
            first.push_back(c);
        auto ref = chart(first, tag.constData());
        auto scan = chart({0, 17});
        // Grid value k (column index k / 4, row index k % 4) lies on a plane: the natural spline
        // reproduces it everywhere.
        const float columns[5] = {0, 3, 6, 9, 13};
        const float rows[4] = {0, 3, 6, 9};
        // The expected reference order after ShadeData: the tagged first row, then the six fixed
        // indexes.
        const std::vector<int> keptOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 43, 46, 49, 87, 90, 93};
        for (int k = 0; k < 20; ++k)
            ref->patches[keptOrder[size_t(k)]].channels[1] = 2.0f * columns[k / 4] + 3.0f * rows[k % 4] + 10.0f;
        QCOMPARE(ShadeData(ref.get(), scan.get()), short(0));
        QCOMPARE(ref->count, 20);
        for (int k = 0; k < 20; ++k) {
            QCOMPARE(ref->patches[k].id, keptOrder[size_t(k)]);
            // Each kept patch carries its own scan patch's measurement.
            QCOMPARE(ref->patches[k].channels[3], scan->patches[keptOrder[size_t(k)]].channels[1]);
        }
        // Every scan patch must get 2 * column + 3 * row + 10; for example row 2, column 5 expects
        // 26.
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 14; ++column)
                QVERIFY(std::fabs(scan->patches[row * 14 + column].channels[3] - (2.0f * column + 3.0f * row + 10.0f)) < 1e-3f);
    }

    // The scan is cut to 30 patches, so only patches 0..29 receive values while patch 30 keeps -1.
    // An empty reference returns 0.
    void shortScanIsNotOverrun()
    {
        std::vector<int> first;
        for (int c = 0; c < 14; ++c)
            first.push_back(c);
        auto ref = chart(first);
        auto scan = chart({});
        scan->count = 30;
        QCOMPARE(ShadeData(ref.get(), scan.get()), short(0));
        QVERIFY(scan->patches[29].channels[3] != -1.0f);
        QCOMPARE(scan->patches[30].channels[3], -1.0f);
        auto empty = makeSet("RGB ", {});
        QCOMPARE(ShadeData(empty.get(), scan.get()), short(0));
    }
};

QTEST_GUILESS_MAIN(TestProfilingShading)
#include "tst_profiling_shading.moc"
