#include "colour/profiles/lcms/LcmsParallelGrid.h"

#include "colour/maths/toolkit/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <vector>


namespace {

// Below so many points the threads would cost more than they save.
constexpr std::size_t kMinPoints = 4096;
// The results of larger grids (seven points a side of many inks, a grid asked for by flags)
// are not held twice.
constexpr std::size_t kMaxValues = std::size_t(1) << 22;
// Points one thread takes at a time.
constexpr std::size_t kChunk = 1024;

// The pipeline's results at every point of the grid, the first input slowest.
struct Grid
{
    cmsPipeline* lut = nullptr; // owned
    std::vector<cmsFloat32Number> inputs; // the points along one input, rising, as Little CMS feeds them
    // Left uninitialised until the threads fill it: each thread then touches the memory of its
    // own points first, rather than one thread clearing all of it before.
    std::unique_ptr<cmsFloat32Number[]> values;
    std::size_t valueCount = 0;
    cmsUInt32Number inputCount = 0;
    cmsUInt32Number outputCount = 0;

    ~Grid()
    {
        if (lut)
            cmsPipelineFree(lut);
    }
};

// Points a side of the table Little CMS resamples a pipeline into, as it chooses them from the
// input's channels and the flags.
cmsUInt32Number gridPoints(cmsUInt32Number channels, cmsUInt32Number flags)
{
    if (flags & 0x00FF0000)
        return (flags >> 16) & 0xFF;
    if (flags & cmsFLAGS_HIGHRESPRECALC)
        return channels > 4 ? 7 : channels == 4 ? 23 : 49;
    if (flags & cmsFLAGS_LOWRESPRECALC)
        return channels > 4 ? 6 : channels == 1 ? 33 : 17;
    return channels > 4 ? 7 : channels == 4 ? 17 : 33;
}

cmsInt32Number collectInput(const cmsUInt16Number in[], cmsUInt16Number[], void* cargo)
{
    static_cast<std::vector<cmsUInt16Number>*>(cargo)->push_back(in[0]);
    return TRUE;
}

// The words Little CMS feeds along one input of a grid of `points` a side, taken from its own
// sampler so that they are its very values.
bool gridWords(cmsContext context, cmsUInt32Number points, std::vector<cmsUInt16Number>& words)
{
    cmsStage* line = cmsStageAllocCLut16bit(context, points, 1, 1, nullptr);
    if (!line)
        return false;
    const bool ok = cmsStageSampleCLut16bit(line, collectInput, &words, SAMPLER_INSPECT) && words.size() == points &&
                    std::is_sorted(words.begin(), words.end()) &&
                    std::adjacent_find(words.begin(), words.end()) == words.end();
    cmsStageFree(line);
    return ok;
}

void evaluate(const cmsFloat32Number in[], cmsFloat32Number out[], const cmsStage* stage)
{
    const auto* g = static_cast<const Grid*>(cmsStageData(stage));
    const std::size_t points = g->inputs.size();
    std::size_t index = 0;
    for (cmsUInt32Number c = 0; c < g->inputCount; ++c) {
        const auto at = std::lower_bound(g->inputs.begin(), g->inputs.end(), in[c]);
        // Bit for bit, so that a point between two of the grid's (or NaN) is never taken for one.
        if (at == g->inputs.end() || std::memcmp(&*at, &in[c], sizeof(cmsFloat32Number)) != 0) {
            cmsPipelineEvalFloat(in, out, g->lut);
            return;
        }
        index = index * points + std::size_t(at - g->inputs.begin());
    }
    std::memcpy(out, g->values.get() + index * g->outputCount, g->outputCount * sizeof(cmsFloat32Number));
}

void* duplicate(cmsStage* stage)
{
    const auto* g = static_cast<const Grid*>(cmsStageData(stage));
    std::unique_ptr<Grid> copy(new (std::nothrow) Grid);
    if (!copy)
        return nullptr;
    try {
        copy->inputs = g->inputs;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    copy->values.reset(new (std::nothrow) cmsFloat32Number[g->valueCount]);
    if (!copy->values)
        return nullptr;
    std::memcpy(copy->values.get(), g->values.get(), g->valueCount * sizeof(cmsFloat32Number));
    copy->valueCount = g->valueCount;
    copy->inputCount = g->inputCount;
    copy->outputCount = g->outputCount;
    copy->lut = cmsPipelineDup(g->lut);
    return copy->lut ? copy.release() : nullptr;
}

void release(cmsStage* stage)
{
    delete static_cast<Grid*>(cmsStageData(stage));
}

// Evaluates the pipeline at every point of the grid on `threads` threads; false when the
// memory for the results is short.
bool fill(Grid& g, std::size_t total, int threads)
{
    g.valueCount = total * g.outputCount;
    g.values.reset(new (std::nothrow) cmsFloat32Number[g.valueCount]);
    if (!g.values)
        return false;
    const std::size_t points = g.inputs.size();
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        cmsFloat32Number in[cmsMAXCHANNELS];
        for (;;) {
            const std::size_t first = next.fetch_add(kChunk);
            if (first >= total)
                return;
            const std::size_t end = std::min(total, first + kChunk);
            for (std::size_t p = first; p < end; ++p) {
                for (std::size_t c = g.inputCount, rest = p; c-- > 0; rest /= points)
                    in[c] = g.inputs[rest % points];
                // Evaluating a pipeline reads it only, so the threads share it.
                cmsPipelineEvalFloat(in, g.values.get() + p * g.outputCount, g.lut);
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::exception&) {
            break; // the threads started and this one share the points
        }
    }
    work();
    for (std::thread& t : pool)
        t.join();
    return true;
}

cmsBool sampleAhead(cmsPipeline** lut, cmsUInt32Number, cmsUInt32Number* inputFormat, cmsUInt32Number* outputFormat,
                    cmsUInt32Number* flags)
{
    // Never an optimisation of its own: Little CMS's own come next, given the stage.
    constexpr cmsBool next = FALSE;
    if (!lut || !*lut || !inputFormat || !outputFormat || !flags)
        return next;
    constexpr cmsUInt32Number curveFlags = cmsFLAGS_CLUT_PRE_LINEARIZATION | cmsFLAGS_CLUT_POST_LINEARIZATION;
    if (T_FLOAT(*inputFormat) || T_FLOAT(*outputFormat) || (*flags & curveFlags) != 0)
        return next;
    // An 8-bit input is resampled at the same points, but between three channels and three (a
    // matrix-shaper) or from RGB to RGB (a linearised table) Little CMS may optimise the
    // original pipeline otherwise, which it could no longer see.
    const bool eightBits = T_BYTES(*inputFormat) == 1;
    if (eightBits && ((T_CHANNELS(*inputFormat) == 3 && T_CHANNELS(*outputFormat) == 3) ||
                      (T_COLORSPACE(*inputFormat) == PT_RGB && T_COLORSPACE(*outputFormat) == PT_RGB)))
        return next;
    if (!eightBits && T_BYTES(*inputFormat) != 2)
        return next;
    const cmsUInt32Number inputs = cmsPipelineInputChannels(*lut);
    const cmsUInt32Number outputs = cmsPipelineOutputChannels(*lut);
    if (inputs < 1 || inputs > 8 || outputs < 1 || outputs >= cmsMAXCHANNELS)
        return next;
    // Curves alone are joined into curves, sampled at other points; named colours are not
    // resampled at all.
    bool onlyCurves = true;
    for (cmsStage* s = cmsPipelineGetPtrToFirstStage(*lut); s; s = cmsStageNext(s)) {
        if (cmsStageType(s) == cmsSigNamedColorElemType || cmsStageType(s) == LcmsParallelGrid::kStageType)
            return next;
        onlyCurves = onlyCurves && cmsStageType(s) == cmsSigCurveSetElemType;
    }
    if (onlyCurves)
        return next;
    const cmsUInt32Number points = gridPoints(T_CHANNELS(*inputFormat), *flags);
    if (points < 2)
        return next;
    std::size_t total = 1;
    for (cmsUInt32Number c = 0; c < inputs && total <= kMaxValues; ++c)
        total *= points;
    if (total < kMinPoints || total > kMaxValues / outputs)
        return next;
    // On one core the results would only be held twice.
    const int threads = int(std::min<std::size_t>(std::size_t(usableCores()), (total + kChunk - 1) / kChunk));
    if (threads < 2)
        return next;

    const cmsContext context = cmsGetPipelineContextID(*lut);
    std::unique_ptr<Grid> grid(new (std::nothrow) Grid);
    std::vector<cmsUInt16Number> words;
    if (!grid || !gridWords(context, points, words))
        return next;
    for (cmsUInt16Number w : words)
        grid->inputs.push_back(cmsFloat32Number(w / 65535.0));
    grid->inputCount = inputs;
    grid->outputCount = outputs;
    grid->lut = *lut;
    const bool filled = fill(*grid, total, threads);
    grid->lut = nullptr;
    if (!filled)
        return next;
    cmsPipeline* replaced = cmsPipelineAlloc(context, inputs, outputs);
    if (!replaced)
        return next;
    cmsStage* stage = _cmsStageAllocPlaceholder(context, LcmsParallelGrid::kStageType, inputs, outputs, evaluate,
                                                duplicate, release, grid.get());
    if (!stage) {
        cmsPipelineFree(replaced);
        return next;
    }
    // From here the stage owns the grid, and the grid the pipeline it was made from.
    grid.release()->lut = *lut;
    if (!cmsPipelineInsertStage(replaced, cmsAT_END, stage)) {
        // The pipeline given stays Little CMS's; the stage goes with the new pipeline if it
        // was linked into it.
        static_cast<Grid*>(cmsStageData(stage))->lut = nullptr;
        if (cmsPipelineStageCount(replaced) == 0)
            cmsStageFree(stage);
        cmsPipelineFree(replaced);
        return next;
    }
    *lut = replaced;
    return next;
}

} // namespace

LcmsParallelGrid::Plugin::Plugin(cmsPluginBase* next)
{
    m_record = cmsPluginOptimization{};
    m_record.base = {cmsPluginMagicNumber, 2060, cmsPluginOptimizationSig, next};
    m_record.OptimizePtr = sampleAhead;
}
