#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Runs an image conversion band by band: bands of rows are converted on several threads at
// once, each into a buffer of its own, and handed to the writer in the calling thread in row
// order. Only a few bands are held at a time (a few per thread, within a bound of bytes), so
// the memory needed stays small whatever the size of the image.
namespace Qv_Tarvik_BandRunner {

// Converts rows [startY, startY + rows) into out; worker is 0 .. threads - 1, the same thread
// always has the same number, so per-thread state (a colour match, a scratch buffer) can be
// kept by it. False stops the run.
using Convert = std::function<bool(int worker, int startY, int rows, unsigned char* out)>;
// Takes the converted rows [startY, startY + rows); called in row order. False stops the run.
using Write = std::function<bool(int startY, int rows, const unsigned char* data)>;
// Reads the rows [startY, startY + rows) a band converts, into the worker's own buffer; called
// in row order, one band at a time, before that band's convert. False stops the run.
using Read = std::function<bool(int worker, int startY, int rows)>;
// Polled between bands: true stops the run.
using Stopped = std::function<bool()>;

// Band edges: band b holds rows [edges[b], edges[b + 1]).
using Edges = std::vector<int>;
// height rows in bands of rows rows, the last one holding what is left.
Edges fixedBands(int height, int rows);
// height rows in count bands whose sizes differ by at most one row.
Edges evenBands(int height, int count);

// Converts and writes the bands; each band's buffer holds bandBytes. True when every band was
// converted and written; false when a call failed, stopped() said so, or memory for the
// buffers was short.
bool run(const Edges& edges, int threads, std::size_t bandBytes, const Convert& convert, const Write& write,
         const Stopped& stopped);
// The same with the rows of each band read first by read (which may be empty).
bool run(const Edges& edges, int threads, std::size_t bandBytes, const Read& read, const Convert& convert,
         const Write& write, const Stopped& stopped);

} // namespace Qv_Tarvik_BandRunner
