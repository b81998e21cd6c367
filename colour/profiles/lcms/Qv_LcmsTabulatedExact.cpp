#include "colour/profiles/lcms/Qv_LcmsTabulatedExact.h"

#include <lcms2_plugin.h>

#include <cstring>

namespace {

constexpr std::size_t kValues = 65536;
constexpr int kMaxChannels = 16;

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

// Plain packed samples: no planes, extra channels, swaps, reversed flavour or byte swap.
bool plain(cmsUInt32Number format)
{
    return T_PLANAR(format) == 0 && T_EXTRA(format) == 0 && T_DOSWAP(format) == 0 && T_SWAPFIRST(format) == 0 &&
           T_FLAVOR(format) == 0 && T_ENDIAN16(format) == 0 && T_PREMUL(format) == 0;
}

// 16-bit samples of a space Little CMS reads as they are (the Lab and XYZ encodings get
// conversions of their own in some formatters).
bool plainWords(cmsUInt32Number format)
{
    const cmsUInt32Number space = T_COLORSPACE(format);
    return plain(format) && T_FLOAT(format) == 0 && T_BYTES(format) == 2 && space != PT_Lab &&
           space != PT_LabV2 && space != PT_XYZ && space != PT_YUV && space != PT_YCbCr;
}

// Doubles of no particular space (ink spaces are scaled to 0..100 by Little CMS).
bool plainDoubles(cmsUInt32Number format)
{
    return plain(format) && T_FLOAT(format) == 1 && T_BYTES(format) == 0 && T_COLORSPACE(format) == PT_ANY;
}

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

} // namespace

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
    if (!first || cmsStageType(first) != cmsSigCurveSetElemType ||
        int(cmsPipelineInputChannels(whole)) != inputs || int(cmsPipelineOutputChannels(whole)) != outputs ||
        int(cmsStageOutputChannels(first)) != inputs) {
        cmsPipelineFree(whole);
        return nullptr;
    }
    cmsPipelineUnlinkStage(whole, cmsAT_BEGIN, &first);
    // The curves alone, run on each 16-bit value as the transform would run them: every
    // channel's curve sees the value as a float, v / 65535, as the exact transform gives it.
    cmsPipeline* curves = cmsPipelineAlloc(t->m_context, cmsUInt32Number(inputs), cmsUInt32Number(inputs));
    if (!curves || !cmsPipelineInsertStage(curves, cmsAT_END, first)) {
        if (curves)
            cmsPipelineFree(curves);
        cmsStageFree(first);
        cmsPipelineFree(whole);
        return nullptr;
    }
    t->m_first.resize(kValues * std::size_t(inputs));
    float in[kMaxChannels], out[kMaxChannels];
    for (std::size_t v = 0; v < kValues; ++v) {
        for (int k = 0; k < inputs; ++k)
            in[k] = float(v) / 65535.0F;
        cmsPipelineEvalFloat(in, out, curves);
        for (int k = 0; k < inputs; ++k)
            t->m_first[std::size_t(k) * kValues + v] = out[k];
    }
    cmsPipelineFree(curves);
    if (cmsPipelineStageCount(whole) == 0)
        cmsPipelineFree(whole);
    else
        t->m_rest = whole;
    t->m_inputs = inputs;
    t->m_outputs = outputs;
    t->m_doubles = doubles;
    return t;
}

Qv_LcmsTabulatedExact::~Qv_LcmsTabulatedExact()
{
    if (m_rest)
        cmsPipelineFree(m_rest);
    if (m_context)
        cmsDeleteContext(m_context);
}

void Qv_LcmsTabulatedExact::apply(const std::uint16_t* in, void* out, unsigned count) const
{
    const int n = m_inputs, m = m_outputs;
    float first[kMaxChannels], rest[kMaxChannels];
    auto* words = static_cast<std::uint16_t*>(out);
    auto* doubles = static_cast<double*>(out);
    for (unsigned i = 0; i < count; ++i, in += n) {
        for (int k = 0; k < n; ++k)
            first[k] = m_first[std::size_t(k) * kValues + in[k]];
        const float* result = first;
        if (m_rest) {
            cmsPipelineEvalFloat(first, rest, m_rest);
            result = rest;
        }
        if (m_doubles) {
            for (int k = 0; k < m; ++k)
                *doubles++ = double(result[k]);
        } else {
            for (int k = 0; k < m; ++k)
                *words++ = saturateWord(double(result[k]) * 65535.0);
        }
    }
}
