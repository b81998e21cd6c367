// The time a PDF of a few hundred bytes whose first page is 200 × 200 inches takes to be refused,
// each of the shapes such a page comes in, beside the time Ghostscript takes to draw that page as
// the reader once did before it could see the page's size (the baseline, one run: it takes a
// minute), and beside the whole load of a small page that is drawn.
#include "image/core/Image.h"
#include "image/core/LimitedProcess.h"
#include "image/pdf/CBinaryFilePDF.h"
#include "tests/image/BinaryFixtures.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir* gDir = nullptr;

const QByteArray cFill = "0.2 0.4 0.6 0.1 k 0 0 14400 14400 re f";

QString fixture(const char* name)
{
    return gDir->filePath(QString::fromLatin1(name));
}

bool writeFixtures()
{
    return writeFile(fixture("inches200.pdf"), pdfPages("/MediaBox [0 0 14400 14400]", {}, 1, cFill)) &&
           writeFile(fixture("origin.pdf"), pdfPages("/MediaBox [-7000 -7000 7000 7000]", {}, 1,
                                                     "0.2 0.4 0.6 0.1 k -7000 -7000 14000 14000 re f")) &&
           writeFile(fixture("userunit.pdf"),
                     pdfPages("/MediaBox [0 0 200 200] /UserUnit 72", {}, 1, "0 0 0 1 k 0 0 200 200 re f")) &&
           writeFile(fixture("pages2000.pdf"), pdfPages("/MediaBox [0 0 14400 14400]", {}, 2000, cFill)) &&
           writeFile(fixture("small.pdf"), pdfDocument(true));
}

// One file to its refusal (or its load, for the small page).
void load(benchmark::State& state, const char* name, bool refused)
{
    const QString path = fixture(name);
    for (auto _ : state) {
        Image image;
        if ((image.loadImage(path) == Image::cLoadOk) == refused)
            state.SkipWithError(refused ? "not refused" : "not loaded");
    }
    state.SetItemsProcessed(state.iterations());
}

// Baseline: Ghostscript drawing the page under the reader's limits, as the reader ran it before
// it asked for the page's size; it refused the page once the drawing had ended.
void drawn(benchmark::State& state, const char* name)
{
    QTemporaryDir out;
    for (auto _ : state) {
        LimitedProcess gs(CBinaryFilePDF::maxMemoryBytes(), CBinaryFilePDF::maxCpuSeconds());
        gs.setStandardOutputFile(QProcess::nullDevice());
        gs.start(CBinaryFilePDF::ghostscriptProgram(),
                 CBinaryFilePDF::ghostscriptArguments(out.path(), fixture(name)));
        if (!gs.waitForFinished(CBinaryFilePDF::cTimeoutMs))
            state.SkipWithError("Ghostscript did not end");
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(load, refused_200_inches, "inches200.pdf", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(load, refused_box_about_origin, "origin.pdf", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(load, refused_user_unit, "userunit.pdf", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(load, refused_2000_pages, "pages2000.pdf", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(load, small_page_drawn, "small.pdf", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(drawn, baseline_200_inches_drawn, "inches200.pdf")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    gDir = &dir;
    if (!dir.isValid() || !writeFixtures())
        return 1;
    if (CBinaryFilePDF::ghostscriptProgram().isEmpty())
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
