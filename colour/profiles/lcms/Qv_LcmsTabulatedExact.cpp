#include "colour/profiles/lcms/Qv_LcmsTabulatedExact.h"

#include "colour/profiles/lcms/Qv_LcmsPlainFormats.h"

#include <lcms2_plugin.h>

#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kValues = 65536;
constexpr int kMaxChannels = 16;
// Tables per pipeline, of at most 16 channels of 256 KB each: the stages of a longer pipeline
// are run as they are.
constexpr int kMaxTables = 8;

// Keeps a copy of the pipeline where the capturing context's user data points, and claims it
// as optimised, so that Little CMS spends no time on tables of its own for a transform that
// is deleted unused.
cmsBool catchPipeline(cmsPipeline** lut, cmsUInt32Number, cmsUInt32Number*, cmsUInt32Number*, cmsUInt32Number*)
{
    auto* caught = static_cast<cmsPipeline**>(cmsGetContextUserData(cmsGetPipelineContextID(*lut)));
    if (!caught)
        return FALSE;
    if (!*caught)
        *caught = cmsPipelineDup(*lut);
    return TRUE;
}

cmsPluginOptimization catchPlugin = {{cmsPluginMagicNumber, 2060, cmsPluginOptimizationSig, nullptr}, catchPipeline};

using Qv_LcmsPlainFormats::plainDoubles;
using Qv_LcmsPlainFormats::plainWords;

// Little CMS's rounding of a pipeline's float output to 16 bits: it floors by adding a magic
// number that leaves 16 bits of fraction, so a value within 2^-17 below an integer rounds up.
std::uint16_t saturateWord(double d)
{
    d += 0.5;
    if (d <= 0.0)
        return 0;
    if (d >= 65535.0)
        return 0xffff;
    const double magic = 68719476736.0 * 1.5;
    const double shifted = (d - 32767.0) + magic;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    const auto low = std::int32_t(std::uint32_t(bits & 0xffffffffu));
    return std::uint16_t(int((low >> 16) + 32767));
}

// A curve set whose every curve is a 16-bit table: Little CMS rounds the float it is given to
// 16 bits, looks the table up and gives the result as a float, so its output is a function
// of that rounded value alone (the curves of lut8, lut16 and 'curv' tags, reversed curves).
bool quantised(cmsStage* stage)
{
    if (cmsStageType(stage) != cmsSigCurveSetElemType)
        return false;
    const auto* data = static_cast<const _cmsStageToneCurvesData*>(cmsStageData(stage));
    if (!data || data->nCurves < 1 || int(data->nCurves) > kMaxChannels)
        return false;
    for (cmsUInt32Number k = 0; k < data->nCurves; ++k) {
        const cmsToneCurve* curve = data->TheCurves[k];
        if (!curve || cmsIsToneCurveMultisegment(curve) || cmsGetToneCurveParams(curve) != nullptr)
            return false;
    }
    return true;
}

bool curveSet(cmsStage* stage)
{
    return cmsStageType(stage) == cmsSigCurveSetElemType &&
           cmsStageInputChannels(stage) == cmsStageOutputChannels(stage);
}

} // namespace

struct Qv_LcmsTabulatedExact::Step
{
    // Either stages run as they are, or a table per channel of what a run of curve sets gives
    // for each 16-bit value it sees.
    cmsPipeline* stages = nullptr;
    std::vector<float> table;
    int channels = 0;
};

Qv_LcmsTabulatedExact::Qv_LcmsTabulatedExact() = default;

std::unique_ptr<Qv_LcmsTabulatedExact> Qv_LcmsTabulatedExact::capture(
    cmsContext base, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat,
    const std::function<cmsHTRANSFORM(cmsContext)>& create)
{
    const bool doubles = plainDoubles(outputFormat);
    if (!base || !plainWords(inputFormat) || (!doubles && !plainWords(outputFormat)))
        return nullptr;
    const int inputs = int(T_CHANNELS(inputFormat)), outputs = int(T_CHANNELS(outputFormat));
    if (inputs < 1 || inputs > kMaxChannels || outputs < 1 || outputs > kMaxChannels)
        return nullptr;

    std::unique_ptr<Qv_LcmsTabulatedExact> t(new Qv_LcmsTabulatedExact);
    t->m_context = cmsDupContext(base, &t->m_caught);
    if (!t->m_context || !cmsPluginTHR(t->m_context, &catchPlugin))
        return nullptr;
    cmsHTRANSFORM transform = create(t->m_context);
    if (transform)
        cmsDeleteTransform(transform);
    cmsPipeline* whole = t->m_caught;
    t->m_caught = nullptr;
    if (!whole || !transform) {
        if (whole)
            cmsPipelineFree(whole);
        return nullptr;
    }
    cmsStage* first = cmsPipelineGetPtrToFirstStage(whole);
    if (!first || !curveSet(first) || int(cmsPipelineInputChannels(whole)) != inputs ||
        int(cmsPipelineOutputChannels(whole)) != outputs || int(cmsStageOutputChannels(first)) != inputs) {
        cmsPipelineFree(whole);
        return nullptr;
    }

    // The stages taken apart into runs: a run of curve sets at the start, or one that starts
    // with curves of 16-bit tables, becomes a table; the stages between runs are run as they
    // are. A table at the start is indexed by the source's 16-bit values, which the transform
    // gives its first stage as v / 65535; a later one by the 16-bit value its first curves
    // round their input to.
    bool ok = true;
    int tables = 0;
    cmsStage* stage = nullptr;
    for (bool start = true; ok && (stage = cmsPipelineGetPtrToFirstStage(whole)) != nullptr; start = false) {
        Step step;
        const auto tabulable = [&](cmsStage* candidate) {
            return tables < kMaxTables && quantised(candidate) && curveSet(candidate);
        };
        const bool tabulate = start ? curveSet(stage) : tabulable(stage);
        step.channels = int(cmsStageOutputChannels(stage));
        step.stages = cmsPipelineAlloc(t->m_context, cmsStageInputChannels(stage), cmsStageOutputChannels(stage));
        ok = step.stages != nullptr;
        while (ok && (stage = cmsPipelineGetPtrToFirstStage(whole)) != nullptr) {
            const bool fits = tabulate ? curveSet(stage) && int(cmsStageInputChannels(stage)) == step.channels
                                       : !tabulable(stage);
            if (!fits && cmsPipelineStageCount(step.stages) > 0)
                break;
            cmsPipelineUnlinkStage(whole, cmsAT_BEGIN, &stage);
            ok = cmsPipelineInsertStage(step.stages, cmsAT_END, stage);
            if (!ok)
                cmsStageFree(stage);
        }
        if (ok && tabulate) {
            ++tables;
            step.table.resize(kValues * std::size_t(step.channels));
            float in[kMaxChannels], out[kMaxChannels];
            for (std::size_t v = 0; v < kValues; ++v) {
                for (int k = 0; k < step.channels; ++k)
                    in[k] = float(v) / 65535.0F;
                cmsPipelineEvalFloat(in, out, step.stages);
                for (int k = 0; k < step.channels; ++k)
                    step.table[std::size_t(k) * kValues + v] = out[k];
            }
            cmsPipelineFree(step.stages);
            step.stages = nullptr;
        }
        if (step.stages && !ok) {
            cmsPipelineFree(step.stages);
            step.stages = nullptr;
        }
        if (ok)
            t->m_steps.push_back(std::move(step));
    }
    cmsPipelineFree(whole);
    if (!ok)
        return nullptr;
    t->m_inputs = inputs;
    t->m_outputs = outputs;
    t->m_doubles = doubles;
    return t;
}

Qv_LcmsTabulatedExact::~Qv_LcmsTabulatedExact()
{
    for (Step& step : m_steps)
        if (step.stages)
            cmsPipelineFree(step.stages);
    m_steps.clear();
    if (m_context)
        cmsDeleteContext(m_context);
}

void Qv_LcmsTabulatedExact::apply(const std::uint16_t* in, void* out, unsigned count) const
{
    const int n = m_inputs, m = m_outputs;
    float a[kMaxChannels], b[kMaxChannels];
    auto* words = static_cast<std::uint16_t*>(out);
    auto* doubles = static_cast<double*>(out);
    const Step& first = m_steps.front();
    for (unsigned i = 0; i < count; ++i, in += n) {
        for (int k = 0; k < n; ++k)
            a[k] = first.table[std::size_t(k) * kValues + in[k]];
        float* value = a;
        float* other = b;
        for (std::size_t s = 1; s < m_steps.size(); ++s) {
            const Step& step = m_steps[s];
            if (step.stages) {
                cmsPipelineEvalFloat(value, other, step.stages);
                std::swap(value, other);
            } else {
                for (int k = 0; k < step.channels; ++k)
                    value[k] = step.table[std::size_t(k) * kValues + saturateWord(double(value[k]) * 65535.0)];
            }
        }
        if (m_doubles) {
            for (int k = 0; k < m; ++k)
                *doubles++ = double(value[k]);
        } else {
            for (int k = 0; k < m; ++k)
                *words++ = saturateWord(double(value[k]) * 65535.0);
        }
    }
}
