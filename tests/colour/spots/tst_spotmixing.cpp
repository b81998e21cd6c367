/*
 * Exercises spot-ink mixing through SpotListIF. initTestCase writes one spot file to a temporary
 * directory, and each test loads it afresh. A test chooses absolute or relative paper, prepares
 * named spots with mMixSpotsInit, then mixes tint buffers into Lab or RGB pixels with mMixSpots.
 * Results are checked against the prepared SpSpotProcess models, against lists holding a single
 * spot, and against an independent Little CMS Lab-to-sRGB transform. The tests also cover the
 * 16-bit Lab word encoding, unknown names, empty or broken preparation, deleted spots, concurrent
 * mixing on one list and process channels under a spot.
 */
#include "SpotFixtures.h"

#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/spots/LabWords.h"
#include "colour/spots/SpSpotProcess.h"
#include "colour/spots/SpotList.h"

#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace spotfixture;

namespace {

// Three tint points per ramp, 0, 50 and 100 percent, shared by every ramp written in initTestCase.
const std::vector<float> kTints{0, 50, 100};

// Euclidean distance in Lab, the scale for every closeness check in these tests.
double distance(const LABCol& a, const LABCol& b)
{
    return std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

// Converts a spectrum to Lab with the library's own Spectral2XYZLAB, so a mix can be compared with
// a model's paper spectrum.
LABCol labOf(const SPECTRUM& s)
{
    XYZCol xyz{0, 0, 0};
    LABCol lab{-1, 0, 0};
    Spectral2XYZLAB(&s, &xyz, &lab);
    return lab;
}

// Lab to sRGB 0..255 through Little CMS directly.
RGBCol srgbOf(const LABCol& lab)
{
    // A Lab v4 and sRGB profile pair and a relative-colorimetric transform are built and freed on
    // every call; nothing is kept between pixels.
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(labProfile, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const double in[3] = {lab.L, lab.a, lab.b};
    double out[3] = {0, 0, 0};
    cmsDoTransform(t, in, out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(labProfile);
    // Each channel is clamped to 0..1 before scaling, so out-of-gamut Lab yields 0 or 255 rather
    // than leaving the RGB range; 1.2 becomes 255.
    auto clamp = [](double v) { return static_cast<float>(std::min(1.0, std::max(0.0, v)) * 255.0); };
    return {clamp(out[0]), clamp(out[1]), clamp(out[2])};
}

} // namespace

// Qt Test runs each private slot as a test, with initTestCase first; a slot ending in _data feeds
// rows to the slot of the same name without it.
class TestSpotMixing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void labWords_data();
    void labWords();
    void relativeMixingUsesIdealPaper();
    void preparationStopsAtUnknownNames();
    void emptyPreparation();
    void mixesOnlyTheGivenChannels();
    void rgbFollowsTheTarget_data();
    void rgbFollowsTheTarget();
    void sharedListMixesFromManyThreads();
    void deletedSpotIsNotReachedAgain();
    void processChannelsUnderTheSpots();

private:
    // Loads the shared spot file, sets relative or absolute paper, then prepares the given names.
    // Returns null if loading fails, and reports the preparation status only when a pointer is
    // given.
    std::unique_ptr<SpotListIF> makeList(bool relative, std::vector<const char*> names, short* status = nullptr,
                                         const char* target = "");
    // Lives as long as the test object, so the spot file and the profiles written into it remain
    // for later test functions.
    QTemporaryDir dir;
    QString listPath;
};

void TestSpotMixing::initTestCase()
{
    QVERIFY(dir.isValid());
    std::vector<G_COLOR> p;
    // ORANGE gets paper, grey and black ramps, while BLUE gets only a paper ramp and leaves its
    // other grounds to the model. ORANGE comes first in the file, and the tests read the two
    // models at indices 0 and 1.
    addRamp(p, "ORANGE", "PAPER_", kTints, [](int w) { return 88.0 + w; }, [](int w) { return 10.0 + 12.0 * w; });
    addRamp(p, "ORANGE", "GREY_", kTints, flat(45), [](int w) { return 6.0 + 5.0 * w; });
    addRamp(p, "ORANGE", "BLACK_", kTints, flat(3), flat(4));
    addRamp(p, "BLUE", "PAPER_", kTints, [](int w) { return 88.0 + w; }, [](int w) { return 60.0 - 8.0 * w; });
    listPath = dir.filePath("mix.CIE");
    QVERIFY(writeSpotFile(listPath, p));
}

std::unique_ptr<SpotListIF> TestSpotMixing::makeList(bool relative, std::vector<const char*> names, short* status,
                                                     const char* target)
{
    short error = -1;
    // The error code starts at -1, so only an explicit 0 from createSpotList counts as a
    // successful load.
    std::unique_ptr<SpotListIF> list(SpotListIF::createSpotList(listPath.toStdString(), &error));
    if (error != 0)
        return nullptr;
    // Relative mode is set before mMixSpotsInit because preparation computes the models;
    // relativeMixingUsesIdealPaper expects substituteInForce to follow this flag.
    list->mMixSpotsRelativeRI(relative);
    // An empty name list passes a count of 0 with a possibly null data pointer; emptyPreparation
    // expects this to return 0.
    const short s = list->mMixSpotsInit(names.data(), static_cast<short>(names.size()), target);
    if (status)
        *status = s;
    return list;
}

void TestSpotMixing::labWords_data()
{
    QTest::addColumn<float>("L");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    QTest::addColumn<QVector<int>>("words");
    // The expected words imply L × 655.35 and (a + 128) × 256, truncated and clamped to 0..65535.
    // For example, 50 × 655.35 = 32767.5 becomes 32767, and (-0.5 + 128) × 256 = 32640.
    QTest::newRow("white") << 100.0f << 0.0f << 0.0f << QVector<int>{65535, 32768, 32768};
    QTest::newRow("ends of a and b") << 0.0f << -128.0f << 127.99609375f << QVector<int>{0, 0, 65535};
    QTest::newRow("truncated") << 50.0f << -0.5f << 1.0f << QVector<int>{32767, 32640, 33024};
    QTest::newRow("beyond the ranges") << 150.0f << -300.0f << 300.0f << QVector<int>{65535, 0, 65535};
    // NaN encodes as zero in every channel: L gives 0, and a and b give the neutral 32768.
    QTest::newRow("not numbers") << std::nanf("") << std::nanf("") << -std::nanf("") << QVector<int>{0, 32768, 32768};
}

void TestSpotMixing::labWords()
{
    QFETCH(float, L);
    QFETCH(float, a);
    QFETCH(float, b);
    QFETCH(QVector<int>, words);
    // Every word starts at 1, which matches no expected word, so a word the encoder leaves
    // unwritten fails the comparison.
    std::uint16_t w[3] = {1, 1, 1};
    encodeLabWords(LABCol{L, a, b}, w);
    QCOMPARE(QVector<int>({w[0], w[1], w[2]}), words);
    const LABCol back = decodeLabWords(w);
    // The round trip is checked only for finite in-range input, because clamped or NaN values
    // cannot come back. Each tolerance sits just above one step: 1/655.35 ≈ 0.0015 for L and 1/256
    // ≈ 0.0039 for a and b.
    if (std::isfinite(L) && L >= 0 && L <= 100 && a >= -128 && b <= 127.99609375f) {
        QVERIFY(std::abs(back.L - L) < 0.002f);
        QVERIFY(std::abs(back.a - a) < 0.004f);
        QVERIFY(std::abs(back.b - b) < 0.004f);
    }
}

void TestSpotMixing::relativeMixingUsesIdealPaper()
{
    // One channel at zero tint, so the mix is the paper itself.
    const std::vector<float> none{0.0f};
    std::vector<LABCol> out(1);
    for (bool relative : {false, true}) {
        auto list = makeList(relative, {"orange"});
        QVERIFY(list);
        const auto* model = static_cast<SpSpotProcess*>(list->mGetSpotProcess(0));
        QCOMPARE(model->substituteInForce, relative);
        QVERIFY(model->computed);
        QCOMPARE(list->mMixSpots(1, none.data(), 3, out), short(0));
        // With zero ink the mix reproduces the model's paper spectrum in either mode. Only in
        // relative mode is that paper the ideal white 100, 0, 0; the measured paper lies more than
        // 1 away from it.
        QVERIFY(distance(out[0], labOf(model->paperSpectrum)) < 1e-3);
        if (relative)
            QVERIFY(distance(out[0], LABCol{100, 0, 0}) < 0.05);
        else
            QVERIFY(distance(out[0], LABCol{100, 0, 0}) > 1.0);
    }
}

void TestSpotMixing::preparationStopsAtUnknownNames()
{
    const std::vector<float> tints{40.0f, 0.0f};
    const std::vector<float> both{40.0f, 70.0f};
    std::vector<LABCol> lab(1, LABCol{-7, -7, -7});
    std::vector<RGBCol> rgb(1, RGBCol{-7, -7, -7});

    short status = 1;
    // Names match regardless of case. An unknown first name leaves the later names unprepared, yet
    // mMixSpotsInit still returns 0. Mixing then returns -1 and leaves the -7 markers in the
    // outputs untouched.
    auto none = makeList(true, {"Cyan", "orange"}, &status);
    QCOMPARE(status, short(0));
    QVERIFY(!static_cast<SpSpotProcess*>(none->mGetSpotProcess(0))->computed);
    QCOMPARE(none->mMixSpots(2, tints.data(), 3, lab), short(-1));
    QCOMPARE(none->mMixSpots(2, tints.data(), 3, rgb), short(-1));
    QCOMPARE(lab[0].L, -7.0f);
    QCOMPARE(rgb[0].R, -7.0f);

    // With the unknown name second, ORANGE is prepared: Lab mixing works, but RGB mixing is
    // refused.
    auto half = makeList(true, {"Orange", "Violet"}, &status);
    QCOMPARE(status, short(0));
    QCOMPARE(half->mMixSpots(2, tints.data(), 3, rgb), short(-1));
    QCOMPARE(half->mMixSpots(2, tints.data(), 3, lab), short(0));
    const LABCol first = lab[0];
    // A list holding only ORANGE gives the reference for channel 0 at 40 percent.
    auto single = makeList(true, {"ORANGE"});
    QCOMPARE(single->mMixSpots(1, tints.data(), 3, lab), short(0));
    QVERIFY(distance(first, lab[0]) < 1e-6);
    // A channel whose spot was never prepared takes no part even with ink.
    QCOMPARE(half->mMixSpots(2, both.data(), 3, lab), short(0));
    QVERIFY(distance(first, lab[0]) < 1e-6);
}

void TestSpotMixing::emptyPreparation()
{
    short status = 1;
    // With no names at all, preparation succeeds, but both Lab and RGB mixing return -1.
    auto list = makeList(true, {}, &status);
    QCOMPARE(status, short(0));
    const std::vector<float> tints{50.0f};
    std::vector<LABCol> lab(1);
    std::vector<RGBCol> rgb(1);
    QCOMPARE(list->mMixSpots(1, tints.data(), 3, lab), short(-1));
    QCOMPARE(list->mMixSpots(1, tints.data(), 3, rgb), short(-1));

    // The silent form computes the models but never readies RGB mixing.
    std::unique_ptr<SpotListIF> silent(SpotListIF::createSpotList(listPath.toStdString(), &status));
    const char* names[] = {"BLUE"};
    // The two-argument mMixSpotsInit takes no target. BLUE's model sits at index 1, its place in
    // the file, even though it is the only name given.
    QCOMPARE(silent->mMixSpotsInit(names, 1), short(0));
    QVERIFY(static_cast<SpSpotProcess*>(silent->mGetSpotProcess(1))->computed);
    QCOMPARE(silent->mMixSpots(1, tints.data(), 3, rgb), short(-1));
    QCOMPARE(silent->mMixSpots(1, tints.data(), 3, lab), short(0));
}

void TestSpotMixing::mixesOnlyTheGivenChannels()
{
    auto list = makeList(false, {"ORANGE", "BLUE"});
    // One pixel of two channels; what follows in the buffer is not read.
    const std::vector<float> tints{0.0f, 0.0f, 100.0f, 100.0f};
    std::vector<LABCol> one(1);
    // The size of the output vector sets the pixel count. With one element only the first pair,
    // zero ink, is read, so the result is the paper.
    QCOMPARE(list->mMixSpots(2, tints.data(), 3, one), short(0));
    QVERIFY(distance(one[0], labOf(static_cast<SpSpotProcess*>(list->mGetSpotProcess(0))->paperSpectrum)) < 1e-3);
    std::vector<LABCol> two(2);
    // Two pixels also read the second pair, 100 percent of both inks, which must be more than 20 L
    // darker than the paper.
    QCOMPARE(list->mMixSpots(2, tints.data(), 3, two), short(0));
    QVERIFY(two[1].L < one[0].L - 20.0f);
}

void TestSpotMixing::rgbFollowsTheTarget_data()
{
    // Every row, including the missing file and the Lab profile, is expected to give the same RGB
    // as a direct sRGB transform of the mixed Lab.
    QTest::addColumn<QString>("target");
    QTest::newRow("no target") << QString();
    QTest::newRow("sRGB file") << QStringLiteral("srgb.icc");
    QTest::newRow("missing file") << QStringLiteral("missing.icc");
    QTest::newRow("not an RGB profile") << QStringLiteral("lab.icc");
}

void TestSpotMixing::rgbFollowsTheTarget()
{
    QFETCH(QString, target);
    // An empty target stays an empty path; any other row names a file in the temporary directory.
    const QString path = target.isEmpty() ? QString() : dir.filePath(target);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Both profiles are written on every row, so the sRGB and Lab files exist whatever the row's
    // target is.
    QVERIFY(cmsSaveProfileToFile(srgb, QFile::encodeName(dir.filePath("srgb.icc")).constData()));
    cmsCloseProfile(srgb);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    QVERIFY(cmsSaveProfileToFile(lab, QFile::encodeName(dir.filePath("lab.icc")).constData()));
    cmsCloseProfile(lab);

    const std::string targetPath = QFile::encodeName(path).toStdString();
    auto list = makeList(true, {"ORANGE", "BLUE"}, nullptr, targetPath.c_str());
    // Four pixels of two channels each: (0, 0), (100, 0), (30, 60) and (100, 100).
    const std::vector<float> tints{0, 0, 100, 0, 30, 60, 100, 100};
    std::vector<LABCol> labs(4);
    std::vector<RGBCol> rgbs(4, RGBCol{-7, -7, -7});
    QCOMPARE(list->mMixSpots(2, tints.data(), 3, labs), short(0));
    QCOMPARE(list->mMixSpots(2, tints.data(), 3, rgbs), short(0));
    for (int p = 0; p < 4; ++p) {
        // The 0.6 tolerance on the 0..255 scale allows for rounding differences between the list's
        // RGB path and this direct transform.
        const RGBCol expected = srgbOf(labs[static_cast<std::size_t>(p)]);
        const RGBCol& got = rgbs[static_cast<std::size_t>(p)];
        QVERIFY2(std::abs(got.R - expected.R) < 0.6f && std::abs(got.G - expected.G) < 0.6f &&
                     std::abs(got.B - expected.B) < 0.6f,
                 qPrintable(QString("pixel %1: %2 %3 %4 / %5 %6 %7").arg(p).arg(got.R).arg(got.G).arg(got.B)
                                .arg(expected.R).arg(expected.G).arg(expected.B)));
    }
    // Pixel 0 has no ink, and relative mode makes the paper ideal white, so it must come out at
    // full white.
    QVERIFY(rgbs[0].R > 254.0f && rgbs[0].G > 254.0f && rgbs[0].B > 254.0f);
}

void TestSpotMixing::sharedListMixesFromManyThreads()
{
    auto list = makeList(true, {"ORANGE", "BLUE"});
    constexpr int kWidth = 40;
    constexpr int kRows = 24;
    std::vector<float> tints(static_cast<std::size_t>(kWidth) * 2 * kRows);
    // (k × 37) mod 101 spreads the tints over 0..100; for example, k = 3 gives 111 mod 101 = 10.
    for (std::size_t k = 0; k < tints.size(); ++k)
        tints[k] = static_cast<float>((k * 37) % 101);
    std::vector<std::vector<LABCol>> alone(kRows, std::vector<LABCol>(kWidth));
    std::vector<std::vector<RGBCol>> aloneRgb(kRows, std::vector<RGBCol>(kWidth));
    // Single-threaded results for every row serve as the reference.
    for (int r = 0; r < kRows; ++r) {
        QCOMPARE(list->mMixSpots(2, tints.data() + r * kWidth * 2, 3, alone[static_cast<std::size_t>(r)]), short(0));
        QCOMPARE(list->mMixSpots(2, tints.data() + r * kWidth * 2, 3, aloneRgb[static_cast<std::size_t>(r)]), short(0));
    }
    std::vector<std::vector<LABCol>> shared(kRows, std::vector<LABCol>(kWidth));
    std::vector<std::vector<RGBCol>> sharedRgb(kRows, std::vector<RGBCol>(kWidth));
    std::vector<std::thread> strips;
    // The threads share a const pointer, so mMixSpots must be callable on a const list. Each
    // thread writes only its own row's outputs.
    const SpotListIF* reader = list.get();
    for (int r = 0; r < kRows; ++r) {
        strips.emplace_back([&, r] {
            // Three passes per thread widen the window in which threads mix on the same list at
            // once.
            for (int again = 0; again < 3; ++again) {
                reader->mMixSpots(2, tints.data() + r * kWidth * 2, 3, shared[static_cast<std::size_t>(r)]);
                reader->mMixSpots(2, tints.data() + r * kWidth * 2, 3, sharedRgb[static_cast<std::size_t>(r)]);
            }
        });
    }
    for (std::thread& t : strips)
        t.join();
    for (int r = 0; r < kRows; ++r) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(x);
            // Concurrent results must equal the single-threaded ones; L, b and G are sampled for
            // each pixel.
            QCOMPARE(shared[static_cast<std::size_t>(r)][i].L, alone[static_cast<std::size_t>(r)][i].L);
            QCOMPARE(shared[static_cast<std::size_t>(r)][i].b, alone[static_cast<std::size_t>(r)][i].b);
            QCOMPARE(sharedRgb[static_cast<std::size_t>(r)][i].G, aloneRgb[static_cast<std::size_t>(r)][i].G);
        }
    }
}

void TestSpotMixing::deletedSpotIsNotReachedAgain()
{
    const std::vector<float> tints{30.0f, 60.0f};
    std::vector<LABCol> lab(1);
    auto list = makeList(true, {"ORANGE", "BLUE"});
    // Deleting spot 1 returns 0 and leaves the list usable for channel 0.
    QCOMPARE(list->mDeleteSpot(1), short(0));
    // The blue channel's model is gone: that channel takes no part any more.
    QCOMPARE(list->mMixSpots(2, tints.data(), 3, lab), short(0));
    const LABCol orangeOnly = lab[0];
    // The result must match a list that only ever held ORANGE.
    auto single = makeList(true, {"ORANGE"});
    QCOMPARE(single->mMixSpots(1, tints.data(), 3, lab), short(0));
    QVERIFY(distance(orangeOnly, lab[0]) < 1e-6);
    // Once both spots are deleted no model remains, and mixing returns -1.
    QCOMPARE(list->mDeleteSpot(0), short(0));
    QCOMPARE(list->mMixSpots(2, tints.data(), 3, lab), short(-1));
}

void TestSpotMixing::processChannelsUnderTheSpots()
{
    // Saves an sRGB profile to serve as the process colour space under the spot.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const QByteArray process = QFile::encodeName(dir.filePath("process.icc"));
    QVERIFY(cmsSaveProfileToFile(srgb, process.constData()));
    cmsCloseProfile(srgb);

    short error = -1;
    std::unique_ptr<SpotListIF> list(SpotListIF::createSpotList(listPath.toStdString(), &error));
    list->mMixSpotsRelativeRI(true);
    const char* names[] = {"ORANGE"};
    // The six-argument form adds a process profile. Mixing then reads three process channels ahead
    // of the spot channel, as the four-value buffers below show.
    QCOMPARE(list->mMixSpotsInit(names, 1, process.constData(), 1, "", ""), short(0));
    // A reference list without process channels.
    auto plain = makeList(true, {"ORANGE"});

    // White process colour: the spots alone on the ideal paper.
    const std::vector<float> onWhite{100, 100, 100, 60};
    const std::vector<float> spot{60};
    std::vector<LABCol> a(1), b(1);
    QCOMPARE(list->mMixSpots(4, onWhite.data(), 3, a), short(0));
    QCOMPARE(plain->mMixSpots(1, spot.data(), 3, b), short(0));
    // Process white under the spot must match the spot alone to within 0.5 in Lab.
    QVERIFY2(distance(a[0], b[0]) < 0.5, qPrintable(QString::number(distance(a[0], b[0]))));
    // No spot ink: the process colour alone.
    const std::vector<float> red{100, 0, 0, 0};
    QCOMPARE(list->mMixSpots(4, red.data(), 3, a), short(0));
    QVERIFY(std::abs(a[0].L - 54.3f) < 1.0f && a[0].a > 70.0f);
    std::vector<RGBCol> rgb(1);
    // The RGB path must also return nearly pure red for the same pixel, so the process colour
    // passes through both outputs.
    QCOMPARE(list->mMixSpots(4, red.data(), 3, rgb), short(0));
    QVERIFY(rgb[0].R > 250.0f && rgb[0].G < 5.0f && rgb[0].B < 5.0f);

    std::unique_ptr<SpotListIF> broken(SpotListIF::createSpotList(listPath.toStdString(), &error));
    // A process profile that cannot be opened fails preparation with -1, and any later mixing also
    // fails.
    QCOMPARE(broken->mMixSpotsInit(names, 1, "/nonexistent/process.icc", 1, "", ""), short(-1));
    QCOMPARE(broken->mMixSpots(4, red.data(), 3, a), short(-1));
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestSpotMixing)
#include "tst_spotmixing.moc"
