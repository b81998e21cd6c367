#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QString>

class QImage;
class Qv_ColorImageIF;

// Converts colours and whole colour images from an input to an output profile under a
// rendering intent, including relative colorimetric with black-point compensation (4) and a
// DNG camera profile as input. A match keeps its own copies of the profiles and builds its
// transforms at the first conversion after it was made or changed; it is used by one thread
// at a time. Every factory gives a match; a side whose profile cannot be made stays empty and
// the conversions then give false.
class Qv_ColorMatchIF
{
public:
    // Black-point values: the Y of a profile's black on the Y = 100 scale relative to its
    // media white. Negative values (these two included) mean "estimate from the profile".
    static constexpr double c_blackPointComp_auto = -2.0;
    static constexpr double c_blackPointComp_invalid = -1.0;

    virtual ~Qv_ColorMatchIF() = default;

    virtual const Qv_ColorProfileIF* inputProfile() const = 0;
    virtual const Qv_ColorProfileIF* outputProfile() const = 0;
    virtual Qv_ColorWorldIF::eRenderingIntent renderingIntent() const = 0;
    virtual double blackPointComp_srcY() const = 0;
    virtual double blackPointComp_dstY() const = 0;

    virtual bool matchColors(Qv_ColorimetryIF::rgbColor* colors, int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::rgbColor* out,
                             int count) const = 0;
    // useChad: XYZ relative to the profile's own white instead of D50; useLumi: in cd/m².
    virtual bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::XYZColor* out, int count,
                             bool useChad, bool useLumi) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::XYZColor* in, Qv_ColorimetryIF::rgbColor* out, int count,
                             bool useChad, bool useLumi) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::LabColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::cmykColor* in, Qv_ColorimetryIF::LabColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::LabColor* in, Qv_ColorimetryIF::rgbColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::LabColor* in, Qv_ColorimetryIF::cmykColor* out,
                             int count) const = 0;
    // 32-bit QImages (RGB32, ARGB32) in RGB profiles; dst may be src.
    virtual bool matchImage(const QImage& src, QImage& dst) const = 0;
    // neutral: one camera-neutral value per channel of src for a camera-profile input, or null.
    virtual bool matchImage(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst, const double* neutral) const = 0;
    // The pixels of the whole image whose parts the following matchImage() calls are given:
    // every part then takes the path the whole image takes, exact or precalculated (see
    // Qv_ColorWorldIF::precalculatedImagePixels). 0, the default: each image by its own size.
    virtual void setImagePixels(long long pixels) = 0;

    virtual void setInputProfile(const QString& path) = 0;
    virtual void setInputProfile(const Qv_ColorProfileIF& profile) = 0;
    virtual void setOutputProfile(const QString& path) = 0;
    virtual void setOutputProfile(const Qv_ColorProfileIF& profile) = 0;
    virtual void setRenderingIntent(Qv_ColorWorldIF::eRenderingIntent intent) = 0;
    virtual double temperature() const = 0;
    virtual void setTemperature(double kelvin) = 0;
    virtual bool getInputXYZTag(Qv_ColorProfileIF::eTagID tag, Qv_ColorimetryIF::xyzColor& value) const = 0;
    virtual bool setInputXYZTag(Qv_ColorProfileIF::eTagID tag, const Qv_ColorimetryIF::xyzColor& value) = 0;
    virtual bool getOutputXYZTag(Qv_ColorProfileIF::eTagID tag, Qv_ColorimetryIF::xyzColor& value) const = 0;
    virtual bool setOutputXYZTag(Qv_ColorProfileIF::eTagID tag, const Qv_ColorimetryIF::xyzColor& value) = 0;

    static Qv_ColorMatchIF* createColorMatch();
    static Qv_ColorMatchIF* createColorMatch(const Qv_ColorMatchIF& other);
    static Qv_ColorMatchIF* createColorMatch(const QString& src, const QString& dst,
                                             Qv_ColorWorldIF::eRenderingIntent intent, double srcBlackY,
                                             double dstBlackY);
    static Qv_ColorMatchIF* createColorMatch(const QString& src, const Qv_ColorProfileIF& dst,
                                             Qv_ColorWorldIF::eRenderingIntent intent, double srcBlackY,
                                             double dstBlackY);
    static Qv_ColorMatchIF* createColorMatch(const Qv_ColorProfileIF& src, const QString& dst,
                                             Qv_ColorWorldIF::eRenderingIntent intent, double srcBlackY,
                                             double dstBlackY);
    static Qv_ColorMatchIF* createColorMatch(const Qv_ColorProfileIF& src, const Qv_ColorProfileIF& dst,
                                             Qv_ColorWorldIF::eRenderingIntent intent, double srcBlackY,
                                             double dstBlackY);

    // Developer self-checks: convert known colours through real profiles and print them next
    // to values worked out from matrix-and-gamma models, on the debug output.
    static void test();
    static void testBlackPointCompensation();
};
