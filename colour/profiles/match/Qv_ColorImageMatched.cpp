/*
 * Makes a new image holding this image's pixels matched into a destination profile. A colour match
 * from the image's own profile to the destination is built at the given intent with automatic
 * black points, optionally given a new output white, and run once into a fresh image of the
 * destination's space.
 */
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"

#include <memory>

Qv_ColorImageIF* Qv_ColorImageIF::createMatched(const Qv_ColorProfileIF& destination,
                                                Qv_ColorWorldIF::eRenderingIntent intent,
                                                const Qv_ColorimetryIF::xyzColor* outputWhite) const
{
    const Qv_ColorProfileIF* source = colorProfile();
    // An image with no profile cannot be matched, so no image is made.
    if (!source)
        return nullptr;
    std::unique_ptr<Qv_ColorMatchIF> match(Qv_ColorMatchIF::createColorMatch(
        *source, destination, intent, Qv_ColorMatchIF::c_blackPointComp_auto, Qv_ColorMatchIF::c_blackPointComp_auto));
    // The white replaces the media white tag of the match's output profile, which also drops any
    // worlds the match had built.
    if (outputWhite)
        match->setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, *outputWhite);
    const Qv_ColorProfileIF::eColorSpace space = destination.dataColorSpace();
    const int channels = Qv_ColorProfileIF::colorChannelsFromSpace(space);
    // Multi-channel destinations always get 8 bits per channel; any other destination keeps this
    // image's bit depth.
    const int bits = Qv_ColorProfileIF::isMultiChannelSpace(space) ? 8 : bitsPerChannel();
    std::unique_ptr<Qv_ColorImageIF> result(createColorImage(width(), height(), space, bits, channels, 0, false));
    // On any failure both the match and the half-made image are freed by their unique_ptrs.
    if (!result || !match->matchImage(*this, *result, nullptr))
        return nullptr;
    // The result carries the destination profile, and release hands its ownership to the caller.
    result->setColorProfile(&destination);
    return result.release();
}
