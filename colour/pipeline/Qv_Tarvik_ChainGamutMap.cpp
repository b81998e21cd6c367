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
// (ChainGamutTable) only settles ahead of them what they would say. The exact side is in
// ChainGamutExact, how the table's cells are checked against it in ChainGamutCells.

#include "colour/pipeline/Qv_Tarvik_ChainGamutMap.h"

#include "colour/maths/FourCC.h"
#include "colour/pipeline/ChainGamutCells.h"
#include "colour/pipeline/ChainGamutExact.h"
#include "colour/pipeline/ChainGamutTable.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"
#include "colour/profiles/lcms/Qv_LcmsImageRows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

using namespace ChainGamut;

namespace {

constexpr int kBandRows = 16;
constexpr std::uint32_t kTableKind = fourcc("gwm2") & 0x7fffffffu;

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
