// Reading a curve file of one mebibyte (70000 control points in order) onto the editor's curve,
// beside a bare strtof walk over the numbers of the same text.

#include "app/curves/Qv_Tarvik_CurveFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

QByteArray largeCurveFile()
{
    // Points in order of increasing x within the box, as the reader takes them: written with
    // nine digits, since two decimals hold too few distinct x in 0..255.
    const int count = 70000;
    QByteArray out = Qv_Tarvik_CurveFile::header() + "\n\nRGB( 0.00, 0.00-255.00,255.00):" +
                     QByteArray::number(count) + ':';
    for (int i = 0; i < count; ++i) {
        out += QByteArray::number(double(float(i) * (255.0f / float(count))), 'g', 9) + ',' +
               QByteArray::number(double((i * 7) % 256), 'g', 9) + (i + 1 < count ? "," : ";\n");
    }
    return out;
}

const QByteArray& text()
{
    static const QByteArray t = largeCurveFile();
    return t;
}

void BM_ParseCurveFile(benchmark::State& state)
{
    std::size_t points = 0;
    for (auto _ : state) {
        std::vector<aaAaa::aaSpline> splines(1);
        splines[0].name = "RGB";
        if (!Qv_Tarvik_CurveFile::parse(text(), splines)) {
            state.SkipWithError("not read as a curve file");
            return;
        }
        points = splines[0].points.size();
        benchmark::DoNotOptimize(splines);
    }
    state.counters["points"] = double(points);
    state.SetBytesProcessed(int64_t(state.iterations()) * text().size());
}

// Baseline: every number of the text read once with strtof (the program starts in the C
// locale), nothing kept.
void BM_BareStrtofWalk(benchmark::State& state)
{
    for (auto _ : state) {
        const char* p = text().constData();
        const char* end = p + text().size();
        float sum = 0.0f;
        while (p < end) {
            char* next = nullptr;
            const float v = std::strtof(p, &next);
            if (next != p) {
                sum += v;
                p = next;
            } else {
                ++p;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text().size());
}

} // namespace

BENCHMARK(BM_ParseCurveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStrtofWalk)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
