#pragma once

#include "colour/maths/records/GColor.h"
#include "colour/maths/records/Spectrum.h"
#include "colour/spots/SpSpotProcessIF.h"

class Curves;

// One spot's spectral tint model. The spot's tint ramps (the ink at several tints on paper, over
// a grey and over black, each a measured reflectance spectrum) become, wavelength by wavelength,
// three 256-entry tone curves: reflectance on paper, over grey and over black against the tint.
// The overprint prediction reads the curves and the derived spectra; an opacity factor reshapes
// the ramps before the curves are made.
//
// Calling order: construct, mInit once, optionally mSetPaper, then mComputeParams (or
// mIncOpacity) before anything reads the curves or the derived spectra. Readers may share a
// computed model between threads while nothing changes it.
class SpSpotProcess : public SpSpotProcessIF
{
public:
    SpSpotProcess();
    ~SpSpotProcess() override;
    SpSpotProcess(const SpSpotProcess&) = delete;
    SpSpotProcess& operator=(const SpSpotProcess&) = delete;

    float mGetDefaultOpacity() const override;
    short mIncOpacity(float percent) override;

    // Copies count patch records. 0; -108 out of memory; -1 when the first patch's spectral
    // range runs backwards or has no step; -2 when it has more than 119 intervals.
    short mInit(const G_COLOR* patches, int count);
    // With use, copies paper as the substitute paper and puts it in force for every later
    // computation; without, takes the substitute out of force.
    void mSetPaper(const G_COLOR* paper, bool use);
    // (Re)builds the curves and derived spectra from the stored patches. 0; -2 without patches
    // or without a PAPER_ patch; -108 out of memory (the earlier curves then stay).
    short mComputeParams();
    void mDispose();

    // Samples of the model's wavelength grid that the curve sets and spectra hold (0..120).
    int mUsableWaves() const;

    float defaultOpacity;
    float opacityFactor;
    int waveCount;
    int patchCount;
    G_COLOR* patches;
    G_COLOR reference;
    G_COLOR substitutePaper;
    bool substituteInForce;
    // Indexed by wavelength sample; null until the first computation.
    Curves* paperCurves[kSpectrumSamples];
    Curves* blackCurves[kSpectrumSamples];
    Curves* greyCurves[kSpectrumSamples];
    SPECTRUM paperSpectrum;    // paper curves at tint 0
    SPECTRUM greyBackground;   // grey curves at tint 0
    SPECTRUM solidOnPaper;     // paper curves at tint 100
    SPECTRUM solidOverBlack;   // black curves at tint 100
    bool computed;             // kept by the spot list around its computations

private:
    void releaseCurves();
    // The steps of mComputeParams over the n usable wavelength samples, in their order.
    // New curves in place of the old; false (the old kept) when they cannot be allocated.
    bool replaceCurves(int n);
    // Per sample, the substitute paper over the first patch (1 where there is none).
    void substitutePaperRatios(int n, double* ratio);
    // The PAPER_ patches as the paper curves; how many points they have (0: no paper ramp).
    int buildPaperRamp(int n, const double* ratio);
    // The paper ramp reshaped by the opacity factor h, and the spectra read from it.
    void stretchPaperRamp(int n, int kP, float h);
    void buildBlackRamp(int n, int kP);
    void buildGreyRamp(int n, int kP, float h);
    void blendGreyAndBlack(int w, int k, float tint, float v, float h);
    void computeDefaultOpacity(int n);
};

// The value of a tint curve at a tint in percent: the float table entry at the tint's index
// (see SpotTint.h) divided by 2.55.
double curveValueAt(const Curves& curve, double tint);
