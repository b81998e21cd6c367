/*
 * Tests the spot mixer and the spectrum-to-Lab converter. Each test builds SpSpotProcess models
 * from fixture ramps of PAPER_, GREY_ and BLACK_ tints with mInit. It can set an ideal white paper
 * with mSetPaper, then runs mComputeParams. It passes the models and interleaved per-pixel tints
 * to MixSpots and compares the Lab result with Spectral2XYZLAB applied to known spectra. The tests
 * cover the no-ink and single-ink cases, channel order, covering inks, degenerate models,
 * out-of-range tints, output sizing, and a whole row against the same pixels mixed one at a time.
 */
#include "SpotFixtures.h"

#include "colour/maths/curves/Curves.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/spots/MixSpots.h"
#include "colour/spots/SpSpotProcess.h"
#include "colour/spots/SpectrumLab.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace spotfixture;

namespace {

// Every ramp in these models has five patches, at 0, 25, 50, 75 and 100 percent.
const std::vector<float> kTints{0, 25, 50, 75, 100};

// An ideal paper with reflectance 100 from 300 to 800 nm in 5 nm steps. That is (800 - 300) / 5 +
// 1 = 101 samples, exactly the count the loop fills.
G_COLOR whitePaper()
{
    G_COLOR white{};
    white.spectrum.start = 300;
    white.spectrum.end = 800;
    white.spectrum.step = 5;
    for (int k = 0; k < 101; ++k)
        white.spectrum.values[k] = 100.0;
    return white;
}

// A spot whose paper, grey and black ramps fall from their backgrounds to the given solids.
std::unique_ptr<SpSpotProcess> spot(const Reflectance& solid, const Reflectance& solidOverGrey, bool relative,
                                    const Reflectance& grey = flat(45))
{
    std::vector<G_COLOR> p;
    // The paper background rises by one per sample, 88 at 400 nm to 94 at 460 nm. Each ramp runs
    // from its background at tint 0 to its solid at tint 100.
    addRamp(p, "S", "PAPER_", kTints, [](int w) { return 88.0 + w; }, solid);
    addRamp(p, "S", "GREY_", kTints, grey, solidOverGrey);
    // The black ramp goes from 3 to 4, so these models have little contrast over black.
    addRamp(p, "S", "BLACK_", kTints, flat(3), flat(4));
    std::unique_ptr<SpSpotProcess> m(new SpSpotProcess);
    // A failed mInit or mComputeParams gives nullptr, which every caller checks with QVERIFY
    // before use.
    if (m->mInit(p.data(), static_cast<int>(p.size())) != 0)
        return nullptr;
    // The ideal paper must be set between mInit and mComputeParams so that the computed curves are
    // relative to it.
    if (relative) {
        const G_COLOR white = whitePaper();
        m->mSetPaper(&white, true);
    }
    if (m->mComputeParams() != 0)
        return nullptr;
    return m;
}

std::unique_ptr<SpSpotProcess> orange(bool relative = false)
{
    // On paper this ink rises from 10 at sample 0 to 82 at sample 6. Over grey it rises from 6 to
    // 36.
    return spot([](int w) { return 10.0 + 12.0 * w; }, [](int w) { return 6.0 + 5.0 * w; }, relative);
}

std::unique_ptr<SpSpotProcess> violet(bool relative = false)
{
    // On paper this ink falls from 60 to 12. Over grey it falls from 30 to 6. Its slope is the
    // opposite of orange, so an overprint of the two differs clearly by order.
    return spot([](int w) { return 60.0 - 8.0 * w; }, [](int w) { return 30.0 - 4.0 * w; }, relative);
}

// The reference Lab of a spectrum, computed directly and not through the mixer.
LABCol labOf(const SPECTRUM& s)
{
    XYZCol xyz{0, 0, 0};
    LABCol lab{-1, 0, 0};
    Spectral2XYZLAB(&s, &xyz, &lab);
    return lab;
}

// The spectrum a model's paper curves give at one table entry.
SPECTRUM paperCurveSpectrum(const SpSpotProcess& m, int index)
{
    // Keeps the paper spectrum's grid and replaces the first mUsableWaves values with one entry of
    // each wavelength's paper curve. Dividing by 2.55 maps a table value of 255 to a reflectance
    // of 100.
    SPECTRUM s = m.paperSpectrum;
    for (int w = 0; w < m.mUsableWaves(); ++w)
        s.values[w] = m.paperCurves[w]->tableF[index] / 2.55;
    return s;
}

// The plain Euclidean distance in Lab, used as the tolerance measure in every comparison.
double distance(const LABCol& a, const LABCol& b)
{
    return std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

bool finite(const LABCol& c)
{
    return std::isfinite(c.L) && std::isfinite(c.a) && std::isfinite(c.b);
}

// Mixes a single pixel. The vectors are taken by value so that callers can pass braced lists.
LABCol mixOne(std::vector<SpSpotProcess*> models, std::vector<float> tints)
{
    // The output starts at -7 and a failed call returns L = -99. Both are far from any real
    // colour, so a failure cannot pass a distance check.
    std::vector<LABCol> out(1, LABCol{-7, -7, -7});
    if (MixSpots(models.data(), tints.data(), out, static_cast<short>(models.size()), 1) != 0)
        return LABCol{-99, 0, 0};
    return out[0];
}

} // namespace

class TestOverprint : public QObject
{
    Q_OBJECT

private slots:
    void spectrumLabFollowsTheWeighting_data();
    void spectrumLabFollowsTheWeighting();
    void noInkGivesThePaper();
    void oneSpotGivesItsTintOnPaper_data();
    void oneSpotGivesItsTintOnPaper();
    void orderOfSpotsMatters();
    void flatLayerHidesWhatLiesBeneath();
    void degenerateModelsStayFinite();
    void tintsOutsideTheRange();
    void pixelsAndOutputSize();
    void rowEqualsPixelByPixel();
};

// Each row is a spectral grid and whether SpectrumLab should report it as linear. Only the 20 nm
// row is expected not to be.
void TestOverprint::spectrumLabFollowsTheWeighting_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("linear");
    QTest::newRow("10 nm 380-730") << 380 << 730 << 10 << true;
    QTest::newRow("5 nm 380-780") << 380 << 780 << 5 << true;
    QTest::newRow("10 nm 400-460") << 400 << 460 << 10 << true;
    QTest::newRow("10 nm 360-830") << 360 << 830 << 10 << true;
    QTest::newRow("20 nm 400-700") << 400 << 700 << 20 << false;
}

void TestOverprint::spectrumLabFollowsTheWeighting()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, step);
    QFETCH(bool, linear);
    SPECTRUM s{};
    s.start = start;
    s.end = end;
    s.step = step;
    // The converter is built while every value is still zero. It is then used on spectra whose
    // values change each round, so it may depend only on the grid.
    const SpectrumLab toLab(s);
    QCOMPARE(toLab.isLinear(), linear);
    // A fixed seed keeps the random spectra the same on every run. Round 0 uses a flat 100
    // spectrum so that white is always checked.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> reflectance(0.0, 100.0);
    for (int round = 0; round < 20; ++round) {
        for (int k = 0; k < spectrumSampleCount(s); ++k)
            s.values[k] = round == 0 ? 100.0 : reflectance(random);
        const LABCol expected = labOf(s);
        const LABCol got = toLab.lab(s);
        QVERIFY2(distance(expected, got) < 2e-3,
                 qPrintable(QString("%1 %2 %3 / %4 %5 %6").arg(expected.L).arg(expected.a).arg(expected.b)
                                .arg(got.L).arg(got.a).arg(got.b)));
    }
}

// A tint of 0 and a negative tint (-5) should both leave the paper.
void TestOverprint::noInkGivesThePaper()
{
    auto a = orange();
    auto b = violet();
    QVERIFY(a && b);
    const LABCol paper = labOf(a->paperSpectrum);
    QVERIFY(distance(mixOne({a.get(), b.get()}, {0.0f, -5.0f}), paper) < 1e-3);
    // No spot channels at all.
    std::vector<LABCol> out(3, LABCol{-7, -7, -7});
    SpSpotProcess* models[] = {a.get()};
    // With zero channels and a null tint pointer, all three pixels should still be filled with the
    // first model's paper colour.
    QCOMPARE(MixSpots(models, nullptr, out, 0, 3), short(0));
    for (const LABCol& c : out)
        QVERIFY(distance(c, paper) < 1e-3);
}

// Each tint is paired with the paper-curve table entry the mix is expected to read. A tint of 100
// reads the last entry, 255.
void TestOverprint::oneSpotGivesItsTintOnPaper_data()
{
    QTest::addColumn<bool>("relative");
    QTest::addColumn<float>("tint");
    QTest::addColumn<int>("index");
    for (bool relative : {false, true}) {
        const char* paper = relative ? "ideal paper" : "measured paper";
        QTest::addRow("%s, 100", paper) << relative << 100.0f << 255;
        QTest::addRow("%s, 50", paper) << relative << 50.0f << 127;
        QTest::addRow("%s, 10", paper) << relative << 10.0f << 26;
    }
}

// A single spot at a tint must equal the paper curves' spectrum at that table entry, whether the
// paper was measured or set to ideal white.
void TestOverprint::oneSpotGivesItsTintOnPaper()
{
    QFETCH(bool, relative);
    QFETCH(float, tint);
    QFETCH(int, index);
    auto a = orange(relative);
    QVERIFY(a);
    const LABCol expected = labOf(paperCurveSpectrum(*a, index));
    const LABCol got = mixOne({a.get()}, {tint});
    QVERIFY2(distance(expected, got) < 1e-3, qPrintable(QString::number(distance(expected, got))));
    // The neighbouring entries give a different colour, so the index is the one read.
    QVERIFY(distance(labOf(paperCurveSpectrum(*a, index == 255 ? 250 : index + 1)), got) > 1e-3);
}

// The two calls use the same inks at the same tints, 60 for orange and 80 for violet, and differ
// only in which channel comes first.
void TestOverprint::orderOfSpotsMatters()
{
    auto a = orange();
    auto b = violet();
    const LABCol ab = mixOne({a.get(), b.get()}, {60.0f, 80.0f});
    const LABCol ba = mixOne({b.get(), a.get()}, {80.0f, 60.0f});
    QVERIFY(finite(ab) && finite(ba));
    QVERIFY(distance(ab, ba) > 0.1);
    // An overprint is darker than either ink alone.
    QVERIFY(ab.L < mixOne({a.get()}, {60.0f}).L);
    // With orange at 0 this pixel is violet alone, so the overprint must also be darker than
    // violet by itself.
    QVERIFY(ab.L < mixOne({a.get(), b.get()}, {0.0f, 80.0f}).L);
}

void TestOverprint::flatLayerHidesWhatLiesBeneath()
{
    // Over grey this ink is lighter than on paper, so its exponent is 0 at every wavelength:
    // it gives its own tint on paper whatever lies beneath.
    auto a = orange();
    // The cover ink is 40 on paper and 70 over a grey of 75, so over grey it is lighter than on
    // paper.
    auto cover = spot(flat(40), flat(70), false, flat(75));
    QVERIFY(a && cover);
    // The orange beneath changes from 0 to 100 while the cover stays at 50.
    const LABCol alone = mixOne({a.get(), cover.get()}, {0.0f, 50.0f});
    const LABCol over = mixOne({a.get(), cover.get()}, {100.0f, 50.0f});
    QVERIFY2(distance(alone, over) < 1e-3, qPrintable(QString::number(distance(alone, over))));
}

// The model named same has a grey background equal to its paper background (88 + w), so its paper
// and grey ramps start together. The model named dark is 0 everywhere except its black ramp.
void TestOverprint::degenerateModelsStayFinite()
{
    // Paper equal to the grey background, and inks without contrast over black.
    auto same = spot(flat(30), flat(30), false, [](int w) { return 88.0 + w; });
    auto dark = spot(flat(0), flat(0), false, flat(0));
    QVERIFY(same && dark);
    for (float t : {0.0f, 10.0f, 50.0f, 100.0f}) {
        // Both channel orders are tried, with equal tints and then with complementary tints, so
        // each model is tested as the lower layer and as the upper layer.
        QVERIFY(finite(mixOne({same.get(), dark.get()}, {t, t})));
        QVERIFY(finite(mixOne({dark.get(), same.get()}, {t, 100.0f - t})));
    }
}

void TestOverprint::tintsOutsideTheRange()
{
    auto a = orange();
    auto b = violet();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Above 100, including infinity, a tint should give the same colour as 100. A NaN tint should
    // act as 0.
    QVERIFY(distance(mixOne({a.get()}, {250.0f}), mixOne({a.get()}, {100.0f})) < 1e-6);
    QVERIFY(distance(mixOne({a.get()}, {inf}), mixOne({a.get()}, {100.0f})) < 1e-6);
    QVERIFY(distance(mixOne({a.get(), b.get()}, {nan, 40.0f}), mixOne({a.get(), b.get()}, {0.0f, 40.0f})) < 1e-6);
    // A channel without a model takes no part.
    QVERIFY(distance(mixOne({a.get(), nullptr}, {30.0f, 90.0f}), mixOne({a.get()}, {30.0f})) < 1e-6);
}

// Tints are laid out pixel by pixel, one value per channel: {0,0}, {100,0}, {0,100}, {40,60}.
void TestOverprint::pixelsAndOutputSize()
{
    auto a = orange();
    auto b = violet();
    SpSpotProcess* models[] = {a.get(), b.get()};
    const std::vector<float> tints{0, 0, 100, 0, 0, 100, 40, 60};
    std::vector<LABCol> out(3, LABCol{-7, -7, -7});
    // Four pixels asked, three places: only three are written.
    QCOMPARE(MixSpots(models, tints.data(), out, 2, 4), short(0));
    QVERIFY(distance(out[0], labOf(a->paperSpectrum)) < 1e-3);
    QVERIFY(distance(out[1], mixOne({a.get(), b.get()}, {100, 0})) < 1e-6);
    QVERIFY(distance(out[2], mixOne({a.get(), b.get()}, {0, 100})) < 1e-6);
    std::vector<LABCol> untouched(2, LABCol{-7, -7, -7});
    // Zero pixels must return success and leave the output alone.
    QCOMPARE(MixSpots(models, tints.data(), untouched, 2, 0), short(0));
    QCOMPARE(untouched[0].L, -7.0f);
    SpSpotProcess* none[] = {nullptr};
    // A single null model must return -1, and the second output entry must stay unwritten.
    QCOMPARE(MixSpots(none, tints.data(), untouched, 1, 2), short(-1));
    QCOMPARE(untouched[1].L, -7.0f);
}

void TestOverprint::rowEqualsPixelByPixel()
{
    // Pixels of one row share the layers of equal tints; each still mixes on its own.
    auto a = orange(true);
    auto b = violet(true);
    SpSpotProcess* models[] = {a.get(), b.get()};
    std::vector<float> tints;
    // Channel 0 covers 0 to 110 and channel 1 covers -10 to 90, so the row includes out-of-range
    // tints and repeated values. For p = 3 the tints are 105 and 80. For p = 4 they are 25 and 0.
    for (int p = 0; p < 60; ++p) {
        tints.push_back(static_cast<float>((p * 7) % 23) * 5.0f);
        tints.push_back(static_cast<float>((p * 3) % 11) * 10.0f - 10.0f);
    }
    // The row output has exactly 60 entries, one per pixel, so no pixel is dropped.
    std::vector<LABCol> row(60);
    QCOMPARE(MixSpots(models, tints.data(), row, 2, 60), short(0));
    for (int p = 0; p < 60; ++p) {
        const LABCol one = mixOne({a.get(), b.get()}, {tints[2 * p], tints[2 * p + 1]});
        QCOMPARE(row[static_cast<std::size_t>(p)].L, one.L);
        QCOMPARE(row[static_cast<std::size_t>(p)].a, one.a);
        QCOMPARE(row[static_cast<std::size_t>(p)].b, one.b);
    }
}

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestOverprint)
#include "tst_overprint.moc"
