/*
 * Reads an RGB matrix-shaper ICC profile once, through Little CMS, into the inverse of its
 * colorant matrix and one table per channel of the inverted tone curve, sampled at 65536 linear
 * steps. It then converts runs of XYZ colours through these tables. `create` opens and closes the
 * profile itself. `encode` reads only the encoder's own members and never the profile.
 */
#include "colour/profiles/lcms/LcmsMatrixShaperEncoder.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <lcms2.h>

#include <algorithm>

std::unique_ptr<LcmsMatrixShaperEncoder> LcmsMatrixShaperEncoder::create(const Qv_ColorProfileIF& profile)
{
    if (profile.isDCP() || profile.dataColorSpace() != Qv_ColorProfileIF::csRGB)
        return nullptr;
    const QByteArray bytes = profile.buffer();
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    if (!h)
        return nullptr;
    std::unique_ptr<LcmsMatrixShaperEncoder> encoder;
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    // Each colorant tag fills one column of the RGB-to-XYZ matrix: red is column 0, green column 1
    // and blue column 2. So the matrix times (r, g, b) gives X, Y and Z.
    if (cmsGetColorSpace(h) == cmsSigRgbData && cmsIsMatrixShaper(h)) {
        double toXyz[3][3];
        bool ok = true;
        for (int c = 0; c < 3 && ok; ++c) {
            const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, colorants[c]));
            ok = xyz != nullptr;
            if (ok) {
                toXyz[0][c] = xyz->X;
                toXyz[1][c] = xyz->Y;
                toXyz[2][c] = xyz->Z;
            }
        }
        // The encoder is built while steps can still fail. Unless `ok` holds to the end, it is
        // dropped with whatever tables it has.
        std::unique_ptr<LcmsMatrixShaperEncoder> e(new LcmsMatrixShaperEncoder);
        double fromXyz[3][3];
        // When the inversion fails, `ok` turns false, and every later loop stops before doing any
        // work.
        ok = ok && Qv_ColorimetryIF::invert(toXyz, fromXyz);
        for (int k = 0; k < 3 && ok; ++k)
            for (int j = 0; j < 3; ++j)
                e->m_fromXyz[k][j] = float(fromXyz[k][j]);
        const cmsToneCurve* read[3] = {};
        for (int c = 0; c < 3 && ok; ++c) {
            const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(h, curves[c]));
            read[c] = curve;
            // Channels that share one tone curve (one tag for all three) share its table.
            if (curve && c > 0 && (curve == read[0] || curve == read[1])) {
                e->m_curves[c] = e->m_curves[curve == read[0] ? 0 : 1];
                continue;
            }
            // A missing tone-curve tag, or a curve Little CMS cannot reverse, leaves a null
            // pointer. That ends the build.
            cmsToneCurve* reverse = curve ? cmsReverseToneCurve(curve) : nullptr;
            ok = reverse != nullptr;
            if (ok) {
                // There are steps + 1 entries, with index i holding linear value i / 65535. This
                // lets `encode` read entry whole + 1 when whole is at most 65534.
                e->m_curves[c].resize(std::size_t(steps) + 1);
                for (int i = 0; i <= steps; ++i) {
                    const double v =
                        double(cmsEvalToneCurveFloat(reverse, cmsFloat32Number(double(i) / steps)));
                    // The value is clamped to 0..1 and scaled but not rounded; for example 0.5
                    // gives 32767.5. Rounding waits until `encode` has interpolated.
                    e->m_curves[c][std::size_t(i)] = float((v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0) * 65535.0);
                }
                cmsFreeToneCurve(reverse);
            }
        }
        if (ok)
            encoder = std::move(e);
    }
    // The profile is closed on every path that opened it. The encoder keeps only copied numbers.
    cmsCloseProfile(h);
    return encoder;
}

void LcmsMatrixShaperEncoder::encode(const float* const xyz[3], int count,
                                     std::uint16_t* const device[3]) const
{
    // Colours are handled 128 at a time, so that the index, fraction and endpoint arrays fit on
    // the stack.
    constexpr int kRun = 128;
    int at[kRun];
    float fraction[kRun], lower[kRun], upper[kRun];
    for (int first = 0; first < count; first += kRun) {
        const int n = std::min(kRun, count - first);
        const float* const x = xyz[0] + first;
        const float* const y = xyz[1] + first;
        const float* const z = xyz[2] + first;
        for (int k = 0; k < 3; ++k) {
            const float m0 = m_fromXyz[k][0], m1 = m_fromXyz[k][1], m2 = m_fromXyz[k][2];
            // The linear value, limited to 0..1 (a value that is not a number becomes 0), and
            // its place in the table.
            for (int i = 0; i < n; ++i) {
                float v = m0 * x[i] + m1 * y[i] + m2 * z[i];
                v = v > 0.0f ? v : 0.0f;
                v = (v < 1.0f ? v : 1.0f) * float(steps);
                // Worked examples: a linear value of 1 gives 65535, and `whole` is held to 65534
                // with fraction 1, so the top reads entry 65535 exactly. A value of 0.25 gives
                // 16383.75, so whole is 16383 and fraction is 0.75.
                const int whole = std::min(int(v), steps - 1);
                at[i] = whole;
                fraction[i] = v - float(whole);
            }
            const float* const curve = m_curves[k].data();
            for (int i = 0; i < n; ++i) {
                lower[i] = curve[at[i]];
                upper[i] = curve[at[i] + 1];
            }
            std::uint16_t* const out = device[k] + first;
            for (int i = 0; i < n; ++i)
                out[i] = std::uint16_t(int(lower[i] + (upper[i] - lower[i]) * fraction[i] + 0.5f));
        }
    }
}
