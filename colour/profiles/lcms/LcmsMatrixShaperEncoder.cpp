#include "colour/profiles/lcms/LcmsMatrixShaperEncoder.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <lcms2.h>

std::unique_ptr<LcmsMatrixShaperEncoder> LcmsMatrixShaperEncoder::create(const Qv_ColorProfileIF& profile)
{
    if (profile.isDCP() || profile.dataColorSpace() != Qv_ColorProfileIF::csRGB)
        return nullptr;
    const QByteArray bytes = profile.buffer();
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    if (!h)
        return nullptr;
    std::unique_ptr<LcmsMatrixShaperEncoder> encoder;
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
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
        std::unique_ptr<LcmsMatrixShaperEncoder> e(new LcmsMatrixShaperEncoder);
        ok = ok && Qv_ColorimetryIF::invert(toXyz, e->m_fromXyz);
        const cmsToneCurve* read[3] = {};
        for (int c = 0; c < 3 && ok; ++c) {
            const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(h, curves[c]));
            read[c] = curve;
            // Channels that share one tone curve (one tag for all three) share its table.
            if (curve && c > 0 && (curve == read[0] || curve == read[1])) {
                e->m_curves[c] = e->m_curves[curve == read[0] ? 0 : 1];
                continue;
            }
            cmsToneCurve* reverse = curve ? cmsReverseToneCurve(curve) : nullptr;
            ok = reverse != nullptr;
            if (ok) {
                e->m_curves[c].resize(std::size_t(steps) + 1);
                for (int i = 0; i <= steps; ++i) {
                    const double v = double(cmsEvalToneCurveFloat(reverse, cmsFloat32Number(double(i) / steps)));
                    e->m_curves[c][std::size_t(i)] = float((v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0) * 65535.0);
                }
                cmsFreeToneCurve(reverse);
            }
        }
        if (ok)
            encoder = std::move(e);
    }
    cmsCloseProfile(h);
    return encoder;
}

void LcmsMatrixShaperEncoder::encodeWords(const std::uint16_t (*words)[3], int count, std::uint16_t (*out)[3]) const
{
    double m[3][3];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            m[k][j] = m_fromXyz[k][j];
    const float* const curves[3] = {m_curves[0].data(), m_curves[1].data(), m_curves[2].data()};
    for (int i = 0; i < count; ++i) {
        const double xyz[3] = {words[i][0] / 32768.0, words[i][1] / 32768.0, words[i][2] / 32768.0};
        for (int k = 0; k < 3; ++k) {
            double v = m[k][0] * xyz[0] + m[k][1] * xyz[1] + m[k][2] * xyz[2];
            v = v > 0.0 ? (v < 1.0 ? v * steps : double(steps)) : 0.0;
            int at = int(v);
            if (at >= steps)
                at = steps - 1;
            const float* s = curves[k] + at;
            out[i][k] = std::uint16_t(s[0] + (s[1] - s[0]) * float(v - at) + 0.5f);
        }
    }
}
