#include "colour/spots/SpSpotProcess.h"

#include "colour/maths/curves/Curves.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/SpectrumTools.h"
#include "colour/spots/SpotTint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace {

constexpr short kStatusBadRange = -1;
constexpr short kStatusNoPaperRamp = -2;
constexpr short kStatusTooManyWaves = -2;
constexpr int kMaxIntervals = kSpectrumSamples - 1;
constexpr double kTableScale = 2.55;

enum class Ramp { None, Paper, Grey, Black };

// The ramp a patch belongs to, from the label in its control text.
Ramp rampOf(const G_COLOR& p)
{
    const std::string_view c(p.control, strnlen(p.control, kPatchControlSize));
    if (c.find("PAPER_") != std::string_view::npos)
        return Ramp::Paper;
    if (c.find("GREY_") != std::string_view::npos)
        return Ramp::Grey;
    if (c.find("BLACK_") != std::string_view::npos)
        return Ramp::Black;
    return Ramp::None;
}

// The factor as the ramps use it. Factors beyond 2 would read the paper curves below their
// first entry, and a default opacity of 0 makes the callers' factor infinite, so the factor is
// held to 0..2; a factor that is not a number changes nothing.
float usableFactor(float h)
{
    if (std::isnan(h))
        return 1.0f;
    return std::min(2.0f, std::max(0.0f, h));
}

int lastPoint(const Curves* c)
{
    return std::max(0, static_cast<int>(c->ctrlCount) - 1);
}

} // namespace

double curveValueAt(const Curves& curve, double tint)
{
    if (!curve.tableF || curve.length < kTintTableSize)
        return 0.0;
    return curve.tableF[tintTableIndex(tint)] / kTableScale;
}

SpSpotProcess::SpSpotProcess()
    : defaultOpacity(0.5f), opacityFactor(1.0f), waveCount(0), patchCount(0), patches(nullptr), reference{},
      substitutePaper{}, substituteInForce(false), paperCurves{}, blackCurves{}, greyCurves{}, paperSpectrum{},
      greyBackground{}, solidOnPaper{}, solidOverBlack{}, computed(false)
{
}

SpSpotProcess::~SpSpotProcess()
{
    mDispose();
}

float SpSpotProcess::mGetDefaultOpacity() const
{
    return defaultOpacity;
}

short SpSpotProcess::mIncOpacity(float percent)
{
    opacityFactor = static_cast<float>(1.0 + static_cast<double>(percent) / 100.0);
    return mComputeParams();
}

int SpSpotProcess::mUsableWaves() const
{
    return std::max(0, std::min(waveCount, kSpectrumSamples));
}

short SpSpotProcess::mInit(const G_COLOR* source, int count)
{
    G_COLOR* copy = nullptr;
    if (count > 0) {
        copy = new (std::nothrow) G_COLOR[static_cast<std::size_t>(count)];
        if (!copy)
            return kStatusOutOfMemory;
        std::copy(source, source + count, copy);
    }
    mDispose();
    patches = copy;
    patchCount = std::max(0, count);
    defaultOpacity = 0.5f;
    opacityFactor = 1.0f;
    computed = false;
    substituteInForce = false;
    waveCount = 0;
    if (patchCount == 0)
        return kStatusOk;

    const SPECTRUM& s = patches[0].spectrum;
    // A spectrum without a step has no grid at all; it is refused like a backward range.
    if (s.step <= 0)
        return kStatusBadRange;
    const long long intervals = (static_cast<long long>(s.end) - s.start) / s.step;
    waveCount = static_cast<int>(std::max<long long>(std::min<long long>(intervals + 1, 1 << 30), -(1 << 30)));
    if (intervals < 0)
        return kStatusBadRange;
    if (intervals > kMaxIntervals)
        return kStatusTooManyWaves;
    paperSpectrum = s;
    greyBackground = s;
    solidOnPaper = s;
    solidOverBlack = s;
    return kStatusOk;
}

void SpSpotProcess::mSetPaper(const G_COLOR* paper, bool use)
{
    if (use && paper)
        substitutePaper = *paper;
    substituteInForce = use && paper;
}

void SpSpotProcess::releaseCurves()
{
    for (int k = 0; k < kSpectrumSamples; ++k) {
        delete paperCurves[k];
        delete blackCurves[k];
        delete greyCurves[k];
        paperCurves[k] = nullptr;
        blackCurves[k] = nullptr;
        greyCurves[k] = nullptr;
    }
}

void SpSpotProcess::mDispose()
{
    delete[] patches;
    patches = nullptr;
    patchCount = 0;
    releaseCurves();
}

short SpSpotProcess::mComputeParams()
{
    const int n = mUsableWaves();
    if (!replaceCurves(n))
        return kStatusOutOfMemory;
    if (patchCount <= 0 || !patches)
        return kStatusNoPaperRamp;
    reference = patches[0];

    double ratio[kSpectrumSamples];
    substitutePaperRatios(n, ratio);
    const int kP = buildPaperRamp(n, ratio);
    if (kP == 0)
        return kStatusNoPaperRamp;
    const float h = usableFactor(opacityFactor);
    stretchPaperRamp(n, kP, h);
    buildBlackRamp(n, kP);
    buildGreyRamp(n, kP, h);
    computeDefaultOpacity(n);
    return kStatusOk;
}

bool SpSpotProcess::replaceCurves(int n)
{
    // Every curve is built before the old ones go, so a failure leaves the model as it was.
    Curves* fresh[3][kSpectrumSamples] = {};
    bool built = true;
    for (int set = 0; set < 3 && built; ++set) {
        for (int w = 0; w < n; ++w) {
            short status = kStatusOk;
            fresh[set][w] = new (std::nothrow) Curves(kTintTableSize, &status);
            if (!fresh[set][w] || status != kStatusOk) {
                built = false;
                break;
            }
        }
    }
    if (!built) {
        for (auto& set : fresh)
            for (Curves* c : set)
                delete c;
        return false;
    }
    releaseCurves();
    for (int w = 0; w < n; ++w) {
        paperCurves[w] = fresh[0][w];
        blackCurves[w] = fresh[1][w];
        greyCurves[w] = fresh[2][w];
    }
    return true;
}

void SpSpotProcess::substitutePaperRatios(int n, double* ratio)
{
    // A substitute paper scales the paper ramp by substitute / measured first patch.
    std::fill(ratio, ratio + kSpectrumSamples, 1.0);
    if (!substituteInForce)
        return;
    const SPECTRUM& r = reference.spectrum;
    Spectral2Spectral(&substitutePaper.spectrum, static_cast<short>(r.start), static_cast<short>(r.end),
                      static_cast<short>(r.step));
    for (int w = 0; w < n; ++w) {
        // Where the first patch reflects nothing there is nothing to scale.
        const double ref = r.values[w];
        ratio[w] = ref > 0.0 ? substitutePaper.spectrum.values[w] / ref : 1.0;
    }
}

int SpSpotProcess::buildPaperRamp(int n, const double* ratio)
{
    // Ramps longer than a curve can hold keep their first points.
    int kP = 0;
    for (int p = 0; p < patchCount; ++p) {
        if (rampOf(patches[p]) != Ramp::Paper)
            continue;
        if (kP < kMaxCurvePoints) {
            for (int w = 0; w < n; ++w) {
                paperCurves[w]->ctrlX[kP] = patches[p].de2000;
                paperCurves[w]->ctrlY[kP] = static_cast<float>(patches[p].spectrum.values[w] * ratio[w]);
            }
            ++kP;
        }
    }
    if (kP == 0)
        return 0;
    for (int w = 0; w < n; ++w) {
        paperCurves[w]->ctrlCount = static_cast<short>(kP);
        paperCurves[w]->mCompute();
    }
    return kP;
}

void SpSpotProcess::stretchPaperRamp(int n, int kP, float h)
{
    // Every paper point takes the value of a lighter (h > 1) or darker (h < 1) point of the
    // ramp. A ramp of one point has nothing to stretch.
    if (h != 1.0f && kP >= 2) {
        std::vector<float> stretched(static_cast<std::size_t>(kP) * static_cast<std::size_t>(n));
        const int t = kP;
        for (int k = 0; k < kP; ++k) {
            const double u = h < 1.0f ? k / (2.0 - h) : std::min(static_cast<double>(t - 1), (2.0 - h) * k);
            const int i = static_cast<int>(std::max(0.0, u));
            int index = static_cast<int>(static_cast<float>(i) * 255.0f / static_cast<float>(t - 1));
            index = std::max(0, std::min(kTintTableSize - 1, index));
            for (int w = 0; w < n; ++w)
                stretched[static_cast<std::size_t>(k) * n + w] =
                    static_cast<float>(paperCurves[w]->table16[index] / kTableScale);
        }
        for (int k = 0; k < kP; ++k)
            for (int w = 0; w < n; ++w)
                paperCurves[w]->ctrlY[k] = stretched[static_cast<std::size_t>(k) * n + w];
    }
    for (int w = 0; w < n; ++w) {
        paperCurves[w]->ctrlCount = static_cast<short>(kP);
        paperCurves[w]->mCompute();
        paperSpectrum.values[w] = curveValueAt(*paperCurves[w], 0.0);
        solidOnPaper.values[w] = curveValueAt(*paperCurves[w], 100.0);
    }
}

void SpSpotProcess::buildBlackRamp(int n, int kP)
{
    // The measured black ramp, or one made from the paper ramp: a dark start and the paper
    // values / 20.
    int kB = 0;
    for (int p = 0; p < patchCount; ++p) {
        if (rampOf(patches[p]) != Ramp::Black)
            continue;
        if (kB < kMaxCurvePoints) {
            for (int w = 0; w < n; ++w) {
                blackCurves[w]->ctrlX[kB] = patches[p].de2000;
                blackCurves[w]->ctrlY[kB] = static_cast<float>(patches[p].spectrum.values[w]);
            }
            ++kB;
        }
    }
    for (int w = 0; w < n; ++w) {
        Curves* black = blackCurves[w];
        const Curves* paper = paperCurves[w];
        if (kB > 0) {
            black->ctrlCount = static_cast<short>(kB);
        } else {
            black->ctrlX[0] = paper->ctrlX[0];
            black->ctrlY[0] = 2.0f;
            for (int j = 1; j < kP; ++j) {
                black->ctrlX[j] = paper->ctrlX[j];
                black->ctrlY[j] = paper->ctrlY[j] / 20.0f;
            }
            black->ctrlCount = static_cast<short>(kP < 2 ? 1 : kP);
        }
        black->mCompute();
        solidOverBlack.values[w] = curveValueAt(*black, 100.0);
    }
}

void SpSpotProcess::blendGreyAndBlack(int w, int k, float tint, float v, float h)
{
    // With a factor other than 1 the grey and black points are blended towards the tint on paper
    // (h > 1) or towards the bare background (h < 1), by the share the tint covers at the
    // previous default opacity. Points beyond a shorter paper or black ramp read that ramp's
    // last point.
    Curves* grey = greyCurves[w];
    Curves* black = blackCurves[w];
    const Curves* paper = paperCurves[w];
    const float e = h * tint * defaultOpacity / 100.0f;
    const float py = paper->ctrlY[std::min(k, lastPoint(paper))];
    const bool ownBlack = k < black->ctrlCount;
    const float by = black->ctrlY[std::min(k, lastPoint(black))];
    if (h > 1.0f) {
        grey->ctrlY[k] = static_cast<float>(static_cast<double>(e) * py + (1.0 - e) * v);
        if (ownBlack)
            black->ctrlY[k] = static_cast<float>(static_cast<double>(e) * py + (1.0 - e) * by);
    } else {
        grey->ctrlY[k] = static_cast<float>((1.0 - e) * grey->ctrlY[0] + static_cast<double>(e) * v);
        if (ownBlack)
            black->ctrlY[k] = static_cast<float>((1.0 - e) * black->ctrlY[0] + static_cast<double>(e) * by);
    }
}

void SpSpotProcess::buildGreyRamp(int n, int kP, float h)
{
    // The measured grey ramp, or one made a third of the way from black to paper.
    int kG = 0;
    for (int p = 0; p < patchCount; ++p) {
        if (rampOf(patches[p]) != Ramp::Grey)
            continue;
        if (kG < kMaxCurvePoints) {
            const float tint = patches[p].de2000;
            for (int w = 0; w < n; ++w) {
                const float v = static_cast<float>(patches[p].spectrum.values[w]);
                greyCurves[w]->ctrlX[kG] = tint;
                greyCurves[w]->ctrlY[kG] = v;
                if (h != 1.0f)
                    blendGreyAndBlack(w, kG, tint, v, h);
            }
            ++kG;
        }
    }
    for (int w = 0; w < n; ++w) {
        Curves* grey = greyCurves[w];
        if (kG > 0) {
            grey->ctrlCount = static_cast<short>(kG);
        } else {
            const Curves* paper = paperCurves[w];
            const Curves* black = blackCurves[w];
            const int count = kP < 2 ? 1 : kP;
            for (int j = 0; j < count; ++j) {
                const float py = paper->ctrlY[j];
                const float by = black->ctrlY[std::min(j, lastPoint(black))];
                const float difference = py - by;
                const float v = static_cast<float>(by + static_cast<double>(difference) / 3.0);
                grey->ctrlX[j] = paper->ctrlX[j];
                grey->ctrlY[j] = v;
                if (h != 1.0f && j >= 1)
                    blendGreyAndBlack(w, j, paper->ctrlX[j], v, h);
            }
            grey->ctrlCount = static_cast<short>(count);
        }
        grey->mCompute();
        blackCurves[w]->mCompute();
        greyBackground.values[w] = curveValueAt(*grey, 0.0);
    }
}

void SpSpotProcess::computeDefaultOpacity(int n)
{
    // Solid over black / solid on paper where the solid on paper is lightest.
    float highest = 0.0f;
    for (int w = 0; w < n; ++w) {
        const float onPaper = static_cast<float>(solidOnPaper.values[w]);
        if (onPaper > highest) {
            highest = onPaper;
            const float d = static_cast<float>(solidOverBlack.values[w] / highest);
            defaultOpacity = d < 0.0f ? 0.0f : d;
        }
    }
}
