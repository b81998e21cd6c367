#include "colour/pipeline/ChainGamutCells.h"

#include <algorithm>
#include <cmath>

namespace ChainGamut {

namespace {

// Tables of more nodes take longer to build than they save.
constexpr long long kMaxNodes = 300000;
constexpr int kNodesPerItem = 4096;
constexpr int kCellsPerItem = 256;

// The grid Little CMS gives a precalculated transform of high resolution: the resolution the
// chain's own rendering is trusted with.
int gridPoints(int channels)
{
    return channels > 4 ? 7 : channels == 4 ? 23 : 49;
}

// Computes those of the listed nodes no thread has computed yet, all before waiting for those
// another thread computes, so that no two threads wait for each other.
void computeListed(const Setup& s, const Table& table, const std::vector<long long>& listed, CellScratch& scratch)
{
    const int n = s.inputs, m = s.outputs;
    std::vector<long long>& mine = scratch.nodes;
    mine.clear();
    for (long long node : listed)
        if (table.claimNode(node))
            mine.push_back(node);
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
    for (long long node : listed)
        table.waitNode(node);
}

// The clip a cell's nodes all share is trusted for every pixel between them only where the
// nodes one further out along every axis share it too. Next to the clip boundary the rendering
// between nodes and points that all come to 0 or full can stay a step short of it: the
// nodes give no sign of that, since the clip hides how far beyond the end the rendering would
// go, while a cell a whole cell inside the clipped region lies farther from the boundary than
// interpolation within it reaches. The clip of a cell at the boundary is left to each pixel.
void trustDeepClipOnly(const Setup& s, const Table& table, long long cell, CellScratch& scratch)
{
    std::uint32_t deep = table.cell(cell).allClip;
    if (deep == 0)
        return;
    // Only the clip matters here: the nodes not yet computed are rendered, and left for the
    // cells around to compute in full should pixels fall in them.
    table.around(cell, scratch.around);
    std::vector<long long>& missing = scratch.nodes;
    missing.clear();
    for (long long node : scratch.around) {
        if (table.nodeThere(node))
            deep &= table.nodeClips(node);
        else
            missing.push_back(node);
    }
    if (deep != 0 && !missing.empty()) {
        const int n = s.inputs;
        scratch.in.resize(missing.size() * std::size_t(n));
        for (std::size_t i = 0; i < missing.size(); ++i)
            table.nodeValues(missing[i], &scratch.in[i * std::size_t(n)]);
        scratch.exact.render(s, scratch.in.data(), missing.size());
        for (std::size_t i = 0; i < missing.size(); ++i)
            deep &= scratch.exact.clips(s, i);
    }
    table.leaveClipToPixels(cell, deep);
}

// Checks the interpolation of `count` cells against the exact conversions at their sample
// points and decides them; `low`, `high` and `nearest` per cell: the range of the differences
// at its nodes and how near their rendering comes to 0 or full. Gives the largest stray of the
// rendering from its interpolation found.
double measureList(const Setup& s, const Table& table, const long long* list, std::size_t count, const float* low,
                   const float* high, const double* nearest, double threshold, CellScratch& scratch)
{
    const int n = s.inputs, m = s.outputs, samples = table.samples();
    for (std::size_t i = 0; i < count; ++i)
        trustDeepClipOnly(s, table, list[i], scratch);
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

} // namespace

// Checks a cell of the whole range's table the first time a pixel falls in it, on the thread
// of that pixel, as the table's build checks a cell whose nodes clip; another thread that
// meets the cell meanwhile waits for its verdict.
void measureOnce(const Setup& s, const Table& table, long long cell, double threshold, unsigned pass,
                 CellScratch& scratch)
{
    if (!table.claim(cell))
        return;
    table.checkedIn(cell, pass);
    long long corner[64];
    table.corners(cell, corner);
    scratch.around.assign(corner, corner + (1 << s.inputs));
    computeListed(s, table, scratch.around, scratch);
    float low = 0.0f, high = 0.0f;
    table.gatherCell(cell, &low, &high);
    const double nearest = nearestToEnds(s, table, cell);
    measureList(s, table, &cell, 1, &low, &high, &nearest, threshold, scratch);
}

namespace {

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

} // namespace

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
    // whole cell trusts (its nodes, its points and the nodes around it all share), and leaves
    // any other to each pixel.
    for (long long c : g.clipping) {
        finer->leaveClipToPixels(c, table.cell(cell).allClip);
        const Table::Cell& own = finer->cell(c);
        finer->decideCell(c, g.low[std::size_t(c)], g.high[std::size_t(c)], own.margin, own.deviceMargin, threshold);
    }
    return finer;
}

} // namespace ChainGamut
