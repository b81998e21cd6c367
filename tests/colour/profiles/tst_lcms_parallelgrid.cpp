/*
 * Checks a Little CMS plug-in that puts a grid stage of its own kind in place of a transform's
 * precalculated table. The first test builds one transform in a context that carries the plug-in
 * and the same transform in the default context. It feeds both the exact grid nodes Little CMS
 * samples plus pseudo-random colours, and compares the output bytes. The second test calls the
 * plug-in's optimiser directly on a hand-built pipeline. It checks which pipelines are replaced by
 * a single stage of LcmsParallelGrid::kStageType and that formats and flags come back unchanged.
 * Then it evaluates the original, the result and a duplicate on the same probes.
 */
#include "colour/profiles/lcms/LcmsParallelGrid.h"
#include "tests/support/LcmsProfiles.h"

#include <QtTest>

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sched.h>

namespace {

// Stored as ints in the data rows and turned back into handles by open.
enum Profile
{
    srgb,
    ghostscriptCmyk,
    lab,
    sixInks,
};

// Returns a new handle the caller must close, or nullptr when the profile file cannot be opened.
cmsHPROFILE open(Profile p)
{
    switch (p) {
    case srgb:
        return cmsCreate_sRGBProfile();
    case ghostscriptCmyk:
        return cmsOpenProfileFromFile(lcmsprofiles::ghostscriptCmykPath().toUtf8().constData(), "r");
    case lab:
        return cmsCreateLab4Profile(nullptr);
    case sixInks:
        return lcmsprofiles::sixColour();
    }
    return nullptr;
}

// Releases transforms before profiles and the context last, skipping null entries, so a test that
// stops at a failed QVERIFY still frees whatever it had made.
struct Handles
{
    std::vector<cmsHPROFILE> profiles;
    std::vector<cmsHTRANSFORM> transforms;
    cmsContext context = nullptr;
    ~Handles()
    {
        for (cmsHTRANSFORM t : transforms)
            if (t)
                cmsDeleteTransform(t);
        for (cmsHPROFILE p : profiles)
            if (p)
                cmsCloseProfile(p);
        if (context)
            cmsDeleteContext(context);
    }
};

// Every point of a grid of `points` a side over `channels` 16-bit inputs, as Little CMS's own
// sampler walks it, and scattered words besides.
std::vector<cmsUInt16Number> probes(int channels, cmsUInt32Number points)
{
    // Carries the channel count into the sampler through its cargo pointer, because a lambda
    // passed as a C function pointer cannot capture.
    struct Walk
    {
        int channels;
        std::vector<cmsUInt16Number> words;
    } walk{channels, {}};
    // A one-output table that exists only to be walked; with SAMPLER_INSPECT the sampler reads
    // nodes and writes nothing into it.
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, points, cmsUInt32Number(channels), 1, nullptr);
    cmsStageSampleCLut16bit(
        grid,
        [](const cmsUInt16Number in[], cmsUInt16Number[], void* cargo) -> cmsInt32Number {
            auto* w = static_cast<Walk*>(cargo);
            // One node's words per call, so 3 channels at 49 points give 49^3 = 117649 nodes, or
            // 352947 words.
            w->words.insert(w->words.end(), in, in + w->channels);
            return TRUE;
        },
        &walk, SAMPLER_INSPECT);
    cmsStageFree(grid);
    std::vector<cmsUInt16Number>& words = walk.words;
    // A fixed seed, so every run appends the same 20011 pixels after the grid.
    std::uint32_t seed = 0x9e3779b9u;
    for (int i = 0; i < 20011 * channels; ++i) {
        seed = seed * 1664525u + 1013904223u;
        words.push_back(cmsUInt16Number(seed >> 16));
    }
    // The explicit move hands over the member's buffer instead of copying it out of the local
    // struct.
    return std::move(words);
}

// A pipeline of curves, a matrix and a table of three inputs and four outputs, made in `context`.
cmsPipeline* curvesMatrixTable(cmsContext context, bool curvesOnly)
{
    // The output count must match the last stage: 3 when only curves are inserted, 4 when the
    // table ends the pipeline.
    cmsPipeline* lut = cmsPipelineAlloc(context, 3, curvesOnly ? 3 : 4);
    cmsToneCurve* gamma = cmsBuildGamma(context, 2.4);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(context, 3, curves));
    // The gamma curve is freed once the stage is built, because the stage keeps its own copies.
    cmsFreeToneCurve(gamma);
    if (curvesOnly)
        return lut;
    // Row-major, and each row sums to 1 (0.6+0.3+0.1, 0.2+0.7+0.1, 0.05+0.15+0.8), so equal inputs
    // stay equal after the matrix.
    const cmsFloat64Number matrix[9] = {0.6, 0.3, 0.1, 0.2, 0.7, 0.1, 0.05, 0.15, 0.8};
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocMatrix(context, 3, 3, matrix, nullptr));
    cmsStage* table = cmsStageAllocCLut16bit(context, 9, 3, 4, nullptr);
    cmsStageSampleCLut16bit(
        table,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
            // For node inputs (65535, 32768, 0) the four outputs are (0, 24576, 65535, 0).
            out[0] = cmsUInt16Number(65535 - in[0]);
            out[1] = cmsUInt16Number((in[1] * 3u) / 4u);
            out[2] = cmsUInt16Number(65535 - (in[2] / 2u));
            out[3] = cmsUInt16Number(std::min({in[0], in[1], in[2]}));
            return TRUE;
        },
        nullptr, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, table);
    return lut;
}

} // namespace

// Each test slot runs once per row of its _data slot.
class TestLcmsParallelGrid : public QObject
{
    Q_OBJECT

private slots:
    void sameTransformsAsLittleCms_data();
    void sameTransformsAsLittleCms();
    void takesOnlyWhatItCanGiveBack_data();
    void takesOnlyWhatItCanGiveBack();
};

void TestLcmsParallelGrid::sameTransformsAsLittleCms_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<uint>("inputFormat");
    QTest::addColumn<uint>("outputFormat");
    QTest::addColumn<int>("intent");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<int>("points"); // a side of the grid Little CMS makes
    // NOCACHE turns off Little CMS's one-pixel cache, so every probe is evaluated rather than
    // repeated from the last pixel.
    const uint high = cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOCACHE;
    QTest::newRow("RGB to CMYK, relative") << int(srgb) << int(ghostscriptCmyk) << uint(TYPE_RGB_16)
                                           << uint(TYPE_CMYK_16) << INTENT_RELATIVE_COLORIMETRIC << high << 49;
    QTest::newRow("RGB to CMYK, absolute (white not fixed)")
        << int(srgb) << int(ghostscriptCmyk) << uint(TYPE_RGB_16) << uint(TYPE_CMYK_16)
        << INTENT_ABSOLUTE_COLORIMETRIC << high << 49;
    QTest::newRow("RGB to 8-bit CMYK, perceptual, default grid")
        << int(srgb) << int(ghostscriptCmyk) << uint(TYPE_RGB_16) << uint(TYPE_CMYK_8) << INTENT_PERCEPTUAL
        << uint(cmsFLAGS_NOCACHE) << 33;
    QTest::newRow("RGB to CMYK, grid of flags") << int(srgb) << int(ghostscriptCmyk) << uint(TYPE_RGB_16)
                                                << uint(TYPE_CMYK_16) << INTENT_PERCEPTUAL
                                                << uint(cmsFLAGS_GRIDPOINTS(21) | cmsFLAGS_NOCACHE) << 21;
    // Rows with four inputs expect 23 points a side and the six-ink row expects 7, against 49 for
    // three inputs at the same flags.
    QTest::newRow("CMYK to RGB, four inputs") << int(ghostscriptCmyk) << int(srgb) << uint(TYPE_CMYK_16)
                                              << uint(TYPE_RGB_16) << INTENT_RELATIVE_COLORIMETRIC << high << 23;
    QTest::newRow("RGB to Lab") << int(srgb) << int(lab) << uint(TYPE_RGB_16) << uint(TYPE_Lab_16)
                                << INTENT_RELATIVE_COLORIMETRIC << high << 49;
    QTest::newRow("six inks to RGB") << int(sixInks) << int(srgb) << uint(TYPE_CMYK6_16) << uint(TYPE_RGB_16)
                                     << INTENT_RELATIVE_COLORIMETRIC << high << 7;
    QTest::newRow("8-bit RGB to CMYK, relative") << int(srgb) << int(ghostscriptCmyk) << uint(TYPE_RGB_8)
                                                 << uint(TYPE_CMYK_16) << INTENT_RELATIVE_COLORIMETRIC << high << 49;
    QTest::newRow("8-bit RGB to 8-bit CMYK, default grid")
        << int(srgb) << int(ghostscriptCmyk) << uint(TYPE_RGB_8) << uint(TYPE_CMYK_8) << INTENT_PERCEPTUAL
        << uint(cmsFLAGS_NOCACHE) << 33;
    QTest::newRow("8-bit CMYK to RGB") << int(ghostscriptCmyk) << int(srgb) << uint(TYPE_CMYK_8)
                                       << uint(TYPE_RGB_8) << INTENT_RELATIVE_COLORIMETRIC << high << 23;
    QTest::newRow("8-bit RGB to Lab") << int(srgb) << int(lab) << uint(TYPE_RGB_8) << uint(TYPE_Lab_16)
                                      << INTENT_RELATIVE_COLORIMETRIC << high << 49;
    QTest::newRow("8-bit CMYK to CMYK") << int(ghostscriptCmyk) << int(ghostscriptCmyk) << uint(TYPE_CMYK_8)
                                        << uint(TYPE_CMYK_8) << INTENT_PERCEPTUAL << high << 23;
}

void TestLcmsParallelGrid::sameTransformsAsLittleCms()
{
    // The same transform in a context with the plug-in and in one without: every point of the
    // grid and scattered colours come out the same, so the tables are the same.
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(uint, inputFormat);
    QFETCH(uint, outputFormat);
    QFETCH(int, intent);
    QFETCH(uint, flags);
    QFETCH(int, points);
    // Declared before `h`, so the context that Handles deletes is gone before the plug-in object
    // is destroyed.
    LcmsParallelGrid::Plugin plugin;
    Handles h;
    h.context = cmsCreateContext(plugin.base(), nullptr);
    QVERIFY(h.context);
    // Both profiles are stored before the check, so Handles closes whichever one did open.
    h.profiles = {open(Profile(from)), open(Profile(to))};
    QVERIFY(h.profiles[0] && h.profiles[1]);
    // The first transform uses the plug-in's context and the second uses the default context given
    // by nullptr.
    h.transforms = {cmsCreateTransformTHR(h.context, h.profiles[0], inputFormat, h.profiles[1], outputFormat,
                                          cmsUInt32Number(intent), flags),
                    cmsCreateTransformTHR(nullptr, h.profiles[0], inputFormat, h.profiles[1], outputFormat,
                                          cmsUInt32Number(intent), flags)};
    QVERIFY(h.transforms[0] && h.transforms[1]);
    const int inputs = int(T_CHANNELS(inputFormat));
    const std::vector<cmsUInt16Number> in = probes(inputs, cmsUInt32Number(points));
    const std::size_t pixels = in.size() / std::size_t(inputs);
    // 8-bit inputs: the byte nearest each word, which lands in the cell of each grid point.
    std::vector<cmsUInt8Number> bytes;
    if (T_BYTES(inputFormat) == 1)
        for (cmsUInt16Number w : in)
            bytes.push_back(cmsUInt8Number((w + 128u) / 257u));
    const void* source = bytes.empty() ? static_cast<const void*>(in.data()) : bytes.data();
    // For TYPE_CMYK_16 this is 4 channels × 2 bytes, or 8 bytes per pixel.
    const std::size_t outBytes = pixels * T_CHANNELS(outputFormat) * T_BYTES(outputFormat);
    // The two buffers are filled with different bytes, so any byte that only one transform writes
    // leaves them unequal.
    std::vector<unsigned char> mine(outBytes, 0x5a), theirs(outBytes, 0xa5);
    cmsDoTransform(h.transforms[0], source, mine.data(), cmsUInt32Number(pixels));
    cmsDoTransform(h.transforms[1], source, theirs.data(), cmsUInt32Number(pixels));
    QVERIFY2(mine == theirs, "the plug-in's transform gives other values than Little CMS's");
}

void TestLcmsParallelGrid::takesOnlyWhatItCanGiveBack_data()
{
    QTest::addColumn<uint>("inputFormat");
    QTest::addColumn<uint>("outputFormat");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<bool>("curvesOnly");
    QTest::addColumn<bool>("taken");
    const uint high = cmsFLAGS_HIGHRESPRECALC;
    const uint cmyk = TYPE_CMYK_16;
    QTest::newRow("16-bit RGB, high resolution") << uint(TYPE_RGB_16) << cmyk << high << false << true;
    QTest::newRow("16-bit RGB, default grid") << uint(TYPE_RGB_16) << cmyk << 0u << false << true;
    QTest::newRow("8-bit RGB into CMYK") << uint(TYPE_RGB_8) << cmyk << high << false << true;
    QTest::newRow("8-bit RGB into 8-bit CMYK") << uint(TYPE_RGB_8) << uint(TYPE_CMYK_8) << high << false << true;
    // Little CMS's matrix-shaper and linearised-table optimisations need the original pipeline.
    QTest::newRow("8-bit RGB into RGB") << uint(TYPE_RGB_8) << uint(TYPE_RGB_16) << high << false << false;
    QTest::newRow("8-bit RGB into three channels") << uint(TYPE_RGB_8) << uint(TYPE_Lab_16) << high << false
                                                   << false;
    QTest::newRow("8-bit RGB into RGB with alpha") << uint(TYPE_RGB_8) << uint(TYPE_RGBA_8) << high << false
                                                   << false;
    QTest::newRow("float RGB") << uint(TYPE_RGB_FLT) << cmyk << high << false << false;
    QTest::newRow("pre-linearisation curves") << uint(TYPE_RGB_16) << cmyk
                                              << uint(high | cmsFLAGS_CLUT_PRE_LINEARIZATION) << false << false;
    QTest::newRow("post-linearisation curves") << uint(TYPE_RGB_16) << cmyk
                                               << uint(high | cmsFLAGS_CLUT_POST_LINEARIZATION) << false << false;
    QTest::newRow("curves only") << uint(TYPE_RGB_16) << cmyk << high << true << false;
    QTest::newRow("small grid") << uint(TYPE_RGB_16) << cmyk << uint(cmsFLAGS_GRIDPOINTS(9)) << false << false;
}

void TestLcmsParallelGrid::takesOnlyWhatItCanGiveBack()
{
    // Where the plug-in takes a pipeline, the stage in its place gives what the pipeline gives,
    // bit for bit, at the grid's points and between them, also as a copy; any other pipeline is
    // left as it was. It never claims to have optimised.
    QFETCH(uint, inputFormat);
    QFETCH(uint, outputFormat);
    QFETCH(uint, flags);
    QFETCH(bool, curvesOnly);
    QFETCH(bool, taken);
    LcmsParallelGrid::Plugin plugin;
    // A default context is enough here, because the optimiser is called directly rather than
    // through a transform.
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    QVERIFY(context);
    cmsPipeline* given = curvesMatrixTable(context, curvesOnly);
    // Copied before the call and kept as the reference, since `lut` may be replaced.
    cmsPipeline* original = cmsPipelineDup(given);
    cmsPipeline* lut = given;
    cmsUInt32Number in = inputFormat, out = outputFormat, f = flags;
    // The optimiser is expected to return FALSE in every row, and its input format and flags must
    // come back as they went in.
    QCOMPARE(plugin.optimiser()(&lut, INTENT_PERCEPTUAL, &in, &out, &f), cmsBool(FALSE));
    QCOMPARE(in, cmsUInt32Number(inputFormat));
    QCOMPARE(f, cmsUInt32Number(flags));
    // On one core the work is left to Little CMS.
    cpu_set_t set;
    // Counts the CPUs this process may run on; if the call fails, oneCore stays false and the
    // row's expectation stands.
    const bool oneCore = sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1;
    taken = taken && !oneCore;
    // The pipeline counts as taken exactly when the pointer was changed.
    QCOMPARE(lut != given, taken);
    if (taken) {
        QCOMPARE(cmsPipelineStageCount(lut), cmsUInt32Number(1));
        QCOMPARE(cmsStageType(cmsPipelineGetPtrToFirstStage(lut)), LcmsParallelGrid::kStageType);
    } else {
        QCOMPARE(cmsPipelineStageCount(lut), cmsPipelineStageCount(original));
    }
    // Evaluating a duplicate also checks that the replacement stage survives being copied.
    cmsPipeline* copy = cmsPipelineDup(lut);
    QVERIFY(copy);
    // The grid's points as Little CMS feeds them (49 a side at high resolution, else 33), then
    // points between them.
    const cmsUInt32Number points = (flags & cmsFLAGS_HIGHRESPRECALC) ? 49 : 33;
    std::vector<cmsUInt16Number> words = probes(3, points);
    int differences = 0;
    for (std::size_t i = 0; i + 3 <= words.size(); i += 3) {
        cmsFloat32Number x[3], a[4], b[4], c[4];
        for (int k = 0; k < 3; ++k)
            x[k] = cmsFloat32Number(words[i + std::size_t(k)] / 65535.0);
        cmsPipelineEvalFloat(x, a, original);
        cmsPipelineEvalFloat(x, b, lut);
        cmsPipelineEvalFloat(x, c, copy);
        // Only the original's output channels are compared: 3 with curves only, otherwise 4.
        const std::size_t bytes = cmsPipelineOutputChannels(original) * sizeof(cmsFloat32Number);
        if (std::memcmp(a, b, bytes) != 0 || std::memcmp(a, c, bytes) != 0)
            ++differences;
    }
    QCOMPARE(differences, 0);
    cmsPipelineFree(copy);
    cmsPipelineFree(lut);
    cmsPipelineFree(original);
    cmsDeleteContext(context);
}

// Runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestLcmsParallelGrid)
#include "tst_lcms_parallelgrid.moc"
