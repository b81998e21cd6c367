/*
 * Checks Qv_LcmsTabulatedExact::capture, which is given a callback that builds a transform in the
 * context it is handed, and returns an evaluation whose apply converts 16-bit input samples. The
 * first test compares apply's output, bit for bit, with an unoptimised Little CMS transform of the
 * same profile chain. It runs every value of each channel with the other channels scattered, and
 * then a grid. The second test checks that capture gives nothing for the formats and source it
 * declines, records whether the callback ran, and checks that a callback returning no transform
 * also gives nothing.
 */
#include "colour/profiles/lcms/Qv_LcmsTabulatedExact.h"
#include "tests/support/LcmsProfiles.h"

#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// With the float flag, a byte count of 0 means 8-byte doubles.
constexpr cmsUInt32Number kLabDoubles = FLOAT_SH(1) | CHANNELS_SH(3) | BYTES_SH(0);

enum Source
{
    srgb,
    gamma22,
    linear,
    press,
    lab,
    nearIntegers,
};

// An RGB device link whose every output lies 2^-18 below the middle between two 16-bit steps
// (steps 0, 1 and 2): Little CMS's floor to 16 bits keeps 16 bits of fraction, so it rounds
// these up where a true floor rounds down.
cmsHPROFILE nearIntegerLink()
{
    // Identity curves on both sides of an all-zero matrix make every output equal to the matrix
    // offset, whatever the input.
    cmsToneCurve* one = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {one, one, one};
    const double zero[9] = {};
    double offset[3];
    for (int k = 0; k < 3; ++k)
        offset[k] = double(float((k + 0.5 - std::ldexp(1.0, -18)) / 65535.0));
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, zero, offset));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsFreeToneCurve(one);
    return lcmsprofiles::rgbDeviceLink(lut);
}

// Returns a new handle the caller must close.
cmsHPROFILE open(Source s)
{
    switch (s) {
    case srgb:
        return cmsCreate_sRGBProfile();
    case gamma22:
        return lcmsprofiles::rgbGamma22(2.1);
    case linear:
        return lcmsprofiles::rgbOfGamma({{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}}, 1.0);
    case press:
        return cmsOpenProfileFromFile(lcmsprofiles::ghostscriptCmykPath().toUtf8().constData(), "r");
    case lab:
        return cmsCreateLab4Profile(nullptr);
    case nearIntegers:
        return nearIntegerLink();
    }
    return nullptr;
}

// Samples for n channels: each channel through every one of its 65536 values with the others
// scattered over their range, then a grid over the whole cube or hypercube.
std::vector<cmsUInt16Number> samples(int n)
{
    std::vector<cmsUInt16Number> v;
    std::uint32_t state = 12345u;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return cmsUInt16Number(state >> 16);
    };
    // The per-channel sweep: 65536 pixels for each of the n channels, in which channel k takes
    // every value in turn.
    for (int k = 0; k < n; ++k)
        for (int value = 0; value < 65536; ++value)
            for (int c = 0; c < n; ++c)
                v.push_back(c == k ? cmsUInt16Number(value) : next());
    // Three inputs give 33^3 = 35937 grid pixels, and four inputs give 13^4 = 28561.
    const int side = n == 3 ? 33 : 13;
    long long points = 1;
    for (int c = 0; c < n; ++c)
        points *= side;
    for (long long p = 0; p < points; ++p) {
        long long rest = p;
        // Splits p into base-`side` digits, with the first channel changing fastest.
        for (int c = 0; c < n; ++c, rest /= side)
            v.push_back(cmsUInt16Number(std::min<long long>(65535, (rest % side) * 65536 / (side - 1))));
    }
    return v;
}

} // namespace

class TestLcmsTabulatedExact : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheExactTransform_data();
    void sameAsTheExactTransform();
    void declinesWhatItCannotTabulate_data();
    void declinesWhatItCannotTabulate();
};

void TestLcmsTabulatedExact::sameAsTheExactTransform_data()
{
    // The profiles are converted in the listed order; a single device link makes a chain of one.
    QTest::addColumn<QVector<int>>("chain");
    QTest::addColumn<int>("intent");
    QTest::addColumn<uint>("inputFormat");
    QTest::addColumn<uint>("outputFormat");
    QTest::newRow("sRGB to press, relative") << QVector<int>{srgb, press} << int(INTENT_RELATIVE_COLORIMETRIC)
                                             << uint(TYPE_RGB_16) << uint(TYPE_CMYK_16);
    QTest::newRow("sRGB to press, perceptual") << QVector<int>{srgb, press} << int(INTENT_PERCEPTUAL)
                                               << uint(TYPE_RGB_16) << uint(TYPE_CMYK_16);
    QTest::newRow("sRGB to press, absolute") << QVector<int>{srgb, press} << int(INTENT_ABSOLUTE_COLORIMETRIC)
                                             << uint(TYPE_RGB_16) << uint(TYPE_CMYK_16);
    QTest::newRow("gamma 2.2 through sRGB to press") << QVector<int>{gamma22, srgb, srgb, press}
                                                     << int(INTENT_RELATIVE_COLORIMETRIC) << uint(TYPE_RGB_16)
                                                     << uint(TYPE_CMYK_16);
    QTest::newRow("sRGB to Lab doubles") << QVector<int>{srgb, lab} << int(INTENT_RELATIVE_COLORIMETRIC)
                                         << uint(TYPE_RGB_16) << uint(kLabDoubles);
    QTest::newRow("press to Lab doubles") << QVector<int>{press, lab} << int(INTENT_ABSOLUTE_COLORIMETRIC)
                                          << uint(TYPE_CMYK_16) << uint(kLabDoubles);
    QTest::newRow("press to sRGB") << QVector<int>{press, srgb} << int(INTENT_RELATIVE_COLORIMETRIC)
                                   << uint(TYPE_CMYK_16) << uint(TYPE_RGB_16);
    QTest::newRow("rounding just below a step") << QVector<int>{nearIntegers} << int(INTENT_RELATIVE_COLORIMETRIC)
                                                << uint(TYPE_RGB_16) << uint(TYPE_RGB_16);
}

// Every sample converted by the tabulated evaluation is bit for bit what a bare Little CMS
// transform of the same profiles, unoptimised, gives.
void TestLcmsTabulatedExact::sameAsTheExactTransform()
{
    QFETCH(QVector<int>, chain);
    QFETCH(int, intent);
    QFETCH(uint, inputFormat);
    QFETCH(uint, outputFormat);
    std::vector<cmsHPROFILE> profiles;
    for (int s : chain) {
        profiles.push_back(open(Source(s)));
        QVERIFY2(profiles.back(), "profile missing");
    }
    const auto n = cmsUInt32Number(profiles.size());
    cmsContext base = cmsCreateContext(nullptr, nullptr);
    QVERIFY(base);
    // NOOPTIMIZE makes Little CMS evaluate the full pipeline, which serves as the reference.
    cmsHTRANSFORM exact = cmsCreateMultiprofileTransformTHR(base, profiles.data(), n, inputFormat, outputFormat,
                                                            cmsUInt32Number(intent),
                                                            cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    QVERIFY(exact);
    // The same chain and flags apart from NOOPTIMIZE, built by capture through the callback.
    auto tabulated = Qv_LcmsTabulatedExact::capture(base, inputFormat, outputFormat, [&](cmsContext c) {
        return cmsCreateMultiprofileTransformTHR(c, profiles.data(), n, inputFormat, outputFormat,
                                                 cmsUInt32Number(intent), cmsFLAGS_NOCACHE);
    });
    QVERIFY2(tabulated, "no tabulated evaluation");

    const int inputs = int(T_CHANNELS(inputFormat)), outputs = int(T_CHANNELS(outputFormat));
    QCOMPARE(tabulated->inputChannels(), inputs);
    QCOMPARE(tabulated->outputChannels(), outputs);
    const std::vector<cmsUInt16Number> in = samples(inputs);
    const std::size_t count = in.size() / std::size_t(inputs);
    // 8 bytes per sample for double output and 2 otherwise, because every output format here is
    // 16-bit or double.
    const std::size_t bytes = count * std::size_t(outputs) * (T_FLOAT(outputFormat) ? sizeof(double) : 2);
    // `actual` starts filled with 0xAB, so any byte apply leaves unwritten shows up as a
    // difference.
    std::vector<unsigned char> expected(bytes), actual(bytes, 0xAB);
    cmsDoTransform(exact, in.data(), expected.data(), cmsUInt32Number(count));
    tabulated->apply(in.data(), actual.data(), unsigned(count));
    const std::size_t sampleBytes = T_FLOAT(outputFormat) ? sizeof(double) : 2;
    const std::size_t pixelBytes = sampleBytes * std::size_t(outputs);
    // `first` stays equal to `count` when nothing differs, which the message below checks before
    // it indexes `in`.
    std::size_t differing = 0, first = count;
    for (std::size_t i = 0; i < count; ++i)
        if (std::memcmp(&expected[i * pixelBytes], &actual[i * pixelBytes], pixelBytes) != 0) {
            if (differing++ == 0)
                first = i;
        }
    QVERIFY2(differing == 0, qPrintable(QString("%1 of %2 pixels differ, the first at %3/%4/%5")
                                            .arg(differing)
                                            .arg(count)
                                            .arg(first < count ? in[first * std::size_t(inputs)] : 0)
                                            .arg(first < count ? in[first * std::size_t(inputs) + 1] : 0)
                                            .arg(first < count ? in[first * std::size_t(inputs) + 2] : 0)));
    // The evaluation is released before the context passed to capture is deleted.
    tabulated.reset();
    cmsDeleteTransform(exact);
    for (cmsHPROFILE p : profiles)
        cmsCloseProfile(p);
    cmsDeleteContext(base);
}

void TestLcmsTabulatedExact::declinesWhatItCannotTabulate_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<uint>("inputFormat");
    QTest::addColumn<uint>("outputFormat");
    // Little CMS keeps a linear RGB profile's 16-bit transforms unoptimised by itself and shows
    // no pipeline; Lab samples and bytes are read with conversions of their own.
    QTest::newRow("linear RGB") << int(linear) << uint(TYPE_RGB_16) << uint(TYPE_CMYK_16);
    QTest::newRow("Lab samples") << int(lab) << uint(TYPE_Lab_16) << uint(TYPE_CMYK_16);
    QTest::newRow("bytes") << int(srgb) << uint(TYPE_RGB_8) << uint(TYPE_CMYK_16);
    QTest::newRow("extra channel") << int(srgb) << uint(TYPE_RGBA_16) << uint(TYPE_CMYK_16);
    QTest::newRow("reversed output") << int(srgb) << uint(TYPE_RGB_16) << uint(TYPE_CMYK_16_REV);
    QTest::newRow("ink-scaled doubles") << int(srgb) << uint(TYPE_RGB_16) << uint(TYPE_CMYK_DBL);
}

void TestLcmsTabulatedExact::declinesWhatItCannotTabulate()
{
    QFETCH(int, source);
    QFETCH(uint, inputFormat);
    QFETCH(uint, outputFormat);
    // Every row converts into the press profile; only the source profile and the formats vary.
    cmsHPROFILE profiles[2] = {open(Source(source)), open(press)};
    QVERIFY(profiles[0] && profiles[1]);
    cmsContext base = cmsCreateContext(nullptr, nullptr);
    QVERIFY(base);
    // Set only if capture gets as far as running the callback.
    bool built = false;
    auto tabulated = Qv_LcmsTabulatedExact::capture(base, inputFormat, outputFormat, [&](cmsContext c) {
        built = true;
        return cmsCreateMultiprofileTransformTHR(c, profiles, 2, inputFormat, outputFormat,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    });
    QVERIFY(!tabulated);
    // Unusable formats are refused before any transform is built.
    QCOMPARE(built, source == linear);
    // A transform that cannot be built gives nothing either.
    QVERIFY(!Qv_LcmsTabulatedExact::capture(base, TYPE_RGB_16, TYPE_CMYK_16, [](cmsContext) {
        return cmsHTRANSFORM(nullptr);
    }));
    cmsCloseProfile(profiles[0]);
    cmsCloseProfile(profiles[1]);
    cmsDeleteContext(base);
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestLcmsTabulatedExact)
#include "tst_lcms_tabulatedexact.moc"
