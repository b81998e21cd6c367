#include "colour/profiles/lcms/Qv_LcmsTetrahedral16.h"

#include "colour/profiles/lcms/LcmsIntentRecords.h"
#include "colour/profiles/lcms/LcmsOptimizePipeline.h"
#include "colour/profiles/lcms/LcmsTetrahedralTable.h"
#include "colour/profiles/lcms/Qv_LcmsPlainFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

namespace {

using LcmsTetrahedralTable::kMaxOutputs;
using LcmsTetrahedralTable::Layout;
using LcmsTetrahedralTable::Table;
using LcmsTetrahedralTable::toByte;

// Little CMS's grids have at most 255 points a side.
constexpr std::uint32_t kMaxPoints = 255;
// The tables Little CMS precalculates hold at most 49 points a side; a larger grid comes
// straight from a profile, and one beyond 32 MB is not copied.
constexpr std::size_t kMaxWords = std::size_t(1) << 24;

// The pipeline the last link on this thread made, and its intent.
struct NotedLink
{
    const cmsPipeline* lut = nullptr;
    cmsUInt32Number intent = 0;
};

thread_local NotedLink notedLink;

// The intent of the link that made `lut`, noted when it was made; the note is used up.
bool takeNotedIntent(const cmsPipeline* lut, cmsUInt32Number* intent)
{
    const NotedLink noted = notedLink;
    notedLink = NotedLink();
    if (!lut || noted.lut != lut)
        return false;
    *intent = noted.intent;
    return true;
}

cmsPipeline* linkAndNote(cmsContext context, cmsUInt32Number count, cmsUInt32Number intents[],
                         cmsHPROFILE profiles[], cmsBool bpc[], cmsFloat64Number adaptation[],
                         cmsUInt32Number flags)
{
    cmsPipeline* lut = _cmsDefaultICCintents(context, count, intents, profiles, bpc, adaptation, flags);
    if (count > 0)
        Qv_LcmsTetrahedral16::noteLink(lut, intents[count - 1]);
    return lut;
}

// What a transform taken over holds.
struct Transform
{
    Table table;
};

// The transforms made and not yet freed, by which isOurs knows them. Little CMS's public API
// does not give a transform's functions back, and the user data of another plug-in's transform
// may be anything, so a transform is known by its user data's address alone. Never destroyed:
// transforms kept in static caches are freed after this file's statics are gone.
struct Live
{
    std::mutex mutex;
    std::unordered_set<const void*> transforms;
};

Live& live()
{
    static Live* const transforms = new Live;
    return *transforms;
}

void transformRows(struct _cmstransform_struct* cargo, const void* input, void* output,
                   cmsUInt32Number pixelsPerLine, cmsUInt32Number lineCount, const cmsStride* stride)
{
    // Little CMS runs this function only for transforms this plug-in's factory made, whose user
    // data it set.
    const Table& t = static_cast<const Transform*>(_cmsGetTransformUserData(cargo))->table;
    const auto* in = static_cast<const unsigned char*>(input);
    auto* out = static_cast<unsigned char*>(output);
    for (cmsUInt32Number line = 0; line < lineCount; ++line) {
        LcmsTetrahedralTable::run(t, in, out, pixelsPerLine);
        in += stride->BytesPerLineIn;
        out += stride->BytesPerLineOut;
    }
}

void freeTransform(cmsContext, void* data)
{
    {
        Live& l = live();
        std::lock_guard<std::mutex> lock(l.mutex);
        l.transforms.erase(data);
    }
    delete static_cast<Transform*>(data);
}

struct Reading
{
    Table* table;
    std::uint32_t points = 0;
    // The inputs of the first points, enough to see the layout of any grid.
    std::uint16_t first[kMaxPoints + 1][4]{};
};

cmsInt32Number readPoint(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    auto* r = static_cast<Reading*>(cargo);
    if (r->table->values.size() + std::size_t(r->table->outputs) > kMaxWords)
        return FALSE;
    if (r->points <= kMaxPoints)
        std::memcpy(r->first[r->points], in, std::size_t(r->table->inputs) * sizeof(std::uint16_t));
    ++r->points;
    r->table->values.insert(r->table->values.end(), out, out + r->table->outputs);
    return TRUE;
}

// The table of a pipeline that is one 16-bit grid of three or four inputs, in Little CMS's
// layout (the first input slowest); false for any other pipeline.
bool readTable(cmsPipeline* lut, int inputs, int outputs, Table& table)
{
    cmsStage* stage = cmsPipelineGetPtrToFirstStage(lut);
    if (!stage || cmsPipelineStageCount(lut) != 1 || cmsStageType(stage) != cmsSigCLutElemType ||
        int(cmsStageInputChannels(stage)) != inputs || int(cmsStageOutputChannels(stage)) != outputs)
        return false;
    Table* t = &table;
    t->inputs = inputs;
    t->outputs = outputs;
    auto reading = std::unique_ptr<Reading>(new (std::nothrow) Reading);
    if (!reading)
        return false;
    reading->table = t;
    bool ok = cmsStageSampleCLut16bit(stage, readPoint, reading.get(), SAMPLER_INSPECT);
    const std::uint32_t total = reading->points;
    const auto n = std::uint32_t(std::lround(std::pow(double(total), 1.0 / double(inputs))));
    std::uint64_t cells = 1;
    for (int c = 0; c < inputs; ++c)
        cells *= n;
    // As many points along each input, the last input running fastest and the first slowest.
    ok = ok && n >= 2 && n <= kMaxPoints && cells == total &&
         t->values.size() == std::size_t(total) * std::size_t(outputs);
    if (ok) {
        const std::uint16_t* second = reading->first[1];
        const std::uint16_t* nth = reading->first[n];
        for (int c = 0; c < inputs; ++c) {
            ok = ok && (second[c] != 0) == (c == inputs - 1);
            ok = ok && (nth[c] != 0) == (c == inputs - 2);
        }
    }
    if (!ok)
        return false;
    t->values.resize(t->values.size() + 2, 0);
    t->domain = n - 1;
    t->stride[inputs - 1] = std::uint32_t(outputs);
    for (int c = inputs - 2; c >= 0; --c)
        t->stride[c] = t->stride[c + 1] * n;
    return true;
}

// The table's loop against Little CMS's evaluation of the same pipeline: both ends and the
// middle of every input, each grid point and its neighbours, and scattered colours, given as
// the transform's pixels are.
bool agrees(const Table& t, const cmsPipeline* lut)
{
    const std::uint32_t top = t.in.bytes == 1 ? 0xffu : 0xffffu;
    const int n = t.inputs;
    std::vector<std::uint16_t> probes;
    const std::uint32_t edges[] = {0,           1,           2,       top / 2 - 1, top / 2,
                                   top / 2 + 1, top / 2 + 2, top - 2, top - 1,     top};
    const std::size_t edgeCount = sizeof edges / sizeof edges[0];
    std::size_t combinations = 1;
    for (int c = 0; c < n; ++c)
        combinations *= edgeCount;
    for (std::size_t i = 0; i < combinations; ++i)
        for (std::size_t c = 0, rest = i; c < std::size_t(n); ++c, rest /= edgeCount)
            probes.push_back(std::uint16_t(edges[rest % edgeCount]));
    for (std::uint32_t i = 0; i <= t.domain; ++i) {
        const auto node = std::lround(double(i) * double(top) / double(t.domain));
        for (int d = -1; d <= 1; ++d) {
            const auto v = std::uint32_t(std::min(long(top), std::max(0L, node + d)));
            const std::uint16_t pixel[4] = {std::uint16_t(v), std::uint16_t(top - v),
                                            std::uint16_t(v / 2 + top / 4), std::uint16_t(v / 3)};
            probes.insert(probes.end(), pixel, pixel + n);
        }
    }
    std::uint32_t seed = 0x2545f491u;
    for (int i = 0; i < n * 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        probes.push_back(std::uint16_t((seed >> 16) & top));
    }
    const std::size_t count = probes.size() / std::size_t(n), outputs = std::size_t(t.outputs);
    // The probes laid out as the transform's pixels are; extra channels hold a mark that must
    // stay.
    constexpr unsigned char mark = 0xA5;
    std::vector<unsigned char> in(count * std::size_t(t.in.stride), mark);
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < n; ++c) {
            unsigned char* at = in.data() + i * std::size_t(t.in.stride) + t.in.offset[c];
            const std::uint16_t v = probes[std::size_t(n) * i + std::size_t(c)];
            if (t.in.bytes == 1)
                *at = std::uint8_t(v);
            else
                std::memcpy(at, &v, 2);
        }
    std::vector<unsigned char> ours(count * std::size_t(t.out.stride), mark), theirs(ours.size(), mark);
    LcmsTetrahedralTable::run(t, in.data(), ours.data(), std::uint32_t(count));
    cmsUInt16Number words[4], result[kMaxOutputs];
    for (std::size_t i = 0; i < count; ++i) {
        for (int c = 0; c < n; ++c) {
            const std::uint16_t v = probes[std::size_t(n) * i + std::size_t(c)];
            words[c] = std::uint16_t(t.in.bytes == 1 ? v * 257u : v);
        }
        cmsPipelineEval16(words, result, lut);
        unsigned char* pixel = theirs.data() + i * std::size_t(t.out.stride);
        for (std::size_t k = 0; k < outputs; ++k) {
            if (t.out.bytes == 1)
                pixel[t.out.offset[k]] = toByte(result[k]);
            else
                std::memcpy(pixel + t.out.offset[k], &result[k], 2);
        }
    }
    return ours == theirs;
}

// A copy of a pipeline as Little CMS's optimiser leaves it at one intent.
struct Optimised
{
    cmsPipeline* lut = nullptr;

    Optimised() = default;
    Optimised(const Optimised&) = delete;
    Optimised& operator=(const Optimised&) = delete;
    ~Optimised()
    {
        if (lut)
            cmsPipelineFree(lut);
    }

    // False when nothing was optimised; the formats and flags are the transform's, copied, since
    // the optimiser may change them.
    bool make(const cmsPipeline* given, cmsUInt32Number intent, cmsUInt32Number in, cmsUInt32Number out,
              cmsUInt32Number flags)
    {
        lut = cmsPipelineDup(given);
        return lut && _cmsOptimizePipeline(cmsGetPipelineContextID(lut), &lut, intent, &in, &out, &flags) &&
               lut;
    }
};

cmsBool factory(_cmsTransform2Fn* xform, void** userData, _cmsFreeUserDataFn* freeData, cmsPipeline** lut,
                cmsUInt32Number* inputFormat, cmsUInt32Number* outputFormat, cmsUInt32Number* flags)
{
    // Exact transforms, null transforms, gamut checks and copied extra channels are Little CMS's
    // alone. (A transform a plug-in runs refuses cmsChangeBuffersFormat by itself.)
    constexpr cmsUInt32Number notOurs =
        cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NULLTRANSFORM | cmsFLAGS_GAMUTCHECK | cmsFLAGS_COPY_ALPHA;
    Layout inLayout, outLayout;
    if (!lut || !*lut || (*flags & notOurs) != 0 || !Qv_LcmsPlainFormats::storedIntegers(*inputFormat) ||
        !Qv_LcmsPlainFormats::storedIntegers(*outputFormat) ||
        (T_CHANNELS(*inputFormat) != 3 && T_CHANNELS(*inputFormat) != 4) || !inLayout.set(*inputFormat) ||
        !outLayout.set(*outputFormat))
        return FALSE;
    const int inputs = int(T_CHANNELS(*inputFormat)), outputs = int(T_CHANNELS(*outputFormat));
    if (int(cmsPipelineInputChannels(*lut)) != inputs || int(cmsPipelineOutputChannels(*lut)) != outputs)
        return FALSE;

    // The optimisation Little CMS would run next, on a copy, so that the pipeline it is given
    // stays as it was if the result is not ours. It leaves out the fix-up of white on white at
    // absolute colorimetric intent: where the intent was not noted, the table is taken only
    // where it comes out the same at absolute intent as at the others.
    cmsUInt32Number intent = INTENT_PERCEPTUAL;
    const bool intentKnown = takeNotedIntent(*lut, &intent);
    auto ours = std::unique_ptr<Transform>(new (std::nothrow) Transform);
    Optimised optimised, absolute;
    Table atAbsolute;
    bool taken = ours && optimised.make(*lut, intent, *inputFormat, *outputFormat, *flags) &&
                 readTable(optimised.lut, inputs, outputs, ours->table);
    if (taken && !intentKnown)
        taken = absolute.make(*lut, INTENT_ABSOLUTE_COLORIMETRIC, *inputFormat, *outputFormat, *flags) &&
                readTable(absolute.lut, inputs, outputs, atAbsolute) &&
                atAbsolute.domain == ours->table.domain && atAbsolute.values == ours->table.values;
    if (taken) {
        ours->table.in = inLayout;
        ours->table.out = outLayout;
        LcmsTetrahedralTable::chooseLoop(ours->table);
        taken = agrees(ours->table, optimised.lut);
    }
    // The table now lives in our copy: Little CMS keeps the pipeline it gave, which it evaluates
    // no more than once (the first entry of its cache).
    if (!taken)
        return FALSE;
    try {
        Live& l = live();
        std::lock_guard<std::mutex> lock(l.mutex);
        l.transforms.insert(ours.get());
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    *xform = transformRows;
    *userData = ours.release();
    *freeData = freeTransform;
    return TRUE;
}

} // namespace

Qv_LcmsTetrahedral16::Plugin::Plugin(cmsPluginBase* next)
{
    // Little CMS's own links of the four intents (its black-point compensation of version 4
    // profiles is settled before a link is asked for), noted; then the context's others.
    m_transform = cmsPluginTransform{{cmsPluginMagicNumber, 2080, cmsPluginTransformSig, &m_intents[0].base},
                                     {nullptr}};
    m_transform.factories.xform = factory;
    LcmsIntentRecords::fill(m_intents, linkAndNote, "", next);
}

void Qv_LcmsTetrahedral16::noteLink(const cmsPipeline* lut, cmsUInt32Number intent)
{
    notedLink.lut = lut;
    notedLink.intent = intent;
}

bool Qv_LcmsTetrahedral16::isOurs(cmsHTRANSFORM transform)
{
    if (!transform)
        return false;
    const void* data = _cmsGetTransformUserData(static_cast<_cmstransform_struct*>(transform));
    Live& l = live();
    std::lock_guard<std::mutex> lock(l.mutex);
    return data && l.transforms.count(data) != 0;
}

bool Qv_LcmsTetrahedral16::runsWide(cmsHTRANSFORM transform)
{
    // Only the user data of a transform known to be ours is a Transform.
    if (!isOurs(transform))
        return false;
    const auto* t = static_cast<const Transform*>(
        _cmsGetTransformUserData(static_cast<_cmstransform_struct*>(transform)));
    return LcmsTetrahedralTable::runsWide(t->table);
}
