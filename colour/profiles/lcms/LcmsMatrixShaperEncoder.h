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

    // A run of colours, one array per component (X, Y and Z in, as XYZ words / 32768; red,
    // green and blue words out). Separate arrays, so that the matrix and the positions in the
    // tables are worked out for several colours at once; only the reading of the tables is
    // done one colour at a time.
    void encode(const float* const xyz[3], int count, std::uint16_t* const device[3]) const;

    static constexpr int steps = 65535;

private:
    LcmsMatrixShaperEncoder() = default;
    float m_fromXyz[3][3] = {};
    std::vector<float> m_curves[3]; // device words x 1 (0..65535) at linear values i / steps
};
