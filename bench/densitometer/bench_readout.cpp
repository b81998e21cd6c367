// One densitometer readout of an Adobe RGB image through an sRGB working space, after the first
// readout of the set-up, beside the same one-pixel conversions through bare Little CMS
// floating-point transforms made beforehand: image and working space to Lab, image to working
// space. The argument adds an output profile, a CMYK press (Ghostscript's default CMYK profile),
// and with it two conversions more: working space to output, output to Lab.

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <memory>

namespace {

const char* const kPress = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

struct Fixture
{
    QTemporaryDir dir;
    QString adobe = dir.filePath("adobe.icc");
    QString srgb = dir.filePath("srgb.icc");

    Fixture()
    {
        std::unique_ptr<Qv_ColorProfileIF>(Qv_ColorProfileIF::createAdobeRGBProfile())->save(adobe);
        std::unique_ptr<Qv_ColorProfileIF>(Qv_ColorProfileIF::createSRGBProfile())->save(srgb);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The pixel of readout i: always another value, so that no readout reuses the previous one.
double channel(long long i, int k)
{
    return double((i * 7 + k * 31) % 997) / 996.0;
}

// state.range(0): 1 with the output profile, 0 without.
void BM_DensitometerReadout(benchmark::State& state)
{
    const bool output = state.range(0) != 0;
    Fixture& f = fixture();
    Qv_Tarvik_ImageParameter p;
    p.setImageType(Qv_Tarvik_ImageParameter::imageTypeRGBSpace);
    p.setImageProfilePath(f.adobe);
    p.setUseWorkProfile(true);
    p.setWorkProfilePath(f.srgb);
    if (output) {
        p.setUseOutputProfile(true);
        p.setOutputType(Qv_Tarvik_ImageParameter::outputTypeCMYKPrinter);
        p.setOutputProfilePath(QString::fromLatin1(kPress));
    }
    Qv_Tarvik_Densitometer d;
    d.setImageParameter(p);
    const QVector<double> factors{1.0, 1.0, 1.0};
    d.setImagePixel(QPoint(0, 0), Qv_ColorProfileIF::csRGB, QVector<double>{0.2, 0.4, 0.6}, factors);
    long long i = 0;
    for (auto _ : state) {
        ++i;
        d.setImagePixel(QPoint(int(i % 100), 0), Qv_ColorProfileIF::csRGB,
                        QVector<double>{channel(i, 0), channel(i, 1), channel(i, 2)}, factors);
    }
    state.counters["readouts"] = double(d.computationCount());
}

void BM_BareLcmsReadout(benchmark::State& state)
{
    const bool output = state.range(0) != 0;
    Fixture& f = fixture();
    cmsHPROFILE adobe = cmsOpenProfileFromFile(f.adobe.toUtf8().constData(), "r");
    cmsHPROFILE srgb = cmsOpenProfileFromFile(f.srgb.toUtf8().constData(), "r");
    cmsHPROFILE press = cmsOpenProfileFromFile(kPress, "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
    cmsHTRANSFORM toLab = cmsCreateTransform(adobe, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, 0, flags);
    cmsHTRANSFORM toWork = cmsCreateTransform(adobe, TYPE_RGB_DBL, srgb, TYPE_RGB_DBL, 0, flags);
    cmsHTRANSFORM workToLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, 0, flags);
    cmsHTRANSFORM workToPress = cmsCreateTransform(srgb, TYPE_RGB_DBL, press, TYPE_CMYK_DBL, 0, flags);
    cmsHTRANSFORM pressToLab = cmsCreateTransform(press, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, 0, flags);
    long long i = 0;
    for (auto _ : state) {
        ++i;
        const double rgb[3] = {channel(i, 0), channel(i, 1), channel(i, 2)};
        double org[3], work[3], wrk[3], ink[4], out[3];
        cmsDoTransform(toLab, rgb, org, 1);
        cmsDoTransform(toWork, rgb, work, 1);
        cmsDoTransform(workToLab, work, wrk, 1);
        if (output) {
            cmsDoTransform(workToPress, work, ink, 1);
            cmsDoTransform(pressToLab, ink, out, 1);
            benchmark::DoNotOptimize(out);
        }
        benchmark::DoNotOptimize(wrk);
        benchmark::DoNotOptimize(org);
    }
    for (cmsHTRANSFORM t : {toLab, toWork, workToLab, workToPress, pressToLab})
        cmsDeleteTransform(t);
    for (cmsHPROFILE h : {adobe, srgb, press, lab})
        cmsCloseProfile(h);
}

} // namespace

BENCHMARK(BM_DensitometerReadout)->ArgName("output")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLcmsReadout)->ArgName("output")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
