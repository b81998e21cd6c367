#pragma once

#include <memory>
#include <vector>

class LcmsMatrixShaperEncoder;
class Qv_ColorImageIF;
class Qv_ColorProfileDCP;

// A camera profile's conversion of camera RGB as the screen takes it, made once for one white
// balance and temperature: into the 16-bit XYZ words of matchImage, and from them into 16-bit
// CIELab (the version 2 encoding, as 16-bit CIELab images carry it) and the device values of an
// RGB matrix-shaper profile, as asked for. The steps are those of
// matchImage, with the camera matrix and the one into linear ProPhoto RGB joined and the blended
// hue/sat map, the tone curve and the sRGB value axis read from tables, all made once here
// rather than for every band of rows; CIELab is CIELab's function of the XYZ words (Little CMS's
// D50), looked up per word. One pass over the pixels, for any number of bands at once.
//
// The pass works in single precision, a run of pixels at a time with one array per channel, so
// that each step's loop works on four pixels at once; the XYZ words stay within one of the
// profile's own image conversion.
class DcpViewTable
{
public:
    // Null when the profile does not convert three-channel camera values. The profile must
    // outlive the table and stay unchanged.
    static std::unique_ptr<DcpViewTable> create(const Qv_ColorProfileDCP& profile,
                                                const double* whiteBalance);
    ~DcpViewTable();

    // What a conversion writes, each image of the camera image's size or none: 16-bit CIELab,
    // 16-bit XYZ words, and 16-bit device values of an RGB matrix-shaper profile (encoder).
    // The device values may go to a band of rows instead, as wide as the camera image, whose
    // first row takes camera row deviceFirstRow.
    struct Outputs
    {
        Qv_ColorImageIF* lab = nullptr;
        Qv_ColorImageIF* xyz = nullptr;
        Qv_ColorImageIF* device = nullptr;
        const LcmsMatrixShaperEncoder* encoder = nullptr;
        int deviceFirstRow = 0;
    };
    // Rows [first, last) of a three-channel 8- or 16-bit camera image into the same rows of
    // the outputs. False when an image does not fit. Safe to call from several threads on
    // different rows.
    bool convert(const Qv_ColorImageIF& camera, int first, int last, const Outputs& outputs) const;

private:
    DcpViewTable() = default;
    struct Row;
    struct Run;
    template <typename Sample>
    void convertRow(const unsigned char* in, long long column, long long channel, Row lab, Row xyz,
                    Row device, const LcmsMatrixShaperEncoder* encoder, int width) const;
    void mapHueSat(Run& run, int n) const;
    void toneKeepingHue(Run& run, int n) const;

    bool m_steps = false;      // a map or a curve follows the matrix, in ProPhoto RGB limited to 0..1
    float m_matrix[3][3] = {}; // camera to linear ProPhoto RGB (steps), or to XYZ
    float m_toXyz[3][3] = {};  // linear ProPhoto RGB to XYZ
    std::vector<float> m_map;  // the blended hue/sat map; empty: none
    unsigned m_dims[3] = {};   // its hue, saturation and value divisions
    bool m_srgbValues = false; // its value axis is sRGB-encoded
    std::vector<float> m_tone; // the tone curve at equal steps of 0..1; empty: none
};
