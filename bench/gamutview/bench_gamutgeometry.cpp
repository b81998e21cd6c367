// Building the geometry of the gamut view: a profile hull (3375 grid samples carried into XYZ
// and then into the display profile) and a 10,000-point Lab cloud, beside bare Little CMS
// transforms doing the same conversions on the same number of colours.

#include "app/gamutview/GamutMeshBuilder.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Profile = std::unique_ptr<Qv_ColorProfileIF>;
// When this profile cannot be loaded, the CMYK benchmarks skip with an error instead of running.
const char* const kCmykPath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr int kCloudPoints = 10000;

// The first save call with nullptr only reports the size, and the second fills the buffer. The
// Little CMS handle is closed here, so callers pass freshly created handles.
Profile fromLcms(cmsHPROFILE h)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(h, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(h, bytes.data(), &size);
    cmsCloseProfile(h);
    return Profile(Qv_ColorProfileIF::createProfile(bytes));
}

// display and rgb are both sRGB but separate objects. The members are initialised in declaration
// order.
struct Profiles
{
    Profile xyz{Qv_ColorProfileIF::createXYZProfile()};
    Profile display = fromLcms(cmsCreate_sRGBProfile());
    Profile rgb = fromLcms(cmsCreate_sRGBProfile());
    Profile cmyk{Qv_ColorProfileIF::createProfile(QString::fromLatin1(kCmykPath))};
};

// Loaded once on first use and shared by every benchmark in this file.
const Profiles& profiles()
{
    static const Profiles p;
    return p;
}

// colours/s is colours times iterations divided by elapsed time. For example, 3375 samples over
// 100 iterations in 0.5 s gives 675,000 colours/s.
void reportColours(benchmark::State& state, int colours)
{
    state.counters["colours/s"] =
        benchmark::Counter(double(colours) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Skips before timing if any needed profile is missing. The builder is made once outside the loop,
// so only buildProfileHull is timed, and vertices and indices are reused across passes.
void hull(benchmark::State& state, const Qv_ColorProfileIF* profile)
{
    if (!profile || !profiles().xyz || !profiles().display) {
        state.SkipWithError("profile missing");
        return;
    }
    const GamutMeshBuilder builder(profiles().xyz.get(), profiles().display.get());
    QVector<VertexData> vertices;
    QVector<quint16> indices;
    for (auto _ : state) {
        builder.buildProfileHull(profile, 1, 0, 1.0f, vertices, indices);
        benchmark::DoNotOptimize(vertices.data());
    }
    reportColours(state, GamutMeshBuilder::gridSamples);
}

// The same two conversions with bare float-exact Little CMS transforms made for each build.
void bareHull(benchmark::State& state, cmsHPROFILE device, cmsUInt32Number deviceFormat, int channels)
{
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHPROFILE display = cmsCreate_sRGBProfile();
    // One 16-bit value per channel per grid sample: 3 for RGB, 4 for CMYK.
    std::vector<std::uint16_t> in(std::size_t(GamutMeshBuilder::gridSamples) * channels);
    // A fixed pattern of input values. The % 65536 keeps each value within uint16.
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::uint16_t(i * 4681 % 65536);
    std::vector<std::uint16_t> xyzPixels(std::size_t(GamutMeshBuilder::gridSamples) * 3);
    std::vector<std::uint16_t> rgbPixels(xyzPixels.size());
    for (auto _ : state) {
        // Both transforms are created and destroyed inside the timed loop. NOCACHE and NOOPTIMIZE
        // stop Little CMS from caching or precalculating the pipeline, so every colour goes
        // through the full conversion.
        cmsHTRANSFORM toXYZ = cmsCreateTransform(device, deviceFormat, xyz, TYPE_XYZ_16, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        cmsHTRANSFORM toDisplay = cmsCreateTransform(xyz, TYPE_XYZ_16, display, TYPE_RGB_16,
                                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        // Device to XYZ, then XYZ to display, both in 16 bits, for the same sample count the hull
        // reports.
        cmsDoTransform(toXYZ, in.data(), xyzPixels.data(), GamutMeshBuilder::gridSamples);
        cmsDoTransform(toDisplay, xyzPixels.data(), rgbPixels.data(), GamutMeshBuilder::gridSamples);
        cmsDeleteTransform(toXYZ);
        cmsDeleteTransform(toDisplay);
        benchmark::DoNotOptimize(rgbPixels.data());
    }
    cmsCloseProfile(xyz);
    cmsCloseProfile(display);
    reportColours(state, GamutMeshBuilder::gridSamples);
}

void BM_HullRGB(benchmark::State& state)
{
    hull(state, profiles().rgb.get());
}

void BM_HullCMYK(benchmark::State& state)
{
    hull(state, profiles().cmyk.get());
}

void BM_BareLcmsHullRGB(benchmark::State& state)
{
    // The sRGB handle stays open until bareHull returns and is closed afterwards.
    cmsHPROFILE rgb = cmsCreate_sRGBProfile();
    bareHull(state, rgb, TYPE_RGB_16, 3);
    cmsCloseProfile(rgb);
}

void BM_BareLcmsHullCMYK(benchmark::State& state)
{
    // Opened from the same path as the framework's CMYK profile, and skipped the same way when it
    // cannot be opened.
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(kCmykPath, "r");
    if (!cmyk) {
        state.SkipWithError("profile missing");
        return;
    }
    bareHull(state, cmyk, TYPE_CMYK_16, 4);
    cmsCloseProfile(cmyk);
}

// The moduli 101, 97 and 89 differ, so the triplets vary. For example, i = 150 gives L 49, a 5, b
// 17. L spans 0 to 100, a spans -48 to 48 and b spans -44 to 44.
QList<Qv_ColorimetryIF::LabColor> cloud()
{
    QList<Qv_ColorimetryIF::LabColor> points;
    for (int i = 0; i < kCloudPoints; ++i)
        points.append({double(i % 101), double(i % 97) - 48.0, double(i % 89) - 44.0});
    return points;
}

void BM_Cloud(benchmark::State& state)
{
    const QList<Qv_ColorimetryIF::LabColor> points = cloud();
    const GamutMeshBuilder builder(profiles().xyz.get(), profiles().display.get());
    QVector<VertexData> vertices;
    QVector<quint16> indices;
    for (auto _ : state) {
        builder.buildCloud(points, 1.0f, vertices, indices);
        benchmark::DoNotOptimize(vertices.data());
    }
    reportColours(state, kCloudPoints);
}

void BM_BareLcmsCloud(benchmark::State& state)
{
    // The Lab data is converted to cmsCIELab once, outside the timed loop.
    const QList<Qv_ColorimetryIF::LabColor> points = cloud();
    std::vector<cmsCIELab> lab;
    for (const auto& p : points)
        lab.push_back({p.L, p.a, p.b});
    std::vector<std::uint16_t> rgb(lab.size() * 3);
    // Passing nullptr gives Little CMS's default D50 white. TYPE_Lab_DBL reads the cmsCIELab
    // doubles directly.
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE display = cmsCreate_sRGBProfile();
    for (auto _ : state) {
        cmsHTRANSFORM t = cmsCreateTransform(labProfile, TYPE_Lab_DBL, display, TYPE_RGB_16,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        cmsDoTransform(t, lab.data(), rgb.data(), cmsUInt32Number(lab.size()));
        cmsDeleteTransform(t);
        benchmark::DoNotOptimize(rgb.data());
    }
    cmsCloseProfile(labProfile);
    cmsCloseProfile(display);
    reportColours(state, kCloudPoints);
}

} // namespace

// Each benchmark is registered next to its Little CMS baseline so the results print in pairs.
BENCHMARK(BM_HullRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLcmsHullRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullCMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLcmsHullCMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cloud)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLcmsCloud)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
