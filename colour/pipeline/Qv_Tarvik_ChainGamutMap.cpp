// The gamut warning's one rule of what lies out of gamut, which the camera's map follows too:
//
//   metric:    CIEDE2000 (kL = kC = kH = 1) between the source colour and the chain's rendering
//              into its last profile read back into CIELab (D50), both taken into CIELab at the
//              last link's intent, so that at absolute intent the paper white counts;
//   clip test: some channel of that rendering, in 16 bits, lies at 0 or at full (65535);
//   bound:     a pixel is marked when it clips and its difference exceeds the threshold
//              (Qv_Tarvik_ResultWorker::cGamutWarningDeltaE, 1.0), never at the threshold.
//
// The rendering and the conversions are Little CMS's exact floating-point ones; the table
// below only settles ahead of them what they would say.

#include "colour/pipeline/Qv_Tarvik_ChainGamutMap.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/maths/FourCC.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"
#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"
#include "colour/profiles/lcms/Qv_LcmsImageRows.h"
#include "colour/profiles/lcms/Qv_LcmsTabulatedExact.h"
#include "colour/profiles/lcms/Qv_LcmsWorldContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Intent = Qv_ColorWorldIF::eRenderingIntent;
using Transform = std::shared_ptr<const Qv_SharedTransform>;

// Between the table's nodes the exact difference is interpolated. How far the interpolation
// errs is measured per cell when the table is built, at its centre (where a multilinear
// interpolation errs most on a smooth function) and a quarter of the way in from each node
// (a kink, where a channel starts to clip, moves the error there): the cell's pixels within
// this many times that error, and never less than the floor, of the threshold get the exact
// conversions.
constexpr float kMarginFactor = 3.0f;
constexpr float kMarginFloor = 0.05f;
// The same for the rendering's device values, in 16-bit steps: a cell whose nodes come this
// near 0 or full may clip between them.
constexpr double kDeviceFloor = 64.0;
// Tables of more nodes take longer to build than they save.
constexpr long long kMaxNodes = 300000;
constexpr int kBandRows = 16;
constexpr int kNodesPerItem = 4096;
constexpr int kCellsPerItem = 256;
// A cell of the table left to the pixels is divided this many times along each axis into a
// finer table of its own, once this many of its pixels have needed the exact conversions: a
// clip boundary passes through few of the finer cells, and the threshold lies near it, so
// most of the cell's pixels are then settled by the finer table. Its build takes about 700
// exact conversions for an RGB source: a view that keeps showing the cell (zoom, scroll)
// earns it back within a few updates, while a cell only a few pixels touch is left alone. Nor
// is a cell divided in the pass that first checked it: the first map after a change of
// profiles is not held up for views that may never come.
constexpr int kRefine = 4;
constexpr int kRefineAfter = 64;
constexpr std::uint32_t kTableKind = fourcc("gwm2") & 0x7fffffffu;
constexpr std::uint32_t kTabulatedKind = fourcc("tabx") & 0x7fffffffu;

const Qv_ColorProfile_LCMS* iccOf(const Qv_ColorProfileIF* profile)
{
    const auto* icc = dynamic_cast<const Qv_ColorProfile_LCMS*>(profile);
    return icc && !icc->isDCP() && icc->lcmsProfile() ? icc : nullptr;
}

// The grid Little CMS gives a precalculated transform of high resolution: the resolution the
// chain's own rendering is trusted with.
int gridPoints(int channels)
{
    return channels > 4 ? 7 : channels == 4 ? 23 : 49;
}

// Little CMS's normalised CIELab doubles (L* / 100, (a* + 128) / 255) as CIELab.
Qv_ColorimetryIF::LabColor labOf(const double* v)
{
    return {v[0] * 100.0, v[1] * 255.0 - 128.0, v[2] * 255.0 - 128.0};
}

float difference(const double* a, const double* b)
{
    return float(Qv_ColorimetryIF::deltaE(labOf(a), labOf(b), Qv_ColorimetryIF::dE_CIEDE2000, nullptr,
                                          nullptr, nullptr));
}

// Whether the colours lie more than the threshold apart (CIEDE2000). CIEDE2000 never exceeds
// sqrt(4.5) times the Euclidean difference (its weights are at least 1, a* is stretched by at
// most 1.5, the rotation term at most doubles the chroma-hue product): pairs that close are
// settled without the full formula.
bool apart(const double* a, const double* b, double threshold)
{
    const Qv_ColorimetryIF::LabColor p = labOf(a), q = labOf(b);
    const double dL = p.L - q.L, da = p.a - q.a, db = p.b - q.b;
    if (4.5 * (dL * dL + da * da + db * db) * 1.0001 <= threshold * threshold)
        return false;
    return difference(a, b) > threshold;
}

// Channel k at 0 sets bit k, at full bit 16 + k.
std::uint32_t clipMask(const quint16* device, int channels)
{
    std::uint32_t mask = 0;
    for (int k = 0; k < channels; ++k) {
        if (device[k] == 0)
            mask |= 1u << k;
        else if (device[k] == 65535)
            mask |= 1u << (16 + k);
    }
    return mask;
}

// An exact conversion of packed 16-bit pixels: the transform from the cache, and where its
// first stage could be tabulated, the same numbers in less time.
struct Conversion
{
    // Whether the chain's exact transform could be tabulated is found out once per chain.
    struct Tabulated
    {
        std::unique_ptr<Qv_LcmsTabulatedExact> exact;
    };
    Transform plain;
    std::shared_ptr<const Tabulated> tabulated;

    Conversion(const std::vector<Qv_ChainLink>& chain, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat)
    {
        const auto exact = Qv_TransformCache::Precision::exact;
        plain = Qv_TransformCache::transform(chain, inputFormat, outputFormat, exact);
        if (!plain)
            return;
        tabulated = std::static_pointer_cast<const Tabulated>(
            Qv_TransformCache::derived(chain, inputFormat, outputFormat, kTabulatedKind, [&] {
                auto t = std::make_shared<Tabulated>();
                t->exact = Qv_LcmsTabulatedExact::capture(
                    Qv_LcmsWorldContext::context(), inputFormat, outputFormat, [&](cmsContext context) {
                        return Qv_TransformCache::createUncached(chain, inputFormat, outputFormat, exact, context,
                                                                 cmsFLAGS_NOOPTIMIZE);
                    });
                return std::shared_ptr<const void>(t);
            }));
    }
    explicit operator bool() const { return plain != nullptr; }
    void apply(const quint16* in, void* out, std::size_t count) const
    {
        if (tabulated && tabulated->exact)
            tabulated->exact->apply(in, out, unsigned(count));
        else
            plain->apply(in, out, unsigned(count));
    }
};

// The exact conversions of one chain and the formats of the packed 16-bit pixels they take.
struct Setup
{
    int inputs = 0;
    int outputs = 0;
    cmsUInt32Number sourceFormat = 0;
    cmsUInt32Number targetFormat = 0;
    std::unique_ptr<Conversion> render;    // source to the last profile
    std::unique_ptr<Conversion> sourceLab; // source to CIELab as the rendering is compared with it
    std::unique_ptr<Conversion> targetLab; // the last profile's device values to CIELab
    // The least margin a cell's interpolated difference is trusted to.
    float marginFloor = kMarginFloor;
};

// The exact rule for `count` packed 16-bit source pixels: the rendering's clip mask and the
// difference of the two colours in CIELab. Scratch is grown as needed.
struct Exact
{
    std::vector<quint16> device;
    std::vector<double> labS, labT;

    void render(const Setup& s, const quint16* in, std::size_t count)
    {
        device.resize(count * std::size_t(s.outputs));
        s.render->apply(in, device.data(), count);
    }
    // Both colours in CIELab, of the first `count` pixels rendered.
    void lab(const Setup& s, const quint16* in, std::size_t count)
    {
        labS.resize(count * 3);
        labT.resize(count * 3);
        s.sourceLab->apply(in, labS.data(), count);
        s.targetLab->apply(device.data(), labT.data(), count);
    }
    void run(const Setup& s, const quint16* in, std::size_t count)
    {
        render(s, in, count);
        lab(s, in, count);
    }
    std::uint32_t clips(const Setup& s, std::size_t i) const
    {
        return clipMask(&device[i * std::size_t(s.outputs)], s.outputs);
    }
    float difference(std::size_t i) const { return ::difference(&labS[i * 3], &labT[i * 3]); }
};

// The verdicts the exact conversions gave, by the pixel's 16-bit source values (three channels
// at most), kept with a chain's table: a view shows the same colours again at every zoom and
// scroll, and a colour the table cannot settle costs some thousand times more than one it can.
// Open addressing over a fixed number of slots, each one word that holds the values, the verdict
// and that it is taken, written once by compare-and-swap: threads look up and add at once without
// a lock. Once three quarters of the slots are taken nothing more is added; a colour not found
// takes the exact conversions as before.
class ExactVerdicts
{
public:
    static constexpr int kMaxChannels = 3;

    // The key of a pixel's values, or 0 for a pixel of more channels.
    static std::uint64_t keyOf(const quint16* values, int channels)
    {
        if (channels > kMaxChannels)
            return 0;
        std::uint64_t key = 0;
        for (int k = 0; k < channels; ++k)
            key |= std::uint64_t(values[k]) << (16 * k);
        return (key << 2) | 1u; // bit 0: taken, bit 1: marked
    }
    // Whether the colour of `key` was judged; its verdict in `marked`.
    bool find(std::uint64_t key, bool* marked) const
    {
        if (!m_slots)
            return false;
        for (std::size_t i = slotOf(key), probe = 0; probe < kProbes; ++probe, i = (i + 1) & (kSlots - 1)) {
            const std::uint64_t slot = m_slots[i].load(std::memory_order_relaxed);
            if (slot == 0)
                return false;
            if ((slot & ~std::uint64_t(2)) == key) {
                *marked = (slot & 2u) != 0;
                return true;
            }
        }
        return false;
    }
    void add(std::uint64_t key, bool marked)
    {
        if (!m_slots || m_taken.load(std::memory_order_relaxed) >= kSlots / 4 * 3)
            return;
        const std::uint64_t value = key | (marked ? 2u : 0u);
        for (std::size_t i = slotOf(key), probe = 0; probe < kProbes; ++probe, i = (i + 1) & (kSlots - 1)) {
            std::uint64_t expected = 0;
            if (m_slots[i].compare_exchange_strong(expected, value, std::memory_order_relaxed)) {
                m_taken.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            if ((expected & ~std::uint64_t(2)) == key)
                return; // another thread judged the same colour
        }
    }
    // The slots are made for a table whose pixels have three channels at most.
    void allocate()
    {
        m_slots.reset(new std::atomic<std::uint64_t>[kSlots]);
        for (std::size_t i = 0; i < kSlots; ++i)
            m_slots[i].store(0, std::memory_order_relaxed);
    }

private:
    // 4 MB: some 390,000 colours, several times what a screenful leaves to the exact conversions.
    static constexpr std::size_t kSlots = std::size_t(1) << 19;
    static constexpr std::size_t kProbes = 32;
    static std::size_t slotOf(std::uint64_t key)
    {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 45) & (kSlots - 1);
    }
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_slots;
    std::atomic<std::size_t> m_taken{0};
};

// Per node of a grid over the source's device values: the exact difference between the
// source colour and the chain's rendering of it, and which channels that rendering clips; per
// cell (the 2^n nodes around it) whether every pixel in it is marked, none is, or the pixel
// itself must be looked at, and for those the margin its interpolation is trusted to.
//
// A cell of the whole range's table is checked the first time a pixel falls in it, its nodes
// computed then if no cell around them was checked before (see measureOnce), since an image
// touches few of the cells and checking one takes its nodes' and nine points' exact
// conversions. Its verdict is published then.
class Table
{
public:
    enum Verdict : unsigned char
    {
        unmarked,
        marked,
        between,
        unmeasured, // not checked yet
        measuring,  // being checked by one of the threads
    };
    // A cell's verdict is kept apart (m_verdicts), a byte each, for the scan: most pixels need
    // no more of their cell.
    struct Cell
    {
        float margin = 0.0f;
        float deviceMargin = 0.0f;
        std::uint32_t allClip = 0, anyClip = 0;
    };
    // What the table says of one pixel in a cell between: the difference interpolated from
    // the nodes, the margin, and the channels all nodes, or any, clip; where the nodes clip
    // some channels and not others, whether the rendering interpolated from them lies so far
    // from 0 and full that the pixel cannot clip.
    struct Look
    {
        float estimate;
        float margin;
        std::uint32_t allClip, anyClip;
        bool unclipped;
    };

    // A table over the whole range of the device values.
    Table(int inputs, int outputs, int grid) : Table(inputs, outputs, grid, nullptr, 65535.0)
    {
        // Per 16-bit value the position within its cell along an axis.
        m_fraction.resize(65536);
        for (long long v = 0; v < 65536; ++v) {
            const long long scaled = v * (grid - 1);
            long long index = scaled / 65535;
            long long rest = scaled - index * 65535;
            if (index >= grid - 1) {
                index = grid - 2;
                rest = 65535;
            }
            m_fraction[std::size_t(v)] = float(double(rest) / 65535.0);
        }
        // Per 16-bit value its cell along an axis, and the values that share the cell and the
        // cell of a finer table within it (as lookWithin finds it): the runs of pixels that
        // stay in a cell, or in a finer cell that settles them, are told without a division.
        const long long cells = grid - 1;
        m_digit.resize(65536);
        for (long long v = 0; v < 65536; ++v)
            m_digit[std::size_t(v)] = std::uint8_t(std::min(cells - 1, v * cells / 65535));
        m_digitLow.resize(std::size_t(cells));
        m_digitHigh.resize(std::size_t(cells));
        for (long long digit = 0; digit < cells; ++digit) {
            // The values v whose v * cells / 65535 is the digit (the last cell takes full too).
            m_digitLow[std::size_t(digit)] = quint16((digit * 65535 + cells - 1) / cells);
            m_digitHigh[std::size_t(digit)] =
                digit == cells - 1 ? quint16(65535) : quint16(((digit + 1) * 65535 + cells - 1) / cells - 1);
        }
        m_subLow.resize(65536);
        m_subHigh.resize(65536);
        const auto subKey = [&](long long v) {
            return std::make_pair(int(m_digit[std::size_t(v)]), finerIndex(m_fraction[std::size_t(v)], kRefine + 1));
        };
        for (long long v = 0, first = 0; v < 65536; ++v) {
            if (v + 1 < 65536 && subKey(v + 1) == subKey(v))
                continue;
            for (long long u = first; u <= v; ++u) {
                m_subLow[std::size_t(u)] = quint16(first);
                m_subHigh[std::size_t(u)] = quint16(v);
            }
            first = v + 1;
        }
        m_hits.reset(new std::atomic<int>[m_cells.size()]);
        m_refined.reset(new std::atomic<const Table*>[m_cells.size()]);
        m_checkedIn.reset(new std::atomic<unsigned>[m_cells.size()]);
        m_refining.reset(new std::atomic<bool>[m_cells.size()]);
        if (inputs <= ExactVerdicts::kMaxChannels)
            m_verdictsOfColours.allocate();
        for (std::size_t c = 0; c < m_cells.size(); ++c) {
            m_hits[c] = 0;
            m_refined[c] = nullptr;
            m_checkedIn[c] = 0;
            m_refining[c] = false;
        }
    }
    // A table over the box from `origin` spanning `span` device values along each axis.
    Table(int inputs, int outputs, int grid, const double* origin, double span)
        : m_inputs(inputs), m_outputs(outputs), m_grid(grid), m_span(span)
    {
        for (int k = 0; k < inputs; ++k)
            m_origin[k] = origin ? origin[k] : 0.0;
        long long nodes = 1, cells = 1;
        for (int k = inputs - 1; k >= 0; --k) {
            m_nodeStride[k] = nodes;
            m_cellStride[k] = cells;
            nodes *= grid;
            cells *= grid - 1;
        }
        for (int c = 0; c < (1 << std::min(inputs, 6)); ++c)
            for (int k = 0; k < inputs; ++k)
                if (c & (1 << k))
                    m_cornerOffset[c] += m_nodeStride[k];
        m_difference.assign(std::size_t(nodes), 0.0f);
        m_nodeStates.reset(new std::atomic<unsigned char>[std::size_t(nodes)]);
        for (long long v = 0; v < nodes; ++v)
            m_nodeStates[std::size_t(v)].store(kNodeMissing, std::memory_order_relaxed);
        m_clips.assign(std::size_t(nodes), 0u);
        m_device.assign(std::size_t(nodes) * std::size_t(outputs), 0u);
        m_cells.assign(std::size_t(cells), Cell());
        m_verdicts.reset(new std::atomic<unsigned char>[std::size_t(cells)]);
        for (long long c = 0; c < cells; ++c)
            m_verdicts[std::size_t(c)].store(between, std::memory_order_relaxed);
    }
    ~Table()
    {
        if (m_refined)
            for (std::size_t c = 0; c < m_cells.size(); ++c)
                delete m_refined[c].load();
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    int inputs() const { return m_inputs; }
    long long nodes() const { return (long long)m_difference.size(); }
    long long cells() const { return (long long)m_cells.size(); }
    // The 16-bit device values of a node.
    void nodeValues(long long node, quint16* out) const
    {
        for (int k = 0; k < m_inputs; ++k) {
            const long long digit = (node / m_nodeStride[k]) % m_grid;
            out[k] = quint16(std::floor(m_origin[k] + double(digit) * m_span / (m_grid - 1) + 0.5));
        }
    }
    // The points of a cell its interpolation is checked at: the centre, and the points a
    // quarter of the way in from each node. Their 16-bit device values and their position
    // within the cell.
    int samples() const { return (1 << m_inputs) + 1; }
    void sample(long long cell, int which, quint16* values, double* position) const
    {
        for (int k = 0; k < m_inputs; ++k) {
            const long long digit = (cell / m_cellStride[k]) % (m_grid - 1);
            const double within = which == (1 << m_inputs) ? 0.5 : (which & (1 << k)) ? 0.75 : 0.25;
            values[k] = quint16(std::floor(m_origin[k] + (double(digit) + within) * m_span / (m_grid - 1) + 0.5));
            position[k] = m_fraction.empty()
                              ? (double(values[k]) - m_origin[k]) * (m_grid - 1) / m_span - double(digit)
                              : double(m_fraction[values[k]]);
        }
    }
    // A node's values are written by the one thread that computes it (see claimNode).
    void setNode(long long node, float difference, std::uint32_t clips, const quint16* device) const
    {
        m_difference[std::size_t(node)] = difference;
        m_clips[std::size_t(node)] = clips;
        std::copy_n(device, m_outputs, &m_device[std::size_t(node) * std::size_t(m_outputs)]);
    }
    // Nodes computed as the cells around them are first checked: a node not yet computed is
    // taken by the calling thread (true), which publishes it with nodeDone(); one another thread
    // computes, or has computed, gives false, and waitNode() waits until it is there.
    bool claimNode(long long node) const
    {
        unsigned char expected = kNodeMissing;
        return m_nodeStates[std::size_t(node)].compare_exchange_strong(expected, kNodeComputing,
                                                                         std::memory_order_acquire);
    }
    void nodeDone(long long node) const { m_nodeStates[std::size_t(node)].store(kNodeThere, std::memory_order_release); }
    void waitNode(long long node) const
    {
        while (m_nodeStates[std::size_t(node)].load(std::memory_order_acquire) != kNodeThere)
            std::this_thread::yield();
    }
    float nodeDifference(long long node) const { return m_difference[std::size_t(node)]; }
    quint16 nodeDevice(long long node, int k) const
    {
        return m_device[std::size_t(node) * std::size_t(m_outputs) + std::size_t(k)];
    }

    // Every cell is left to be checked when a pixel first falls in it.
    void leaveCellsUnmeasured()
    {
        for (std::size_t c = 0; c < m_cells.size(); ++c)
            m_verdicts[c].store(unmeasured, std::memory_order_relaxed);
    }
    // Takes an unchecked cell for the calling thread to check (true), or waits until the thread
    // that took it has published its verdict (false).
    bool claim(long long cell) const
    {
        std::atomic<unsigned char>& v = m_verdicts[std::size_t(cell)];
        unsigned char expected = unmeasured;
        if (v.compare_exchange_strong(expected, measuring, std::memory_order_acquire))
            return true;
        while (v.load(std::memory_order_acquire) == measuring)
            std::this_thread::yield();
        return false;
    }

    // The range of the differences at a cell's nodes and the channels all of them, and any,
    // clip; the cell's margin still unknown. A cell's own fields are written only by the
    // thread that checks it, before its verdict is published.
    void gatherCell(long long cell, float* low, float* high) const
    {
        const long long first = firstNode(cell);
        *low = std::numeric_limits<float>::max();
        *high = 0.0f;
        std::uint32_t all = ~0u, any = 0u;
        for (int c = 0; c < (1 << m_inputs); ++c) {
            const long long node = first + m_cornerOffset[c];
            *low = std::min(*low, m_difference[std::size_t(node)]);
            *high = std::max(*high, m_difference[std::size_t(node)]);
            all &= m_clips[std::size_t(node)];
            any |= m_clips[std::size_t(node)];
        }
        m_cells[std::size_t(cell)].allClip = all;
        m_cells[std::size_t(cell)].anyClip = any;
    }
    const Cell& cell(long long index) const { return m_cells[std::size_t(index)]; }
    // The nodes around a cell, corner c's bit k set for the upper node along axis k.
    void corners(long long cell, long long* out) const
    {
        const long long first = firstNode(cell);
        for (int c = 0; c < (1 << m_inputs); ++c)
            out[c] = first + m_cornerOffset[c];
    }
    // A cell whose nodes clip nothing may still clip between them: it is looked at like one
    // that clips, its clip left to each pixel.
    void mayClip(long long index) const { m_cells[std::size_t(index)].anyClip |= 1u; }
    void leaveClipToPixels(long long index, std::uint32_t trusted) const
    {
        m_cells[std::size_t(index)].allClip &= trusted;
    }
    void checkClips(long long index, std::uint32_t centre) const
    {
        Cell& c = m_cells[std::size_t(index)];
        if ((centre & c.allClip) != c.allClip || (centre & ~c.anyClip) != 0) {
            c.allClip = 0;
            c.anyClip |= centre;
        }
    }

    // Decides a cell once its nodes and its margin are known. A cell none of whose nodes clips
    // marks nothing (the rendering between them stays off 0 and full); one whose nodes all lie
    // below the threshold by the margin marks nothing; one whose nodes all lie above it and
    // clip one channel at the same end marks everything. The verdict is published last.
    void decideCell(long long index, float low, float high, float margin, float deviceMargin,
                    double threshold) const
    {
        Cell& c = m_cells[std::size_t(index)];
        c.margin = margin;
        c.deviceMargin = deviceMargin;
        Verdict verdict = between;
        if (c.anyClip == 0 || high <= threshold - margin)
            verdict = unmarked;
        else if (low >= threshold + margin && c.allClip != 0)
            verdict = marked;
        m_verdicts[std::size_t(index)].store(verdict, std::memory_order_release);
    }

    // The verdict of the cell the pixel falls in (unmeasured or measuring for a cell not yet
    // checked), the cell, and per axis the range of 16-bit values that cell spans: the pixels
    // after it that stay in those ranges share the verdict.
    Verdict span(const quint16* values, quint16* low, quint16* high, long long* cell) const
    {
        long long index = 0;
        for (int k = 0; k < m_inputs; ++k) {
            const std::size_t digit = m_digit[values[k]];
            index += (long long)digit * m_cellStride[k];
            low[k] = m_digitLow[digit];
            high[k] = m_digitHigh[digit];
        }
        *cell = index;
        return Verdict(m_verdicts[std::size_t(index)].load(std::memory_order_acquire));
    }
    // The verdict of the cell the pixel falls in; for `between`, what the table says of it,
    // and in `cell` the cell, or -1 when a finer table of it spoke.
    Verdict look(const quint16* values, double threshold, Look* out, long long* cell) const
    {
        // The cell by integer arithmetic (as the table's positions were made); its nodes and
        // the position within it only for a cell between.
        long long index = 0;
        long long digits[16];
        for (int k = 0; k < m_inputs; ++k) {
            digits[k] = m_digit[values[k]];
            index += digits[k] * m_cellStride[k];
        }
        *cell = index;
        const Verdict verdict = Verdict(m_verdicts[std::size_t(index)].load(std::memory_order_acquire));
        if (verdict != between)
            return verdict;
        long long first = 0;
        float fraction[16];
        for (int k = 0; k < m_inputs; ++k) {
            fraction[k] = m_fraction[values[k]];
            first += digits[k] * m_nodeStride[k];
        }
        const Cell& c = m_cells[std::size_t(index)];
        if (const Table* finer = m_refined[std::size_t(index)].load(std::memory_order_acquire)) {
            *cell = -1;
            return finer->lookWithin(fraction, threshold, out);
        }
        return interpolate(c, first, fraction, threshold, out);
    }
    // The same in a finer table, at the position within the cell it divides.
    Verdict lookWithin(const float* position, double threshold, Look* out) const
    {
        long long index = 0, first = 0;
        float fraction[16];
        for (int k = 0; k < m_inputs; ++k) {
            const float scaled = position[k] * float(m_grid - 1);
            const int i = finerIndex(position[k], m_grid);
            fraction[k] = scaled - float(i);
            index += i * m_cellStride[k];
            first += i * m_nodeStride[k];
        }
        const Verdict verdict = Verdict(m_verdicts[std::size_t(index)].load(std::memory_order_acquire));
        if (verdict != between)
            return verdict;
        return interpolate(m_cells[std::size_t(index)], first, fraction, threshold, out);
    }

    // Counts a pixel of a cell between that needed the exact conversions; true, for one thread
    // only, once the cell is to be refined: enough of its pixels counted, and not in the pass
    // that checked the cell.
    bool countExact(long long cell, unsigned pass) const
    {
        std::atomic<int>& hits = m_hits[std::size_t(cell)];
        if (hits.load(std::memory_order_relaxed) < kRefineAfter && hits.fetch_add(1) + 1 < kRefineAfter)
            return false;
        if (m_checkedIn[std::size_t(cell)].load(std::memory_order_relaxed) == pass)
            return false;
        bool expected = false;
        return m_refining[std::size_t(cell)].compare_exchange_strong(expected, true);
    }
    // Each map made with the table is a pass of its own; a cell remembers the pass that checked it.
    unsigned beginPass() const { return m_passes.fetch_add(1) + 1; }
    void checkedIn(long long cell, unsigned pass) const
    {
        m_checkedIn[std::size_t(cell)].store(pass, std::memory_order_relaxed);
    }
    // The finer table of a cell, published for the pixels that fall in it from now on.
    void setRefined(long long cell, std::unique_ptr<const Table> finer) const
    {
        m_refined[std::size_t(cell)].store(finer.release(), std::memory_order_release);
    }
    // The box a cell spans, for its finer table.
    double cellOrigin(long long cell, int k) const
    {
        const long long digit = (cell / m_cellStride[k]) % (m_grid - 1);
        return m_origin[k] + double(digit) * m_span / (m_grid - 1);
    }
    double cellSpan() const { return m_span / (m_grid - 1); }
    // The values along each axis that share the pixel's cell and the cell of its finer table.
    void finerSpan(const quint16* values, quint16* low, quint16* high) const
    {
        for (int k = 0; k < m_inputs; ++k) {
            low[k] = m_subLow[values[k]];
            high[k] = m_subHigh[values[k]];
        }
    }
    // The exact verdicts of colours, kept with the table (see ExactVerdicts).
    ExactVerdicts& exactVerdicts() const { return m_verdictsOfColours; }

private:
    // The cell of a finer table of `grid` nodes along an axis at a position within the cell it divides.
    static int finerIndex(float position, int grid)
    {
        return std::min(grid - 2, int(position * float(grid - 1)));
    }
    // The node at a cell's lower corner along every axis.
    long long firstNode(long long cell) const
    {
        long long first = 0;
        for (int k = 0; k < m_inputs; ++k)
            first += ((cell / m_cellStride[k]) % (m_grid - 1)) * m_nodeStride[k];
        return first;
    }

    // The common sources and presses get loops of fixed length, which the compiler unrolls;
    // the order of the arithmetic, and so the result, is the same in all.
    Verdict interpolate(const Cell& c, long long first, const float* fraction, double threshold, Look* out) const
    {
        if (m_inputs == 3 && m_outputs == 4)
            return interpolateAs<3, 4>(c, first, fraction, threshold, out);
        if (m_inputs == 3 && m_outputs == 3)
            return interpolateAs<3, 3>(c, first, fraction, threshold, out);
        return interpolateAs<0, 0>(c, first, fraction, threshold, out);
    }
    // With N and M zero, the table's own number of inputs and outputs. The rendering is
    // interpolated only for a pixel whose difference is not clearly below the threshold:
    // whether it may clip matters for no other.
    template <int N, int M>
    Verdict interpolateAs(const Cell& c, long long first, const float* fraction, double threshold, Look* out) const
    {
        const int inputs = N ? N : m_inputs, outputs = M ? M : m_outputs;
        out->allClip = c.allClip;
        out->anyClip = c.anyClip;
        out->margin = c.margin;
        // The corners' weights, built axis by axis in the order of the axes, once per pixel.
        float weight[64];
        weight[0] = 1.0f;
        for (int k = 0; k < inputs; ++k) {
            const int half = 1 << k;
            for (int corner = 0; corner < half; ++corner) {
                weight[corner + half] = weight[corner] * fraction[k];
                weight[corner] *= 1.0f - fraction[k];
            }
        }
        const int corners = 1 << inputs;
        const float* const difference = m_difference.data() + first;
        float sum = 0.0f, device[16] = {};
        for (int corner = 0; corner < corners; ++corner)
            sum += weight[corner] * difference[m_cornerOffset[corner]];
        const bool screen = c.allClip == 0;
        if (screen && !(sum < threshold - c.margin))
            for (int corner = 0; corner < corners; ++corner) {
                const quint16* node = &m_device[std::size_t(first + m_cornerOffset[corner]) * std::size_t(outputs)];
                for (int k = 0; k < outputs; ++k)
                    device[k] += weight[corner] * float(node[k]);
            }
        out->estimate = sum;
        out->unclipped = screen;
        for (int k = 0; k < outputs && out->unclipped; ++k)
            out->unclipped = device[k] > c.deviceMargin && device[k] < 65535.0f - c.deviceMargin;
        return between;
    }

    int m_inputs;
    int m_outputs;
    int m_grid;
    double m_origin[16] = {};
    double m_span;
    long long m_nodeStride[16] = {};
    long long m_cellStride[16] = {};
    // Per corner of a cell, its node's offset from the cell's first node.
    long long m_cornerOffset[64] = {};
    static constexpr unsigned char kNodeMissing = 0, kNodeComputing = 1, kNodeThere = 2;
    mutable std::vector<float> m_difference;
    mutable std::vector<std::uint32_t> m_clips;
    mutable std::vector<quint16> m_device;
    std::unique_ptr<std::atomic<unsigned char>[]> m_nodeStates;
    mutable std::vector<Cell> m_cells;
    std::unique_ptr<std::atomic<unsigned char>[]> m_verdicts;
    std::vector<float> m_fraction;
    // Of the whole range's table only: see its constructor.
    std::vector<std::uint8_t> m_digit;
    std::vector<quint16> m_digitLow, m_digitHigh, m_subLow, m_subHigh;
    // Of the whole range's table only: per cell the pixels sent to the exact conversions, and
    // the finer table once it is built (filled while the table is shared between requests).
    std::unique_ptr<std::atomic<int>[]> m_hits;
    std::unique_ptr<std::atomic<const Table*>[]> m_refined;
    std::unique_ptr<std::atomic<unsigned>[]> m_checkedIn;
    std::unique_ptr<std::atomic<bool>[]> m_refining;
    mutable std::atomic<unsigned> m_passes{0};
    // Of the whole range's table only: the exact verdicts of the colours judged so far.
    mutable ExactVerdicts m_verdictsOfColours;
};

// What one thread needs to check cells: the sample points, their positions, the exact rule.
struct CellScratch
{
    std::vector<long long> nodes;
    std::vector<quint16> in;
    std::vector<double> positions;
    Exact exact;
};

// Checks the interpolation of `count` cells against the exact conversions at their sample
// points and decides them; `low`, `high` and `nearest` per cell: the range of the differences
// at its nodes and how near their rendering comes to 0 or full. Gives the largest stray of the
// rendering from its interpolation found.
double measureList(const Setup& s, const Table& table, const long long* list, std::size_t count, const float* low,
                   const float* high, const double* nearest, double threshold, CellScratch& scratch)
{
    const int n = s.inputs, m = s.outputs, samples = table.samples();
    const std::size_t points = count * std::size_t(samples);
    scratch.in.resize(points * std::size_t(n));
    scratch.positions.resize(points * std::size_t(n));
    for (std::size_t i = 0; i < count; ++i)
        for (int j = 0; j < samples; ++j) {
            const std::size_t at = i * std::size_t(samples) + std::size_t(j);
            table.sample(list[i], j, &scratch.in[at * std::size_t(n)], &scratch.positions[at * std::size_t(n)]);
        }
    Exact& e = scratch.exact;
    e.run(s, scratch.in.data(), points);
    double strayMost = 0.0;
    long long corner[64];
    for (std::size_t i = 0; i < count; ++i) {
        const long long c = list[i];
        float error = 0.0f;
        double stray = 0.0;
        table.corners(c, corner);
        for (int j = 0; j < samples; ++j) {
            const std::size_t at = i * std::size_t(samples) + std::size_t(j);
            // The corners' weights at the point, for the difference and the rendering the
            // nodes interpolate there.
            const double* position = &scratch.positions[at * std::size_t(n)];
            double weight[64];
            double estimate = 0.0;
            for (int q = 0; q < (1 << n); ++q) {
                weight[q] = 1.0;
                for (int a = 0; a < n; ++a)
                    weight[q] *= (q & (1 << a)) ? position[a] : 1.0 - position[a];
                estimate += weight[q] * table.nodeDifference(corner[q]);
            }
            error = std::max(error, std::fabs(e.difference(at) - float(estimate)));
            // A point that clips what no node clips, or not what all of them clip, leaves
            // the clip to each pixel.
            table.checkClips(c, e.clips(s, at));
            for (int k = 0; k < m; ++k) {
                double interpolated = 0.0;
                for (int q = 0; q < (1 << n); ++q)
                    interpolated += weight[q] * table.nodeDevice(corner[q], k);
                stray = std::max(stray, std::fabs(interpolated - e.device[at * std::size_t(m) + std::size_t(k)]));
            }
        }
        const double deviceMargin = kDeviceFloor + kMarginFactor * stray;
        if (table.cell(c).anyClip == 0 && nearest[i] <= deviceMargin)
            table.mayClip(c);
        table.decideCell(c, low[i], high[i], s.marginFloor + kMarginFactor * error, float(deviceMargin), threshold);
        strayMost = std::max(strayMost, stray);
    }
    return strayMost;
}

// The same for the listed cells, on up to `threads` threads.
double measureCells(const Setup& s, const Table& table, const std::vector<long long>& list,
                    const std::vector<float>& low, const std::vector<float>& high, const std::vector<double>& nearest,
                    double threshold, int threads)
{
    const int items = int((list.size() + kCellsPerItem - 1) / kCellsPerItem);
    std::vector<double> strays(std::size_t(items), 0.0);
    Qv_TransformCache::forEachItem(items, threads, {}, [&](int item, int) {
        const std::size_t first = std::size_t(item) * kCellsPerItem;
        const std::size_t count = std::min<std::size_t>(kCellsPerItem, list.size() - first);
        std::vector<float> cellLow(count), cellHigh(count);
        std::vector<double> cellNearest(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t c = std::size_t(list[first + i]);
            cellLow[i] = low[c];
            cellHigh[i] = high[c];
            cellNearest[i] = nearest[c];
        }
        CellScratch scratch;
        strays[std::size_t(item)] = measureList(s, table, &list[first], count, cellLow.data(), cellHigh.data(),
                                                cellNearest.data(), threshold, scratch);
    });
    return strays.empty() ? 0.0 : *std::max_element(strays.begin(), strays.end());
}

// How near the rendering at a cell's nodes comes to 0 or full.
double nearestToEnds(const Setup& s, const Table& table, long long cell)
{
    long long corner[64];
    table.corners(cell, corner);
    double nearest = 65535.0;
    for (int q = 0; q < (1 << s.inputs); ++q)
        for (int k = 0; k < s.outputs; ++k) {
            const double v = table.nodeDevice(corner[q], k);
            nearest = std::min(nearest, std::min(v, 65535.0 - v));
        }
    return nearest;
}

// Checks a cell of the whole range's table the first time a pixel falls in it, on the thread
// of that pixel, as the table's build checks a cell whose nodes clip; another thread that
// meets the cell meanwhile waits for its verdict.
void measureOnce(const Setup& s, const Table& table, long long cell, double threshold, unsigned pass,
                 CellScratch& scratch)
{
    if (!table.claim(cell))
        return;
    table.checkedIn(cell, pass);
    // Its nodes no thread has computed yet are computed here, all before waiting for those
    // another thread computes, so that no two threads wait for each other.
    const int n = s.inputs, m = s.outputs;
    long long corner[64];
    table.corners(cell, corner);
    std::vector<long long>& mine = scratch.nodes;
    mine.clear();
    for (int q = 0; q < (1 << n); ++q)
        if (table.claimNode(corner[q]))
            mine.push_back(corner[q]);
    if (!mine.empty()) {
        scratch.in.resize(mine.size() * std::size_t(n));
        for (std::size_t i = 0; i < mine.size(); ++i)
            table.nodeValues(mine[i], &scratch.in[i * std::size_t(n)]);
        Exact& e = scratch.exact;
        e.run(s, scratch.in.data(), mine.size());
        for (std::size_t i = 0; i < mine.size(); ++i) {
            table.setNode(mine[i], e.difference(i), e.clips(s, i), &e.device[i * std::size_t(m)]);
            table.nodeDone(mine[i]);
        }
    }
    for (int q = 0; q < (1 << n); ++q)
        table.waitNode(corner[q]);
    float low = 0.0f, high = 0.0f;
    table.gatherCell(cell, &low, &high);
    const double nearest = nearestToEnds(s, table, cell);
    measureList(s, table, &cell, 1, &low, &high, &nearest, threshold, scratch);
}

// The exact difference, clip and rendering at every node of a table, on up to `threads` threads.
void computeNodes(const Setup& s, const Table& table, int threads)
{
    const long long nodes = table.nodes();
    const int n = s.inputs, m = s.outputs;
    const int nodeItems = int((nodes + kNodesPerItem - 1) / kNodesPerItem);
    Qv_TransformCache::forEachItem(nodeItems, threads, {}, [&](int item, int) {
        const long long first = (long long)item * kNodesPerItem;
        const std::size_t count = std::size_t(std::min<long long>(kNodesPerItem, nodes - first));
        std::vector<quint16> in(count * std::size_t(n));
        for (std::size_t i = 0; i < count; ++i)
            table.nodeValues(first + (long long)i, &in[i * std::size_t(n)]);
        Exact e;
        e.run(s, in.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            table.setNode(first + (long long)i, e.difference(i), e.clips(s, i), &e.device[i * std::size_t(m)]);
            table.nodeDone(first + (long long)i);
        }
    });
}

// What the nodes tell of each cell: the range of their differences, how near their rendering
// comes to 0 or full, and whether any of them clips.
struct Gathered
{
    std::vector<float> low, high;
    std::vector<double> nearest;
    std::vector<long long> clipping, clear;
};

Gathered gather(const Setup& s, const Table& table)
{
    const std::size_t cells = std::size_t(table.cells());
    Gathered g;
    g.low.resize(cells);
    g.high.resize(cells);
    g.nearest.resize(cells);
    for (std::size_t c = 0; c < cells; ++c) {
        table.gatherCell((long long)c, &g.low[c], &g.high[c]);
        g.nearest[c] = nearestToEnds(s, table, (long long)c);
        (table.cell((long long)c).anyClip != 0 ? g.clipping : g.clear).push_back((long long)c);
    }
    return g;
}

// The table of a chain, its nodes and cells left to be computed and checked as pixels fall in
// them. Null when the grid would be too large.
std::shared_ptr<const Table> buildTable(const Setup& s)
{
    const int grid = gridPoints(s.inputs);
    long long nodes = 1;
    for (int k = 0; k < s.inputs; ++k)
        nodes *= grid;
    if (s.inputs > 6 || nodes > kMaxNodes)
        return nullptr;
    auto table = std::make_shared<Table>(s.inputs, s.outputs, grid);
    table->leaveCellsUnmeasured();
    return table;
}

// The finer table of one cell of a chain's table, on the calling thread; every one of its
// cells gets its interpolation checked.
std::unique_ptr<const Table> refine(const Setup& s, const Table& table, long long cell, double threshold)
{
    double origin[16];
    for (int k = 0; k < s.inputs; ++k)
        origin[k] = table.cellOrigin(cell, k);
    std::unique_ptr<Table> finer(new Table(s.inputs, s.outputs, kRefine + 1, origin, table.cellSpan()));
    computeNodes(s, *finer, 1);
    Gathered g = gather(s, *finer);
    g.clipping.insert(g.clipping.end(), g.clear.begin(), g.clear.end());
    measureCells(s, *finer, g.clipping, g.low, g.high, g.nearest, threshold, 1);
    // Next to the clip boundary a pixel between nodes and points that all clip a channel can
    // come within a few steps of 0 or full and not clip: a finer cell trusts only the clip the
    // whole cell's nodes and points all share, and leaves any other to each pixel.
    for (long long c : g.clipping) {
        finer->leaveClipToPixels(c, table.cell(cell).allClip);
        const Table::Cell& own = finer->cell(c);
        finer->decideCell(c, g.low[std::size_t(c)], g.high[std::size_t(c)], own.margin, own.deviceMargin, threshold);
    }
    return finer;
}

// Marks the pixels [from, end) of a row of the map, whole bytes at once.
void markRun(uchar* row, int from, int end)
{
    for (; from < end && (from & 7) != 0; ++from)
        row[from >> 3] |= uchar(1u << (from & 7));
    if (end - from >= 8) {
        std::memset(row + (from >> 3), 0xFF, std::size_t((end - from) >> 3));
        from += (end - from) & ~7;
    }
    for (; from < end; ++from)
        row[from >> 3] |= uchar(1u << (from & 7));
}

// What one thread needs for a band; kept between calls, so that a view update does not
// touch fresh memory: the pixels the table leaves to the exact conversions, their source
// values and what the table said of them.
struct Scratch
{
    struct Pixel
    {
        Table::Look look;
        int column, row;
        std::uint64_t key; // for the verdicts kept with the table; 0: none
    };
    std::vector<quint16> row, exactRow;
    std::vector<quint16> source;
    std::vector<Pixel> pixels;
    Exact exact;
    CellScratch cells;
};

class ScratchPool
{
public:
    std::unique_ptr<Scratch> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free.empty())
            return std::unique_ptr<Scratch>(new Scratch);
        std::unique_ptr<Scratch> s = std::move(m_free.back());
        m_free.pop_back();
        return s;
    }
    void give(std::unique_ptr<Scratch> s)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free.size() < 64)
            m_free.push_back(std::move(s));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Scratch>> m_free;
};

ScratchPool& scratchPool()
{
    static ScratchPool pool;
    return pool;
}

} // namespace

std::vector<Qv_ChainLink> Qv_Tarvik_ChainGamutMap::sourceToLab(const std::vector<Qv_ChainLink>& chain,
                                                               const Qv_ColorProfileIF& lab)
{
    if (chain.size() < 2)
        return {};
    Qv_ChainLink toLab{&lab, chain.back().intent, chain.back().sourceBlackY, -1.0};
    // An absolute link carries the absolute colour of the profile before it, which is that
    // profile's own white on its relative colour, unless that profile was entered at absolute
    // intent too.
    std::size_t from = chain.size() - 2;
    while (from > 0 && chain[from].intent == Qv_ColorWorldIF::absoluteColorimetric)
        --from;
    if (toLab.intent == Qv_ColorWorldIF::absoluteColorimetric && from > 0)
        toLab.whiteFrom = chain[from].profile;
    return {chain.front(), toLab};
}

namespace {

// The formats of a chain's conversions for a source image; false when the chain cannot judge it.
bool formatsOf(const Qv_ColorImageIF& source, const std::vector<Qv_ChainLink>& chain, Setup& s,
               cmsColorSpaceSignature* inputSpace)
{
    if (chain.size() < 2 || (!source.isByteEntry() && !source.isWordEntry()))
        return false;
    const Qv_ColorProfile_LCMS* first = iccOf(chain.front().profile);
    const Qv_ColorProfile_LCMS* last = iccOf(chain.back().profile);
    if (!first || !last)
        return false;
    *inputSpace = Qv_ColorWorld_LCMS::spaceOf(first->lcmsProfile(), false);
    const cmsColorSpaceSignature outputSpace = Qv_ColorWorld_LCMS::spaceOf(last->lcmsProfile(), true);
    if ((outputSpace != cmsSigRgbData && outputSpace != cmsSigCmykData) ||
        std::uint32_t(source.colorSpace()) != std::uint32_t(*inputSpace))
        return false;
    s.inputs = int(cmsChannelsOf(*inputSpace));
    s.outputs = int(cmsChannelsOf(outputSpace));
    if (s.inputs < 1 || s.inputs > 15 || source.channels() < s.inputs)
        return false;
    s.sourceFormat =
        Qv_LcmsImageRows::packedFormat(source, s.inputs, std::max(0, _cmsLCMScolorSpace(*inputSpace)));
    s.targetFormat = COLORSPACE_SH(cmsUInt32Number(_cmsLCMScolorSpace(outputSpace))) |
                     CHANNELS_SH(cmsUInt32Number(s.outputs)) | BYTES_SH(2);
    return true;
}

// The three exact conversions of a chain; the first request of a chain builds them side by side.
bool convertersOf(const std::vector<Qv_ChainLink>& chain, const Qv_ColorProfileIF& lab, int threads, Setup& s)
{
    const cmsUInt32Number labFormat = Qv_ColorWorld_LCMS::doubleFormat(3);
    const Qv_ChainLink targetLink{chain.back().profile, Qv_ColorWorldIF::perceptual, -1.0, -1.0};
    const Qv_ChainLink labLink{&lab, chain.back().intent, -1.0, -1.0};
    Qv_TransformCache::forEachItem(3, threads, {}, [&](int item, int) {
        if (item == 0)
            s.render.reset(new Conversion(chain, s.sourceFormat, s.targetFormat));
        else if (item == 1)
            s.sourceLab.reset(new Conversion(Qv_Tarvik_ChainGamutMap::sourceToLab(chain, lab), s.sourceFormat,
                                             labFormat));
        else
            s.targetLab.reset(new Conversion({targetLink, labLink}, s.targetFormat, labFormat));
    });
    return s.render && s.sourceLab && s.targetLab && *s.render && *s.sourceLab && *s.targetLab;
}

// The map of `source` through `chain`, the pixels its table cannot settle judged from
// `exactSource` through `exactChain` (the same image and chain, or the same colours in
// another encoding); `encodingError` is added to the least margin the table is trusted to.
QImage makeMap(const Qv_ColorImageIF& source, const std::vector<Qv_ChainLink>& chain,
               const Qv_ColorImageIF& exactSource, const std::vector<Qv_ChainLink>& exactChain,
               double encodingError, const Qv_ColorProfileIF& lab, double threshold, int threads,
               const std::function<bool()>& cancelled, const std::function<void()>& slow)
{
    Setup s, other;
    cmsColorSpaceSignature inputSpace{}, exactSpace{};
    const bool separate = &exactSource != &source;
    if (!formatsOf(source, chain, s, &inputSpace))
        return QImage();
    if (separate &&
        (!formatsOf(exactSource, exactChain, other, &exactSpace) || other.outputs != s.outputs ||
         exactSource.width() != source.width() || exactSource.height() != source.height() ||
         exactChain.back().profile != chain.back().profile || exactChain.back().intent != chain.back().intent))
        return QImage();
    s.marginFloor = kMarginFloor + float(std::max(0.0, encodingError));
    Qv_ChainLink labLink{&lab, chain.back().intent, -1.0, -1.0};
    // Linear-light XYZ (a spectral image's colours) is far too coarse on a grid in the
    // shadows: every pixel gets the exact conversions.
    const bool tabulated = inputSpace != cmsSigXYZData;
    std::vector<Qv_ChainLink> tableKey = chain;
    tableKey.push_back(labLink);
    // The table's verdicts rest on the threshold and on the margin the source's encoding adds.
    const std::uint32_t tableKind = (kTableKind ^ std::uint32_t(std::lround(threshold * 1000.0)) ^
                                     (std::uint32_t(std::lround(std::max(0.0, encodingError) * 1000.0)) << 16)) &
                                    0x7fffffffu;
    if (slow) {
        // A look into the cache that builds nothing.
        bool built = tabulated;
        if (tabulated)
            Qv_TransformCache::derived(tableKey, s.sourceFormat, s.targetFormat, tableKind, [&] {
                built = false;
                return std::shared_ptr<const void>();
            });
        if (!built)
            slow();
    }
    if (!convertersOf(chain, lab, threads, s) || (separate && !convertersOf(exactChain, lab, threads, other)))
        return QImage();
    // The conversions that judge what the table leaves.
    const Setup& judge = separate ? other : s;

    std::shared_ptr<const Table> table;
    if (tabulated)
        table = std::static_pointer_cast<const Table>(
            Qv_TransformCache::derived(tableKey, s.sourceFormat, s.targetFormat, tableKind, [&] {
                return std::shared_ptr<const void>(buildTable(s));
            }));

    const int width = source.width(), height = source.height();
    QImage map(width, height, QImage::Format_MonoLSB);
    if (map.isNull())
        return QImage();
    map.setColorCount(2);
    map.setColor(0, qRgb(0, 0, 0));
    map.setColor(1, qRgb(255, 255, 255));
    map.fill(0);
    if (width == 0 || height == 0)
        return map;
    uchar* const bits = map.bits();
    const qsizetype bytesPerLine = map.bytesPerLine();

    const int workers = std::max(1, threads);
    const unsigned pass = table ? table->beginPass() : 0u;
    std::vector<std::unique_ptr<Scratch>> scratch;
    for (int i = 0; i < workers; ++i)
        scratch.push_back(scratchPool().take());
    const int n = s.inputs, m = s.outputs, nx = judge.inputs;
    // The verdicts kept with the table are those of the colours as the table's own chain judges
    // them: not where another encoding judges.
    ExactVerdicts* const known = table && !separate && n <= ExactVerdicts::kMaxChannels ? &table->exactVerdicts() : nullptr;
    // A row's samples as 16-bit values, packed: rows of 16-bit samples already packed in the
    // channels' order are read where they lie.
    const auto readRow = [width, height](const Qv_ColorImageIF& image, int channels, int y,
                                         quint16* out) -> const quint16* {
        const bool words = image.isWordEntry();
        const long long columnStep = image.columnOffset(), channelStep = image.channelOffset();
        const unsigned char* pixel = image.data(y, 0, 0);
        if (words && channelStep == 2 && columnStep == 2LL * channels && width > 0 &&
            reinterpret_cast<std::uintptr_t>(image.data(0, 0, 0)) % alignof(quint16) == 0 &&
            (height < 2 || image.rowOffset() % 2 == 0))
            return reinterpret_cast<const quint16*>(pixel);
        const quint16* const packed = out;
        if (words) {
            for (int x = 0; x < width; ++x, pixel += columnStep, out += channels)
                for (int k = 0; k < channels; ++k)
                    std::memcpy(out + k, pixel + k * channelStep, 2);
        } else {
            for (int x = 0; x < width; ++x, pixel += columnStep, out += channels)
                for (int k = 0; k < channels; ++k)
                    out[k] = quint16(pixel[k * channelStep] * 257u); // the expansion Little CMS uses for 8 bits
        }
        return packed;
    };
    const auto band = [&](int item, int worker) {
        Scratch& b = *scratch[std::size_t(worker)];
        // The table's verdict; the pixels it cannot settle are kept for the exact conversions.
        b.source.clear();
        b.pixels.clear();
        b.row.resize(std::size_t(width) * std::size_t(n));
        const int endRow = std::min(height, (item + 1) * kBandRows);
        // The cell of the pixels before, while they stay in it: neighbouring pixels mostly share one.
        quint16 low[16] = {}, high[16] = {};
        Table::Verdict run = Table::between;
        bool inRun = false;
        for (int y = item * kBandRows; y < endRow; ++y) {
            const quint16* values = readRow(source, n, y, b.row.data());
            const quint16* exactRow = nullptr;
            uchar* const rowBits = bits + y * bytesPerLine;
            for (int x = 0; x < width; ++x, values += n) {
                // The pixels of three channels that stay in the cell of a settled run, at a stretch.
                if (n == 3 && inRun && (run == Table::unmarked || run == Table::marked)) {
                    const int from = x;
                    // A value within [low, high] is one whose distance above low, taken
                    // without sign, is at most the width.
                    const unsigned l0 = low[0], l1 = low[1], l2 = low[2];
                    const unsigned w0 = high[0] - l0, w1 = high[1] - l1, w2 = high[2] - l2;
                    while (x < width && unsigned(values[0]) - l0 <= w0 && unsigned(values[1]) - l1 <= w1 &&
                           unsigned(values[2]) - l2 <= w2) {
                        ++x;
                        values += 3;
                    }
                    if (run == Table::marked)
                        markRun(rowBits, from, x);
                    if (x == width)
                        break;
                    inRun = false; // this pixel left the cell
                }
                // Without a table every pixel takes the exact conversions.
                Table::Look look{0.0f, std::numeric_limits<float>::infinity(), 0u, ~0u, false};
                std::uint64_t key = 0;
                if (table) {
                    for (int k = 0; k < n && inRun; ++k)
                        inRun = values[k] >= low[k] && values[k] <= high[k];
                    if (!inRun) {
                        long long spanned = 0;
                        run = table->span(values, low, high, &spanned);
                        if (run == Table::unmeasured || run == Table::measuring) {
                            measureOnce(s, *table, spanned, threshold, pass, b.cells);
                            run = table->span(values, low, high, &spanned);
                        }
                        inRun = true;
                    }
                    if (run == Table::unmarked)
                        continue;
                    if (run == Table::marked) {
                        rowBits[x >> 3] |= uchar(1u << (x & 7));
                        continue;
                    }
                    long long cell = -1;
                    const Table::Verdict verdict = table->look(values, threshold, &look, &cell);
                    if (verdict != Table::between && cell < 0 && n == 3) {
                        // A finer table's cell settled it: the pixels after it that stay in that
                        // cell share the verdict.
                        table->finerSpan(values, low, high);
                        run = verdict;
                    }
                    if (verdict == Table::unmarked)
                        continue;
                    if (verdict == Table::marked) {
                        rowBits[x >> 3] |= uchar(1u << (x & 7));
                        continue;
                    }
                    // Nothing clipped around, nothing clipped here; clearly below the threshold,
                    // never marked; clearly above and clipped all around, marked.
                    if (look.anyClip == 0 || look.unclipped || look.estimate < threshold - look.margin)
                        continue;
                    if (look.allClip != 0 && look.estimate > threshold + look.margin) {
                        rowBits[x >> 3] |= uchar(1u << (x & 7));
                        continue;
                    }
                    if (known) {
                        key = ExactVerdicts::keyOf(values, n);
                        bool marked = false;
                        if (known->find(key, &marked)) {
                            if (marked)
                                rowBits[x >> 3] |= uchar(1u << (x & 7));
                            continue;
                        }
                    }
                    if (cell >= 0 && table->countExact(cell, pass))
                        table->setRefined(cell, refine(s, *table, cell, threshold));
                }
                if (separate) {
                    if (!exactRow) {
                        b.exactRow.resize(std::size_t(width) * std::size_t(nx));
                        exactRow = readRow(exactSource, nx, y, b.exactRow.data());
                    }
                    b.source.insert(b.source.end(), exactRow + std::size_t(x) * std::size_t(nx),
                                    exactRow + std::size_t(x + 1) * std::size_t(nx));
                } else {
                    b.source.insert(b.source.end(), values, values + n);
                }
                b.pixels.push_back({look, x, y, key});
            }
        }

        // The rest exactly: the rendering's clip, and where the table cannot tell the
        // difference, the difference.
        const std::size_t count = b.pixels.size();
        if (count == 0)
            return;
        const auto mark = [&](const Scratch::Pixel& p) {
            bits[p.row * bytesPerLine + (p.column >> 3)] |= uchar(1u << (p.column & 7));
        };
        const auto keep = [&](const Scratch::Pixel& p, bool marked) {
            if (known && p.key != 0)
                known->add(p.key, marked);
        };
        Exact& e = b.exact;
        e.render(judge, b.source.data(), count);
        // Those clipped and near the threshold are kept in front, in order, for the
        // conversions to CIELab.
        std::size_t near = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (e.clips(judge, i) == 0) {
                keep(b.pixels[i], false);
                continue;
            }
            if (b.pixels[i].look.estimate > threshold + b.pixels[i].look.margin) {
                mark(b.pixels[i]);
                keep(b.pixels[i], true);
                continue;
            }
            if (near != i) {
                std::copy_n(&b.source[i * std::size_t(nx)], nx, &b.source[near * std::size_t(nx)]);
                std::copy_n(&e.device[i * std::size_t(m)], m, &e.device[near * std::size_t(m)]);
                b.pixels[near] = b.pixels[i];
            }
            ++near;
        }
        e.lab(judge, b.source.data(), near);
        for (std::size_t i = 0; i < near; ++i) {
            const bool marked = apart(&e.labS[i * 3], &e.labT[i * 3], threshold);
            if (marked)
                mark(b.pixels[i]);
            keep(b.pixels[i], marked);
        }
    };
    const bool done =
        Qv_TransformCache::forEachItem((height + kBandRows - 1) / kBandRows, workers, cancelled, band);
    for (std::unique_ptr<Scratch>& b : scratch)
        scratchPool().give(std::move(b));
    return done ? map : QImage();
}

} // namespace

QImage Qv_Tarvik_ChainGamutMap::create(const Qv_ColorImageIF& source, const std::vector<Qv_ChainLink>& chain,
                                       const Qv_ColorProfileIF& lab, double threshold, int threads,
                                       const std::function<bool()>& cancelled, const std::function<void()>& slow)
{
    return makeMap(source, chain, source, chain, 0.0, lab, threshold, threads, cancelled, slow);
}

QImage Qv_Tarvik_ChainGamutMap::create(const Qv_ColorImageIF& source, const std::vector<Qv_ChainLink>& chain,
                                       const Qv_ColorImageIF& exactSource,
                                       const std::vector<Qv_ChainLink>& exactChain, double encodingError,
                                       const Qv_ColorProfileIF& lab, double threshold, int threads,
                                       const std::function<bool()>& cancelled, const std::function<void()>& slow)
{
    return makeMap(source, chain, exactSource, exactChain, encodingError, lab, threshold, threads, cancelled, slow);
}
