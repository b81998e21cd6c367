#include "colour/pipeline/ChainGamutTable.h"

namespace ChainGamut {

Table::Table(int inputs, int outputs, int grid) : Table(inputs, outputs, grid, nullptr, 65535.0)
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

Table::Table(int inputs, int outputs, int grid, const double* origin, double span)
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

Table::~Table()
{
    if (m_refined)
        for (std::size_t c = 0; c < m_cells.size(); ++c)
            delete m_refined[c].load();
}

} // namespace ChainGamut
