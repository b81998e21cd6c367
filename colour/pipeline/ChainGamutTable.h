#pragma once

#include "colour/pipeline/ChainGamutExact.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// The table of the chain gamut map (Qv_Tarvik_ChainGamutMap.cpp). Its lookups are inline: they
// run for every pixel.
namespace ChainGamut {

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
    Table(int inputs, int outputs, int grid);
    // A table over the box from `origin` spanning `span` device values along each axis.
    Table(int inputs, int outputs, int grid, const double* origin, double span);
    ~Table();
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
    bool nodeThere(long long node) const
    {
        return m_nodeStates[std::size_t(node)].load(std::memory_order_acquire) == kNodeThere;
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
    // The nodes a cell's clip is checked against: its own, and from each of them the next one
    // outward along every axis, as far as the grid goes.
    void around(long long cell, std::vector<long long>& out) const
    {
        out.clear();
        const long long first = firstNode(cell);
        for (int c = 0; c < (1 << m_inputs); ++c) {
            const long long node = first + m_cornerOffset[c];
            out.push_back(node);
            for (int k = 0; k < m_inputs; ++k) {
                const long long digit = (node / m_nodeStride[k]) % m_grid;
                if (!(c & (1 << k)) && digit > 0)
                    out.push_back(node - m_nodeStride[k]);
                else if ((c & (1 << k)) && digit < m_grid - 1)
                    out.push_back(node + m_nodeStride[k]);
            }
        }
    }
    std::uint32_t nodeClips(long long node) const { return m_clips[std::size_t(node)]; }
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
    // clip one channel at the same end marks everything, where that clip is trusted (a cell at
    // the clip boundary leaves it to each pixel, see ChainGamutCells). The verdict is published last.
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

} // namespace ChainGamut
