#include "app/pipeline/Qv_Tarvik_BandRunner.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <new>
#include <thread>
#include <vector>

namespace Qv_Tarvik_BandRunner {

namespace {

// Bands converted ahead of the writer besides one for each thread: at most so many per thread,
// and no more than fit in so many bytes.
constexpr std::size_t cAheadPerThread = 3;
constexpr std::size_t cAheadBytes = std::size_t(24) << 20;

// The state the converting threads and the writer share. A band b lives in slot b % slots;
// it may be claimed only once the band that used that slot before it has been written.
struct Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    int bands = 0;
    int slots = 0;
    int nextToClaim = 0;
    int written = 0;
    int nextToRead = 0;
    bool failed = false;
    std::vector<int> readyBand; // per slot: the band whose rows it holds, or -1
};

} // namespace

Edges fixedBands(int height, int rows)
{
    Edges edges{0};
    rows = std::max(1, rows);
    for (int y = 0; y < height;) {
        y += std::min(rows, height - y);
        edges.push_back(y);
    }
    return edges;
}

Edges evenBands(int height, int count)
{
    Edges edges{0};
    count = std::max(1, std::min(count, height));
    for (int b = 1; b <= count && height > 0; ++b)
        edges.push_back(int(static_cast<long long>(b) * height / count));
    return edges;
}

bool run(const Edges& edges, int threads, std::size_t bandBytes, const Convert& convert, const Write& write,
         const Stopped& stopped)
{
    return run(edges, threads, bandBytes, Read(), convert, write, stopped);
}

bool run(const Edges& edges, int threads, std::size_t bandBytes, const Read& read, const Convert& convert,
         const Write& write, const Stopped& stopped)
{
    const int bands = int(edges.size()) - 1;
    if (bands <= 0)
        return true;
    if (bandBytes == 0)
        return false;
    threads = std::max(1, std::min(threads, bands));
    Shared s;
    s.bands = bands;
    // One band more than there are threads, so that the writer can empty one while every
    // thread converts the next, and a few more for each thread: the writer takes the bands in
    // order, and while the system holds back the thread of the oldest one (on a busy machine it
    // does so for milliseconds) the others go on converting into these instead of waiting.
    const std::size_t ahead =
        threads > 1 ? std::min(std::size_t(threads) * cAheadPerThread, cAheadBytes / bandBytes) : 0;
    s.slots = std::min(bands, threads + 1 + int(ahead));
    s.readyBand.assign(std::size_t(s.slots), -1);
    std::vector<std::unique_ptr<unsigned char[]>> buffers;
    for (int i = 0; i < s.slots; ++i) {
        buffers.emplace_back(new (std::nothrow) unsigned char[bandBytes]);
        if (!buffers.back())
            return false;
    }
    auto startOf = [&](int band) { return edges[std::size_t(band)]; };
    auto rowsOf = [&](int band) { return edges[std::size_t(band) + 1] - edges[std::size_t(band)]; };

    auto work = [&](int worker) {
        for (;;) {
            int band = -1;
            {
                std::unique_lock<std::mutex> lock(s.mutex);
                s.changed.wait(lock, [&] {
                    return s.failed || s.nextToClaim >= s.bands || s.nextToClaim < s.written + s.slots;
                });
                if (s.failed || s.nextToClaim >= s.bands)
                    return;
                band = s.nextToClaim++;
            }
            const int slot = band % s.slots;
            bool ok = !(stopped && stopped());
            if (ok && read) {
                // The bands are claimed in order, so the one before this is read or being read.
                {
                    std::unique_lock<std::mutex> lock(s.mutex);
                    s.changed.wait(lock, [&] { return s.failed || s.nextToRead == band; });
                    ok = !s.failed;
                }
                ok = ok && read(worker, startOf(band), rowsOf(band));
                {
                    std::lock_guard<std::mutex> lock(s.mutex);
                    ++s.nextToRead;
                    if (!ok)
                        s.failed = true;
                }
                s.changed.notify_all();
            }
            ok = ok && convert(worker, startOf(band), rowsOf(band), buffers[std::size_t(slot)].get());
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                if (ok)
                    s.readyBand[std::size_t(slot)] = band;
                else
                    s.failed = true;
            }
            s.changed.notify_all();
        }
    };

    std::vector<std::thread> pool;
    // Threads that cannot be started leave the run to the others (at least the caller).
    auto start = [&](int worker) {
        try {
            pool.emplace_back(work, worker);
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
    for (int t = 1; t < threads; ++t)
        if (!start(t)) {
            threads = t;
            break;
        }
    // With one thread the caller converts and writes in turn.
    bool ok = true;
    if (threads == 1) {
        for (int band = 0; band < bands && ok; ++band) {
            const int startY = startOf(band);
            ok = !(stopped && stopped()) && (!read || read(0, startY, rowsOf(band))) &&
                 convert(0, startY, rowsOf(band), buffers[0].get()) && write(startY, rowsOf(band), buffers[0].get());
        }
        return ok;
    }
    // Thread 0's share of the conversion goes to a thread of its own, so the caller only writes.
    if (!start(0)) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.failed = true;
        }
        s.changed.notify_all();
        for (std::thread& t : pool)
            t.join();
        return false;
    }
    for (int band = 0; band < bands; ++band) {
        const int slot = band % s.slots;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.changed.wait(lock, [&] { return s.failed || s.readyBand[std::size_t(slot)] == band; });
            if (s.failed) {
                ok = false;
                break;
            }
        }
        // Bands converted before a stop are not written either.
        if (stopped && stopped()) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.failed = true;
            ok = false;
        }
        if (!ok) {
            s.changed.notify_all();
            break;
        }
        if (!write(startOf(band), rowsOf(band), buffers[std::size_t(slot)].get())) {
            ok = false;
        }
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!ok) {
                s.failed = true;
            } else {
                s.readyBand[std::size_t(slot)] = -1;
                ++s.written;
            }
        }
        s.changed.notify_all();
        if (!ok)
            break;
    }
    for (std::thread& t : pool)
        t.join();
    return ok && !s.failed;
}

} // namespace Qv_Tarvik_BandRunner
