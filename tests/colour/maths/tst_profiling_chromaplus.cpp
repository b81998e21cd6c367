/*
 * Exercises CreateChromaPlusColors and MoveSingleColors on small CMYK, CMY and RGB charts built in
 * memory. The main chart is a 3 × 3 × 3 grid whose Lab follows a linear model, so extrapolated
 * companion patches can be compared exactly with the model. The companion tests check the patches
 * added beyond each solid, the rescaling of device values, the curves and the spectral path. The
 * refusal tests check status codes and unchanged counts. The MoveSingleColors tests compare the
 * resulting order of patch ids, both for a single set and for a reference paired with
 * measurements.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/curves/Curves.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/toolkit/ChromaPlus.h"
#include "colour/maths/toolkit/SingleColours.h"

#include <QtTest>

#include <cmath>

namespace {

// Lab is a linear function of C, M and Y, so any linear extrapolation of it is exact: (110, 50, 0)
// gives L = 95 - 22 - 15 = 58, a = 44 - 25 = 19 and b = 10.
LABCol linearLab(float c, float m, float y)
{
    return {95.0f - 0.2f * c - 0.3f * m - 0.1f * y, 0.4f * c - 0.5f * m, 0.2f * m - 0.6f * y};
}

// Builds 27 patches at levels 0, 50 and 100 with C slowest and Y fastest, so patch 0 is paper and
// patch 26 is (100, 100, 100). K is 0, XYZ is derived from the Lab, and names run from A0 to A26.
std::unique_ptr<CollectData> grid(const char* space = "CMYK")
{
    const float levels[3] = {0, 50, 100};
    auto set = makeSet(space, {});
    set->mAllocate(27);
    set->channelCount = 4;
    int i = 0;
    for (float c : levels)
        for (float m : levels)
            for (float y : levels) {
                G_COLOR& p = set->patches[i];
                std::memset(&p, 0, sizeof p);
                p.channels[0] = c;
                p.channels[1] = m;
                p.channels[2] = y;
                p.channels[3] = 0;
                p.lab = linearLab(c, m, y);
                Lab2XYZ(&p.lab, &p.xyz);
                copyFixedText(p.name, "A" + std::to_string(i));
                p.id = i++;
            }
    return set;
}

// Returns the first patch at or after from whose first three channels all lie within 0.001 of c, m
// and y, else -1. Starting at 27 searches only the added patches.
int find(const CollectData& set, float c, float m, float y, int from = 0)
{
    for (int i = from; i < set.count; ++i) {
        const float* v = set.patches[i].channels;
        if (std::fabs(v[0] - c) < 1e-3f && std::fabs(v[1] - m) < 1e-3f && std::fabs(v[2] - y) < 1e-3f)
            return i;
    }
    return -1;
}

// Device values 0 .. 110 after rescaling read v * 100 / 110.
float scaled(float v)
{
    return v * 100.0f / 110.0f;
}

// Builds a set from rows of device values with no colour data. A row may be shorter than the
// space's channel count, and the rest of that patch stays zero.
std::unique_ptr<CollectData> devices(const char* space, const std::vector<std::vector<float>>& values)
{
    auto set = makeSet(space, {});
    set->mAllocate(int(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        G_COLOR& p = set->patches[i];
        std::memset(&p, 0, sizeof p);
        for (std::size_t c = 0; c < values[i].size(); ++c)
            p.channels[c] = values[i][c];
        p.id = int(i);
    }
    return set;
}

// Lists the ids in patch order, which shows where MoveSingleColors put each patch.
QList<int> ids(const CollectData& set)
{
    QList<int> out;
    for (int i = 0; i < set.count; ++i)
        out << set.patches[i].id;
    return out;
}

} // namespace

class TestProfilingChromaPlus : public QObject
{
    Q_OBJECT

private slots:
    void companions()
    {
        auto set = grid();
        CollectData* raw = set.get();
        short err = 0;
        Curves c(256, &err), m(256, &err), y(256, &err);
        Curves* curves[3] = {&c, &m, &y};
        SPECTRUM light;
        std::memset(&light, 0, sizeof light);
        QCOMPARE(CreateChromaPlusColors(&raw, curves, &light), short(0));
        // One companion is added per channel at 100. Each channel is 100 in 9 of the 27 patches,
        // so 3 × 9 = 27 patches follow the originals.
        QCOMPARE(set->count, 27 + 27);
        // (100, 50, 0) gains (110, 50, 0) on C, extrapolated from (50, 50, 0) by 0.2.
        const int plus = find(*set, 100.0f, scaled(50), 0, 27);
        QVERIFY(plus >= 27);
        QVERIFY(QByteArray(set->patches[plus].name).endsWith('+'));
        const LABCol expected = linearLab(110, 50, 0);
        QVERIFY(std::fabs(set->patches[plus].lab.L - expected.L) < 1e-3f);
        QVERIFY(std::fabs(set->patches[plus].lab.a - expected.a) < 1e-3f);
        XYZCol xyz{};
        Lab2XYZ(&set->patches[plus].lab, &xyz);
        // The companion's XYZ must equal Lab2XYZ of its extrapolated Lab.
        QCOMPARE(set->patches[plus].xyz.Y, xyz.Y);
        // (100, 100, 100): three companions, each extrapolated from (50, 50, 50), the node one
        // step back in every channel at 100 (so their colour is that of the diagonal's 110).
        const LABCol diagonal = linearLab(110, 110, 110);
        for (const auto& v : {std::vector<float>{110, 100, 100}, {100, 110, 100}, {100, 100, 110}}) {
            const int at = find(*set, scaled(v[0]), scaled(v[1]), scaled(v[2]), 27);
            QVERIFY(at >= 27);
            QVERIFY(std::fabs(set->patches[at].lab.b - diagonal.b) < 1e-3f);
        }
        QCOMPARE(set->patches[26].channels[0], scaled(100)); // the old solid now reads 90.91
        QCOMPARE(set->patches[0].channels[2], 0.0f);
        // The test expects the C curve's control values to read 55 at index 2 and 110 at index 4,
        // and the Y curve's first to read 0.
        QCOMPARE(c.ctrlY[2], 55.0f);
        QCOMPARE(c.ctrlY[4], 110.0f);
        QCOMPARE(y.ctrlY[0], 0.0f);
    }

    void spectralCompanions()
    {
        // 31 spectral values run from 400 to 700 nm in steps of 10. Only odd values carry the M
        // term, so the spectrum is checked on its own and not only through Lab.
        auto set = grid("CMY ");
        set->hasSpectra = true;
        set->measSpace = fourcc("Lab ");
        for (int i = 0; i < set->count; ++i) {
            SPECTRUM& s = set->patches[i].spectrum;
            s.start = 400;
            s.end = 700;
            s.step = 10;
            const float* v = set->patches[i].channels;
            for (int k = 0; k < 31; ++k)
                s.values[k] = 90.0 - 0.3 * v[0] - 0.2 * v[1] * (k % 2) - 0.1 * v[2];
            set->patches[i].channels[3] = -1; // a CMY chart has no K
        }
        CollectData* raw = set.get();
        SPECTRUM light;
        std::memset(&light, 0, sizeof light);
        // No curves are passed and the light is zeroed; the call must still succeed.
        QCOMPARE(CreateChromaPlusColors(&raw, nullptr, &light), short(0));
        // This is the C companion of (100, 0, 0). Its spectrum at C 110 is 90 - 0.3 × 110 = 57 at
        // index 1, where the M term is zero anyway.
        const int plus = find(*set, 100.0f, 0, 0, 27);
        QVERIFY(plus >= 27);
        QVERIFY2(std::fabs(set->patches[plus].spectrum.values[1] - (90.0 - 33.0)) < 1e-5,
                 qPrintable(QString("%1 %2").arg(plus).arg(set->patches[plus].spectrum.values[1])));
        XYZCol xyz{};
        LABCol lab{};
        // The companion's Lab must be the one computed from its extrapolated spectrum, and the
        // set's measSpace becomes XYZ.
        Spectral2XYZLAB(&set->patches[plus].spectrum, &xyz, &lab);
        QCOMPARE(set->patches[plus].lab.L, lab.L);
        QCOMPARE(set->measSpace, fourcc("XYZ "));
    }

    void refusals()
    {
        auto rgb = grid("RGB ");
        CollectData* raw = rgb.get();
        // An RGB set is refused with -32765 and a paper patch with C 5 with -32758; in both cases
        // the count stays at 27.
        QCOMPARE(CreateChromaPlusColors(&raw, nullptr, nullptr), short(-32765));
        QCOMPARE(rgb->count, 27);
        auto notPaper = grid();
        notPaper->patches[0].channels[0] = 5;
        raw = notPaper.get();
        QCOMPARE(CreateChromaPlusColors(&raw, nullptr, nullptr), short(-32758));
        QCOMPARE(notPaper->count, 27);
        // A solid whose step back would lie before the first patch.
        auto broken = devices("CMYK", {{0, 0, 0, 0}, {100, 100, 0, 0}});
        raw = broken.get();
        // This case fails with -1.
        QCOMPARE(CreateChromaPlusColors(&raw, nullptr, nullptr), short(-1));
        QCOMPARE(broken->count, 2); // no companion filled, none counted
    }

    void singleColours_data()
    {
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<QList<QList<float>>>("patches");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<int>("moved");
        // In these rows a patch that differs in one channel from white or paper goes last unless
        // some other patch uses that value. Here R 128 appears nowhere else, so patch 0 moves; in
        // the next row {128, 0, 255} uses it, so nothing moves. The last column is the number
        // moved.
        QTest::newRow("RGB ramp without mixture") << QByteArray("RGB ")
            << QList<QList<float>>{{128, 255, 255}, {0, 0, 255}, {255, 255, 255}, {255, 0, 128}}
            << QList<int>{1, 2, 3, 0} << 1;
        QTest::newRow("RGB ramp used in a mixture") << QByteArray("RGB ")
            << QList<QList<float>>{{128, 255, 255}, {128, 0, 255}, {255, 255, 255}, {255, 0, 128}}
            << QList<int>{0, 1, 2, 3} << 0;
        QTest::newRow("CMYK K ramp without colour") << QByteArray("CMYK")
            << QList<QList<float>>{{0, 0, 0, 40}, {0, 0, 0, 0}, {50, 50, 0, 0}, {0, 50, 50, 0}}
            << QList<int>{1, 2, 3, 0} << 1;
        QTest::newRow("CMYK K ramp with colour") << QByteArray("CMYK")
            << QList<QList<float>>{{0, 0, 0, 40}, {0, 0, 0, 0}, {50, 50, 0, 40}, {0, 50, 50, 0}}
            << QList<int>{0, 1, 2, 3} << 0;
        // A repeat of an earlier patch counts as moved: id 2 goes last.
        QTest::newRow("CMYK repeats") << QByteArray("CMYK")
            << QList<QList<float>>{{50, 50, 0, 0}, {0, 0, 0, 0}, {50, 50, 0, 0}, {0, 50, 50, 0}}
            << QList<int>{0, 1, 3, 2} << 1;
        QTest::newRow("CMY mixtures only") << QByteArray("CMY ")
            << QList<QList<float>>{{50, 50, 0}, {0, 50, 50}, {50, 0, 50}, {20, 30, 40}}
            << QList<int>{0, 1, 2, 3} << 0;
        // In CMY an unused grey such as (30, 30, 30) moves like a single colour.
        QTest::newRow("CMY grey without mixture") << QByteArray("CMY ")
            << QList<QList<float>>{{30, 30, 30}, {0, 50, 50}, {0, 0, 0}, {50, 0, 50}}
            << QList<int>{1, 2, 3, 0} << 1;
    }
    void singleColours()
    {
        QFETCH(QByteArray, space);
        QFETCH(QList<QList<float>>, patches);
        QFETCH(QList<int>, order);
        QFETCH(int, moved);
        std::vector<std::vector<float>> v;
        for (const QList<float>& p : patches)
            v.push_back(std::vector<float>(p.begin(), p.end()));
        auto set = devices(space.constData(), v);
        CollectData* raw = set.get();
        int n = -1;
        QCOMPARE(MoveSingleColors(&raw, &n), short(0));
        QCOMPARE(n, moved);
        QCOMPARE(ids(*set), order);
    }

    void singleColoursOfPairs()
    {
        // The two sets are paired by index. Reference patch 0 moves last, and its measurement (L
        // 50) follows it to index 1, so n is 1.
        auto ref = devices("RGB ", {{128, 255, 255}, {0, 0, 255}});
        auto meas = makeSet("Lab ", {{{}, {50, 0, 0}, ""}, {{}, {40, 0, 0}, ""}});
        CollectData* r = ref.get();
        CollectData* m = meas.get();
        long n = -1;
        QCOMPARE(MoveSingleColors(&r, &m, &n), short(0));
        QCOMPARE(n, 1L);
        QCOMPARE(meas->patches[1].lab.L, 50.0f);
        auto shorter = makeSet("Lab ", {{{}, {50, 0, 0}, ""}});
        m = shorter.get();
        // A measured set shorter than the reference gives -32767, and a Lab set on its own gives
        // -32765.
        QCOMPARE(MoveSingleColors(&r, &m, &n), short(-32767));
        auto lab = makeSet("Lab ", {{{}, {50, 0, 0}, ""}});
        CollectData* l = lab.get();
        int count = 0;
        QCOMPARE(MoveSingleColors(&l, &count), short(-32765));
    }
};

QTEST_GUILESS_MAIN(TestProfilingChromaPlus)
#include "tst_profiling_chromaplus.moc"
