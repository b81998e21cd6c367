/*
 * Tests SpSpotProcess, the per-spot model that turns measured patches into per-sample tint curves.
 * Patches built from fixture ramps over paper, grey and black grounds go to mInit. mComputeParams
 * then builds paper, grey and black Curves for each spectral sample, along with the paper, grey
 * and solid values and the default opacity. mIncOpacity and mSetPaper change the inputs to a later
 * computation. The tests check spectrum validation, fidelity to measured points, grounds derived
 * from paper, failure codes, how the opacity factor reshapes and blends curves, and that tables
 * stay finite within 0..255.
 */
#include "SpotFixtures.h"

#include "colour/maths/curves/Curves.h"
#include "colour/spots/SpSpotProcess.h"
#include "colour/spots/SpotTint.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace spotfixture;

namespace {

// Five tint points, so each measured ramp gives control points at 0, 25, 50, 75 and 100.
const std::vector<float> kTints{0, 25, 50, 75, 100};

// Paper 88.7 + w, solid on paper 10 + 12 w, so the solid is lightest at the last sample.
double paperAt(int w) { return 88.7 + w; }
double solidAt(int w) { return 10.0 + 12.0 * w; }
// Grey ground and solid over grey per sample w; at w = 2 the grey is 46 and the solid over it is
// 20.
double greyAt(int w) { return 45.0 + 0.5 * w; }
double solidOverGreyAt(int w) { return 8.0 + 6.0 * w; }
// Black is flat at 3 while the solid over black grows slowly, so the default opacity at sample w
// is (4 + 0.5 w) / (10 + 12 w).
double blackAt(int) { return 3.0; }
double solidOverBlackAt(int w) { return 4.0 + 0.5 * w; }

// All three grounds for ORANGE, each ramp sharing the same tint list.
std::vector<G_COLOR> fullRamps(const std::vector<float>& tints = kTints)
{
    std::vector<G_COLOR> p;
    addRamp(p, "ORANGE", "PAPER_", tints, paperAt, solidAt);
    addRamp(p, "ORANGE", "GREY_", tints, greyAt, solidOverGreyAt);
    addRamp(p, "ORANGE", "BLACK_", tints, blackAt, solidOverBlackAt);
    return p;
}

// Only the paper ramp, which leaves grey and black for the model to derive.
std::vector<G_COLOR> paperOnly(const std::vector<float>& tints = kTints)
{
    std::vector<G_COLOR> p;
    addRamp(p, "ORANGE", "PAPER_", tints, paperAt, solidAt);
    return p;
}

// A failing QCOMPARE here returns only from this helper: the test is marked failed, but the caller
// carries on.
void compute(SpSpotProcess& m, const std::vector<G_COLOR>& patches)
{
    QCOMPARE(m.mInit(patches.data(), static_cast<int>(patches.size())), short(0));
    QCOMPARE(m.mComputeParams(), short(0));
}

// True only when both curves exist and every entry of their float tables matches exactly.
bool sameTables(const Curves* a, const Curves* b)
{
    return a && b && std::equal(a->tableF, a->tableF + kTintTableSize, b->tableF);
}

// Curve values come back through a float table scaled by 2.55.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-4;
}

void checkFinite(const SpSpotProcess& m)
{
    // Walks every usable sample and each of its three curves; a null curve, or any entry that is
    // not finite or lies outside 0..255, fails.
    for (int w = 0; w < m.mUsableWaves(); ++w) {
        for (const Curves* c : {m.paperCurves[w], m.greyCurves[w], m.blackCurves[w]}) {
            QVERIFY(c);
            for (int i = 0; i < kTintTableSize; ++i)
                QVERIFY2(std::isfinite(c->tableF[i]) && c->tableF[i] >= 0.0f && c->tableF[i] <= 255.0f,
                         qPrintable(QString("sample %1 entry %2: %3").arg(w).arg(i).arg(c->tableF[i])));
        }
    }
    QVERIFY(std::isfinite(m.mGetDefaultOpacity()) && m.mGetDefaultOpacity() >= 0.0f);
}

} // namespace

class TestSpotModel : public QObject
{
    Q_OBJECT

private slots:
    void tintIndex_data();
    void tintIndex();
    void initStatus_data();
    void initStatus();
    void measuredRampsAreFollowed();
    void defaultOpacityTakesFirstLightestSample();
    void missingRampsAreMadeFromPaper();
    void computationFailures();
    void opacityZeroEqualsPlainComputation();
    void repeatedOpacityDoesNotAccumulate();
    void opacityStretchReadsShiftedTints_data();
    void opacityStretchReadsShiftedTints();
    void opacityBlendsGreyTowardsPaper();
    void substitutePaperMakesRampRelative();
    void outlandishFactorsStayInRange_data();
    void outlandishFactorsStayInRange();
    void rampsLongerThanACurveKeepTheirStart();
};

void TestSpotModel::tintIndex_data()
{
    QTest::addColumn<double>("tint");
    QTest::addColumn<int>("index");
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("10") << 10.0 << 26;
    QTest::newRow("25") << 25.0 << 64;
    QTest::newRow("30") << 30.0 << 77;
    QTest::newRow("50") << 50.0 << 127;
    QTest::newRow("70") << 70.0 << 179;
    QTest::newRow("90") << 90.0 << 229;
    QTest::newRow("100") << 100.0 << 255;
    // Out-of-range tints clamp to the ends of the table: NaN maps to 0 and infinity to 255.
    QTest::newRow("above the table") << 180.0 << 255;
    QTest::newRow("negative") << -20.0 << 0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 255;
}

void TestSpotModel::tintIndex()
{
    QFETCH(double, tint);
    QFETCH(int, index);
    QCOMPARE(tintTableIndex(tint), index);
}

void TestSpotModel::initStatus_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("waves");
    // The wave count is (end − start) / step + 1. Here 595 / 5 + 1 = 120 is accepted, while 121 is
    // refused with -2. Backwards gives (400 − 500) / 10 + 1 = -9 with -1.
    QTest::newRow("120 samples") << 380 << 380 + 119 * 5 << 5 << 0 << 120;
    QTest::newRow("121 samples") << 380 << 380 + 120 * 5 << 5 << -2 << 121;
    QTest::newRow("backwards") << 500 << 400 << 10 << -1 << -9;
    // A zero step, or no spectrum at all, gives -1 and no waves.
    QTest::newRow("no step") << 400 << 700 << 0 << -1 << 0;
    QTest::newRow("no spectrum") << 0 << 0 << 0 << -1 << 0;
}

void TestSpotModel::initStatus()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, step);
    QFETCH(int, status);
    QFETCH(int, waves);
    std::vector<G_COLOR> p = paperOnly();
    p[0].spectrum.start = start;
    p[0].spectrum.end = end;
    p[0].spectrum.step = step;
    SpSpotProcess m;
    QCOMPARE(m.mInit(p.data(), static_cast<int>(p.size())), short(status));
    QCOMPARE(m.waveCount, waves);
    // patchCount is set even when the spectrum is refused.
    QCOMPARE(m.patchCount, static_cast<int>(p.size()));
    // mUsableWaves must stay within the sample array whatever waveCount holds, including -9 and
    // 121.
    QVERIFY(m.mUsableWaves() >= 0 && m.mUsableWaves() <= kSpectrumSamples);
    if (status == 0) {
        QCOMPARE(m.mComputeParams(), short(0));
        // Index 119 is the last of the 120 samples, and all three curves must exist there.
        QVERIFY(m.paperCurves[119] && m.greyCurves[119] && m.blackCurves[119]);
    }
}

void TestSpotModel::measuredRampsAreFollowed()
{
    SpSpotProcess m;
    compute(m, fullRamps());
    QCOMPARE(m.mUsableWaves(), kWaves);
    // Without mIncOpacity the opacity factor is 1.
    QCOMPARE(m.opacityFactor, 1.0f);
    for (int w = 0; w < kWaves; ++w) {
        // Up to the first control point the table holds the first value cut to a whole percent.
        QVERIFY(near(m.paperSpectrum.values[w], std::trunc(paperAt(w))));
        QVERIFY(near(m.greyBackground.values[w], std::trunc(greyAt(w))));
        // Solid values come back exact, unlike the paper and grey values, which are cut to a whole
        // percent.
        QVERIFY(std::abs(m.solidOnPaper.values[w] - solidAt(w)) < 1e-4);
        QVERIFY(std::abs(m.solidOverBlack.values[w] - solidOverBlackAt(w)) < 1e-4);
        QVERIFY(std::abs(curveValueAt(*m.greyCurves[w], 100.0) - solidOverGreyAt(w)) < 1e-4);
        // Between the ends the curves pass through the measured points.
        for (float t : {25.0f, 50.0f, 75.0f}) {
            // Interior points lie within 0.6 of the straight line from paper to solid; at w = 0
            // and t = 50 that is (88.7 + 10) / 2 = 49.35.
            QVERIFY(std::abs(curveValueAt(*m.paperCurves[w], t) - (paperAt(w) + (solidAt(w) - paperAt(w)) * t / 100)) < 0.6);
            QVERIFY(std::abs(curveValueAt(*m.greyCurves[w], t) -
                             (greyAt(w) + (solidOverGreyAt(w) - greyAt(w)) * t / 100)) < 0.6);
        }
        // One control point per measured tint, with x equal to the tint itself.
        QCOMPARE(int(m.paperCurves[w]->ctrlCount), 5);
        QCOMPARE(m.paperCurves[w]->ctrlX[2], 50.0f);
    }
    QCOMPARE(m.paperSpectrum.start, kStart);
    QCOMPARE(m.paperSpectrum.step, kStep);
    // The solid is lightest at the last sample.
    QVERIFY(std::abs(m.mGetDefaultOpacity() - static_cast<float>(solidOverBlackAt(6) / solidAt(6))) < 1e-5f);
    // The model's reference patch is the paper patch at tint 0.
    QCOMPARE(QByteArray(m.reference.control), QByteArray("PAPER_0"));
}

void TestSpotModel::defaultOpacityTakesFirstLightestSample()
{
    std::vector<G_COLOR> p;
    addRamp(p, "FLAT", "PAPER_", kTints, flat(90), flat(40));
    addRamp(p, "FLAT", "BLACK_", kTints, flat(3), [](int w) { return 5.0 + w; });
    SpSpotProcess m;
    compute(m, p);
    // Every solid sample is equally light at 40, so the first sample wins, giving 5/40.
    QVERIFY(std::abs(m.mGetDefaultOpacity() - 5.0f / 40.0f) < 1e-5f);

    // A solid darker over black than nothing at all gives 0, never a negative opacity.
    std::vector<G_COLOR> q;
    addRamp(q, "ODD", "PAPER_", kTints, flat(90), flat(40));
    addRamp(q, "ODD", "BLACK_", kTints, flat(3), flat(-5));
    SpSpotProcess n;
    compute(n, q);
    QCOMPARE(n.mGetDefaultOpacity(), 0.0f);
}

void TestSpotModel::missingRampsAreMadeFromPaper()
{
    SpSpotProcess m;
    compute(m, paperOnly());
    for (int w = 0; w < kWaves; ++w) {
        const Curves& black = *m.blackCurves[w];
        const Curves& grey = *m.greyCurves[w];
        // The derived black ramp has five points like the paper ramp and starts at 2.
        QCOMPARE(int(black.ctrlCount), 5);
        QCOMPARE(black.ctrlY[0], 2.0f);
        QVERIFY(near(curveValueAt(black, 0.0), 2.0));
        const float solid = static_cast<float>(solidAt(w));
        // Solid over black is the paper solid divided by 20; at w = 0 that is 10 / 20 = 0.5.
        QVERIFY(std::abs(m.solidOverBlack.values[w] - solid / 20.0f) < 1e-4);
        // Grey lies a third of the way from black to paper.
        for (int j = 0; j < 5; ++j) {
            const float py = m.paperCurves[w]->ctrlY[j];
            const float by = black.ctrlY[j];
            QVERIFY(std::abs(grey.ctrlY[j] - (by + (py - by) / 3.0f)) < 1e-4f);
            QCOMPARE(grey.ctrlX[j], kTints[static_cast<std::size_t>(j)]);
        }
        // The grey background is the derived grey at tint 0, cut to a whole percent: at w = 0, 2 +
        // 86.7 / 3 = 30.9 becomes 30.
        QVERIFY(near(m.greyBackground.values[w], std::trunc(2.0 + (static_cast<float>(paperAt(w)) - 2.0f) / 3.0)));
    }

    // One paper patch makes one point of each kind.
    std::vector<G_COLOR> one{patch("SOLO", "PAPER_", 100, flat(30))};
    SpSpotProcess s;
    compute(s, one);
    // A single paper patch still yields one-point grey and black curves, with black again at 2.
    QCOMPARE(int(s.paperCurves[0]->ctrlCount), 1);
    QCOMPARE(int(s.blackCurves[0]->ctrlCount), 1);
    QCOMPARE(int(s.greyCurves[0]->ctrlCount), 1);
    QCOMPARE(s.blackCurves[0]->ctrlY[0], 2.0f);
}

void TestSpotModel::computationFailures()
{
    // Patches without a paper ramp, and no patches at all.
    std::vector<G_COLOR> p;
    // A grey ramp plus an unnamed patch, but no paper: mInit accepts it, yet computation and
    // opacity both return -2.
    addRamp(p, "GREYONLY", "GREY_", kTints, greyAt, solidOverGreyAt);
    p.push_back(patch("GREYONLY", "", 0, flat(50)));
    SpSpotProcess m;
    QCOMPARE(m.mInit(p.data(), static_cast<int>(p.size())), short(0));
    QCOMPARE(m.mComputeParams(), short(-2));
    QCOMPARE(m.mIncOpacity(10), short(-2));

    SpSpotProcess empty;
    // mInit accepts an empty patch list, but computation fails; a model that was never initialised
    // fails the same way.
    QCOMPARE(empty.mInit(nullptr, 0), short(0));
    QCOMPARE(empty.mComputeParams(), short(-2));

    SpSpotProcess never;
    QCOMPARE(never.mComputeParams(), short(-2));
}

void TestSpotModel::opacityZeroEqualsPlainComputation()
{
    SpSpotProcess a, b;
    compute(a, fullRamps());
    compute(b, fullRamps());
    // A change of 0 percent keeps the factor at 1 and leaves every table and the default opacity
    // as first computed.
    QCOMPARE(b.mIncOpacity(0.0f), short(0));
    QCOMPARE(b.opacityFactor, 1.0f);
    for (int w = 0; w < kWaves; ++w) {
        QVERIFY(sameTables(a.paperCurves[w], b.paperCurves[w]));
        QVERIFY(sameTables(a.greyCurves[w], b.greyCurves[w]));
        QVERIFY(sameTables(a.blackCurves[w], b.blackCurves[w]));
    }
    QCOMPARE(a.mGetDefaultOpacity(), b.mGetDefaultOpacity());
}

void TestSpotModel::repeatedOpacityDoesNotAccumulate()
{
    SpSpotProcess once, twice;
    compute(once, fullRamps());
    compute(twice, fullRamps());
    // The factor is 1 + percent / 100, applied to the measured curves rather than on top of an
    // earlier change, so 30 gives 1.3 however often it is called.
    QCOMPARE(once.mIncOpacity(30.0f), short(0));
    QCOMPARE(twice.mIncOpacity(30.0f), short(0));
    QCOMPARE(twice.mIncOpacity(30.0f), short(0));
    QCOMPARE(once.opacityFactor, 1.3f);
    QCOMPARE(twice.opacityFactor, 1.3f);
    for (int w = 0; w < kWaves; ++w)
        QVERIFY(sameTables(once.paperCurves[w], twice.paperCurves[w]));
}

void TestSpotModel::opacityStretchReadsShiftedTints_data()
{
    QTest::addColumn<float>("percent");
    QTest::addColumn<QVector<int>>("indices");
    // Five paper points (t = 5): the k-th point reads the factor-1 table at trunc(i * 255 / 4).
    QTest::newRow("factor 1.5") << 50.0f << QVector<int>{0, 0, 63, 63, 127};
    QTest::newRow("factor 0.5") << -50.0f << QVector<int>{0, 0, 63, 127, 127};
    QTest::newRow("factor 1.2") << 20.0f << QVector<int>{0, 0, 63, 127, 191};
}

void TestSpotModel::opacityStretchReadsShiftedTints()
{
    QFETCH(float, percent);
    QFETCH(QVector<int>, indices);
    SpSpotProcess plain, stretched;
    compute(plain, paperOnly());
    compute(stretched, paperOnly());
    QCOMPARE(stretched.mIncOpacity(percent), short(0));
    for (int w = 0; w < kWaves; ++w) {
        for (int k = 0; k < 5; ++k) {
            // Stretched control points are read from the unstretched 16-bit table divided by 2.55,
            // while their x positions stay at the measured tints.
            const float expected = static_cast<float>(plain.paperCurves[w]->table16[indices[k]] / 2.55);
            QCOMPARE(stretched.paperCurves[w]->ctrlY[k], expected);
            QCOMPARE(stretched.paperCurves[w]->ctrlX[k], kTints[static_cast<std::size_t>(k)]);
        }
    }
}

void TestSpotModel::opacityBlendsGreyTowardsPaper()
{
    SpSpotProcess m;
    compute(m, fullRamps());
    const float before = m.mGetDefaultOpacity();
    QCOMPARE(m.mIncOpacity(50.0f), short(0));
    for (int w = 0; w < kWaves; ++w) {
        for (int k = 0; k < 5; ++k) {
            const float tint = kTints[static_cast<std::size_t>(k)];
            // The blend weight grows with tint, as 1.5 × tint × opacity / 100, using the opacity
            // from before this call. With 7/82 from fullRamps, the weight at tint 100 is about
            // 0.128.
            const float e = 1.5f * tint * before / 100.0f;
            const double v = static_cast<float>(greyAt(w) + (solidOverGreyAt(w) - greyAt(w)) * tint / 100.0);
            const float py = m.paperCurves[w]->ctrlY[k];
            // Each grey control point moves from the measured grey towards the already stretched
            // paper by weight e.
            QVERIFY(std::abs(m.greyCurves[w]->ctrlY[k] - static_cast<float>(e * py + (1.0 - e) * v)) < 1e-4f);
        }
    }
    // The next computation blends with the opacity this one left.
    QVERIFY(m.mGetDefaultOpacity() != before);
}

void TestSpotModel::substitutePaperMakesRampRelative()
{
    G_COLOR white{};
    // An ideal white of 100 from 300 to 800 in steps of 5, which gives (800 − 300) / 5 + 1 = 101
    // values.
    white.spectrum.start = 300;
    white.spectrum.end = 800;
    white.spectrum.step = 5;
    for (int k = 0; k < 101; ++k)
        white.spectrum.values[k] = 100.0;

    SpSpotProcess m;
    const std::vector<G_COLOR> p = fullRamps();
    QCOMPARE(m.mInit(p.data(), static_cast<int>(p.size())), short(0));
    // Set after mInit and before mComputeParams, so that computation uses the substitute paper.
    m.mSetPaper(&white, true);
    QCOMPARE(m.mComputeParams(), short(0));
    for (int w = 0; w < kWaves; ++w) {
        QVERIFY(std::abs(m.paperCurves[w]->ctrlY[0] - 100.0f) < 1e-3f);
        // Paper curves are rescaled against the substitute as solid × 100 / paper: at w = 0 that
        // is 10 × 100 / 88.7 ≈ 11.27, while tint 0 becomes 100.
        QVERIFY(std::abs(m.paperCurves[w]->ctrlY[4] - static_cast<float>(solidAt(w) * 100.0 / paperAt(w))) < 1e-3f);
        QVERIFY(std::abs(m.paperSpectrum.values[w] - 100.0) <= 1.0);
        // Grey and black stay as measured.
        QCOMPARE(m.greyCurves[w]->ctrlY[0], static_cast<float>(greyAt(w)));
        QCOMPARE(m.blackCurves[w]->ctrlY[4], static_cast<float>(solidOverBlackAt(w)));
    }
    // Taken out of force, the measured paper comes back.
    m.mSetPaper(nullptr, false);
    QCOMPARE(m.mComputeParams(), short(0));
    // Recomputing restores the measured paper, cut to a whole percent as before.
    QVERIFY(near(m.paperSpectrum.values[0], std::trunc(paperAt(0))));
}

void TestSpotModel::outlandishFactorsStayInRange_data()
{
    QTest::addColumn<float>("percent");
    QTest::addColumn<bool>("single");
    // Infinite and NaN percentages are included, for both the full ramps and the single paper
    // patch.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (bool single : {false, true}) {
        const char* tag = single ? "one paper patch" : "full ramps";
        QTest::addRow("%s, factor 2.5", tag) << 150.0f << single;
        QTest::addRow("%s, factor 10001", tag) << 1.0e6f << single;
        QTest::addRow("%s, negative factor", tag) << -500.0f << single;
        QTest::addRow("%s, infinite factor", tag) << inf << single;
        QTest::addRow("%s, factor not a number", tag) << nan << single;
        QTest::addRow("%s, factor 0.9", tag) << -10.0f << single;
    }
}

void TestSpotModel::outlandishFactorsStayInRange()
{
    QFETCH(float, percent);
    QFETCH(bool, single);
    SpSpotProcess m;
    // The single case pairs one paper point with a three-point grey ramp and no black ramp, so
    // blending mixes curves of different lengths.
    const std::vector<G_COLOR> p = single ? std::vector<G_COLOR>{patch("SOLO", "PAPER_", 100, flat(30)),
                                                               patch("SOLO", "GREY_", 0, flat(20)),
                                                               patch("SOLO", "GREY_", 50, flat(15)),
                                                               patch("SOLO", "GREY_", 100, flat(10))}
                                          : fullRamps();
    compute(m, p);
    // Every factor is accepted with 0, and checkFinite then requires all tables to stay finite
    // within 0..255.
    QCOMPARE(m.mIncOpacity(percent), short(0));
    checkFinite(m);
}

void TestSpotModel::rampsLongerThanACurveKeepTheirStart()
{
    std::vector<float> tints;
    // 150 evenly spaced tints from 0 to 100.
    for (int k = 0; k < 150; ++k)
        tints.push_back(static_cast<float>(k) * 100.0f / 149.0f);
    std::vector<G_COLOR> p = paperOnly(tints);
    addRamp(p, "ORANGE", "GREY_", {0, 100}, greyAt, solidOverGreyAt);
    SpSpotProcess m;
    compute(m, p);
    // The paper curve holds 101 control points, the first 101 measured ones rather than a
    // resampling, so point 100 sits at x = tints[100] = 10000 / 149 ≈ 67.1.
    QCOMPARE(int(m.paperCurves[0]->ctrlCount), 101);
    QCOMPARE(m.paperCurves[0]->ctrlX[100], tints[100]);
    // A grey ramp longer than the black one while the factor blends them.
    QCOMPARE(m.mIncOpacity(25.0f), short(0));
    checkFinite(m);
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestSpotModel)
#include "tst_spotmodel.moc"
