/*
 * Tests the level-counting and target-grid routines on small synthetic charts built from device
 * values alone. deviceSet gives every patch the same neutral Lab, so only device values can
 * separate them. addCube appends full cubes in reversed order, so any sorting seen in the results
 * was done by the routines under test. The counting tests read sorted distinct levels from a
 * FLOAT_ARRAY, which the test frees with std::free before the array is filled again. The grid
 * tests check which levels CopyGrid and ExtractTargetGrid keep and the order of the patches they
 * write.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/toolkit/TargetGrid.h"

#include <QtTest>

#include <cstdlib>

namespace {

// A set of device values only (Lab 50, 0, 0), in the order given.
std::unique_ptr<CollectData> deviceSet(const char* space, const std::vector<std::vector<float>>& values)
{
    // The set starts with no patches, and mAllocate sizes it to one patch per row, so patches[i]
    // below is valid for every row.
    auto set = makeSet(space, {});
    set->mAllocate(int(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        G_COLOR& p = set->patches[i];
        std::memset(&p, 0, sizeof p);
        // Channels past a row's width stay at -1 rather than 0, so a short row cannot add zero
        // levels to the counts.
        for (float& c : p.channels)
            c = -1.0f;
        for (std::size_t c = 0; c < values[i].size(); ++c)
            p.channels[c] = values[i][c];
        p.lab = {50, 0, 0};
        p.id = int(i);
    }
    // The channel count is taken from the first row, so all rows are expected to have its width;
    // an empty list gives 0.
    set->channelCount = short(values.empty() ? 0 : values[0].size());
    return set;
}

// The full cube of the levels (first channel slowest) at K, appended to values, in scrambled order.
void addCube(std::vector<std::vector<float>>& values, const std::vector<float>& levels, float k = -1, bool reversed = true)
{
    std::vector<std::vector<float>> cube;
    for (float a : levels)
        for (float b : levels)
            for (float c : levels)
                cube.push_back(k < 0 ? std::vector<float>{a, b, c} : std::vector<float>{a, b, c, k});
    // The cube is built with the first channel slowest, so reversing it puts it in descending
    // order. For levels 0, 50, 100 this lists 100/100/100 first and 0/0/0 last.
    if (reversed)
        std::reverse(cube.begin(), cube.end());
    values.insert(values.end(), cube.begin(), cube.end());
}

QString values(const FLOAT_ARRAY& a)
{
    QStringList out;
    for (int k = 0; k < a.count; ++k)
        out << QString::number(double(a.values[k]));
    return out.join(' ');
}

// Each patch appears as its first width channels joined by '/', and patches are separated by
// spaces. The loop stops at the end of the set, so n may run past it.
QString devices(const CollectData& set, int first, int n, int width = 3)
{
    QStringList out;
    for (int i = first; i < first + n && i < set.count; ++i) {
        QStringList one;
        for (int c = 0; c < width; ++c)
            one << QString::number(double(set.patches[i].channels[c]));
        out << one.join('/');
    }
    return out.join(' ');
}

} // namespace

class TestProfilingGrids : public QObject
{
    Q_OBJECT

private slots:
    void counting()
    {
        // Channel 0 holds 0, 64, 128, 64, 255 and channel 1 holds 1, 2, 1, 9, 0, so each count is
        // the sorted distinct values of the one channel asked for.
        auto rgb = deviceSet("RGB ", {{0, 1, 1}, {64, 2, 2}, {128, 1, 3}, {64, 9, 9}, {255, 0, 0}});
        CollectData* raw = rgb.get();
        FLOAT_ARRAY a{0, nullptr};
        QCOMPARE(CountColors(&raw, &a, 0), short(0));
        QCOMPARE(values(a), QString("0 64 128 255"));
        std::free(a.values);
        QCOMPARE(CountColors(&raw, &a, 1), short(0));
        QCOMPARE(values(a), QString("0 1 2 9"));
        std::free(a.values);
        // A channel index past the set's channels gives a nonzero status.
        QCOMPARE(CountColors(&raw, &a, 9), short(-32756));
        // The calls that take or count K refuse an RGB set.
        QCOMPARE(CountBlacks(&raw, &a), short(-32765));
        QCOMPARE(CountColors(&raw, &a, 0, 0.0f), short(-32765));
        QCOMPARE(CountColors_nD(&raw, &a, 0, 0.0f), short(-32765));
        // n starts at -5 to show that the count overwrites it rather than adding to it.
        int n = -5;
        // Zero appears three times across all channels: channel 0 of patch 0, and channels 1 and 2
        // of patch 4.
        QCOMPARE(CountOccurrence(&raw, 0.0f, &n), short(0));
        QCOMPARE(n, 3);
        QCOMPARE(CountOccurrence(&raw, 0.0f, &n, 0.0f), short(-32765));

        auto cmy = deviceSet("CMY ", {{0, 0, 50}});
        raw = cmy.get();
        // The one CMY patch has two zero channels; its 50 is not counted.
        QCOMPARE(CountOccurrence(&raw, 0.0f, &n), short(0));
        QCOMPARE(n, 2);

        auto cmyk = deviceSet("CMYK", {{0, 0, 0, 40}, {10, 0, 0, 0}, {20, 0, 0, 40}, {1000, 0, 0, 40}, {10, 0, 0, 0}});
        raw = cmyk.get();
        QCOMPARE(CountBlacks(&raw, &a), short(0));
        QCOMPARE(values(a), QString("0 40"));
        std::free(a.values);
        QCOMPARE(CountColors(&raw, &a, 0, 40.0f), short(0));
        QCOMPARE(values(a), QString("0 20 1000")); // large values are counted like any other
        std::free(a.values);
        // With K 40, only the three patches at K 40 count, and only zeros among their C, M and Y:
        // 3 + 2 + 2 = 7.
        QCOMPARE(CountOccurrence(&raw, 0.0f, &n, 40.0f), short(0));
        QCOMPARE(n, 7);
        int untouched = -5;
        // For CMYK the K argument is required; without it the call fails and n keeps its old
        // value.
        QCOMPARE(CountOccurrence(&raw, 0.0f, &untouched), short(-32765));
        QCOMPARE(untouched, -5);
    }

    void copyGridDropsRampOnlyLevels()
    {
        // Level 25 occurs only in the four ramp patches, never in the cube. CountColors therefore
        // reports it, but CopyGrid removes it, leaving a 3 × 3 × 3 grid of 27 patches.
        std::vector<std::vector<float>> v = {{25, 0, 0}, {0, 25, 0}, {0, 0, 25}, {25, 25, 25}};
        addCube(v, {0, 50, 100});
        auto set = deviceSet("CMY ", v);
        CollectData* raw = set.get();
        FLOAT_ARRAY levels{0, nullptr};
        QCOMPARE(CountColors(&raw, &levels, 0), short(0));
        QCOMPARE(values(levels), QString("0 25 50 100"));
        auto out = emptySet();
        CollectData* o = out.get();
        int next = 0;
        QCOMPARE(CopyGrid(&raw, &o, &levels, 0.0f, &next), short(0));
        QCOMPARE(values(levels), QString("0 50 100"));
        // next advances by the number of patches written, from 0 to 27.
        QCOMPARE(next, 27);
        QCOMPARE(out->count, 27);
        // The output is ascending with the last channel fastest, even though the input cube was
        // reversed.
        QCOMPARE(devices(*out, 0, 4), QString("0/0/0 0/0/50 0/0/100 0/50/0"));
        QCOMPARE(devices(*out, 26, 1), QString("100/100/100"));
        std::free(levels.values);

        // A next beyond the output set is refused, not written through.
        QCOMPARE(CountColors(&raw, &levels, 0), short(0));
        next = 99;
        QCOMPARE(CopyGrid(&raw, &o, &levels, 0.0f, &next), short(-32764));
        std::free(levels.values);
    }

    void copyGridDropsLeastUsedLevel()
    {
        std::vector<std::vector<float>> v;
        addCube(v, {0, 50, 100});
        // With one point removed, the three-level grid is incomplete, so CopyGrid has to give up a
        // level.
        v.erase(std::find(v.begin(), v.end(), std::vector<float>{50, 100, 0}));
        v.push_back({100, 100, 100}); // 100 occurs more often than 50
        auto set = deviceSet("CMY ", v);
        CollectData* raw = set.get();
        float l[3] = {0, 50, 100};
        // The levels array is allocated with malloc so that the std::free at the end matches.
        FLOAT_ARRAY levels{3, static_cast<float*>(std::malloc(sizeof l))};
        std::memcpy(levels.values, l, sizeof l);
        auto out = emptySet();
        CollectData* o = out.get();
        int next = 0;
        QCOMPARE(CopyGrid(&raw, &o, &levels, 0.0f, &next), short(0));
        QCOMPARE(values(levels), QString("0 100"));
        QCOMPARE(out->count, 8);
        // Dropping 50 leaves a complete 2 × 2 × 2 grid, written ascending.
        QCOMPARE(devices(*out, 0, 8), QString("0/0/0 0/0/100 0/100/0 0/100/100 100/0/0 100/0/100 100/100/0 100/100/100"));
        std::free(levels.values);
    }

    void extractRgbAndCmy_data()
    {
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<QList<float>>("levels");
        QTest::addColumn<short>("status");
        QTest::addColumn<int>("count");
        QTest::newRow("RGB to 255") << QByteArray("RGB ") << QList<float>{0, 128, 255} << short(0) << 27;
        QTest::newRow("CMY to 100") << QByteArray("CMY ") << QList<float>{0, 40, 100} << short(0) << 27;
        QTest::newRow("CMY short of 100") << QByteArray("CMY ") << QList<float>{0, 30, 60} << short(-32755) << 27;
        // A Lab device set is refused and keeps all 4 + 8 = 12 patches.
        QTest::newRow("Lab") << QByteArray("Lab ") << QList<float>{0, 100} << short(-32765) << 12;
    }
    void extractRgbAndCmy()
    {
        QFETCH(QByteArray, space);
        QFETCH(QList<float>, levels);
        QFETCH(short, status);
        QFETCH(int, count);
        // The four leading patches are outside the grid; on success they are gone and only the 27
        // cube patches remain.
        std::vector<std::vector<float>> v = {{5, 5, 5}, {7, 0, 0}, {0, 7, 0}, {0, 0, 7}};
        addCube(v, std::vector<float>(levels.begin(), levels.end()));
        auto set = deviceSet(space.constData(), v);
        CollectData* raw = set.get();
        QCOMPARE(ExtractTargetGrid(&raw), status);
        QCOMPARE(set->count, count);
        // Patch 1 of the result is 0/0/levels[1], because the grid comes out ascending with the
        // last channel fastest.
        if (status == 0)
            QCOMPARE(devices(*set, 1, 1), QString("0/0/%1").arg(double(levels[1])));
    }

    void extractCmykLevels()
    {
        std::vector<std::vector<float>> v;
        addCube(v, {0, 50, 100}, 0);
        addCube(v, {0, 100}, 40);
        addCube(v, {0, 50, 100}, 70);
        addCube(v, {0, 100}, 100);
        addCube(v, {0, 50}, 20); // its C levels do not reach 100: no grid
        v.push_back({30, 0, 0, 70});
        auto ref = deviceSet("CMYK", v);
        // The measurement set holds the same values patch for patch, and the extracted grid is
        // checked in it.
        auto meas = deviceSet("Lab ", v);
        CollectData* r = ref.get();
        CollectData* m = meas.get();
        QCOMPARE(ExtractTargetGrid(&r, &m), short(0));
        // K 40's small grid gives way to the larger one of K 70.
        QCOMPARE(meas->count, 27 + 27 + 8);
        QCOMPARE(devices(*meas, 0, 2, 4), QString("0/0/0/0 0/0/50/0"));
        QCOMPARE(devices(*meas, 27, 2, 4), QString("0/0/0/70 0/0/50/70"));
        QCOMPARE(devices(*meas, 54, 1, 4), QString("0/0/0/100"));
        // The grids follow in ascending K, each one ascending, so the K 100 grid fills indices 54
        // to 61 and ends with full ink.
        QCOMPARE(devices(*meas, 61, 1, 4), QString("100/100/100/100"));

        auto shorter = deviceSet("Lab ", {{0, 0, 0}});
        m = shorter.get();
        // A measurement set with fewer patches than the reference is refused.
        QCOMPARE(ExtractTargetGrid(&r, &m), short(-32767));
    }
};

QTEST_GUILESS_MAIN(TestProfilingGrids)
#include "tst_profiling_grids.moc"
