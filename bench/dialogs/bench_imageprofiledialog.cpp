// The image profile dialog over the camera profiles the system installs
// (/usr/share/rawtherapee/dcpprofiles, Debian's rawtherapee-data): what opening the dialog and
// choosing another profile cost, beside reading every profile file once, the least a listing
// that kept nothing could do.
//
// Run: build/bench/bench/dialogs/bench_imageprofiledialog

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/dialogs/Qv_Tarvik_ImageProfileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
const char kFolder[] = "/usr/share/rawtherapee/dcpprofiles";

std::unique_ptr<Qv_Tarvik_ImageProfileDialog> makeDialog(bool& makerOnly, QByteArray& data)
{
    return std::make_unique<Qv_Tarvik_ImageProfileDialog>(
        makerOnly, Qv_ColorProfileIF::csRGB, Qv_Tarvik_ImageParameter::imageTypeDCP, 5000.0,
        Qv_ColorimetryIF::CIE_1931_2deg, QString(), Qv_ColorimetryIF::eIlluminant(1), QString(),
        Qv_ColorWorldIF::relativeColorimetric, data, QString(), QStringLiteral("Canon EOS 20D"));
}

bool installed(benchmark::State& state)
{
    if (QDir(QString::fromLatin1(kFolder)).entryList({QStringLiteral("*.dcp")}, QDir::Files).size() < 2) {
        state.SkipWithError("no camera profiles installed (rawtherapee-data)");
        return false;
    }
    return true;
}

// Baseline: every profile file read whole once.
void BM_ReadEveryProfile(benchmark::State& state)
{
    if (!installed(state))
        return;
    const QStringList names =
        QDir(QString::fromLatin1(kFolder)).entryList({QStringLiteral("*.dcp")}, QDir::Files);
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const QString& name : names) {
            QFile file(QString::fromLatin1(kFolder) + QLatin1Char('/') + name);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll().size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["profiles"] = double(names.size());
}

// The dialog opened on a raw: the camera-profile list built and its menu filled. The first
// time in a run nothing is known of the profile files yet; later the lists read only what
// changed.
void BM_OpenDialog(benchmark::State& state)
{
    if (!installed(state))
        return;
    bool makerOnly = false;
    QByteArray data;
    for (auto _ : state) {
        auto dialog = makeDialog(makerOnly, data);
        benchmark::DoNotOptimize(dialog.get());
    }
}

// The user chooses another camera profile in an open dialog.
void BM_ChooseAnotherProfile(benchmark::State& state)
{
    if (!installed(state))
        return;
    bool makerOnly = false;
    QByteArray data;
    auto dialog = makeDialog(makerOnly, data);
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("cbbProfile"));
    if (!combo || combo->count() < 2) {
        state.SkipWithError("the dialog lists fewer than two camera profiles");
        return;
    }
    int index = 0;
    for (auto _ : state) {
        index = index == 0 ? combo->count() - 1 : 0;
        combo->setCurrentIndex(index);
    }
    state.counters["listed"] = double(combo->count());
}

// Registered first and run once, so that it runs before any other dialog of the run.
BENCHMARK(BM_OpenDialog)
    ->Name("BM_OpenDialogFirstTime")
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryProfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseAnotherProfile)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // A home of its own: no user settings, no user camera profiles; the system's folders only.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_DIRS", "/usr/share");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Qv_Tarvik_Settings::destroyInstance();
    return 0;
}
