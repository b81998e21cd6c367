#pragma once

#include "colour/pipeline/ChainGamutTable.h"

#include <QtGlobal>

#include <memory>
#include <vector>

// How the chain gamut map (Qv_Tarvik_ChainGamutMap.cpp) checks the cells of its table against
// the exact rule: how far a cell's interpolation is trusted and what it then decides.
namespace ChainGamut {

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

// What one thread needs to check cells: the sample points, their positions, the exact rule.
struct CellScratch
{
    std::vector<long long> nodes, around;
    std::vector<quint16> in;
    std::vector<double> positions;
    Exact exact;
};

// Checks a cell of the whole range's table the first time a pixel falls in it, on the thread
// of that pixel, as the table's build checks a cell whose nodes clip; another thread that
// meets the cell meanwhile waits for its verdict.
void measureOnce(const Setup& s, const Table& table, long long cell, double threshold, unsigned pass,
                 CellScratch& scratch);

// The table of a chain, its nodes and cells left to be computed and checked as pixels fall in
// them. Null when the grid would be too large.
std::shared_ptr<const Table> buildTable(const Setup& s);

// The finer table of one cell of a chain's table, on the calling thread; every one of its
// cells gets its interpolation checked.
std::unique_ptr<const Table> refine(const Setup& s, const Table& table, long long cell, double threshold);

} // namespace ChainGamut
