#pragma once

#include "colour/profiles/match/Qv_ColorWorld.h"

#include <lcms2.h>

#include <vector>

// A colour world on Little CMS. Colour arrays and small images go through an exact
// floating-point transform; large images through one precalculated 16-bit transform, built
// at the first such image (XYZ images, being linear light, always take the exact transform). Values reach the transforms in Little CMS's normalised encodings:
// device values 0..1, CIELab as L* / 100 and (a* + 128) / 255, XYZ relative to the D50
// connection white as XYZ (Y = 1) * 32768 / 65535; 16-bit CIELab images carry the ICC
// version 2 encoding (L* 100 = 0xFF00), 16-bit XYZ images 1.0 as 0x8000.
//
// Absolute colorimetric intent is relative colorimetric with the connection-space XYZ
// scaled by the source's over the destination's media white (mediaWhite), as Little CMS
// scales it. A world is used by one thread at a time; it keeps its own copies of the profiles.
class Qv_ColorWorld_LCMS : public Qv_ColorWorld
{
public:
    enum class ImagePath {
        automatic,     // precalculated for images of at least as many pixels as the grid has
                       // nodes, unless the input is XYZ
        floatingPoint, // always the exact transform
        precalculated, // always the 16-bit transform
    };

    // A step between the two profiles on connection-space XYZ (Y = 1, relative to the D50
    // white), component by component: XYZ' = scale * XYZ + offset.
    struct PcsStep {
        double scale[3];
        double offset[3];
    };

    Qv_ColorWorld_LCMS(const Qv_ColorProfileIF* src, const Qv_ColorProfileIF* dst, eRenderingIntent intent);
    // Relative colorimetric with the step between the two profiles.
    Qv_ColorWorld_LCMS(const Qv_ColorProfileIF* src, const Qv_ColorProfileIF* dst, const PcsStep& step);
    ~Qv_ColorWorld_LCMS() override;
    Qv_ColorWorld_LCMS(const Qv_ColorWorld_LCMS&) = delete;
    Qv_ColorWorld_LCMS& operator=(const Qv_ColorWorld_LCMS&) = delete;

    bool isValid() const override;
    bool matchColors(Qv_ColorimetryIF::rgbColor* colors, int count) const override;
    bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::rgbColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::XYZColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::cmykColor* in, Qv_ColorimetryIF::XYZColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::XYZColor* in, Qv_ColorimetryIF::rgbColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::XYZColor* in, Qv_ColorimetryIF::cmykColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::LabColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::cmykColor* in, Qv_ColorimetryIF::LabColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::LabColor* in, Qv_ColorimetryIF::rgbColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::LabColor* in, Qv_ColorimetryIF::cmykColor* out,
                     int count) const override;
    // Beyond the interface: XYZ on to Lab and XYZ profiles (the camera-profile input of a match).
    bool matchColors(const Qv_ColorimetryIF::XYZColor* in, Qv_ColorimetryIF::LabColor* out, int count) const;
    bool matchColors(const Qv_ColorimetryIF::XYZColor* in, Qv_ColorimetryIF::XYZColor* out, int count) const;
    // The images' channels (limited to their colour spaces' counts) must be the channels of
    // the transform; channels beyond the transform's output are set to 0.
    bool matchImage(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst) const override;
    bool matchImagePart(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst, long long imagePixels) const override;

    void setImagePath(ImagePath path) { m_imagePath = path; }
    int inputChannels() const { return m_inputChannels; }
    int outputChannels() const { return m_outputChannels; }

    // 1, 2 and 3 stay; every other value is perceptual.
    static cmsUInt32Number convertRenderingIntent(eRenderingIntent intent);
    // Black-point compensation by the scale c: XYZ' = c * XYZ + (1 - c) * D50, the connection
    // space's D50 (ConnectionWhite).
    static PcsStep blackPointStep(double c);
    // Absolute colorimetric from `source` to `destination`: XYZ' = XYZ * source's media white /
    // destination's media white. False where Little CMS's own absolute intent leaves the scaling
    // out (its components within 0.002 of none, summed: two roundings of one D50), and so the
    // two whites are taken as one.
    static bool absoluteStep(const Qv_ColorProfileIF* source, const Qv_ColorProfileIF* destination,
                             PcsStep* step);
    // The media white absolute colorimetric intent scales by: the stored 'wtpt', or D50 when
    // the profile has none or is a version 2 display profile.
    static void mediaWhite(const Qv_ColorProfileIF* profile, double white[3]);
    // n channels of doubles in Little CMS's normalised encoding.
    static cmsUInt32Number doubleFormat(int channels);
    // The colour space of the values a profile takes in at the start of a transform (output
    // false) or gives out at its end (output true): a device link or abstract profile gives
    // its connection space, any other profile its data colour space either way.
    static cmsColorSpaceSignature spaceOf(cmsHPROFILE profile, bool output);
    // The transform flags that keep Little CMS from pinning white onto white in a
    // precalculated table where the intent is absolute, which it cannot see in the
    // media-white step.
    static cmsUInt32Number whiteFixupFlags(bool absolute);

private:
    struct Precalculated {
        cmsUInt32Number inputFormat;
        cmsUInt32Number outputFormat;
        cmsHTRANSFORM transform;
    };

    void build(const Qv_ColorProfileIF* src, const Qv_ColorProfileIF* dst, cmsUInt32Number intent,
               const PcsStep* step);
    cmsHTRANSFORM createTransform(cmsUInt32Number inputFormat, cmsUInt32Number outputFormat,
                                  cmsUInt32Number flags) const;
    cmsHTRANSFORM precalculated(cmsUInt32Number inputFormat, cmsUInt32Number outputFormat) const;
    long long precalculationNodes() const;
    bool transformColors(const double* in, double* out, int count) const;
    template <typename In, typename Out>
    bool convert(const In* in, Out* out, int count) const;
    bool matchImageFloat(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst) const;
    bool matchImagePrecalculated(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst) const;

    cmsHPROFILE m_profiles[3] = {nullptr, nullptr, nullptr};
    int m_profileCount = 0;
    cmsUInt32Number m_intent = INTENT_PERCEPTUAL;
    bool m_absolute = false;
    cmsHTRANSFORM m_float = nullptr;
    int m_inputChannels = 0;
    int m_outputChannels = 0;
    int m_inputPixelType = PT_ANY;
    int m_outputPixelType = PT_ANY;
    ImagePath m_imagePath = ImagePath::automatic;
    mutable std::vector<Precalculated> m_precalculated;
};
