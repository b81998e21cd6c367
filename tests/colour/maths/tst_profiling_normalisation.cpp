/*
 * Tests LinData and LinData_neutral, which normalise charts in place. The operations covered are
 * scaling the white to a target lightness, offsetting black, stretching L*, adapting, ideal and
 * preset whites, and mapping device white, each switched on by a DATA_FLAGS field. Every test
 * starts from noFlags, an all-zero DATA_FLAGS, and sets only the fields under test. Results are
 * checked against values computed with the same XYZ2Lab and Lab2XYZ conversions and the D50 white
 * 96.422, 100, 82.521. The single-set form takes one chart; the paired forms take a device
 * reference set and a measurement set, and the tests also read back the white and black recorded
 * in flags.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/conversions/Chromaticity.h"
#include "colour/maths/toolkit/WhiteBlackNormalisation.h"

#include <QtTest>

#include <cmath>

namespace {

DATA_FLAGS noFlags()
{
    DATA_FLAGS f;
    std::memset(&f, 0, sizeof f);
    return f;
}

// The comparison is an absolute difference, with a default tolerance of 0.002.
bool near(float a, float b, float tolerance = 2e-3f)
{
    return std::fabs(a - b) <= tolerance;
}

// An RGB chart: white 250/250/250, a mid grey, a black; XYZ or Lab stored.
std::unique_ptr<CollectData> rgbChart(const char* meas)
{
    return makeSet("RGB ", {{{250, 250, 250}, {95, 1, -2}, ""}, {{128, 128, 128}, {50, 0, 0}, ""}, {{0, 0, 0}, {8, 0.5f, 0.5f}, ""}}, meas);
}

} // namespace

class TestProfilingNormalisation : public QObject
{
    Q_OBJECT

private slots:
    void scaleWhiteToLightness_data()
    {
        QTest::addColumn<QByteArray>("meas");
        QTest::addColumn<bool>("uniformScale");
        QTest::newRow("XYZ") << QByteArray("XYZ ") << false;
        QTest::newRow("Lab") << QByteArray("Lab ") << false;
        QTest::newRow("XYZ, one factor") << QByteArray("XYZ ") << true;
    }
    void scaleWhiteToLightness()
    {
        QFETCH(QByteArray, meas);
        QFETCH(bool, uniformScale);
        auto set = rgbChart(meas.constData());
        // Copies of the white and grey are taken before LinData changes them, to compute the
        // expected results.
        const XYZCol white = set->patches[0].xyz;
        const XYZCol grey = set->patches[1].xyz;
        DATA_FLAGS flags = noFlags();
        flags.scaleWhite = true;
        flags.lightness = 100;
        flags.uniformScale = uniformScale;
        CollectData* raw = set.get();
        QCOMPARE(LinData(&raw, &flags), short(0));
        const XYZCol& w = set->patches[0].xyz;
        if (!uniformScale) {
            // Each component is scaled separately, so the white lands exactly on D50 and the
            // original white is kept in flags.white. The grey's Y is scaled by 100 / white Y.
            QVERIFY(near(w.X, 96.422f) && near(w.Y, 100.0f) && near(w.Z, 82.521f));
            QVERIFY(near(flags.white.X, white.X, 1e-2f) && near(flags.white.Z, white.Z, 1e-2f));
            QVERIFY(near(set->patches[1].xyz.Y, grey.Y * 100.0f / white.Y));
        } else {
            // A single factor is used for all components: the smallest ratio to D50. No component
            // of the white goes past D50, and its chromaticity is unchanged.
            const float s = std::min({96.422f / white.X, 100.0f / white.Y, 82.521f / white.Z});
            QVERIFY(near(w.X, white.X * s) && near(w.Y, white.Y * s) && near(w.Z, white.Z * s));
            QVERIFY(near(set->patches[1].xyz.Z, grey.Z * s));
        }
        LABCol lab{};
        XYZ2Lab(&set->patches[1].xyz, &lab);
        QVERIFY(near(set->patches[1].lab.L, lab.L)); // Lab follows the new XYZ
        XYZCol black{};
        LABCol blackLab{8, 0.5f, 0.5f};
        Lab2XYZ(&blackLab, &black);
        QVERIFY(near(flags.black.Y, black.Y) && near(flags.black.Z, black.Z)); // as found, before scaling
    }

    void scaleWhiteBelowHundred()
    {
        // White measured at Y = 90; target L* 95.
        auto set = makeSet("RGB ", {{{255, 255, 255}, {0, 0, 0}, ""}, {{10, 10, 10}, {0, 0, 0}, ""}}, "XYZ ");
        set->patches[0].xyz = {86.78f, 90.0f, 74.27f};
        set->patches[1].xyz = {20.0f, 21.0f, 17.0f};
        for (int i = 0; i < 2; ++i)
            XYZ2Lab(&set->patches[i].xyz, &set->patches[i].lab);
        DATA_FLAGS flags = noFlags();
        flags.scaleWhite = true;
        flags.lightness = 95;
        CollectData* raw = set.get();
        QCOMPARE(LinData(&raw, &flags), short(0));
        XYZCol target{};
        LABCol l95{95, 0, 0};
        Lab2XYZ(&l95, &target);
        // L* 95 corresponds to Y ≈ 87.62, so t ≈ 0.8762. Every Y is scaled by t · 100 / 90, which
        // takes the grey's 21 to about 20.45.
        const float t = target.Y / 100.0f;
        QVERIFY(std::fabs(t - 0.8762f) < 1e-3f);
        QVERIFY(near(set->patches[1].xyz.Y, 21.0f * t * 100.0f / 90.0f));
        QVERIFY(near(set->patches[0].lab.L, 95.0f, 1e-2f));
    }

    void blackOffsetMapsBlackToZero()
    {
        auto set = makeSet("RGB ", {{{255, 255, 255}, {100, 0, 0}, ""}, {{0, 0, 0}, {10, 0, 0}, ""}, {{99, 99, 99}, {50, 0, 0}, ""}}, "XYZ ");
        DATA_FLAGS flags = noFlags();
        flags.scaleWhite = true;
        flags.lightness = 100;
        flags.blackOffset = true;
        CollectData* raw = set.get();
        QCOMPARE(LinData(&raw, &flags), short(0));
        QVERIFY(near(set->patches[1].xyz.Y, 0.0f));
        QVERIFY(near(set->patches[0].xyz.Y, 100.0f));
        QVERIFY(near(set->patches[0].xyz.X, 96.422f));
        // L* 50 is Y ≈ 18.42. Removing the black offset pulls the grey strictly below that, but
        // keeps it above zero.
        QVERIFY(set->patches[2].xyz.Y < 18.42f && set->patches[2].xyz.Y > 0.0f);
    }

    void stretchLightness()
    {
        auto set = makeSet("RGB ", {{{255, 255, 255}, {95, 1, 1}, ""}, {{128, 128, 128}, {50, 0, 0}, ""}, {{0, 0, 0}, {5, 0, 0}, ""}});
        DATA_FLAGS flags = noFlags();
        flags.stretchLightness = true;
        CollectData* raw = set.get();
        QCOMPARE(LinData(&raw, &flags), short(0));
        // L* is stretched linearly from 5…95 to 0…100. The grey gives (50 − 5) · 100 / 90 = 50, so
        // it stays at 50, and a is unchanged.
        QCOMPARE(set->patches[0].lab.L, 100.0f);
        QCOMPARE(set->patches[1].lab.L, 50.0f);
        QCOMPARE(set->patches[2].lab.L, 0.0f);
        QCOMPARE(set->patches[0].lab.a, 1.0f);

        // The single patch is both the white and the black, so the stretch has no range.
        auto flat = makeSet("RGB ", {{{255, 255, 255}, {50, 0, 0}, ""}});
        raw = flat.get();
        QCOMPARE(LinData(&raw, &flags), short(-32756)); // white and black at one lightness
    }

    void whiteAndBlackPatches_data()
    {
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<float>("blackL");
        QTest::newRow("CMY: first of most ink") << QByteArray("CMY ") << 20.0f;
        QTest::newRow("CMYK one set: darkest") << QByteArray("CMYK") << 10.0f;
        QTest::newRow("RGB: darkest") << QByteArray("RGB ") << 10.0f;
    }
    void whiteAndBlackPatches()
    {
        QFETCH(QByteArray, space);
        QFETCH(float, blackL);
        // Patch 2 is darker than patch 1 but has 99.5 instead of 100 in channel 2. CMY therefore
        // takes patch 1 (L* 20) as black, while CMYK and RGB take the darkest patch, L* 10.
        auto set = makeSet(space.constData(), {{{0, 0, 0, 0}, {90, 0, 0}, ""},
                                               {{100, 100, 100, 0}, {20, 0, 0}, ""},
                                               {{100, 100, 99.5f, 0}, {10, 0, 0}, ""},
                                               {{0, 0, 0, 0}, {92, 0, 0}, ""},
                                               {{0, 0, 0, 0}, {96, 0, 0}, ""}});
        set->patches[3].channels[0] = space == "RGB " ? 255 : 0;
        DATA_FLAGS flags = noFlags();
        flags.stretchLightness = true;
        CollectData* raw = set.get();
        QCOMPARE(LinData(&raw, &flags), short(0));
        XYZCol black{};
        LABCol bl{blackL, 0, 0};
        Lab2XYZ(&bl, &black);
        // flags.black holds the XYZ of whichever patch was chosen as black.
        QVERIFY(near(flags.black.Y, black.Y));
        // The white: the lightest for RGB (96), the last patch without ink otherwise (96 too).
        QVERIFY(near(set->patches[4].lab.L, 100.0f));
    }

    void refusals()
    {
        DATA_FLAGS flags = noFlags();
        flags.scaleWhite = true;
        flags.lightness = 100;
        auto lab = makeSet("Lab ", {{{}, {50, 0, 0}, ""}});
        CollectData* raw = lab.get();
        // A Lab device set and a set with a blank measurement space are each refused with their
        // own status.
        QCOMPARE(LinData(&raw, &flags), short(-32765));
        auto bare = makeSet("RGB ", {{{1, 1, 1}, {50, 0, 0}, ""}}, "    ");
        raw = bare.get();
        QCOMPARE(LinData(&raw, &flags), short(-32766));
        // A CMY chart without paper has no white to scale to.
        auto noPaper = makeSet("CMY ", {{{10, 10, 10}, {80, 0, 0}, ""}});
        raw = noPaper.get();
        QCOMPARE(LinData(&raw, &flags), short(-32756));
        // On refusal the patch's Lab is left as it was.
        QCOMPARE(noPaper->patches[0].lab.L, 80.0f);

        auto ref = rgbChart("Lab ");
        auto meas = makeSet("Lab ", {{{}, {50, 0, 0}, ""}});
        CollectData* r = ref.get();
        CollectData* m = meas.get();
        // A reference and a measurement set with different patch counts are refused by both paired
        // forms.
        QCOMPARE(LinData(&r, &m, &flags), short(-32767));
        QCOMPARE(LinData_neutral(&r, &m, &flags), short(-32767));
        auto three = makeSet("3CLR", {{{1, 1, 1}, {50, 0, 0}, ""}});
        auto threeMeas = makeSet("Lab ", {{{}, {50, 0, 0}, ""}});
        r = three.get();
        m = threeMeas.get();
        // 3CLR is refused, while the same set relabelled 6CLR with six channels is accepted.
        QCOMPARE(LinData(&r, &m, &flags), short(-32765));
        three->deviceSpace = fourcc("6CLR");
        three->channelCount = 6;
        QCOMPARE(LinData(&r, &m, &flags), short(0)); // searched as RGB
    }

    void neutralMapsDeviceWhite()
    {
        auto ref = makeSet("RGB ", {{{250, 250, 250}, {0, 0, 0}, ""}, {{100, 50, 25}, {0, 0, 0}, ""}});
        auto meas = makeSet("XYZ ", {{{}, {0, 0, 0}, ""}, {{}, {0, 0, 0}, ""}}, "    ");
        meas->patches[0].xyz = {86.78f, 90.0f, 74.27f};
        meas->patches[1].xyz = {30.0f, 20.0f, 10.0f};
        for (int i = 0; i < 2; ++i)
            XYZ2Lab(&meas->patches[i].xyz, &meas->patches[i].lab);
        DATA_FLAGS flags = noFlags();
        flags.deviceWhite[0] = flags.deviceWhite[1] = flags.deviceWhite[2] = 255;
        CollectData* r = ref.get();
        CollectData* m = meas.get();
        QCOMPARE(LinData_neutral(&r, &m, &flags), short(0));
        // Device values are scaled by 255 / 250 = 1.02, so 100 becomes 102 and 50 becomes 51, and
        // the measurement set receives the same device values.
        QCOMPARE(ref->patches[1].channels[0], 102.0f);
        QCOMPARE(meas->patches[1].channels[1], 51.0f);
        QCOMPARE(ref->patches[0].channels[2], 255.0f);
        QVERIFY(near(meas->patches[0].xyz.X, 96.422f, 1e-2f) && near(meas->patches[0].xyz.Y, 100.0f));
        // The measured white's Y of 90 is raised to 100, so every Y is divided by 0.9.
        QVERIFY(near(meas->patches[1].xyz.Y, 20.0f / 0.9f));
        // flags.white.Y is expected at 100 · 0.9 / 1.02 ≈ 88.24, which is the measured 90 divided
        // by the 1.02 device scale.
        QVERIFY(near(flags.white.Y, 100.0f * 0.9f / 1.02f));
    }

    void pairIgnoresIgnoredPatches()
    {
        auto ref = makeSet("RGB ", {{{255, 255, 255}, {0, 0, 0}, ""}, {{250, 250, 250}, {0, 0, 0}, ""}, {{0, 0, 0}, {0, 0, 0}, ""}});
        auto meas = makeSet("Lab ", {{{}, {99, 0, 0}, "IGNORE"}, {{}, {90, 2, 2}, ""}, {{}, {5, 0, 0}, ""}});
        DATA_FLAGS flags = noFlags();
        flags.relativeToWhite = true;
        CollectData* r = ref.get();
        CollectData* m = meas.get();
        QCOMPARE(LinData(&r, &m, &flags), short(0));
        // Patch 1, not the brighter ignored patch 0, is the white: it becomes D50.
        QVERIFY(near(meas->patches[1].xyz.X, 96.422f, 1e-2f) && near(meas->patches[1].xyz.Y, 100.0f));
        QVERIFY(near(meas->patches[1].lab.L, 100.0f, 1e-2f));
    }

    void adaptWhite()
    {
        auto ref = rgbChart("Lab ");
        auto meas = rgbChart("Lab ");
        const float whiteY = meas->patches[0].xyz.Y;
        DATA_FLAGS flags = noFlags();
        flags.adaptWhite = true;
        flags.relativeToWhite = true; // adaptWhite comes first
        CollectData* r = ref.get();
        CollectData* m = meas.get();
        QCOMPARE(LinData(&r, &m, &flags), short(0));
        float x = 0, y = 0, Y = 0;
        const XYZCol& w = meas->patches[0].xyz;
        XYZ2xyY(w.X, w.Y, w.Z, &x, &y, &Y);
        QVERIFY(near(x, 0.3457f, 1e-5f) && near(y, 0.3585f, 1e-5f));
        // The white's Y keeps its measured value even though relativeToWhite is also set.
        QVERIFY(near(w.Y, whiteY));
    }

    void idealAndPresetWhite()
    {
        auto ref = rgbChart("Lab ");
        auto meas = rgbChart("Lab ");
        DATA_FLAGS flags = noFlags();
        flags.scaleWhite = true;
        flags.idealWhite = true;
        CollectData* r = ref.get();
        CollectData* m = meas.get();
        QCOMPARE(LinData(&r, &m, &flags), short(0));
        // idealWhite appends two patches to each set, so 3 + 2 = 5.
        QCOMPARE(ref->count, 5);
        QCOMPARE(meas->count, 5);
        QVERIFY(near(meas->patches[0].lab.L, 100.0f, 1e-2f)); // the white reaches L* 100
        QVERIFY(meas->patches[3].xyz.Y > meas->patches[0].xyz.Y); // L* (95 + 100) / 2, scaled up
        QVERIFY(meas->patches[4].xyz.Y > meas->patches[3].xyz.Y);
        // The second appended reference patch carries -1 in channel 0.
        QCOMPARE(ref->patches[4].channels[0], -1.0f);

        auto ref2 = rgbChart("Lab ");
        auto meas2 = rgbChart("Lab ");
        flags = noFlags();
        flags.scaleWhite = true;
        flags.presetWhite = true;
        flags.mapDeviceWhite = true;
        flags.deviceWhite[0] = flags.deviceWhite[1] = flags.deviceWhite[2] = 1.0f;
        r = ref2.get();
        m = meas2.get();
        QCOMPARE(LinData(&r, &m, &flags), short(0));
        // The white forced to 249 and then mapped to 255; L*a*b* (98, 0, 0) scaled to 98.
        QCOMPARE(ref2->patches[0].channels[0], 255.0f);
        // Mapping 249 to 255 scales the grey's 128 to 128 · 255 / 249 ≈ 131.08.
        QVERIFY(std::fabs(ref2->patches[1].channels[1] - 128.0f * 255.0f / 249.0f) < 1e-3f);
        // The measurement set receives the same mapped device value.
        QCOMPARE(meas2->patches[1].channels[1], ref2->patches[1].channels[1]);
        QVERIFY(near(meas2->patches[0].lab.L, 98.0f, 1e-2f));
        QVERIFY(near(meas2->patches[0].lab.a, 0.0f, 1e-2f));
    }
};

QTEST_GUILESS_MAIN(TestProfilingNormalisation)
#include "tst_profiling_normalisation.moc"
