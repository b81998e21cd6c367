#pragma once

#include "colour/maths/toolkit/UsableCores.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

// Runs work(first, last) over [0, rows) in bands, one thread a band, on at most maxThreads
// threads; images too small to gain from threads run in the calling thread, and so do bands
// for which no thread can be had.
template <typename Work>
void inBands(int rows, long long pixelsPerRow, int maxThreads, Work work)
{
    constexpr long long pixelsPerBand = 1 << 16;
    const long long byPixels = (long long)rows * pixelsPerRow / pixelsPerBand;
    const int bands = int(std::max(1LL, std::min({(long long)maxThreads, byPixels, (long long)rows})));
    const auto edge = [&](int b) { return int((long long)rows * b / bands); };
    std::vector<std::thread> threads;
    int b = 1;
    try {
        threads.reserve(std::size_t(bands) - 1);
        for (; b < bands; ++b)
            threads.emplace_back(work, edge(b), edge(b + 1));
    } catch (const std::exception&) {
        // Out of threads: the rest is done here.
    }
    for (int rest = b; rest < bands; ++rest)
        work(edge(rest), edge(rest + 1));
    work(edge(0), edge(1));
    for (std::thread& t : threads)
        t.join();
}

// The same on every usable core.
template <typename Work>
void inBands(int rows, long long pixelsPerRow, Work work)
{
    inBands(rows, pixelsPerRow, usableCores(), work);
}
