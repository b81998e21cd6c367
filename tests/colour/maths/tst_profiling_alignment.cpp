/*
 * Exercises FindKLevels, AlignLabels and NumberOfChannels on patch sets built in memory with the
 * shared profiling fixtures. Each set is owned by a unique_ptr, and the calls receive the address
 * of a raw pointer to it, so results are read back through the owner afterwards. The FindKLevels
 * tests expect the complete C, M, Y grids found at each K to be appended to an output set, with a
 * running patch number advanced. Too many distinct values give negative status codes. The
 * AlignLabels tests expect a set to be cut down to the patches whose letter-and-number labels
 * match a reference.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/toolkit/GridAlignment.h"

#include <QtTest>

namespace {

// Builds a CMYK set with one patch per row, each zeroed first so that fields not set here start at
// zero. The first four values become the channels and the row index becomes the id. channelCount
// is set to 4 only after allocation.
std::unique_ptr<CollectData> cmykSet(const std::vector<std::vector<float>>& values)
{
    auto set = makeSet("CMYK", {});
    set->mAllocate(int(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        G_COLOR& p = set->patches[i];
        std::memset(&p, 0, sizeof p);
        for (std::size_t c = 0; c < 4; ++c)
            p.channels[c] = values[i][c];
        p.id = int(i);
    }
    set->channelCount = 4;
    return set;
}

// Appends every combination of levels for C, M and Y with K fixed at k, C slowest and Y fastest,
// so five levels give 125 patches.
void addCube(std::vector<std::vector<float>>& v, const std::vector<float>& levels, float k)
{
    for (float a : levels)
        for (float b : levels)
            for (float c : levels)
                v.push_back({a, b, c, k});
}

// Builds an RGB set whose zeroed patches carry only a name and their index as id.
std::unique_ptr<CollectData> named(std::initializer_list<const char*> names)
{
    auto set = makeSet("RGB ", {});
    set->mAllocate(int(names.size()));
    int i = 0;
    for (const char* n : names) {
        std::memset(&set->patches[i], 0, sizeof(G_COLOR));
        copyFixedText(set->patches[i].name, n);
        set->patches[i].id = i;
        ++i;
    }
    return set;
}

// Joins the patch names with single spaces; an empty set gives an empty string, which failed
// alignments are compared against.
QString names(const CollectData& set)
{
    QStringList out;
    for (int i = 0; i < set.count; ++i)
        out << set.patches[i].name;
    return out.join(' ');
}

} // namespace

class TestProfilingAlignment : public QObject
{
    Q_OBJECT

private slots:
    void kLevelGrids()
    {
        const std::vector<float> five = {0, 25, 50, 75, 100};
        std::vector<std::vector<float>> v = {{10, 0, 0, 0}, {0, 10, 0, 0}};
        // The chart holds two loose patches, a 125-patch cube at K 0, one loose K 40 patch, a cube
        // at K 40 and a lone K 70 patch: 254 patches in all. The output starts with one patch and
        // next 1. Each complete level appends 125, so both count and next reach 1 + 125 + 125 =
        // 251.
        addCube(v, five, 0);
        v.push_back({30, 30, 30, 40});
        addCube(v, five, 40);
        v.push_back({0, 0, 0, 70}); // a level too small to look at
        // Reversing indices 2 to 126 turns the first cube around, so it starts at (100, 100, 100,
        // 0).
        std::reverse(v.begin() + 2, v.begin() + 127); // the first cube in scrambled order
        auto in = cmykSet(v);
        auto out = cmykSet({{1, 1, 1, 1}});
        CollectData* i = in.get();
        CollectData* o = out.get();
        int next = 1;
        QCOMPARE(FindKLevels(&i, &o, &next), short(0));
        QCOMPARE(next, 251);
        QCOMPARE(out->count, 251);
        QCOMPARE(out->patches[0].channels[0], 1.0f); // kept
        // The scrambled level keeps the chart's first-appearance order of its values: 0 (from a
        // loose patch), then 100, 75, 50, 25; the loose value 10 is no grid value.
        QCOMPARE(out->patches[1].channels[2], 0.0f);
        QCOMPARE(out->patches[2].channels[2], 100.0f);
        QCOMPARE(out->patches[3].channels[2], 75.0f);
        // C changes only every 25 patches, so patch 1 + 25 holds the second C value in appearance
        // order, 100.
        QCOMPARE(out->patches[1 + 25].channels[0], 100.0f);
        // The second level in the chart's ascending order: C slowest, Y fastest.
        const G_COLOR* second = out->patches + 126;
        // The second level starts at 1 + 125 = 126. Within it Y steps every patch, M every 5 and C
        // every 25, so offsets 1, 5 and 25 each show 25 in one channel, and offset 124, the last,
        // has C at 100.
        QCOMPARE(second[0].channels[3], 40.0f);
        QCOMPARE(second[1].channels[2], 25.0f);
        QCOMPARE(second[5].channels[1], 25.0f);
        QCOMPARE(second[25].channels[0], 25.0f);
        QCOMPARE(second[124].channels[0], 100.0f);
    }

    void levelsWithoutGrid_data()
    {
        QTest::addColumn<int>("dropped"); // index of a cube patch left out, -1 none
        QTest::addColumn<QList<float>>("levels");
        // With levels 0, 50, 100, index 7 is C 0, M 100, Y 50, so dropping it leaves one
        // combination out of the larger cube.
        QTest::newRow("one combination missing") << 7 << QList<float>{0, 50, 100};
        QTest::newRow("no paper") << -1 << QList<float>{10, 50, 100};
        QTest::newRow("no solid") << -1 << QList<float>{0, 40, 80};
    }
    void levelsWithoutGrid()
    {
        QFETCH(int, dropped);
        QFETCH(QList<float>, levels);
        std::vector<std::vector<float>> v;
        addCube(v, std::vector<float>(levels.begin(), levels.end()), 0);
        addCube(v, {0, 100}, 0); // a smaller complete cube inside does not count
        if (dropped >= 0)
            v.erase(v.begin() + dropped);
        auto in = cmykSet(v);
        auto out = emptySet();
        CollectData* i = in.get();
        CollectData* o = out.get();
        int next = 0;
        // With no complete level found, the call still returns 0 but appends nothing and leaves
        // next untouched.
        QCOMPARE(FindKLevels(&i, &o, &next), short(0));
        QCOMPARE(out->count, 0);
        QCOMPARE(next, 0);
    }

    void tooManyValues()
    {
        std::vector<std::vector<float>> ks;
        for (int k = 0; k < 100; ++k)
            ks.push_back({0, 0, 0, float(k)});
        auto in = cmykSet(ks);
        auto out = emptySet();
        CollectData* i = in.get();
        CollectData* o = out.get();
        int next = 0;
        // 100 distinct K values give -32760, while 100 distinct C values give a different code,
        // -32756; in both cases out stays empty.
        QCOMPARE(FindKLevels(&i, &o, &next), short(-32760));
        std::vector<std::vector<float>> values;
        for (int c = 0; c < 100; ++c)
            values.push_back({float(c), 0, 0, 0});
        auto wide = cmykSet(values);
        i = wide.get();
        QCOMPARE(FindKLevels(&i, &o, &next), short(-32756));
        QCOMPARE(out->count, 0);
    }

    void alignLabels_data()
    {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QStringList>("ref");
        QTest::addColumn<short>("status");
        QTest::addColumn<QString>("left");
        QTest::newRow("stray patch") << QStringList{"A1", "X9", "A2", "A3"} << QStringList{"A1", "A2", "A3"} << short(0) << "A1 A2 A3";
        // Leading zeros in the number don't count, so A01 pairs with A1 and B2 with B02. A set
        // patch with no reference label, such as X9, is dropped, and set patches beyond the
        // reference are cut off.
        QTest::newRow("leading zeros") << QStringList{"A01", "B2"} << QStringList{"A1", "B02"} << short(0) << "A01 B2";
        QTest::newRow("longer set") << QStringList{"A1", "A2", "A3"} << QStringList{"A1", "A2"} << short(0) << "A1 A2";
        // A reference label that no set patch carries, or a label whose letter differs, fails with
        // -32767 and leaves no names.
        QTest::newRow("label missing") << QStringList{"A1", "X9", "A2", "A3"} << QStringList{"A1", "A4"} << short(-32767) << "";
        QTest::newRow("letter differs") << QStringList{"A1"} << QStringList{"B1"} << short(-32767) << "";
        QTest::newRow("names without number") << QStringList{"Paper", "Px", "P1"} << QStringList{"Pz", "P1"} << short(0) << "Paper P1";
    }
    void alignLabels()
    {
        QFETCH(QStringList, set);
        QFETCH(QStringList, ref);
        QFETCH(short, status);
        QFETCH(QString, left);
        // Both sets start empty and are then allocated to the row's size, with each patch zeroed
        // before its name is copied in.
        auto s = named({});
        auto r = named({});
        s->mAllocate(set.size());
        r->mAllocate(ref.size());
        for (int i = 0; i < set.size(); ++i) {
            std::memset(&s->patches[i], 0, sizeof(G_COLOR));
            copyFixedText(s->patches[i].name, set[i].toStdString());
        }
        for (int i = 0; i < ref.size(); ++i) {
            std::memset(&r->patches[i], 0, sizeof(G_COLOR));
            copyFixedText(r->patches[i].name, ref[i].toStdString());
        }
        CollectData* sp = s.get();
        CollectData* rp = r.get();
        QCOMPARE(AlignLabels(&sp, &rp), status);
        QCOMPARE(names(*s), left);
        QVERIFY(s->count >= 0); // a failed alignment leaves an empty, still usable set
    }

    void channelCounts_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<short>("channels");
        QTest::newRow("RGB") << QByteArray("RGB ") << short(3);
        // 2CLR and 4CLR give 3 channels like RGB, while CMYK, 5CLR and 8CLR give 4, 5 and 8.
        QTest::newRow("2CLR") << QByteArray("2CLR") << short(3);
        QTest::newRow("4CLR") << QByteArray("4CLR") << short(3);
        QTest::newRow("CMYK") << QByteArray("CMYK") << short(4);
        QTest::newRow("5CLR") << QByteArray("5CLR") << short(5);
        QTest::newRow("8CLR") << QByteArray("8CLR") << short(8);
    }
    void channelCounts()
    {
        QFETCH(QByteArray, code);
        QFETCH(short, channels);
        QCOMPARE(NumberOfChannels(int(codeOf(code.constData()))), channels);
    }
};

QTEST_GUILESS_MAIN(TestProfilingAlignment)
#include "tst_profiling_alignment.moc"
