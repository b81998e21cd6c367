#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QString>

class QMutex;
class QStringList;
class Qv_ColorImageIF;
class Qv_ColorProfileIF;

// One fixed transform from a source to a destination profile under one rendering intent,
// applied to arrays of colour records and to whole colour images. Only colour matches make
// worlds; everything else reaches the transforms through them.
//
// Colour records: rgbColor and cmykColor 0..1, XYZColor on the Y = 100 scale, LabColor as
// L*, a*, b*. What the numbers mean is given by the world's two profiles.
class Qv_ColorWorldIF
{
public:
    enum eRenderingIntent : int {
        perceptual = 0,
        relativeColorimetric = 1,
        saturation = 2,
        absoluteColorimetric = 3,
        // Carried out by the colour match; a world refuses it.
        relativeColorimetricBPC = 4,
    };

    static const QString cAdobeCMM;

    virtual ~Qv_ColorWorldIF() = default;

    virtual bool isValid() const = 0;
    virtual bool matchColors(Qv_ColorimetryIF::rgbColor* colors, int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::rgbColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::XYZColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::cmykColor* in, Qv_ColorimetryIF::XYZColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::XYZColor* in, Qv_ColorimetryIF::rgbColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::XYZColor* in, Qv_ColorimetryIF::cmykColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::LabColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::cmykColor* in, Qv_ColorimetryIF::LabColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::LabColor* in, Qv_ColorimetryIF::rgbColor* out,
                             int count) const = 0;
    virtual bool matchColors(const Qv_ColorimetryIF::LabColor* in, Qv_ColorimetryIF::cmykColor* out,
                             int count) const = 0;
    // Images of equal size whose channels cover the colour spaces of the two profiles.
    virtual bool matchImage(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst) const = 0;
    // The same for rows of an image of imagePixels pixels that is converted in parts: each part
    // takes the path the whole image takes (see precalculatedImagePixels), so that the parts
    // give the pixels the whole would, whatever their size.
    virtual bool matchImagePart(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst, long long imagePixels) const = 0;
    // The fewest pixels an image of this many input channels must have to go through the
    // precalculated 16-bit transform rather than the exact one (XYZ images never do). Callers
    // that convert an image in parts keep every part on the side of the whole image, so that
    // the parts give the pixels the whole would.
    static long long precalculatedImagePixels(int inputChannels);

    // A new world owned by the caller, or null: for intent 4, for a missing or non-ICC profile
    // on either side, and for a pair the engine refuses.
    static Qv_ColorWorldIF* createMatchWorld(const Qv_ColorProfileIF* src, const Qv_ColorProfileIF* dst,
                                             eRenderingIntent intent);
    // Choosing a CMM is not supported: false, nothing filled or selected.
    static bool enumCMMs(QStringList* names, QStringList* ids);
    static bool selectCMM(const QString& id);
    static QString selectedCMM();
    // The worlds need no lock: null.
    static QMutex* mutex();
};
