/*
 * Tests the lightness toolkit in three parts. CompareToRef pairs two patch sets by their device
 * values and reports the mean difference, largest difference, index and pair count. Each L*
 * correction runs on a two-patch RGB set. The last slot covers a first patch without Lab and an
 * empty set. Every correction is wrapped in a std::function, so one table of input and expected L*
 * drives all of them. After each correction, a* and b* must be unchanged and XYZ must match
 * Lab2XYZ of the new Lab.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/toolkit/LightnessCorrections.h"
#include "colour/maths/toolkit/ReferenceComparison.h"

#include <QtTest>

#include <cmath>
#include <functional>

// Registers the callable type with Qt's meta-type system, which QTest::addColumn and QFETCH need
// to carry it as test data.
Q_DECLARE_METATYPE(std::function<short(CollectData*)>)

class TestProfilingCorrections : public QObject
{
    Q_OBJECT

private slots:
    void compareToReference()
    {
        auto ref = makeSet("CMYK", {{{0, 0, 0, 0}, {90, 0, 0}, ""}, {{50, 0, 0, 0}, {60, -20, -30}, ""},
                                    {{100, 0, 0, 0}, {50, -30, -50}, ""}, {{0, 0, 0, 10}, {80, 0, 0}, ""}});
        // Patches pair up by device values. The first three match, but K 10 against K 20 does not.
        // Only L* differs within each pair, so the differences are 1, 2 and 3, giving mean 2 and
        // largest 3 at index 2.
        auto set = makeSet("CMYK", {{{0, 0, 0, 0}, {91, 0, 0}, ""}, {{50, 0, 0, 0}, {62, -20, -30}, ""},
                                    {{100, 0, 0, 0}, {53, -30, -50}, ""}, {{0, 0, 0, 20}, {10, 0, 0}, ""}});
        set->patches[3].channels[4] = 7; // a fifth slot is not compared for CMYK
        float mean = 0, largest = 0;
        int pairs = 0, index = -1;
        QCOMPARE(CompareToRef(set.get(), ref.get(), &mean, &pairs, &largest, &index), short(0));
        QCOMPARE(pairs, 3);
        QCOMPARE(mean, 2.0f);
        QCOMPARE(largest, 3.0f);
        QCOMPARE(index, 2);

        // A ref patch matching two set patches gives two pairs; equal largest: the first.
        set->patches[3].channels[3] = 0;
        // Set patch 3 now also matches ref patch 0, with a difference of 3. Set patch 2 is now 3
        // darker instead of lighter, so two pairs tie at 3. The expected index 0 is the reference
        // patch that reaches that value first.
        set->patches[3].lab = {93, 0, 0};
        set->patches[2].lab = {47, -30, -50};
        QCOMPARE(CompareToRef(set.get(), ref.get(), &mean, &pairs, &largest, &index), short(0));
        QCOMPARE(pairs, 4);
        QCOMPARE(largest, 3.0f);
        QCOMPARE(index, 0);

        // No device values match, so pairs is 0, mean is NaN as from 0 / 0, and largest is 0.
        auto other = makeSet("CMYK", {{{1, 1, 1, 1}, {50, 0, 0}, ""}});
        QCOMPARE(CompareToRef(other.get(), ref.get(), &mean, &pairs, &largest, &index), short(0));
        QCOMPARE(pairs, 0);
        QVERIFY(std::isnan(mean));
        QCOMPARE(largest, 0.0f);
        QCOMPARE(index, 0);
    }

    void corrections_data()
    {
        QTest::addColumn<std::function<short(CollectData*)>>("correction");
        QTest::addColumn<float>("in");
        QTest::addColumn<float>("out");
        const auto acr = [](CollectData* s) { return ACRCorrectLightnes(s); };
        const auto c1 = [](CollectData* s) { return C1CorrectLightness(s); };
        QTest::newRow("ACR 0") << std::function<short(CollectData*)>(acr) << 0.0f << 0.0f;
        QTest::newRow("ACR 100") << std::function<short(CollectData*)>(acr) << 100.0f << 100.0f;
        // On a 0 to 255 scale, a lightness of 127 must come out as 150, while both ends, 0 and
        // 100, stay fixed.
        QTest::newRow("ACR mid") << std::function<short(CollectData*)>(acr) << float(127 / 2.55) << float(150 / 2.55);
        QTest::newRow("C1 35") << std::function<short(CollectData*)>(c1) << 35.0f << 50.0f;
        // C1 lifts 35 to 50 but lifts 5 only to 5.8.
        QTest::newRow("C1 5") << std::function<short(CollectData*)>(c1) << 5.0f << 5.8f;
        QTest::newRow("bias 0.5") << std::function<short(CollectData*)>([](CollectData* s) { return BiasCorrectLightness(s, 0.5f); }) << 37.0f << 37.0f;
        // A bias of 0.5 leaves 37 unchanged, and 0.25 turns the midpoint 50 into 25. The next two
        // rows show results outside 0 to 100 clamped, 104 to 100 and -3 to 0.
        QTest::newRow("bias 0.25") << std::function<short(CollectData*)>([](CollectData* s) { return BiasCorrectLightness(s, 0.25f); }) << 50.0f << 25.0f;
        QTest::newRow("bias above 100") << std::function<short(CollectData*)>([](CollectData* s) { return BiasCorrectLightness(s, 0.5f); }) << 104.0f << 100.0f;
        QTest::newRow("bias below 0") << std::function<short(CollectData*)>([](CollectData* s) { return BiasCorrectLightness(s, 0.25f); }) << -3.0f << 0.0f;
        // Gamma 2 maps 50 to 100 x 0.5^2 = 25 and keeps 100 at 100.
        QTest::newRow("gamma 2") << std::function<short(CollectData*)>([](CollectData* s) { return GammaCorrectLightness(s, 2.0); }) << 50.0f << 25.0f;
        QTest::newRow("gamma 2 at 100") << std::function<short(CollectData*)>([](CollectData* s) { return GammaCorrectLightness(s, 2.0); }) << 100.0f << 100.0f;
    }
    void corrections()
    {
        QFETCH(std::function<short(CollectData*)>, correction);
        QFETCH(float, in);
        QFETCH(float, out);
        // The first patch carries a* 3 and b* -4 so the checks below can show that a correction
        // alters only L*. The second patch sits at L* 100.
        auto set = makeSet("RGB ", {{{1, 1, 1}, {in, 3, -4}, ""}, {{2, 2, 2}, {100, 0, 0}, ""}});
        QCOMPARE(correction(set.get()), short(0));
        // Compared within 1e-3 rather than exactly; on failure the message prints the actual L*.
        QVERIFY2(std::fabs(set->patches[0].lab.L - out) < 1e-3f, qPrintable(QString::number(double(set->patches[0].lab.L))));
        QCOMPARE(set->patches[0].lab.a, 3.0f);
        QCOMPARE(set->patches[0].lab.b, -4.0f);
        // XYZ is checked by converting the corrected Lab again, so a correction that updated L*
        // but not XYZ would fail here.
        XYZCol xyz{};
        Lab2XYZ(&set->patches[0].lab, &xyz);
        QCOMPARE(set->patches[0].xyz.Y, xyz.Y); // XYZ follows
    }

    void presetLightnessKeepsXyz()
    {
        // A first patch without Lab (L* -1, still -1 after the correction): XYZ is left alone.
        auto set = makeSet("RGB ", {{{1, 1, 1}, {-1, -999, -999}, ""}, {{2, 2, 2}, {50, 0, 0}, ""}});
        // Both XYZ values are set to -1 so that any rewrite would show. Gamma 1.0 maps 50 to
        // itself, so only the handling of the L* -1 marker is under test, and patch 1 keeping Y -1
        // shows its XYZ is not recomputed either.
        set->patches[0].xyz = {-1, -1, -1};
        set->patches[1].xyz = {-1, -1, -1};
        QCOMPARE(GammaCorrectLightness(set.get(), 1.0), short(0));
        QCOMPARE(set->patches[0].lab.L, -1.0f);
        QCOMPARE(set->patches[1].xyz.Y, -1.0f);
        // An empty set is not an error: C1 still returns 0.
        auto empty = makeSet("RGB ", {});
        QCOMPARE(C1CorrectLightness(empty.get()), short(0));
    }
};

QTEST_GUILESS_MAIN(TestProfilingCorrections)
#include "tst_profiling_corrections.moc"
