#include "colour/profiles/lcms/LcmsOneInputTable.h"

#include "colour/maths/toolkit/RowBands.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// One evaluation of a pipeline costs about as much as converting this many pixels through a
// table: the weight by which inBands spreads the 16-bit table over threads (a byte's 256 words
// stay on the calling thread).
constexpr long long kEvaluationWeight = 64;

struct Table
{
    cmsPipeline* lut = nullptr;  // owned, for bytes: the pipeline, for a word the table does not hold
    cmsUInt32Number outputs = 0;
    bool bytes = false;          // one entry per byte b, for the word b * 257; else one per word
    std::vector<cmsUInt16Number> values;

    ~Table()
    {
        if (lut)
            cmsPipelineFree(lut);
    }
};

// The words of an entry, copied one by one: a call of memcpy for a size known only here would
// cost more than the look-up itself.
inline void copyEntry(const Table* t, std::size_t entry, cmsUInt16Number out[])
{
    const cmsUInt16Number* from = t->values.data() + entry * t->outputs;
    for (cmsUInt32Number k = 0; k < t->outputs; ++k)
        out[k] = from[k];
}

void lookUpWord(const cmsUInt16Number in[], cmsUInt16Number out[], const void* data)
{
    copyEntry(static_cast<const Table*>(data), in[0], out);
}

void lookUpByte(const cmsUInt16Number in[], cmsUInt16Number out[], const void* data)
{
    const auto* t = static_cast<const Table*>(data);
    const unsigned word = in[0];
    if ((word & 0xffu) != (word >> 8))
        cmsPipelineEval16(in, out, t->lut);
    else
        copyEntry(t, word >> 8, out);
}

void release(cmsContext, void* data)
{
    delete static_cast<Table*>(data);
}

void* duplicate(cmsContext, const void* data)
{
    const auto* t = static_cast<const Table*>(data);
    std::unique_ptr<Table> copy(new (std::nothrow) Table);
    if (!copy)
        return nullptr;
    try {
        copy->values = t->values;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    copy->outputs = t->outputs;
    copy->bytes = t->bytes;
    if (!t->lut)
        return copy.release();
    copy->lut = cmsPipelineDup(t->lut);
    return copy->lut ? copy.release() : nullptr;
}

cmsBool tabulate(cmsPipeline** lut, cmsUInt32Number, cmsUInt32Number* inputFormat, cmsUInt32Number* outputFormat,
                 cmsUInt32Number*)
{
    if (!lut || !*lut || !inputFormat || !outputFormat)
        return FALSE;
    if (T_FLOAT(*inputFormat) || T_FLOAT(*outputFormat) || T_CHANNELS(*inputFormat) != 1 ||
        (T_BYTES(*inputFormat) != 1 && T_BYTES(*inputFormat) != 2))
        return FALSE;
    const cmsUInt32Number outputs = cmsPipelineOutputChannels(*lut);
    if (cmsPipelineInputChannels(*lut) != 1 || outputs < 1 || outputs >= cmsMAXCHANNELS)
        return FALSE;
    for (cmsStage* s = cmsPipelineGetPtrToFirstStage(*lut); s; s = cmsStageNext(s))
        if (cmsStageType(s) == cmsSigNamedColorElemType)
            return FALSE;

    std::unique_ptr<Table> table(new (std::nothrow) Table);
    if (!table)
        return FALSE;
    table->outputs = outputs;
    table->bytes = T_BYTES(*inputFormat) == 1;
    const int entries = table->bytes ? 256 : 65536;
    try {
        table->values.resize(std::size_t(entries) * outputs);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    if (table->bytes) {
        table->lut = cmsPipelineDup(*lut);
        if (!table->lut)
            return FALSE;
    }
    // Evaluating a pipeline only reads it, so the threads share it.
    const cmsPipeline* source = *lut;
    cmsUInt16Number* values = table->values.data();
    const int step = table->bytes ? 257 : 1;
    inBands(entries, kEvaluationWeight, [source, values, outputs, step](int first, int end) {
        for (int e = first; e < end; ++e) {
            const cmsUInt16Number word = cmsUInt16Number(e * step);
            cmsPipelineEval16(&word, values + std::size_t(e) * outputs, source);
        }
    });
    // The stages stay: Little CMS evaluates them for floating-point work and frees them with
    // the pipeline, and a copy of the pipeline copies the table.
    const _cmsPipelineEval16Fn lookUp = table->bytes ? lookUpByte : lookUpWord;
    _cmsPipelineSetOptimizationParameters(*lut, lookUp, table.release(), release, duplicate);
    return TRUE;
}

} // namespace

LcmsOneInputTable::Plugin::Plugin(cmsPluginBase* next)
{
    m_record = cmsPluginOptimization{};
    m_record.base = {cmsPluginMagicNumber, 2060, cmsPluginOptimizationSig, next};
    m_record.OptimizePtr = tabulate;
}
