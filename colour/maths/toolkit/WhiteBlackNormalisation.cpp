/*
 * Normalises a chart's colorimetry to its white and black points before profiling. findPoints
 * picks the white, black and brightest patches, by lightness or by device ink sum depending on the
 * device space. The LinData routines then scale XYZ (and spectra by the Y factor) so that white
 * lands on D50 at a target lightness, optionally after subtracting a black offset; alternatively
 * they adapt all colours to the measured white or stretch L*. The pair routines need a reference
 * and a measurement set of equal count, take device values from the reference and colour from the
 * measurement, and may rescale both sets' device values. Each routine reports the white it used
 * and the black point's XYZ in flags.
 */
#include "colour/maths/toolkit/WhiteBlackNormalisation.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/Chromaticity.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/ExtractionRules.h"

#include <algorithm>
#include <cstdio>

namespace {

const std::uint32_t kRGB = fourcc("RGB ");
const std::uint32_t kCMY = fourcc("CMY ");
const std::uint32_t kCMYK = fourcc("CMYK");
const std::uint32_t kLab = fourcc("Lab ");
const std::uint32_t kXYZ = fourcc("XYZ ");
// D50 white XYZ with Y 100; the scale factors are built so that the white patch lands on it.
constexpr float kD50[3] = {96.422f, 100.0f, 82.521f};

// The defaults stand when no patch qualifies: black stays -1 with L* 100, and white and brightest
// stay patch 0 with L* 0.
struct Points
{
    int white = 0;
    int black = -1;
    int brightest = 0;
    LABCol whiteLab{0.0f, 0.0f, 0.0f};
    LABCol blackLab{100.0f, 0.0f, 0.0f};
    LABCol brightestLab{0.0f, 0.0f, 0.0f};
};

bool usable(const CollectData* set)
{
    return set && (set->count == 0 || set->patches);
}

// The ink of a patch: its device values summed, truncated after each addition.
int inkSum(const G_COLOR& p, int channels)
{
    // Example: 10.7 and 20.6 give int(10.7) = 10, then int(30.6) = 30.
    int sum = 0;
    for (int c = 0; c < channels; ++c)
        sum = static_cast<int>(static_cast<float>(sum) + p.channels[c]);
    return sum;
}

// The white, black and brightest patches: device values from dev, lightness from lab (the same
// set for one-set routines). pair selects the rules of the two-set routines.
short findPoints(const CollectData* dev, const CollectData* lab, bool pair, Points* pts)
{
    const std::uint32_t space = dev->deviceSpace;
    // RGB uses lightness for both points and CMY ink for both. CMYK takes white by ink, and black
    // by ink only in the pair routines. Any other space with four or more channels is accepted
    // only for pairs, by lightness.
    enum { ByLightness, ByInk } whiteRule, blackRule;
    int channels = 3;
    if (space == kRGB) {
        whiteRule = blackRule = ByLightness;
    } else if (space == kCMY) {
        whiteRule = blackRule = ByInk;
    } else if (space == kCMYK) {
        channels = 4;
        whiteRule = ByInk;
        blackRule = pair ? ByInk : ByLightness;
    } else if (pair && dev->channelCount >= 4) {
        whiteRule = blackRule = ByLightness;
    } else {
        return kStatusWrongSpace;
    }
    float lightest = 0.0f, darkest = 100.0f, brightest = 0.0f;
    int mostInk = 0;
    for (int i = 0; i < dev->count; ++i) {
        // Patches whose control starts with 'I' are skipped only in the pair routines; indexing
        // lab by the device index relies on the two counts matching.
        if (pair && lab->patches[i].control[0] == 'I')
            continue; // ignored
        LABCol l{};
        const short status = lab->mLAB_Entry(i, &l);
        if (status != kStatusOk)
            return status;
        const int ink = inkSum(dev->patches[i], channels);
        // Strict comparisons keep the first of several equal patches for brightest, lightest and
        // darkest.
        if (l.L > brightest) {
            brightest = l.L;
            pts->brightest = i;
            pts->brightestLab = l;
        }
        if (whiteRule == ByLightness) {
            if (l.L > lightest) {
                lightest = l.L;
                pts->white = i;
                pts->whiteLab = l;
            }
        } else if (ink == 0) {
            pts->white = i;
            pts->whiteLab = l;
        }
        if (blackRule == ByLightness) {
            if (l.L < darkest) {
                darkest = l.L;
                pts->black = i;
                pts->blackLab = l;
            }
        } else if (ink > mostInk) {
            mostInk = ink;
            pts->black = i;
            pts->blackLab = l;
        }
    }
    return kStatusOk;
}

XYZCol xyzOf(const LABCol& lab)
{
    XYZCol xyz{};
    Lab2XYZ(&lab, &xyz);
    return xyz;
}

float component(const XYZCol& v, int c)
{
    return c == 0 ? v.X : c == 1 ? v.Y : v.Z;
}

void setComponent(XYZCol& v, int c, float value)
{
    (c == 0 ? v.X : c == 1 ? v.Y : v.Z) = value;
}

bool isXyzSet(const CollectData* set)
{
    return set->deviceSpace == kXYZ || set->measSpace == kXYZ;
}

bool isLabSet(const CollectData* set)
{
    return set->deviceSpace == kLab || set->measSpace == kLab;
}

void scaleSpectrum(G_COLOR& p, double factor)
{
    const int n = spectrumSampleCount(p.spectrum);
    for (int k = 0; k < n; ++k)
        p.spectrum.values[k] *= factor;
}

// Using the smallest factor for all three keeps the colour balance and never scales a component
// further than its own factor would.
void uniform(float s[3], bool on)
{
    if (on)
        s[0] = s[1] = s[2] = std::min({s[0], s[1], s[2]});
}

// The negated comparison also rejects NaN; the bound of 1e30 rejects infinities.
bool finitePositive(const float s[3])
{
    for (int c = 0; c < 3; ++c)
        if (!(s[c] > 0.0f) || s[c] > 1e30f)
            return false;
    return true;
}

// XYZ of a measured patch as the pair routines take it.
short measuredXyz(const CollectData* meas, int i, XYZCol* xyz)
{
    const G_COLOR& p = meas->patches[i];
    // Stored XYZ comes first for spectral and XYZ-device sets, then conversion from Lab, then XYZ
    // held as the measurement space.
    if (meas->hasSpectra || meas->deviceSpace == kXYZ)
        *xyz = p.xyz;
    else if (isLabSet(meas))
        Lab2XYZ(&p.lab, xyz);
    else if (meas->measSpace == kXYZ)
        *xyz = p.xyz;
    else
        return kStatusNoColorimetry;
    return kStatusOk;
}

// Every patch's lightness replaced by change(L*).
template <typename Change> short changeLightness(CollectData* set, Change change)
{
    for (int i = 0; i < set->count; ++i) {
        G_COLOR& p = set->patches[i];
        // XYZ sets go through the set's Lab accessors and Lab sets are edited directly; a set of
        // neither kind fails at its first patch, before anything is changed.
        if (isXyzSet(set)) {
            LABCol lab{};
            const short status = set->mLAB_Entry(i, &lab);
            if (status != kStatusOk)
                return status;
            lab.L = change(lab.L);
            set->mPut_LAB_Entry(i, &lab);
        } else if (isLabSet(set)) {
            p.lab.L = change(p.lab.L);
        } else {
            return kStatusNoColorimetry;
        }
    }
    return kStatusOk;
}

bool emptyPair(const CollectData* ref, const CollectData* meas)
{
    return ref->count == 0 && meas->count == 0;
}

// Checks a reference and measurement pair and finds its white and black points.
short findPairPoints(CollectData** refPtr, CollectData** measPtr, const DATA_FLAGS* flags, Points* pts)
{
    if (!refPtr || !measPtr || !usable(*refPtr) || !usable(*measPtr) || !flags)
        return kStatusUnusableData;
    // The two sets are matched patch by patch, so their counts must agree.
    if ((*refPtr)->count != (*measPtr)->count)
        return kStatusCountMismatch;
    return findPoints(*refPtr, *measPtr, true, pts);
}

} // namespace

short LinData(CollectData** setPtr, DATA_FLAGS* flags)
{
    if (!setPtr || !usable(*setPtr) || !flags)
        return kStatusUnusableData;
    CollectData* set = *setPtr;
    Points pts;
    short status = findPoints(set, set, false, &pts);
    if (status != kStatusOk)
        return status;
    const XYZCol w = xyzOf(pts.whiteLab);
    const XYZCol k = xyzOf(pts.blackLab);
    // With no mode chosen, the set is untouched and D50 is reported as white.
    XYZCol wout{kD50[0], kD50[1], kD50[2]};
    // An empty set reports D50 as white and, as black, the XYZ of the default black L* 100.
    if (set->count == 0) {
        flags->white = wout;
        flags->black = k;
        return kStatusOk;
    }
    if (flags->scaleWhite) {
        // Y fraction of the target L*: lightness 100 gives t = 1.
        const float t = xyzOf({flags->lightness, 0.0f, 0.0f}).Y / 100.0f;
        float s[3];
        // Per-component factors that put white at t × D50, e.g. white Y 90 with t 1 gives s[1] =
        // 100 / 90 ≈ 1.111; the reported white, D50 / s, is then the white divided by t.
        for (int c = 0; c < 3; ++c)
            s[c] = t * kD50[c] / component(w, c);
        uniform(s, flags->uniformScale);
        if (!finitePositive(s))
            return kStatusUnusableData;
        for (int c = 0; c < 3; ++c)
            setComponent(wout, c, kD50[c] / s[c]);
        // When another patch is lighter than the white, the factors are rescaled so that this
        // patch lands at t instead. Example: white Y 90, brightest Y 95 and t 1 give d = 95 ×
        // 1.111 / 100 ≈ 1.056, and s[1] becomes 100 / 95.
        if (pts.brightest != pts.white) {
            const XYZCol m = xyzOf(pts.brightestLab);
            const float d = m.Y * s[1] / 100.0f;
            for (int c = 0; c < 3; ++c)
                s[c] = t * s[c] / d;
            uniform(s, flags->uniformScale);
            if (!finitePositive(s))
                return kStatusUnusableData;
            for (int c = 0; c < 3; ++c)
                setComponent(wout, c, kD50[c] * d / s[c]);
        }
        // XYZ sets are clamped at 0, while Lab sets are converted and scaled without clamping;
        // spectra take the Y factor only.
        for (int i = 0; i < set->count; ++i) {
            G_COLOR& p = set->patches[i];
            if (isXyzSet(set)) {
                for (int c = 0; c < 3; ++c)
                    setComponent(p.xyz, c, std::max(0.0f, component(p.xyz, c) * s[c]));
            } else if (isLabSet(set)) {
                Lab2XYZ(&p.lab, &p.xyz);
                for (int c = 0; c < 3; ++c)
                    setComponent(p.xyz, c, component(p.xyz, c) * s[c]);
            } else {
                return kStatusNoColorimetry;
            }
            XYZ2Lab(&p.xyz, &p.lab);
            if (set->hasSpectra)
                scaleSpectrum(p, s[1]);
        }
        if (flags->blackOffset) {
            // Black Y after scaling, placed at D50 chromaticity as nb.
            const float yb = k.Y * s[1];
            const float nb[3] = {kD50[0] * yb / 100.0f, yb, kD50[2] * yb / 100.0f};
            // Rejects a black at or above white, which would make the divisor below zero or
            // negative.
            if (!(yb < 100.0f))
                return kStatusUnusableData;
            // Linear map that sends nb to 0 and D50 to itself: with black Y 2, Y 50 becomes (50 −
            // 2) × 100 / 98 ≈ 48.98.
            auto offset = [&](XYZCol& v) {
                for (int c = 0; c < 3; ++c)
                    setComponent(v, c, (component(v, c) - nb[c]) * kD50[c] / (kD50[c] - nb[c]));
            };
            for (int i = 0; i < set->count; ++i) {
                G_COLOR& p = set->patches[i];
                if (isXyzSet(set)) {
                    offset(p.xyz);
                } else if (isLabSet(set)) {
                    Lab2XYZ(&p.lab, &p.xyz);
                    offset(p.xyz);
                    XYZ2Lab(&p.xyz, &p.lab);
                } else {
                    return kStatusNoColorimetry;
                }
            }
        }
    } else if (flags->stretchLightness) {
        // Maps the black's L* to 0 and the white's to 100: white 95 and black 15 give f 1.25, so
        // L* 55 becomes 50.
        const float range = pts.whiteLab.L - pts.blackLab.L;
        if (!(range != 0.0f))
            return kStatusUnusableData;
        const float f = 100.0f / range;
        const float black = pts.blackLab.L;
        status = changeLightness(set, [&](float l) { return (l - black) * f; });
        if (status != kStatusOk)
            return status;
        wout = w;
    }
    flags->white = wout;
    flags->black = k;
    return kStatusOk;
}

short LinData(CollectData** refPtr, CollectData** measPtr, DATA_FLAGS* flags)
{
    Points pts;
    short status = findPairPoints(refPtr, measPtr, flags, &pts);
    if (status != kStatusOk)
        return status;
    CollectData* ref = *refPtr;
    CollectData* meas = *measPtr;
    XYZCol w = xyzOf(pts.whiteLab);
    const XYZCol k = xyzOf(pts.blackLab);
    XYZCol wout{kD50[0], kD50[1], kD50[2]};
    if (emptyPair(ref, meas)) {
        flags->white = wout;
        flags->black = k;
        return kStatusOk;
    }
    const G_COLOR& whiteRef = ref->patches[pts.white];
    // Logs the white's device values and Lab to stderr.
    std::fprintf(stderr, "white RGB = %5.2f, %5.2f, %5.2f, Lab = %5.2f, %5.2f, %5.2f\n", whiteRef.channels[0],
                 whiteRef.channels[1], whiteRef.channels[2], pts.whiteLab.L, pts.whiteLab.a, pts.whiteLab.b);

    // adaptWhite takes precedence over relativeToWhite; both work from the measured colour of the
    // patch chosen as white.
    if (flags->adaptWhite || flags->relativeToWhite) {
        XYZCol mw{};
        status = measuredXyz(meas, pts.white, &mw);
        if (status != kStatusOk)
            return status;
        float wx = 0.0f, wy = 0.0f, wY = 0.0f;
        XYZ2xyY(mw.X, mw.Y, mw.Z, &wx, &wy, &wY);
        const float v[3] = {mw.X / kD50[0], mw.Y / kD50[1], mw.Z / kD50[2]};
        // Adaptation needs a positive chromaticity; the relative mode needs finite positive ratios
        // to D50.
        if (flags->adaptWhite ? !(wx > 0.0f && wy > 0.0f) : !finitePositive(v))
            return kStatusUnusableData;
        for (int i = 0; i < meas->count; ++i) {
            G_COLOR& p = meas->patches[i];
            XYZCol xyz{};
            status = measuredXyz(meas, i, &xyz);
            if (status != kStatusOk)
                return status;
            if (flags->adaptWhite) {
                float x = 0.0f, y = 0.0f, yy = 0.0f;
                XYZ2xyY(xyz.X, xyz.Y, xyz.Z, &x, &y, &yy);
                // Each chromaticity is scaled by the ratio of D50's (0.3457, 0.3585) to the
                // white's while Y is kept, so the white itself lands on D50 chromaticity.
                xyY2XYZ(x * 0.3457f / wx, y * 0.3585f / wy, yy, &p.xyz.X, &p.xyz.Y, &p.xyz.Z);
            } else {
                // Divides by the white's ratio to D50: white Y 90 gives v[1] 0.9, so Y 45 becomes
                // 50 and the white becomes D50.
                for (int c = 0; c < 3; ++c)
                    setComponent(p.xyz, c, component(xyz, c) / v[c]);
            }
            XYZ2Lab(&p.xyz, &p.lab);
        }
        // Reports the measured white when adapting, and the ratios v otherwise.
        wout = flags->adaptWhite ? mw : XYZCol{v[0], v[1], v[2]};
    } else if (flags->scaleWhite) {
        // With blackOffset, the largest component of the black's XYZ is subtracted from every
        // component before scaling.
        const float r = flags->blackOffset ? std::max({k.X, k.Y, k.Z}) : 0.0f;
        float target = flags->lightness / 100.0f;
        // idealWhite aims at L* 100; presetWhite sets the white's device values to 249 and its Lab
        // to a neutral L* 98, and aims at L* 98.
        if (flags->idealWhite) {
            target = 1.0f;
        } else if (flags->presetWhite) {
            for (int c = 0; c < 3; ++c)
                ref->patches[pts.white].channels[c] = 249.0f;
            meas->patches[pts.white].lab = {98.0f, 0.0f, 0.0f};
            w = xyzOf({98.0f, 0.0f, 0.0f});
            target = 0.98f;
        }
        // Y fraction of the target L*, e.g. a target of 0.98 gives about 0.949.
        const float q = xyzOf({100.0f * target, 0.0f, 0.0f}).Y / 100.0f;
        float s[3];
        // Factors that put the white, less r, at q × D50.
        for (int c = 0; c < 3; ++c)
            s[c] = q * kD50[c] / (component(w, c) - r);
        uniform(s, flags->uniformScale);
        if (!finitePositive(s))
            return kStatusUnusableData;
        for (int c = 0; c < 3; ++c)
            setComponent(wout, c, kD50[c] / s[c]);
        // As in LinData, the factors are recomputed from the brightest patch, with dm being its Y
        // over the white's reported Y.
        if (pts.brightest != pts.white) {
            const XYZCol m = xyzOf(pts.brightestLab);
            const float dm = m.Y / wout.Y;
            for (int c = 0; c < 3; ++c)
                s[c] = q * kD50[c] / (component(wout, c) * dm - r);
            uniform(s, flags->uniformScale);
            if (!finitePositive(s))
                return kStatusUnusableData;
            for (int c = 0; c < 3; ++c)
                setComponent(wout, c, kD50[c] * dm / s[c]);
        }
        // Rescales the device values of both sets with the same factors, so they stay paired.
        if (flags->mapDeviceWhite) {
            const float* white = ref->patches[pts.white].channels;
            double factor[3];
            const double most = std::max({white[0], white[1], white[2]});
            // presetWhite scales each channel to its own deviceWhite; otherwise all channels share
            // deviceWhite[1] over the largest white value, e.g. white 240, 250, 245 with
            // deviceWhite[1] 1 gives 255 / 250 = 1.02.
            for (int c = 0; c < 3; ++c)
                factor[c] = flags->presetWhite ? flags->deviceWhite[c] * 255.0 / white[c] : flags->deviceWhite[1] * 255.0 / most;
            for (double f : factor)
                if (!(f > 0.0) || f > 1e30)
                    return kStatusUnusableData;
            std::fprintf(stderr, "map RGB, whiteRGB = %5.2f,%5.2f,%5.2f\n", white[0], white[1], white[2]);
            for (int i = 0; i < ref->count; ++i) {
                for (int c = 0; c < 3; ++c) {
                    const float v = static_cast<float>(ref->patches[i].channels[c] * factor[c]);
                    ref->patches[i].channels[c] = v;
                    meas->patches[i].channels[c] = v;
                }
            }
        }
        // Appends two patches to both sets: one half-way between the measured white and a neutral
        // L* 100, and one at L* 100 itself; e.g. white (96, 1, −2) gives (98, 0.5, −1). Both are
        // appended before the scaling loop, so they are scaled too.
        if (flags->idealWhite) {
            const LABCol lw = meas->patches[pts.white].lab;
            const LABCol added[2] = {{(lw.L + 100.0f) * 0.5f, lw.a * 0.5f, lw.b * 0.5f}, {100.0f, 0.0f, 0.0f}};
            for (LABCol lab : added) {
                int ri = 0, mi = 0;
                status = appendPatch(ref, &ri);
                if (status == kStatusOk)
                    status = appendPatch(meas, &mi);
                if (status != kStatusOk)
                    return status;
                // The appended patches carry device value -1 in every slot and their own index as
                // id.
                for (int c = 0; c < kChannelSlots; ++c)
                    ref->patches[ri].channels[c] = meas->patches[mi].channels[c] = -1.0f;
                ref->patches[ri].id = ri;
                meas->patches[mi].id = mi;
                status = meas->mPut_LAB_Entry(mi, &lab);
                if (status != kStatusOk)
                    return status;
            }
        }
        // Same scaling as in LinData, with r subtracted first; XYZ sets are clamped at 0.
        for (int i = 0; i < meas->count; ++i) {
            G_COLOR& p = meas->patches[i];
            if (isXyzSet(meas)) {
                for (int c = 0; c < 3; ++c)
                    setComponent(p.xyz, c, std::max(0.0f, (component(p.xyz, c) - r) * s[c]));
            } else if (isLabSet(meas)) {
                Lab2XYZ(&p.lab, &p.xyz);
                for (int c = 0; c < 3; ++c)
                    setComponent(p.xyz, c, (component(p.xyz, c) - r) * s[c]);
            } else {
                return kStatusNoColorimetry;
            }
            XYZ2Lab(&p.xyz, &p.lab);
            if (meas->hasSpectra)
                scaleSpectrum(p, s[1]);
        }
    } else if (flags->stretchLightness) {
        // Lightness is only multiplied: q maps the white's L* to 100, e.g. 90 gives q ≈ 1.111.
        if (!(pts.whiteLab.L > 0.0f))
            return kStatusUnusableData;
        const float q = 100.0f / pts.whiteLab.L;
        status = changeLightness(meas, [&](float l) { return l * q; });
        if (status != kStatusOk)
            return status;
        const XYZCol x = xyzOf({q, 0.0f, 0.0f});
        wout = {kD50[0] / (x.X + 1.0f), kD50[1] / (x.Y + 1.0f), kD50[2] / (x.Z + 1.0f)};
    }
    flags->white = wout;
    flags->black = k;
    return kStatusOk;
}

short LinData_neutral(CollectData** refPtr, CollectData** measPtr, DATA_FLAGS* flags)
{
    Points pts;
    short status = findPairPoints(refPtr, measPtr, flags, &pts);
    if (status != kStatusOk)
        return status;
    CollectData* ref = *refPtr;
    CollectData* meas = *measPtr;
    const XYZCol k = xyzOf(pts.blackLab);
    if (emptyPair(ref, meas)) {
        flags->white = {kD50[0], kD50[1], kD50[2]};
        flags->black = k;
        return kStatusOk;
    }
    XYZCol mw{};
    status = measuredXyz(meas, pts.white, &mw);
    if (status != kStatusOk)
        return status;
    // Ratios of the measured white to D50; every patch is divided by them, so the white becomes
    // D50.
    const float v[3] = {mw.X / kD50[0], mw.Y / kD50[1], mw.Z / kD50[2]};
    const float* white = ref->patches[pts.white].channels;
    // Per-channel device scale to deviceWhite, e.g. white 240 with deviceWhite 255 gives 1.0625.
    float f[3];
    for (int c = 0; c < 3; ++c)
        f[c] = flags->deviceWhite[c] / white[c];
    // Both sets of ratios must be finite and positive before anything is changed.
    if (!finitePositive(v) || !finitePositive(f))
        return kStatusUnusableData;
    for (int i = 0; i < meas->count; ++i) {
        G_COLOR& p = meas->patches[i];
        XYZCol xyz{};
        status = measuredXyz(meas, i, &xyz);
        if (status != kStatusOk)
            return status;
        for (int c = 0; c < 3; ++c)
            setComponent(p.xyz, c, component(xyz, c) / v[c]);
        XYZ2Lab(&p.xyz, &p.lab);
    }
    std::fprintf(stderr, "map RGB, whiteRGB = %5.2f,%5.2f,%5.2f\n", white[0], white[1], white[2]);
    // Both sets get the same scaled device values, so they stay paired.
    for (int i = 0; i < ref->count; ++i) {
        for (int c = 0; c < 3; ++c) {
            const float value = ref->patches[i].channels[c] * f[c];
            ref->patches[i].channels[c] = value;
            meas->patches[i].channels[c] = value;
        }
    }
    // The reported white is 100 × v / f per component.
    flags->white = {static_cast<float>(100.0 * v[0] / f[0]), static_cast<float>(100.0 * v[1] / f[1]),
                    static_cast<float>(100.0 * v[2] / f[2])};
    flags->black = k;
    return kStatusOk;
}
