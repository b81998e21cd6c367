#pragma once

#include <QByteArray>

#include <lcms2.h>

// The Little CMS context in which the colour worlds build their transforms. Its rendering
// intents are the default ICC ones without the black-point compensation that Little CMS
// switches on by itself at perceptual and saturation intent into version 4 profiles, in every
// step of a chain whatever intent the chain starts with; the worlds compensate only where they
// are asked to. Its precalculated transforms of 8- and 16-bit pixels of three or four channels
// run through loops of our own that give Little CMS's very values, and the tables of 16-bit
// ones are evaluated on every usable core (LcmsParallelGrid); those of one channel look up the
// exact transform's result for every input word (LcmsOneInputTable).
class Qv_LcmsWorldContext
{
public:
    // Created once per process; safe to call from any thread.
    static cmsContext context();

    // An independent copy of a parsed profile in the world context, tags changed in memory
    // included; null when the profile cannot be copied. The caller closes it.
    static cmsHPROFILE copyProfile(cmsHPROFILE profile);
    // The profile as Little CMS writes it out, tags changed in memory included; empty when
    // it cannot be written.
    static QByteArray profileBytes(cmsHPROFILE profile);
    // A profile parsed from bytes in the world context, or null.
    static cmsHPROFILE openProfile(const char* bytes, unsigned size);

    // An abstract profile in the world context whose one step maps XYZ relative to the D50
    // connection white (Y = 1) to scale * XYZ + offset, component by component. The caller
    // closes it.
    static cmsHPROFILE createPcsStepProfile(const double scale[3], const double offset[3]);

    // True for a Lab-to-Lab colour-space or abstract profile whose tables carry every
    // encodable Lab value to itself (the generic Lab profile, for instance). Such tables stop
    // a* and b* at -128..127 and quantise; the worlds put exactLabProfile() in their place.
    static bool isLabIdentity(cmsHPROFILE profile);
    // exactLabProfile() when the profile is a Lab identity, to be linked in its place; null
    // for any other profile. The caller closes it. The answer is kept under the profile's
    // identity (Qv_ColorProfile_LCMS::identity), so that each profile is tried once; an empty
    // identity keeps nothing.
    static cmsHPROFILE exactLabInPlaceOf(cmsHPROFILE profile, const QByteArray& identity);
    // Little CMS's own Lab profile (D50) in the world context: curves of gamma 1 and no
    // table, so that float transforms carry any Lab value through unchanged. The caller
    // closes it.
    static cmsHPROFILE exactLabProfile();
};
