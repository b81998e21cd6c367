/*
 * Applies two in-place tone operations to 8- or 16-bit samples. Each sample is scaled to 0..1 by
 * the full value of the image's own bit depth, changed, then rounded and clamped back through
 * roundEntry. Neutralize-and-gamma works sample by sample. Shading correction divides all channels
 * of a pixel by a factor read from a same-sized reference image.
 */
#include "colour/profiles/image/Qv_ColorImage.h"

#include "colour/framework/curves/Qv_BezierLut.h"
#include "colour/framework/curves/Qv_Spline1.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds half up and clamps to 0..full; a NaN or negative value gives 0. For example, 254.6 with
// full 255 gives 255.
unsigned roundEntry(double v, unsigned full)
{
    const double r = std::floor(v + 0.5);
    if (!(r > 0.0))
        return 0;
    return r >= full ? full : static_cast<unsigned>(r);
}

} // namespace

bool Qv_ColorImage::applyNeutralizeAndGamma(double* neutral, const Qv_BezierLut* curve, const Qv_Spline1* spline,
                                            double gamma, double gain)
{
    if (!isByteEntry() && !isWordEntry())
        return false;
    const bool word = isWordEntry();
    // The scale follows the bit depth, not the storage width: 12-bit samples stored in 16-bit
    // words give 4095.
    const unsigned full = (1u << m_bits) - 1u;
    // Gamma is used only when neither a curve nor a spline is given, and it is skipped when it
    // would leave values unchanged.
    const bool useGamma = !curve && !spline && gamma > 0.0 && 1.0 / gamma != 1.0;
    const bool useGain = gain != 0.0 && gain != 1.0;
    for (int r = 0; r < m_height; ++r) {
        for (int c = 0; c < m_width; ++c) {
            for (int k = 0; k < m_channels; ++k) {
                unsigned char* p = data(r, c, k);
                double v = readEntry(p, word) / double(full);
                // neutral must hold at least one factor per channel, since it is indexed by k.
                if (neutral)
                    v = std::min(v * neutral[k], 1.0);
                if (curve)
                    v = curve->apply(v);
                else if (spline)
                    v = spline->apply(v, 1.0);
                else if (useGamma)
                    v = std::pow(v, 1.0 / gamma);
                if (useGain)
                    v = std::min(v * gain, 1.0);
                writeEntry(p, word, roundEntry(v * full, full));
            }
        }
    }
    return true;
}

bool Qv_ColorImage::applyShadingCorrection(const Qv_ColorImageIF& reference, double referenceWhite,
                                           int referenceChannel)
{
    if (!(referenceWhite > 0.0) || referenceChannel < 0 || referenceChannel >= reference.channels() ||
        reference.width() != m_width || reference.height() != m_height || reference.channels() != m_channels)
        return false;
    if ((!isByteEntry() && !isWordEntry()) || (!reference.isByteEntry() && !reference.isWordEntry()))
        return false;
    const bool word = isWordEntry();
    const bool refWord = reference.isWordEntry();
    const unsigned full = (1u << m_bits) - 1u;
    const double refFull = double((1u << reference.bitsPerChannel()) - 1u);
    for (int r = 0; r < m_height; ++r) {
        for (int c = 0; c < m_width; ++c) {
            // For example, with 8-bit reference value 102, refFull 255 and referenceWhite 0.8, f =
            // 0.5, which doubles the pixel's samples. Reference value 204 gives f = 1 and leaves
            // them unchanged.
            const double f = readEntry(reference.data(r, c, referenceChannel), refWord) / refFull / referenceWhite;
            // A zero or NaN factor leaves the pixel untouched instead of dividing by it.
            if (!(f > 0.0))
                continue;
            for (int k = 0; k < m_channels; ++k) {
                unsigned char* p = data(r, c, k);
                writeEntry(p, word, roundEntry(std::min(readEntry(p, word) / f, double(full)), full));
            }
        }
    }
    return true;
}
