#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Qv_ColorProfileIF;

// CIE XYZ (D50, relative to the media white) to the 16-bit device values of an RGB
// matrix-shaper ICC profile, as Little CMS takes colours into such a profile at the perceptual,
// relative colorimetric and saturation intents without black-point compensation: the inverse
// of the colorant matrix, the values limited to 0..1, then each channel's inverted tone curve,
// read from a table at every 16-bit step by interpolation. For whole images made in linear
// XYZ (a camera's), which Little CMS's precalculated 16-bit transforms resolve too coarsely in
// the shadows and its floating-point ones convert slowly.
class LcmsMatrixShaperEncoder
{
public:
    // Null unless the profile is an RGB matrix-shaper ICC profile whose matrix inverts.
    static std::unique_ptr<LcmsMatrixShaperEncoder> create(const Qv_ColorProfileIF& profile);

    void encode(const double xyz[3], std::uint16_t out[3]) const
    {
        for (int k = 0; k < 3; ++k) {
            double v = m_fromXyz[k][0] * xyz[0] + m_fromXyz[k][1] * xyz[1] + m_fromXyz[k][2] * xyz[2];
            v = v > 0.0 ? (v < 1.0 ? v * steps : double(steps)) : 0.0;
            int i = int(v);
            if (i >= steps)
                i = steps - 1;
            const float* s = m_curves[k].data() + i;
            out[k] = std::uint16_t(s[0] + (s[1] - s[0]) * float(v - i) + 0.5f);
        }
    }

    static constexpr int steps = 65535;

private:
    LcmsMatrixShaperEncoder() = default;
    double m_fromXyz[3][3] = {};
    std::vector<float> m_curves[3]; // device words x 1 (0..65535) at linear values i / steps
};
