/*
 * Tests the toolkit functions that pair a reference chart set with its measurement set. It covers
 * merging device values into the measurements, removing tagged patches from both sets in step,
 * deleting a range, sorting by device values, and extracting primary and control patches into an
 * output set. Each slot builds small sets through makeSet, calls one function and compares its
 * short status with the patch order that results. That order is read back as a space-separated
 * string of control tags or names. In the expected name strings, each patch appears as P followed
 * by the index it was created at, so a string such as "P2 P0 P4 P3" reads directly as a
 * permutation.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/toolkit/PatchExtraction.h"
#include "colour/maths/toolkit/SetPairing.h"

#include <QtTest>

namespace {

// Joins every patch's control tag with single spaces and no trailing space. An empty set gives an
// empty array, and empty tags leave only the separators.
QByteArray controls(const CollectData& set)
{
    QByteArray out;
    for (int i = 0; i < set.count; ++i)
        out += QByteArray(set.patches[i].control) + (i + 1 < set.count ? " " : "");
    return out;
}

// Same join over the patch names; used wherever a test traces the order in which patches end up.
QByteArray names(const CollectData& set)
{
    QByteArray out;
    for (int i = 0; i < set.count; ++i)
        out += QByteArray(set.patches[i].name) + (i + 1 < set.count ? " " : "");
    return out;
}

} // namespace

class TestProfilingPairing : public QObject
{
    Q_OBJECT

private slots:
    // MergeData gives the measurement set the reference's device space, channel count and device
    // values, while each measured Lab stays as measured. The later one-patch set against two
    // reference patches is refused with -32767 and keeps its own device space.
    void mergeGivesMeasTheChart()
    {
        auto ref = makeSet("CMYK", {{{10, 20, 30, 40}, {50, 0, 0}, "LC"}, {{1, 2, 3, 4}, {60, 0, 0}, "GB1"}});
        auto meas = makeSet("XYZ ", {{{}, {51, 1, 1}, ""}, {{}, {61, 1, 1}, ""}}, "    ");
        QCOMPARE(MergeData(ref.get(), meas.get()), short(0));
        QCOMPARE(meas->deviceSpace, fourcc("CMYK"));
        QCOMPARE(meas->measSpace, fourcc("XYZ ")); // its colorimetric code is kept
        QCOMPARE(meas->channelCount, short(4));
        QCOMPARE(meas->patches[1].channels[3], 4.0f);
        QCOMPARE(QByteArray(meas->patches[1].control), QByteArray("GB1"));
        QCOMPARE(meas->patches[1].lab.L, 61.0f);

        auto shorter = makeSet("Lab ", {{{}, {51, 1, 1}, ""}});
        QCOMPARE(MergeData(ref.get(), shorter.get()), short(-32767));
        QCOMPARE(shorter->deviceSpace, fourcc("Lab "));
    }

    // Removal is by tag prefix: "LC" and "LC2" go while "L" and "XLC" stay, so five patches shrink
    // to two. The measurements lose the same indexes, leaving the ones with L 2 and 5. An empty
    // tag then removes nothing, and the reference count stays 2.
    void removeControlPatches()
    {
        auto ref = makeSet("RGB ", {{{0, 0, 0}, {1, 0, 0}, "LC"}, {{1, 1, 1}, {2, 0, 0}, "L"}, {{2, 2, 2}, {3, 0, 0}, "LC2"},
                                    {{3, 3, 3}, {4, 0, 0}, "LC"}, {{4, 4, 4}, {5, 0, 0}, "XLC"}});
        auto meas = makeSet("Lab ", {{{}, {1, 0, 0}, ""}, {{}, {2, 0, 0}, ""}, {{}, {3, 0, 0}, ""}, {{}, {4, 0, 0}, ""}, {{}, {5, 0, 0}, ""}});
        char tag[] = "LC";
        QCOMPARE(RemoveControlPatches(ref.get(), meas.get(), tag), short(0));
        QCOMPARE(controls(*ref), QByteArray("L XLC"));
        QCOMPARE(meas->count, 2);
        QCOMPARE(meas->patches[0].lab.L, 2.0f);
        QCOMPARE(meas->patches[1].lab.L, 5.0f);
        char empty[] = "";
        QCOMPARE(RemoveControlPatches(ref.get(), meas.get(), empty), short(0));
        QCOMPARE(ref->count, 2);
    }

    // Four patches P0..P3. A range ending exactly at the count is accepted: first 2 with n 2
    // removes P2 and P3. First 3 with n 2 reaches one past the end, and a negative first is out of
    // range; both return -32764 and remove nothing. n 0 removes nothing and still succeeds.
    void deleteData_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("n");
        QTest::addColumn<short>("status");
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("middle") << 1 << 2 << short(0) << QByteArray("P0 P3");
        QTest::newRow("to the end") << 2 << 2 << short(0) << QByteArray("P0 P1");
        QTest::newRow("beyond the end") << 3 << 2 << short(-32764) << QByteArray("P0 P1 P2 P3");
        QTest::newRow("none") << 1 << 0 << short(0) << QByteArray("P0 P1 P2 P3");
        QTest::newRow("negative first") << -1 << 1 << short(-32764) << QByteArray("P0 P1 P2 P3");
    }
    void deleteData()
    {
        QFETCH(int, first);
        QFETCH(int, n);
        QFETCH(short, status);
        QFETCH(QByteArray, left);
        auto set = makeSet("RGB ", {{{0, 0, 0}, {1, 0, 0}, ""}, {{1, 1, 1}, {2, 0, 0}, ""}, {{2, 2, 2}, {3, 0, 0}, ""}, {{3, 3, 3}, {4, 0, 0}, ""}});
        // DeleteData takes the address of a set pointer, so a raw copy of the owned pointer is
        // passed and the result is read back through set.
        CollectData* raw = set.get();
        QCOMPARE(DeleteData(&raw, first, n), status);
        QCOMPARE(names(*set), left);
    }

    // In CMYK, K decides first, so P3 (K 10) goes last; among the K 0 patches, P0 comes before P4
    // although P4's C is lower. RGB puts P4 (R 0) ahead of P0 (R 100). CMY puts P4 (Y 200) last,
    // and P3, equal to P0 in the first three channels, stays behind it. A Lab set is refused with
    // -32765 and keeps every patch, the GB one included.
    void sortData_data()
    {
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<short>("status");
        QTest::addColumn<QByteArray>("order");
        QTest::newRow("CMYK: K most significant") << QByteArray("CMYK") << short(0) << QByteArray("P2 P0 P4 P3");
        QTest::newRow("RGB: R most significant") << QByteArray("RGB ") << short(0) << QByteArray("P2 P4 P0 P3");
        QTest::newRow("CMY: Y most significant") << QByteArray("CMY ") << short(0) << QByteArray("P2 P0 P3 P4");
        QTest::newRow("other space") << QByteArray("Lab ") << short(-32765) << QByteArray("P0 P1 P2 P3 P4");
    }
    void sortData()
    {
        QFETCH(QByteArray, space);
        QFETCH(short, status);
        QFETCH(QByteArray, order);
        // P1 is a grey-balance patch and leaves the set; P3 equals P0 in its first three
        // channels and must stay behind it for CMY and RGB; P4 tells the channel order apart.
        auto set = makeSet(space.constData(), {{{100, 100, 100, 0}, {1, 0, 0}, ""},
                                               {{5, 5, 5, 5}, {2, 0, 0}, "GB"},
                                               {{0, 0, 0, 0}, {3, 0, 0}, ""},
                                               {{100, 100, 100, 10}, {4, 0, 0}, "X"},
                                               {{0, 0, 200, 0}, {5, 0, 0}, ""}});
        CollectData* raw = set.get();
        QCOMPARE(SortData(&raw), status);
        QCOMPARE(names(*set), order);
        if (status == 0)
            QCOMPARE(set->patches[0].id, 2); // its index before the sort
    }

    void sortValuesOutOfRange()
    {
        // A negative or oversized value must not spill into the other channels' key bits.
        auto set = makeSet("RGB ", {{{1, 0, 0}, {1, 0, 0}, ""}, {{0, 300, -5}, {2, 0, 0}, ""}, {{0, 255, 0}, {3, 0, 0}, ""}});
        CollectData* raw = set.get();
        QCOMPARE(SortData(&raw), short(0));
        // P1 stays ahead of P2 although its G of 300 is above 255, so the out-of-range values do
        // not outrank P2 and the tie keeps input order. Both R 0 patches precede P0, whose R of 1
        // is the most significant difference.
        QCOMPARE(names(*set), QByteArray("P1 P2 P0"));
    }

    // The two-set form sorts the reference and moves each measurement with its reference patch: K
    // 10 comes before K 50, so the L 90 measurement moves to the front. A measurement set shorter
    // than the reference gives -32767. A set whose every tag starts with GB sorts to an empty set
    // without error.
    void sortOfPairsAndOfGreysOnly()
    {
        auto ref = makeSet("CMYK", {{{0, 0, 0, 50}, {1, 0, 0}, ""}, {{0, 0, 0, 10}, {2, 0, 0}, ""}});
        auto meas = makeSet("Lab ", {{{}, {50, 0, 0}, ""}, {{}, {90, 0, 0}, ""}});
        CollectData* r = ref.get();
        CollectData* m = meas.get();
        QCOMPARE(SortData(&r, &m), short(0));
        QCOMPARE(meas->patches[0].lab.L, 90.0f);
        auto shorter = makeSet("Lab ", {{{}, {50, 0, 0}, ""}});
        m = shorter.get();
        QCOMPARE(SortData(&r, &m), short(-32767));

        auto greys = makeSet("RGB ", {{{1, 1, 1}, {1, 0, 0}, "GB"}, {{2, 2, 2}, {2, 0, 0}, "GB3"}});
        CollectData* g = greys.get();
        QCOMPARE(SortData(&g), short(0));
        QCOMPARE(greys->count, 0);
    }

    // Tags go in scrambled and come out in the fixed order PR PO PY PG PC PB PM. With six tags the
    // PO slot is simply absent. With only PC, PG and PR, the result is PR PG alone.
    void primaries_data()
    {
        QTest::addColumn<QByteArray>("tags");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("seven") << QByteArray("PM PB PC PG PY PO PR") << QByteArray("PR PO PY PG PC PB PM");
        QTest::newRow("six") << QByteArray("PM PB PC PG PY PR") << QByteArray("PR PY PG PC PB PM");
        QTest::newRow("three") << QByteArray("PC PG PR") << QByteArray("PR PG");
        QTest::newRow("none") << QByteArray("LC GB") << QByteArray();
    }
    // The sets are filled by hand: channels[0] records each reference patch's index, and the
    // measurement at that index has L equal to ten times it, so every extracted patch can be
    // matched to its source.
    void primaries()
    {
        QFETCH(QByteArray, tags);
        QFETCH(QByteArray, expected);
        const QList<QByteArray> list = tags.split(' ');
        auto ref = makeSet("RGB ", {});
        auto meas = makeSet("Lab ", {});
        // Both sets get one patch per tag, and each patch is zeroed before its tag, name and
        // values are written.
        ref->mAllocate(list.size());
        meas->mAllocate(list.size());
        for (int i = 0; i < list.size(); ++i) {
            std::memset(&ref->patches[i], 0, sizeof(G_COLOR));
            std::memset(&meas->patches[i], 0, sizeof(G_COLOR));
            copyFixedText(ref->patches[i].control, list[i].constData());
            copyFixedText(ref->patches[i].name, list[i].constData());
            ref->patches[i].channels[0] = float(i);
            meas->patches[i].lab = {float(10 * i), float(i), 0};
        }
        // Fixed by hand here, because the sets were created from an empty entry list.
        ref->channelCount = 3;
        auto out = emptySet();
        CollectData* o = out.get();
        QCOMPARE(ExtractPrimaryData(ref.get(), meas.get(), &o), short(0));
        QCOMPARE(controls(*out), expected);
        QCOMPARE(out->deviceSpace, fourcc("RGB "));
        QCOMPARE(out->measSpace, fourcc("Lab "));
        // channels[0] still names the source index, so the Lab must match that source, while ids
        // are renumbered 0..count-1 in output order.
        for (int k = 0; k < out->count; ++k) {
            const int i = int(out->patches[k].channels[0]);
            QCOMPARE(out->patches[k].lab.L, float(10 * i)); // the measurement of the same patch
            QCOMPARE(out->patches[k].id, k);
        }
    }

    // A 6CLR reference returns -32756, but only after the PR patch has already been appended to
    // out. The rgb set paired with none, which was built with a blank fourth makeSet argument,
    // gives -32766. Paired with meas, which has one patch against rgb's two, it gives -32764.
    void primaryErrors()
    {
        auto ref = makeSet("6CLR", {{{1, 2, 3}, {0, 0, 0}, "PR"}});
        auto meas = makeSet("Lab ", {{{}, {50, 0, 0}, ""}});
        auto out = emptySet();
        CollectData* o = out.get();
        QCOMPARE(ExtractPrimaryData(ref.get(), meas.get(), &o), short(-32756));
        QCOMPARE(out->count, 1); // the patch appended stays
        auto rgb = makeSet("RGB ", {{{1, 2, 3}, {0, 0, 0}, "LC"}, {{1, 2, 3}, {0, 0, 0}, "PR"}});
        auto none = makeSet("RGB ", {{{1, 2, 3}, {50, 0, 0}, ""}, {{1, 2, 3}, {50, 0, 0}, ""}}, "    ");
        auto out2 = emptySet();
        o = out2.get();
        QCOMPARE(ExtractPrimaryData(rgb.get(), none.get(), &o), short(-32766));
        QCOMPARE(ExtractPrimaryData(rgb.get(), meas.get(), &o), short(-32764));
    }

    // The magenta-plus-yellow patch at Y 99.99 is passed over for the one at Y 100, so out's red
    // has L 47. The four other solid patches supply yellow, cyan and magenta. An RGB set is
    // refused with -32765, and the output set keeps its blank device space.
    void cmykPrimaries()
    {
        auto set = makeSet("CMYK", {{{0, 100, 0, 0}, {50, 70, -5, }, ""},
                                    {{0, 100, 99.99f, 0}, {48, 70, 50}, ""},
                                    {{0, 100, 100, 0}, {47, 70, 50}, ""},
                                    {{100, 0, 0, 0}, {55, -30, -50}, ""},
                                    {{0, 0, 100, 0}, {90, -5, 90}, ""}});
        auto out = emptySet();
        CollectData* o = out.get();
        QCOMPARE(ExtractPrimaryCMYKData(set.get(), &o), short(0));
        QCOMPARE(out->count, 4);
        const float expectedL[4] = {47, 90, 55, 50}; // red, yellow, cyan, magenta
        for (int k = 0; k < 4; ++k)
            QCOMPARE(out->patches[k].lab.L, expectedL[k]);
        auto rgb = makeSet("RGB ", {{{0, 100, 100}, {47, 70, 50}, ""}});
        auto untouched = emptySet();
        o = untouched.get();
        QCOMPARE(ExtractPrimaryCMYKData(rgb.get(), &o), short(-32765));
        QCOMPARE(untouched->deviceSpace, fourcc("    "));
    }

    // The LC and LC1 patches measure L 95 and secondL. A gap of 2.5 returns 0, while 2.6 returns
    // -2. A 6CLR reference is accepted here, whereas a Lab reference gives -32756.
    void controlSpread_data()
    {
        QTest::addColumn<float>("secondL");
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<short>("status");
        QTest::newRow("2.5 apart") << 97.5f << QByteArray("CMYK") << short(0);
        QTest::newRow("2.6 apart") << 97.6f << QByteArray("CMYK") << short(-2);
        QTest::newRow("n-colour chart") << 96.0f << QByteArray("6CLR") << short(0);
        QTest::newRow("unknown space") << 96.0f << QByteArray("Lab ") << short(-32756);
    }
    // out keeps the two tagged patches, skipping X, together with their device values. The fourth
    // channel is carried over for CMYK and reads 0 for the 6CLR chart.
    void controlSpread()
    {
        QFETCH(float, secondL);
        QFETCH(QByteArray, space);
        QFETCH(short, status);
        auto ref = makeSet(space.constData(), {{{1, 2, 3, 4}, {0, 0, 0}, "LC"}, {{0, 0, 0, 0}, {0, 0, 0}, "X"}, {{5, 6, 7, 8}, {0, 0, 0}, "LC1"}});
        auto meas = makeSet("Lab ", {{{}, {95, 0, 0}, ""}, {{}, {20, 0, 0}, ""}, {{}, {secondL, 0, 0}, ""}});
        auto out = emptySet();
        CollectData* o = out.get();
        QCOMPARE(ExtractControlData(ref.get(), meas.get(), &o), status);
        // A refused set leaves nothing in out to inspect.
        if (status == -32756)
            return;
        QCOMPARE(out->count, 2);
        QCOMPARE(out->patches[1].channels[2], 7.0f);
        QCOMPARE(out->patches[1].channels[3], space == "CMYK" ? 8.0f : 0.0f);
    }
};

QTEST_GUILESS_MAIN(TestProfilingPairing)
#include "tst_profiling_pairing.moc"
