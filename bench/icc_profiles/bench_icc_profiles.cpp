// Opening ICC profiles through the profile factory and rebuilding a profile with one tag
// replaced, each beside the same work done with Little CMS alone.

#include "colour/profiles/core/IccTagEditor.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <QByteArray>

#include <memory>
#include <vector>

namespace {

// An output profile with 17-point CMYK tables in both directions, about 1 MB.
const QByteArray& cmykProfile()
{
    // Built once. The A2B tables hold 17^4 × 3 = 250,563 entries and the B2A tables 17^3 × 4 =
    // 19,652, both filled from fixed arithmetic patterns rather than measured colours.
    static const QByteArray bytes = [] {
        cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
        cmsSetProfileVersion(h, 2.1);
        cmsSetDeviceClass(h, cmsSigOutputClass);
        cmsSetColorSpace(h, cmsSigCmykData);
        cmsSetPCS(h, cmsSigLabData);
        cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
        const cmsUInt32Number g = 17;
        std::vector<cmsUInt16Number> a2b(g * g * g * g * 3), b2a(g * g * g * 4);
        for (size_t i = 0; i < a2b.size(); ++i)
            a2b[i] = cmsUInt16Number((i * 2654435761u) >> 16);
        for (size_t i = 0; i < b2a.size(); ++i)
            b2a[i] = cmsUInt16Number((i * 40503u) & 0xffff);
        // The same table is written under all three intents, giving three copies in the saved
        // profile.
        for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag}) {
            cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
            cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, g, 4, 3, a2b.data()));
            cmsWriteTag(h, tag, lut);
            cmsPipelineFree(lut);
        }
        for (cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag}) {
            cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 4);
            cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, g, 3, 4, b2a.data()));
            cmsWriteTag(h, tag, lut);
            cmsPipelineFree(lut);
        }
        // The first call only reports the size, and the second serialises into a buffer of that
        // size.
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(h, nullptr, &size);
        QByteArray out(int(size), '\0');
        cmsSaveProfileToMem(h, out.data(), &size);
        cmsCloseProfile(h);
        return out;
    }();
    return bytes;
}

const QByteArray& newTag()
{
    // A raw ICC text tag: type signature, four zero bytes, then NUL-terminated text. The explicit
    // length 8 is needed because a plain const char* constructor would stop at the first NUL.
    static const QByteArray tag = QByteArray("text\0\0\0\0", 8) + QByteArray("Replaced target text") + '\0';
    return tag;
}

void BM_OpenFactory(benchmark::State& state)
{
    const QByteArray& bytes = cmykProfile();
    for (auto _ : state) {
        std::unique_ptr<Qv_ColorProfileIF> p(Qv_ColorProfileIF::createProfile(bytes));
        // Reading the colour space keeps the parse from being discarded.
        benchmark::DoNotOptimize(p->dataColorSpace());
    }
    // Bytes per second are counted on the input profile's size.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_OpenLittleCmsBaseline(benchmark::State& state)
{
    const QByteArray& bytes = cmykProfile();
    for (auto _ : state) {
        cmsHPROFILE h = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        benchmark::DoNotOptimize(cmsGetColorSpace(h));
        cmsCloseProfile(h);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_RebuildWithTag(benchmark::State& state)
{
    const QByteArray& bytes = cmykProfile();
    for (auto _ : state) {
        // The source bytes never change, so every iteration performs the identical replacement.
        QByteArray out = ICC_PB_rebuildWithTag(bytes, cmsSigCharTargetTag, newTag());
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// The same edit with Little CMS: open, write the raw tag, compute the identifier, save.
void BM_RebuildLittleCmsBaseline(benchmark::State& state)
{
    const QByteArray& bytes = cmykProfile();
    const QByteArray& tag = newTag();
    for (auto _ : state) {
        cmsHPROFILE h = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        // The bytes are written as given, including the type signature at their start.
        cmsWriteRawTag(h, cmsSigCharTargetTag, tag.constData(), cmsUInt32Number(tag.size()));
        cmsMD5computeID(h);
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(h, nullptr, &size);
        QByteArray out(int(size), '\0');
        cmsSaveProfileToMem(h, out.data(), &size);
        cmsCloseProfile(h);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// No unit is set, so results print in the library's default nanoseconds.
BENCHMARK(BM_OpenFactory);
BENCHMARK(BM_OpenLittleCmsBaseline);
BENCHMARK(BM_RebuildWithTag);
BENCHMARK(BM_RebuildLittleCmsBaseline);

} // namespace

BENCHMARK_MAIN();
