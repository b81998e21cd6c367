// Reflectance spectra (31 samples, 400..700 nm) to CIELab: the spectral-profile CMM and the CMM
// on the CIE tables, beside the measurement library's Spectral2XYZ + XYZ2Lab and a bare Little
// CMS XYZ-to-Lab transform on the same number of colours.

#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"
#include "colour/profiles/spectral/Qv_SpectralCMMIF.h"
#include "colour/profiles/spectral/Qv_SpectralCMM_LCL.h"
#include "colour/profiles/spectral/SpectralFolderProfiles.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

using C = Qv_ColorimetryIF;
constexpr int kColours = 10000;

const QVector<QVector<double>>& spectra()
{
    // Built once. Every value is 0.5 ± 0.45, so reflectances stay within 0.05..0.95. The frequency
    // depends on c % 7, giving seven shapes, each shifted slightly by c.
    static const QVector<QVector<double>> s = [] {
        QVector<QVector<double>> v(kColours, QVector<double>(31));
        for (int c = 0; c < kColours; ++c)
            for (int i = 0; i < 31; ++i)
                v[c][i] = 0.5 + 0.45 * std::sin(0.1 * i * (1 + c % 7) + 0.001 * c);
        return v;
    }();
    return s;
}

// The folder with the shipped 2°/D50 template and Lab profile, set as the spectral profile
// folder.
QTemporaryDir& folder()
{
    // Static, so the folder lives until the program exits. QTemporaryDir then deletes it along
    // with the two profiles.
    static QTemporaryDir dir;
    // The lambda runs only on the first call, so the files are written and the folder path is set
    // once. Its result is not used afterwards.
    static const bool made = [] {
        bool ok = true;
        for (const auto& file : {std::make_pair(QStringLiteral("Spec400_10_700-D50-Abs_2deg.icc"),
                                                SpectralFolderProfiles::reflectanceTemplate()),
                                 std::make_pair(QStringLiteral("Lab-D50_2deg.icc"), SpectralFolderProfiles::labProfile())}) {
            QFile f(dir.filePath(file.first));
            // Because of the short-circuit, files after a failed one are not written. Comparing
            // the byte count with the data size also counts a short write as a failure.
            ok = ok && f.open(QIODevice::WriteOnly) && f.write(file.second) == file.second.size();
        }
        // The path is set even when a write failed.
        Qv_SpectralCMMIF::setSpectralProfDirPath(dir.path());
        return ok;
    }();
    (void)made;
    return dir;
}

void report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kColours);
}

void BM_SpectralProfileCMM(benchmark::State& state)
{
    // Must come before createSpectralCMM, so the profile folder is in place when the CMM is
    // created.
    folder();
    std::unique_ptr<Qv_SpectralCMMIF> cmm(Qv_SpectralCMMIF::createSpectralCMM(
        C::CIE_1931_2deg, QString(), C::illuminantD65, Qv_ColorWorldIF::relativeColorimetric));
    if (!cmm) {
        state.SkipWithError("no CMM");
        return;
    }
    std::vector<C::LabColor> out(kColours);
    for (auto _ : state) {
        // Each iteration converts all 10000 spectra in one call. spectra() returns the same static
        // data every time.
        cmm->matchColors(spectra().constData(), out.data(), kColours);
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}

void BM_CieTablesCMM(benchmark::State& state)
{
    // Built directly from observer and illuminant, with no profile folder, so folder() is not
    // called here.
    Qv_SpectralCMM_LCL cmm(C::CIE_1931_2deg, C::illuminantD65);
    std::vector<C::LabColor> out(kColours);
    for (auto _ : state) {
        cmm.matchColors(spectra().constData(), out.data(), kColours);
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}

// Baseline: the measurement library's weighting and CIELab, colour by colour.
void BM_Baseline_Spectral2XYZ(benchmark::State& state)
{
    std::vector<LABCol> out(kColours);
    SPECTRUM s{};
    s.start = 400;
    s.end = 700;
    s.step = 10;
    for (auto _ : state) {
        for (int c = 0; c < kColours; ++c) {
            for (int i = 0; i < 31; ++i)
                s.values[i] = 100.0 * spectra()[c][i];
            XYZCol xyz;
            // Uses the D65 illuminant and 2° observer, the same as the two CMMs above.
            Spectral2XYZ(&s, &xyz, Illuminants, kIlluminantD65, Observers, kObserver2);
            XYZ2Lab(&xyz, &out[size_t(c)]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}

// Baseline: a bare Little CMS XYZ-to-Lab transform, the last stage of the profile CMM alone.
void BM_Baseline_LcmsXYZToLab(benchmark::State& state)
{
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // NOOPTIMIZE keeps Little CMS on its unoptimised pipeline, and NOCACHE stops it reusing the
    // previous result. Together they make every colour go through the transform.
    cmsHTRANSFORM t = cmsCreateTransform(xyz, TYPE_XYZ_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                         cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    // All 10000 inputs are the same XYZ, so this baseline times the transform's per-colour work,
    // not any variety in the data.
    std::vector<cmsCIEXYZ> in(kColours, cmsCIEXYZ{0.4, 0.5, 0.3});
    std::vector<cmsCIELab> out(kColours);
    for (auto _ : state) {
        cmsDoTransform(t, in.data(), out.data(), kColours);
        benchmark::DoNotOptimize(out.data());
    }
    // Cleanup runs after the timed loop, in reverse order of creation.
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(xyz);
    report(state);
}

} // namespace

BENCHMARK(BM_SpectralProfileCMM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CieTablesCMM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Spectral2XYZ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_LcmsXYZToLab)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
