#include "colour/profiles/lcms/LcmsTetrahedralTable.h"
#include "colour/profiles/lcms/Qv_LcmsTetrahedral16.h"
#include "tests/support/LcmsProfiles.h"

#include <QtTest>

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum Target
{
    ghostscriptCmyk,
    wideRgb,
    sameRgbOtherGamma,
    grey,
    sixInks,
    wrappingLink,
};

// An RGB device link of two points a side whose corners alternate between 0 and 65535: with
// two grid points the precalculated table keeps those jumps, and Little CMS's 32-bit sums of
// them wrap.
cmsHPROFILE wrappingDeviceLink()
{
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 2, 3, 3, nullptr);
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
            const int parity = (in[0] != 0) + (in[1] != 0) + (in[2] != 0);
            out[0] = parity % 2 ? 65535 : 0;
            out[1] = parity % 2 ? 0 : 65535;
            out[2] = in[0] ? 65535 : 0;
            return TRUE;
        },
        nullptr, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    return lcmsprofiles::rgbDeviceLink(lut);
}

cmsHPROFILE open(Target t)
{
    switch (t) {
    case ghostscriptCmyk:
        return cmsOpenProfileFromFile(lcmsprofiles::ghostscriptCmykPath().toUtf8().constData(), "r");
    case wideRgb:
        return lcmsprofiles::rgbOfGamma({{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, 2.2);
    case sameRgbOtherGamma:
        return lcmsprofiles::rgbGamma22(4.3);
    case grey: {
        cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
        cmsHPROFILE h = cmsCreateGrayProfile(cmsD50_xyY(), g);
        cmsFreeToneCurve(g);
        return h;
    }
    case sixInks:
        return lcmsprofiles::sixColour();
    case wrappingLink:
        return wrappingDeviceLink();
    }
    return nullptr;
}

// RGB words: every combination of the ends and the middle of the range, each grid point of
// `points` a side and its neighbours, each channel through all its values (every `step`th, and
// the last) with the others scattered, and `scattered` colours. The count is no multiple of
// eight.
std::vector<cmsUInt16Number> probes(int points, int step = 1, int scattered = 100001)
{
    std::vector<cmsUInt16Number> v;
    const cmsUInt16Number edges[] = {0, 1, 0x7fff, 0x8000, 0xfffe, 0xffff};
    for (cmsUInt16Number a : edges)
        for (cmsUInt16Number b : edges)
            for (cmsUInt16Number c : edges)
                v.insert(v.end(), {a, b, c});
    for (int i = 0; i < points; ++i) {
        const int node = (i * 65535 + (points - 1) / 2) / (points - 1);
        for (int d = -1; d <= 1; ++d) {
            const auto w = cmsUInt16Number(qBound(0, node + d, 65535));
            v.insert(v.end(), {w, w, w, w, cmsUInt16Number(65535 - w), cmsUInt16Number(w / 3)});
        }
    }
    quint32 seed = 99;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return cmsUInt16Number(seed >> 16);
    };
    for (int channel = 0; channel < 3; ++channel)
        for (int value = 0; value < 65536 + step - 1; value += step)
            for (int k = 0; k < 3; ++k)
                v.push_back(k == channel ? cmsUInt16Number(qMin(value, 65535)) : next());
    for (int i = 0; i < 3 * scattered; ++i)
        v.push_back(next());
    while ((v.size() / 3) % 8 == 0)
        v.insert(v.end(), {next(), next(), next()});
    return v;
}

// RGB bytes: every red and green (every `step`th, and 255) with the blues 0, 17, ..., 255 and
// 254, and seven more scattered colours, so that the count is no multiple of eight.
std::vector<cmsUInt16Number> byteProbes(int step = 1)
{
    std::vector<cmsUInt16Number> v;
    for (int r = 0; r < 256 + step - 1; r += step)
        for (int g = 0; g < 256 + step - 1; g += step) {
            const auto red = cmsUInt16Number(qMin(r, 255)), green = cmsUInt16Number(qMin(g, 255));
            for (int b = 0; b < 256; b += 17)
                v.insert(v.end(), {red, green, cmsUInt16Number(b)});
            v.insert(v.end(), {red, green, 254});
        }
    for (int i = 0; i < 7; ++i)
        v.insert(v.end(), {cmsUInt16Number(i * 37), cmsUInt16Number(255 - i * 11), cmsUInt16Number(i * 5)});
    while ((v.size() / 3) % 8 == 0)
        v.insert(v.end(), {1, 2, 3});
    return v;
}

// The first pixel whose bytes differ between the two outputs, with its input values, as a
// failure message; empty when every pixel agrees.
template <typename Value>
QString firstDifference(const std::vector<unsigned char>& mine, const std::vector<unsigned char>& theirs,
                        std::size_t pixelBytes, const std::vector<Value>& inputs, std::size_t channels)
{
    for (std::size_t i = 0; i < mine.size() / pixelBytes; ++i) {
        if (std::memcmp(&mine[i * pixelBytes], &theirs[i * pixelBytes], pixelBytes) == 0)
            continue;
        QStringList in;
        for (std::size_t c = 0; c < channels; ++c)
            in << QString::number(inputs[channels * i + c]);
        return QStringLiteral("pixel %1 (%2): first byte %3 against Little CMS's %4")
            .arg(i)
            .arg(in.join(QLatin1Char(' ')))
            .arg(mine[i * pixelBytes])
            .arg(theirs[i * pixelBytes]);
    }
    return {};
}

struct Pair
{
    Qv_LcmsTetrahedral16::Plugin plugin;
    cmsContext ours = nullptr;
    cmsHTRANSFORM mine = nullptr;
    cmsHTRANSFORM theirs = nullptr;
    ~Pair()
    {
        if (mine)
            cmsDeleteTransform(mine);
        if (theirs)
            cmsDeleteTransform(theirs);
        if (ours)
            cmsDeleteContext(ours);
    }
    // `count` pixels from `in` through both transforms, into outputs that start alike.
    void run(const void* in, unsigned char* intoMine, unsigned char* intoTheirs, std::size_t count) const
    {
        cmsDoTransform(mine, in, intoMine, cmsUInt32Number(count));
        cmsDoTransform(theirs, in, intoTheirs, cmsUInt32Number(count));
    }
};

// The same transform in a context with the plug-in and in one without it.
void makePair(Pair& p, cmsHPROFILE from, cmsUInt32Number in, cmsHPROFILE to, cmsUInt32Number out, int intent,
              cmsUInt32Number flags)
{
    p.ours = cmsCreateContext(p.plugin.base(), nullptr);
    p.mine = cmsCreateTransformTHR(p.ours, from, in, to, out, cmsUInt32Number(intent), flags);
    p.theirs = cmsCreateTransformTHR(nullptr, from, in, to, out, cmsUInt32Number(intent), flags);
}

cmsPipeline* linkWithoutNote(cmsContext context, cmsUInt32Number count, cmsUInt32Number intents[],
                             cmsHPROFILE profiles[], cmsBool bpc[], cmsFloat64Number adaptation[],
                             cmsUInt32Number flags)
{
    return _cmsDefaultICCintents(context, count, intents, profiles, bpc, adaptation, flags);
}

// Intent plug-ins for the four intents that link as Little CMS does and note nothing, as a
// context's own might.
cmsPluginBase* unnotedIntents()
{
    static cmsPluginRenderingIntent intents[4];
    for (int i = 0; i < 4; ++i) {
        intents[i].base = {cmsPluginMagicNumber, 2060, cmsPluginRenderingIntentSig,
                           i < 3 ? &intents[i + 1].base : nullptr};
        intents[i].Intent = cmsUInt32Number(i);
        intents[i].Link = linkWithoutNote;
        std::snprintf(intents[i].Description, sizeof intents[i].Description, "Intent %d, not noted", i);
    }
    return &intents[0].base;
}

// The plug-in's two loops: eight pixels at a time where the processor can, and one pixel at a
// time, which otherwise runs only for the last pixels of a row. Every test runs with each.
enum class Loop
{
    wide,
    scalar,
};

// Whether a transform of ours runs the loop asked for (the wide one only where the processor
// has it), as a failure message; empty when it does.
QString otherLoop(cmsHTRANSFORM transform, Loop loop)
{
    const bool wanted = loop == Loop::wide && LcmsTetrahedralTable::wideLoopAvailable();
    if (Qv_LcmsTetrahedral16::runsWide(transform) == wanted)
        return {};
    return wanted ? QStringLiteral("the one-pixel loop runs") : QStringLiteral("the wide loop runs");
}

// Another transform plug-in, as a context might have besides ours: it copies 8-bit RGB, with
// user data of a size and first word of its own.
enum class Foreign
{
    word, // four bytes, the word this plug-in once marked its own transforms with
    oneByte,
    none,
};

Foreign foreignData = Foreign::none;

void copyRows(struct _cmstransform_struct*, const void* input, void* output, cmsUInt32Number pixels,
              cmsUInt32Number lines, const cmsStride* stride)
{
    for (cmsUInt32Number line = 0; line < lines; ++line)
        std::memcpy(static_cast<unsigned char*>(output) + line * stride->BytesPerLineOut,
                    static_cast<const unsigned char*>(input) + line * stride->BytesPerLineIn,
                    std::size_t(pixels) * 3);
}

void freeForeign(cmsContext, void* data)
{
    std::free(data);
}

cmsBool foreignFactory(_cmsTransform2Fn* xform, void** userData, _cmsFreeUserDataFn* freeData, cmsPipeline**,
                       cmsUInt32Number* inputFormat, cmsUInt32Number* outputFormat, cmsUInt32Number*)
{
    if (*inputFormat != TYPE_RGB_8 || *outputFormat != TYPE_RGB_8)
        return FALSE;
    *xform = copyRows;
    *userData = nullptr;
    *freeData = nullptr;
    if (foreignData == Foreign::word) {
        const std::uint32_t word = 0x54657472u;
        *userData = std::malloc(sizeof word);
        std::memcpy(*userData, &word, sizeof word);
        *freeData = freeForeign;
    } else if (foreignData == Foreign::oneByte) {
        *userData = std::calloc(1, 1);
        *freeData = freeForeign;
    }
    return TRUE;
}

// An intent of a code of its own, as a context's own plug-in might bring: it links as Little
// CMS links perceptual intent, and counts its links.
constexpr cmsUInt32Number kOwnIntent = 0x7A11;
int ownIntentLinks = 0;

cmsPipeline* linkOwnIntent(cmsContext context, cmsUInt32Number count, cmsUInt32Number[],
                           cmsHPROFILE profiles[], cmsBool bpc[], cmsFloat64Number adaptation[],
                           cmsUInt32Number flags)
{
    ++ownIntentLinks;
    std::vector<cmsUInt32Number> perceptual(count, INTENT_PERCEPTUAL);
    return _cmsDefaultICCintents(context, count, perceptual.data(), profiles, bpc, adaptation, flags);
}

} // namespace

class TestLcmsTetrahedral16 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();
    void sameValuesAsLittleCms_data();
    void sameValuesAsLittleCms();
    void inkSourcesAsLittleCms_data();
    void inkSourcesAsLittleCms();
    void layoutsAsLittleCmsReadsAndWritesThem_data();
    void layoutsAsLittleCmsReadsAndWritesThem();
    void leavesOtherTransformsToLittleCms_data();
    void leavesOtherTransformsToLittleCms();
    void rowsWithStridesAndShortRuns();
    void knowsOnlyItsOwnTransforms_data();
    void knowsOnlyItsOwnTransforms();
    void eachContextKeepsItsOwnPlugins();
};

void TestLcmsTetrahedral16::initTestCase_data()
{
    QTest::addColumn<int>("loop");
    QTest::newRow("wide loop") << int(Loop::wide);
    QTest::newRow("one-pixel loop") << int(Loop::scalar);
}

// The transforms a test makes take the loop of its global row.
void TestLcmsTetrahedral16::init()
{
    QFETCH_GLOBAL(int, loop);
    LcmsTetrahedralTable::allowWideLoop(Loop(loop) == Loop::wide);
}

void TestLcmsTetrahedral16::cleanup()
{
    LcmsTetrahedralTable::allowWideLoop(true);
}

void TestLcmsTetrahedral16::sameValuesAsLittleCms_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("intent");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("inBytes");
    QTest::addColumn<int>("outBytes");

    QTest::newRow("into a CMYK press, the finest table")
        << int(ghostscriptCmyk) << INTENT_RELATIVE_COLORIMETRIC
        << quint32(cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOCACHE) << 49 << 2 << 2;
    QTest::newRow("into a CMYK press, perceptual, the default table")
        << int(ghostscriptCmyk) << INTENT_PERCEPTUAL << quint32(0) << 33 << 2 << 2;
    QTest::newRow("into RGB, the coarsest table")
        << int(wideRgb) << INTENT_PERCEPTUAL << quint32(cmsFLAGS_LOWRESPRECALC) << 17 << 2 << 2;
    QTest::newRow("into grey") << int(grey) << INTENT_PERCEPTUAL << quint32(cmsFLAGS_HIGHRESPRECALC) << 49
                               << 2 << 2;
    QTest::newRow("into six inks, seven points")
        << int(sixInks) << INTENT_PERCEPTUAL << quint32(cmsFLAGS_GRIDPOINTS(7)) << 7 << 2 << 2;
    QTest::newRow("sums that wrap, two points")
        << int(wrappingLink) << INTENT_PERCEPTUAL << quint32(cmsFLAGS_GRIDPOINTS(2)) << 2 << 2 << 2;
    QTest::newRow("bytes into bytes, a CMYK press") << int(ghostscriptCmyk) << INTENT_RELATIVE_COLORIMETRIC
                                                    << quint32(cmsFLAGS_HIGHRESPRECALC) << 49 << 1 << 1;
    QTest::newRow("bytes into words, a CMYK press")
        << int(ghostscriptCmyk) << INTENT_PERCEPTUAL << quint32(cmsFLAGS_HIGHRESPRECALC) << 49 << 1 << 2;
    QTest::newRow("words into bytes, a CMYK press")
        << int(ghostscriptCmyk) << INTENT_PERCEPTUAL << quint32(0) << 33 << 2 << 1;
    QTest::newRow("bytes into six inks")
        << int(sixInks) << INTENT_PERCEPTUAL << quint32(cmsFLAGS_GRIDPOINTS(7)) << 7 << 1 << 1;
}

// The row's intent with every probe, then every intent, with and without Little CMS's fix-up of
// white on white (which it leaves out at absolute colorimetric intent; a transform plug-in is
// not told the intent), with the probes thinned out. Where the plug-in cannot know Little CMS's
// table it leaves the transform to Little CMS.
void TestLcmsTetrahedral16::sameValuesAsLittleCms()
{
    QFETCH_GLOBAL(int, loop);
    QFETCH(int, target);
    QFETCH(int, intent);
    QFETCH(quint32, flags);
    QFETCH(int, points);
    QFETCH(int, inBytes);
    QFETCH(int, outBytes);
    cmsHPROFILE to = open(Target(target));
    QVERIFY(to);
    const bool link = cmsGetDeviceClass(to) == cmsSigLinkClass;
    cmsHPROFILE from = link ? nullptr : cmsCreate_sRGBProfile();
    const cmsColorSpaceSignature space = link ? cmsGetPCS(to) : cmsGetColorSpace(to);
    const int outputs = int(cmsChannelsOf(space));
    // Little CMS builds its table only for formats that name their colour space.
    const cmsUInt32Number outFormat = COLORSPACE_SH(cmsUInt32Number(_cmsLCMScolorSpace(space))) |
                                      CHANNELS_SH(cmsUInt32Number(outputs)) |
                                      BYTES_SH(cmsUInt32Number(outBytes));
    const cmsUInt32Number inFormat = inBytes == 1 ? TYPE_RGB_8 : TYPE_RGB_16;
    const auto make = [&](cmsContext context, int withIntent, cmsUInt32Number withFlags) {
        if (!link)
            return cmsCreateTransformTHR(context, from, inFormat, to, outFormat, cmsUInt32Number(withIntent),
                                         withFlags);
        cmsHPROFILE one[] = {to};
        return cmsCreateMultiprofileTransformTHR(context, one, 1, inFormat, outFormat,
                                                 cmsUInt32Number(withIntent), withFlags);
    };

    // Each run: the intent, the fix-up left out, the context notes the intent, every probe.
    struct Run
    {
        int intent;
        bool noFixup;
        bool noted;
        bool full;
    };
    std::vector<Run> runs{{intent, false, true, true}};
    for (int other = INTENT_PERCEPTUAL; other <= INTENT_ABSOLUTE_COLORIMETRIC; ++other)
        for (const bool noFixup : {false, true})
            for (const bool noted : {true, false})
                if (other != intent || noFixup || !noted)
                    runs.push_back({other, noFixup, noted, false});
    // The plug-in's own intent plug-ins note the intent; intent plug-ins of the context that
    // come after them and note nothing leave the plug-in to find out whether the intent matters.
    Qv_LcmsTetrahedral16::Plugin notedPlugin, unnotedPlugin(unnotedIntents());
    const cmsContext noted = cmsCreateContext(notedPlugin.base(), nullptr);
    const cmsContext unnoted = cmsCreateContext(unnotedPlugin.base(), nullptr);
    QVERIFY(noted && unnoted);
    for (const Run& run : runs) {
        const std::vector<cmsUInt16Number> words =
            inBytes == 1 ? byteProbes(run.full ? 1 : 3)
                         : probes(points, run.full ? 1 : 16, run.full ? 100001 : 10001);
        const std::vector<cmsUInt8Number> bytes(words.begin(), words.end());
        const void* in = inBytes == 1 ? static_cast<const void*>(bytes.data()) : words.data();
        const std::size_t count = words.size() / 3, size = std::size_t(outputs * outBytes);
        QVERIFY(count % 8 != 0);
        const cmsUInt32Number withFlags = flags | (run.noFixup ? cmsFLAGS_NOWHITEONWHITEFIXUP : 0u);
        const QString where = QStringLiteral("intent %1, %2, %3: ")
                                  .arg(run.intent)
                                  .arg(run.noFixup ? "no white fix-up" : "white fix-up")
                                  .arg(run.noted ? "noted" : "not noted");
        cmsHTRANSFORM theirs = make(nullptr, run.intent, withFlags);
        QVERIFY2(theirs, qPrintable(where));
        QVERIFY(!Qv_LcmsTetrahedral16::isOurs(theirs));
        std::vector<unsigned char> expected(count * size, 2);
        cmsDoTransform(theirs, in, expected.data(), cmsUInt32Number(count));
        cmsDeleteTransform(theirs);
        cmsHTRANSFORM mine = make(run.noted ? noted : unnoted, run.intent, withFlags);
        QVERIFY2(mine, qPrintable(where));
        const bool taken = Qv_LcmsTetrahedral16::isOurs(mine);
        const QString loopRun = otherLoop(mine, Loop(loop));
        std::vector<unsigned char> got(count * size, 1);
        cmsDoTransform(mine, in, got.data(), cmsUInt32Number(count));
        cmsDeleteTransform(mine);
        // Without the fix-up the table is the same at every intent.
        if (run.noted || run.noFixup)
            QVERIFY2(taken, qPrintable(where + QStringLiteral("left to Little CMS")));
        if (taken)
            QVERIFY2(loopRun.isEmpty(), qPrintable(where + loopRun));
        const QString difference = firstDifference(got, expected, size, words, 3);
        QVERIFY2(difference.isEmpty(), qPrintable(where + difference));
    }
    cmsDeleteContext(noted);
    cmsDeleteContext(unnoted);
    if (from)
        cmsCloseProfile(from);
    cmsCloseProfile(to);
}

void TestLcmsTetrahedral16::inkSourcesAsLittleCms_data()
{
    QTest::addColumn<quint32>("inFormat");
    QTest::addColumn<quint32>("outFormat");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("toPress");

    QTest::newRow("CMYK words into RGB words, the finest table")
        << quint32(TYPE_CMYK_16) << quint32(TYPE_RGB_16) << quint32(cmsFLAGS_HIGHRESPRECALC) << false;
    QTest::newRow("CMYK words into CMYK words, the default table")
        << quint32(TYPE_CMYK_16) << quint32(TYPE_CMYK_16) << quint32(0) << true;
    QTest::newRow("CMYK bytes onto the screen")
        << quint32(TYPE_CMYK_8) << quint32(TYPE_BGRA_8) << quint32(cmsFLAGS_HIGHRESPRECALC) << false;
    QTest::newRow("CMYK words into CMYK bytes, two points")
        << quint32(TYPE_CMYK_16) << quint32(TYPE_CMYK_8) << quint32(cmsFLAGS_GRIDPOINTS(2)) << true;
}

// Four inputs: Little CMS interpolates in two cubes of the last three and between them, each
// step with a rounding of its own.
void TestLcmsTetrahedral16::inkSourcesAsLittleCms()
{
    QFETCH(quint32, inFormat);
    QFETCH(quint32, outFormat);
    QFETCH(quint32, flags);
    QFETCH(bool, toPress);
    cmsHPROFILE press = open(ghostscriptCmyk);
    cmsHPROFILE to = toPress ? open(ghostscriptCmyk) : cmsCreate_sRGBProfile();
    QVERIFY(press && to);
    Pair p;
    makePair(p, press, inFormat, to, outFormat, INTENT_PERCEPTUAL, flags);
    cmsCloseProfile(press);
    cmsCloseProfile(to);
    QVERIFY(p.mine && p.theirs);
    QVERIFY(Qv_LcmsTetrahedral16::isOurs(p.mine));
    QFETCH_GLOBAL(int, loop);
    const QString loopRun = otherLoop(p.mine, Loop(loop));
    QVERIFY2(loopRun.isEmpty(), qPrintable(loopRun));

    // Every combination of the ends and the middle of each ink, then scattered colours.
    const std::size_t sample = std::size_t(T_BYTES(inFormat));
    const std::uint32_t top = sample == 1 ? 0xffu : 0xffffu;
    const std::uint32_t edges[] = {0, 1, top / 2, top / 2 + 1, top - 1, top};
    std::vector<std::uint32_t> values;
    for (std::uint32_t c : edges)
        for (std::uint32_t m : edges)
            for (std::uint32_t y : edges)
                for (std::uint32_t k : edges)
                    values.insert(values.end(), {c, m, y, k});
    quint32 seed = 31;
    for (int i = 0; i < 4 * 200001; ++i) {
        seed = seed * 1664525u + 1013904223u;
        values.push_back((seed >> 16) & top);
    }
    std::vector<unsigned char> in(values.size() * sample);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (sample == 1) {
            in[i] = static_cast<unsigned char>(values[i]);
        } else {
            const auto w = static_cast<cmsUInt16Number>(values[i]);
            std::memcpy(&in[2 * i], &w, 2);
        }
    }
    const std::size_t count = values.size() / 4;
    const std::size_t outBytes =
        std::size_t(T_CHANNELS(outFormat) + T_EXTRA(outFormat)) * std::size_t(T_BYTES(outFormat));
    std::vector<unsigned char> mine(count * outBytes, 0x5A), theirs(mine.size(), 0x5A);
    p.run(in.data(), mine.data(), theirs.data(), count);
    const QString difference = firstDifference(mine, theirs, outBytes, values, 4);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestLcmsTetrahedral16::layoutsAsLittleCmsReadsAndWritesThem_data()
{
    QTest::addColumn<quint32>("inFormat");
    QTest::addColumn<quint32>("outFormat");
    QTest::addColumn<int>("target");

    QTest::newRow("RGBA words in") << quint32(TYPE_RGBA_16) << quint32(TYPE_CMYK_16) << int(ghostscriptCmyk);
    QTest::newRow("BGR words in") << quint32(TYPE_BGR_16) << quint32(TYPE_CMYK_16) << int(ghostscriptCmyk);
    QTest::newRow("ARGB bytes in, bytes out")
        << quint32(TYPE_ARGB_8) << quint32(TYPE_CMYK_8) << int(ghostscriptCmyk);
    QTest::newRow("ABGR bytes in") << quint32(TYPE_ABGR_8) << quint32(TYPE_CMYK_16) << int(ghostscriptCmyk);
    QTest::newRow("into BGRA bytes, as the screen's images")
        << quint32(TYPE_RGB_16) << quint32(TYPE_BGRA_8) << int(wideRgb);
    QTest::newRow("into ARGB words") << quint32(TYPE_RGB_16) << quint32(TYPE_ARGB_16) << int(wideRgb);
    QTest::newRow("into reversed inks")
        << quint32(TYPE_RGB_16) << quint32(TYPE_KYMC_16) << int(ghostscriptCmyk);
    QTest::newRow("into inks and an extra channel")
        << quint32(TYPE_BGR_8) << quint32(TYPE_CMYK_16 | EXTRA_SH(1)) << int(ghostscriptCmyk);
}

// Extra channels are neither read nor written: the output's keep what they held.
void TestLcmsTetrahedral16::layoutsAsLittleCmsReadsAndWritesThem()
{
    QFETCH(quint32, inFormat);
    QFETCH(quint32, outFormat);
    QFETCH(int, target);
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = open(Target(target));
    QVERIFY(from && to);
    Pair p;
    makePair(p, from, inFormat, to, outFormat, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    QVERIFY(p.mine && p.theirs);
    QVERIFY(Qv_LcmsTetrahedral16::isOurs(p.mine));
    QFETCH_GLOBAL(int, loop);
    const QString loopRun = otherLoop(p.mine, Loop(loop));
    QVERIFY2(loopRun.isEmpty(), qPrintable(loopRun));

    const auto pixelBytes = [](cmsUInt32Number f) {
        return std::size_t(T_CHANNELS(f) + T_EXTRA(f)) * std::size_t(T_BYTES(f));
    };
    const std::size_t count = 100003;
    std::vector<unsigned char> in(count * pixelBytes(inFormat));
    std::vector<unsigned char> mine(count * pixelBytes(outFormat));
    quint32 seed = 23;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<unsigned char>(seed >> 24);
    };
    for (unsigned char& b : in)
        b = next();
    for (unsigned char& b : mine)
        b = next();
    std::vector<unsigned char> theirs = mine;
    p.run(in.data(), mine.data(), theirs.data(), count);
    QVERIFY(mine == theirs);
}

void TestLcmsTetrahedral16::leavesOtherTransformsToLittleCms_data()
{
    QTest::addColumn<quint32>("inFormat");
    QTest::addColumn<quint32>("outFormat");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("linearSource");
    QTest::addColumn<bool>("gamutCheck");
    QTest::addColumn<int>("target");

    const quint32 fine = cmsFLAGS_HIGHRESPRECALC;
    QTest::newRow("exact, unoptimised")
        << quint32(TYPE_RGB_16) << quint32(TYPE_CMYK_16) << quint32(cmsFLAGS_NOOPTIMIZE) << false << false
        << int(ghostscriptCmyk);
    // Little CMS joins a pair of matrix/TRC profiles of 8-bit pixels into curves and a matrix.
    QTest::newRow("8-bit RGB into RGB")
        << quint32(TYPE_RGB_8) << quint32(TYPE_RGB_8) << fine << false << false << int(wideRgb);
    QTest::newRow("floats") << quint32(TYPE_RGB_FLT) << quint32(TYPE_CMYK_16) << fine << false << false
                            << int(ghostscriptCmyk);
    QTest::newRow("alpha copied") << quint32(TYPE_RGBA_16) << quint32(TYPE_CMYK_16 | EXTRA_SH(1))
                                  << quint32(fine | cmsFLAGS_COPY_ALPHA) << false << false
                                  << int(ghostscriptCmyk);
    // "Swap first" without extra channels turns the channels round by one.
    QTest::newRow("ink black first") << quint32(TYPE_RGB_16) << quint32(TYPE_KCMY_16) << fine << false
                                     << false << int(ghostscriptCmyk);
    QTest::newRow("swapped bytes") << quint32(TYPE_RGB_16_SE) << quint32(TYPE_CMYK_16) << fine << false
                                   << false << int(ghostscriptCmyk);
    QTest::newRow("planar") << quint32(TYPE_RGB_16_PLANAR) << quint32(TYPE_CMYK_16) << fine << false << false
                            << int(ghostscriptCmyk);
    QTest::newRow("reversed ink") << quint32(TYPE_RGB_16) << quint32(TYPE_CMYK_16 | FLAVOR_SH(1)) << fine
                                  << false << false << int(ghostscriptCmyk);
    QTest::newRow("linear RGB, which Little CMS keeps exact")
        << quint32(TYPE_RGB_16) << quint32(TYPE_CMYK_16) << fine << true << false << int(ghostscriptCmyk);
    // The alarm colour of a gamut check is no part of the table.
    QTest::newRow("proof with a gamut check") << quint32(TYPE_RGB_16) << quint32(TYPE_RGB_16)
                                              << quint32(cmsFLAGS_SOFTPROOFING | cmsFLAGS_GAMUTCHECK | fine)
                                              << false << true << int(ghostscriptCmyk);
    // Little CMS joins the two matrices into none and the curves into one set: no table.
    QTest::newRow("RGB of the same primaries, curves only")
        << quint32(TYPE_RGB_16) << quint32(TYPE_RGB_16) << fine << false << false << int(sameRgbOtherGamma);
}

void TestLcmsTetrahedral16::leavesOtherTransformsToLittleCms()
{
    QFETCH(quint32, inFormat);
    QFETCH(quint32, outFormat);
    QFETCH(quint32, flags);
    QFETCH(bool, linearSource);
    QFETCH(bool, gamutCheck);
    QFETCH(int, target);
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    if (linearSource) {
        cmsCloseProfile(from);
        from = lcmsprofiles::rgbOfGamma({{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}}, 1.0);
    }
    cmsHPROFILE to = open(Target(target));
    QVERIFY(from && to);
    Pair p;
    if (gamutCheck) {
        p.ours = cmsCreateContext(p.plugin.base(), nullptr);
        p.mine = cmsCreateProofingTransformTHR(p.ours, from, inFormat, from, outFormat, to, INTENT_PERCEPTUAL,
                                               INTENT_RELATIVE_COLORIMETRIC, flags);
        p.theirs = cmsCreateProofingTransformTHR(nullptr, from, inFormat, from, outFormat, to,
                                                 INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC, flags);
    } else {
        makePair(p, from, inFormat, to, outFormat, INTENT_PERCEPTUAL, flags);
    }
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    QVERIFY(p.mine && p.theirs);
    QVERIFY(!Qv_LcmsTetrahedral16::isOurs(p.mine));

    // Little CMS's own results, whatever the layout: the same bytes from both contexts.
    const std::size_t count = 4099;
    const std::size_t inBytes = count * 16, outBytes = count * 16;
    std::vector<unsigned char> in(inBytes);
    quint32 seed = 5;
    for (unsigned char& b : in) {
        seed = seed * 1664525u + 1013904223u;
        b = (seed >> 24) & 0xff;
    }
    if (T_FLOAT(inFormat)) {
        auto* f = reinterpret_cast<float*>(in.data());
        for (std::size_t i = 0; i < inBytes / sizeof(float); ++i)
            f[i] = float(i % 1001) / 1000.0F;
    }
    std::vector<unsigned char> mine(outBytes, 0), theirs(outBytes, 0);
    p.run(in.data(), mine.data(), theirs.data(), count);
    QVERIFY(mine == theirs);
}

// Rows with padding after each, and runs of every length up to three blocks of eight, from
// addresses that are not even aligned to a word: the same values, and nothing written into
// the padding or past the run.
void TestLcmsTetrahedral16::rowsWithStridesAndShortRuns()
{
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = open(ghostscriptCmyk);
    QVERIFY(from && to);
    Pair p;
    makePair(p, from, TYPE_RGB_16, to, TYPE_CMYK_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_HIGHRESPRECALC);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    QVERIFY(Qv_LcmsTetrahedral16::isOurs(p.mine));
    QFETCH_GLOBAL(int, loop);
    const QString loopRun = otherLoop(p.mine, Loop(loop));
    QVERIFY2(loopRun.isEmpty(), qPrintable(loopRun));

    const int width = 21, height = 5, inStride = width * 6 + 10, outStride = width * 8 + 6;
    std::vector<unsigned char> in(std::size_t(inStride * height) + 1);
    quint32 seed = 17;
    for (unsigned char& b : in) {
        seed = seed * 1664525u + 1013904223u;
        b = (seed >> 24) & 0xff;
    }
    std::vector<unsigned char> mine(std::size_t(outStride * height) + 1, 0xAB), theirs(mine.size(), 0xAB);
    cmsDoTransformLineStride(p.mine, in.data() + 1, mine.data() + 1, width, height, inStride, outStride, 0,
                             0);
    cmsDoTransformLineStride(p.theirs, in.data() + 1, theirs.data() + 1, width, height, inStride, outStride,
                             0, 0);
    QVERIFY(mine == theirs);
    QCOMPARE(mine[0], static_cast<unsigned char>(0xAB));
    QCOMPARE(mine[std::size_t(width * 8 + 1)], static_cast<unsigned char>(0xAB));

    for (int run = 1; run <= 24; ++run) {
        std::vector<unsigned char> a(std::size_t(run) * 8 + 3, 0xCD), b(a.size(), 0xCD);
        p.run(in.data() + 1, a.data() + 1, b.data() + 1, std::size_t(run));
        QVERIFY2(a == b, qPrintable(QStringLiteral("a run of %1").arg(run)));
        QCOMPARE(a.back(), static_cast<unsigned char>(0xCD));
    }
}

void TestLcmsTetrahedral16::knowsOnlyItsOwnTransforms_data()
{
    QTest::addColumn<int>("data");
    QTest::newRow("a word once used as a mark") << int(Foreign::word);
    QTest::newRow("one byte") << int(Foreign::oneByte);
    QTest::newRow("no user data") << int(Foreign::none);
}

// A transform another plug-in runs is never taken for one of ours, whatever its user data hold,
// and its user data are not read; ours are known as long as they live.
void TestLcmsTetrahedral16::knowsOnlyItsOwnTransforms()
{
    QFETCH(int, data);
    foreignData = Foreign(data);
    cmsPluginTransform foreign = {{cmsPluginMagicNumber, 2080, cmsPluginTransformSig, nullptr}, {nullptr}};
    foreign.factories.xform = foreignFactory;
    const cmsContext context = cmsCreateContext(&foreign.base, nullptr);
    QVERIFY(context);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE wide = open(wideRgb);
    QVERIFY(srgb && wide);
    cmsHTRANSFORM theirs =
        cmsCreateTransformTHR(context, srgb, TYPE_RGB_8, wide, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    QVERIFY(theirs);
    const unsigned char in[3] = {10, 20, 30};
    unsigned char out[3] = {};
    cmsDoTransform(theirs, in, out, 1);
    QVERIFY(std::memcmp(in, out, 3) == 0);
    const bool ours = Qv_LcmsTetrahedral16::isOurs(theirs), wideLoop = Qv_LcmsTetrahedral16::runsWide(theirs);
    cmsDeleteTransform(theirs);
    cmsDeleteContext(context);

    cmsCloseProfile(wide);
    cmsHPROFILE cmyk = open(ghostscriptCmyk);
    QVERIFY(cmyk);
    Pair p;
    makePair(p, srgb, TYPE_RGB_16, cmyk, TYPE_CMYK_16, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
    QVERIFY(!ours);
    QVERIFY(!wideLoop);
    QVERIFY(Qv_LcmsTetrahedral16::isOurs(p.mine));
    QVERIFY(!Qv_LcmsTetrahedral16::isOurs(p.theirs));
}

// Each context is made with the plug-in records it was given, whatever records were made for
// other contexts in the meantime.
void TestLcmsTetrahedral16::eachContextKeepsItsOwnPlugins()
{
    cmsPluginRenderingIntent ownIntent = {
        {cmsPluginMagicNumber, 2060, cmsPluginRenderingIntentSig, nullptr}, kOwnIntent, linkOwnIntent, "Own"};
    Qv_LcmsTetrahedral16::Plugin plain, withOwnIntent(&ownIntent.base);
    const cmsContext other = cmsCreateContext(withOwnIntent.base(), nullptr);
    const cmsContext own = cmsCreateContext(plain.base(), nullptr);
    QVERIFY(own && other);
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = open(wideRgb);
    QVERIFY(from && to);
    ownIntentLinks = 0;
    cmsHTRANSFORM inOther = cmsCreateTransformTHR(other, from, TYPE_RGB_16, to, TYPE_RGB_16, kOwnIntent, 0);
    const int linksInOther = ownIntentLinks;
    cmsHTRANSFORM inOwn = cmsCreateTransformTHR(own, from, TYPE_RGB_16, to, TYPE_RGB_16, kOwnIntent, 0);
    const int linksInOwn = ownIntentLinks - linksInOther;
    const bool otherTaken = inOther && Qv_LcmsTetrahedral16::isOurs(inOther);
    for (cmsHTRANSFORM t : {inOther, inOwn})
        if (t)
            cmsDeleteTransform(t);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    cmsDeleteContext(own);
    cmsDeleteContext(other);
    QVERIFY(inOther);
    QCOMPARE(linksInOther, 1);
    QVERIFY(otherTaken);
    QVERIFY(!inOwn);
    QCOMPARE(linksInOwn, 0);
}

QTEST_GUILESS_MAIN(TestLcmsTetrahedral16)
#include "tst_lcms_tetrahedral16.moc"
