// Spot mixing of one image row through a prepared spot list, into Lab and into display RGB,
// beside two plain baselines doing the per-pixel work every colour conversion of the row
// needs: a bare Little CMS Lab-to-sRGB transform of the row, and the Lab of one reflectance
// spectrum per pixel by the library's spectral weighting.

#include "colour/maths/records/ColourRecords.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/spots/SpotListIF.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One row is 2000 pixels of kChannels tint values, matching the three inks named to mMixSpotsInit.
constexpr int kWidth = 2000;
constexpr int kChannels = 3;

// A private folder with a spot list of three inks, 380-730 nm at 10 nm, 11-step ramps.
struct Fixture
{
    std::string folder;
    std::string path;
    std::unique_ptr<SpotListIF> list;
    std::vector<float> tints;

    Fixture()
    {
        // mkdtemp replaces the XXXXXX in place and creates the folder. Without it the benchmarks
        // have nothing to read, so the program aborts.
        char pattern[] = "/tmp/tarvik-bench-spots-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        path = folder + "/bench.CIE";
        std::ofstream out(path);
        // The classic locale makes the decimal point '.' whatever the environment's locale is.
        out.imbue(std::locale::classic());
        // NUMBER_OF_SETS is 99: 3 inks × 3 backgrounds × 11 tints from 0 to 100 in steps of 10.
        out << "Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\nNUMBER_OF_SETS\t99\n\nBEGIN_DATA_FORMAT\n"
               "SAMPLE_LOC\tCONTROL\t";
        // 380..730 nm at 10 nm gives 36 columns, R_380 to R_730. This matches the 36 values
        // written for each row below.
        for (int nm = 380; nm <= 730; nm += 10)
            out << "R_" << nm << "\t";
        out << "\nEND_DATA_FORMAT\n\nBEGIN_DATA\n";
        const char* inks[] = {"ORANGE", "VIOLET", "GREEN"};
        for (int ink = 0; ink < 3; ++ink) {
            for (const char* kind : {"PAPER_", "GREY_", "BLACK_"}) {
                // Background reflectance at 0 % tint: 90 for paper, 45 for grey, 3 for black.
                const double background = kind[0] == 'P' ? 90.0 : kind[0] == 'G' ? 45.0 : 3.0;
                for (int t = 0; t <= 100; t += 10) {
                    out << inks[ink] << "\t" << kind << t << "\t";
                    for (int w = 0; w < 36; ++w) {
                        // The solid ink's reflectance follows a sine between 5 and 85. Each ink's
                        // sine is shifted 12 bands along, so the three inks differ.
                        const double solid = 5.0 + 80.0 * (0.5 + 0.5 * std::sin((w + 12 * ink) * 0.2));
                        const double top = kind[0] == 'B' ? 4.0 : kind[0] == 'G' ? solid / 2 : solid;
                        // Goes linearly from the background at 0 % to the top at 100 %. For
                        // example, paper with a solid of 45 at t = 30 gives 90 + (45 − 90) × 0.3 =
                        // 76.5.
                        out << background + (top - background) * t / 100.0 << "\t";
                    }
                    out << "\n";
                }
            }
        }
        out << "END_DATA\n";
        out.close();
        // error starts at −1, so the check below passes only if createSpotList writes 0.
        short error = -1;
        list.reset(SpotListIF::createSpotList(path, &error));
        if (error != 0)
            std::abort();
        list->mMixSpotsRelativeRI(true);
        const char* names[] = {"orange", "violet", "green"};
        list->mMixSpotsInit(names, 3, "");
        tints.resize(static_cast<std::size_t>(kWidth) * kChannels);
        // (k × 37) % 101 spreads the tints over 0..100 in a scattered order. For example, k = 3
        // gives 111 % 101 = 10.
        for (std::size_t k = 0; k < tints.size(); ++k)
            tints[k] = static_cast<float>((k * 37) % 101);
    }
    ~Fixture()
    {
        // The file is removed first, because rmdir only removes an empty folder.
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

Fixture& fixture()
{
    // One fixture serves all four benchmarks. It is built on first use and destroyed at program
    // exit.
    static Fixture f;
    return f;
}

void BM_SpotMixRowLab(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<LABCol> out(kWidth);
    for (auto _ : state) {
        // The output vector's element type picks the Lab form of mMixSpots. The RGB benchmark
        // below makes the same call with RGBCol.
        f.list->mMixSpots(kChannels, f.tints.data(), 3, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_SpotMixRowLab)->Unit(benchmark::kMillisecond);

void BM_SpotMixRowRgb(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<RGBCol> out(kWidth);
    for (auto _ : state) {
        f.list->mMixSpots(kChannels, f.tints.data(), 3, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_SpotMixRowRgb)->Unit(benchmark::kMillisecond);

void BM_BaselineLcmsLabToRgbRow(benchmark::State& state)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Takes double Lab in and gives 16-bit RGB out. NOCACHE makes every pixel go through the
    // transform even when it repeats the one before.
    cmsHTRANSFORM t = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    std::vector<double> in(static_cast<std::size_t>(kWidth) * 3);
    for (std::size_t k = 0; k < in.size(); k += 3) {
        // With k stepping by 3, L runs 0..99, a −30..29 and b −40..39. For example, k = 90 gives L
        // 90, a 0, b −30.
        in[k] = static_cast<double>(k % 100);
        in[k + 1] = static_cast<double>(k % 60) - 30.0;
        in[k + 2] = static_cast<double>(k % 80) - 40.0;
    }
    std::vector<std::uint16_t> out(static_cast<std::size_t>(kWidth) * 3);
    for (auto _ : state) {
        cmsDoTransform(t, in.data(), out.data(), kWidth);
        benchmark::DoNotOptimize(out.data());
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_BaselineLcmsLabToRgbRow)->Unit(benchmark::kMillisecond);

void BM_BaselineSpectralLabRow(benchmark::State& state)
{
    SPECTRUM s{};
    s.start = 380;
    s.end = 730;
    s.step = 10;
    for (auto _ : state) {
        for (int p = 0; p < kWidth; ++p) {
            // Each pixel gets a different spectrum of values 0..99. It is filled inside the timed
            // loop, so the filling counts in this baseline.
            for (int w = 0; w < 36; ++w)
                s.values[w] = static_cast<double>((p + w) % 100);
            XYZCol xyz;
            LABCol lab;
            // Spectral2XYZLAB gives the XYZ and the Lab in one call, and only the Lab is kept from
            // being optimised away.
            Spectral2XYZLAB(&s, &xyz, &lab);
            benchmark::DoNotOptimize(lab);
        }
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_BaselineSpectralLabRow)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
