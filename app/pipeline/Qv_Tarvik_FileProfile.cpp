/*
 * Chooses the profile a loaded file gives its pixels. of() takes the header's embedded ICC bytes
 * first; when they do not open, it records the opener's reason and returns without trying the
 * declared colour space. Without embedded bytes, declaredProfile turns the header's declaration
 * into a profile for grey or colour pixels and sets the origin. Callers then use isDeclared and
 * name to tell declared profiles from embedded ones and to label them in the panels.
 */
#include "app/pipeline/Qv_Tarvik_FileProfile.h"

#include "colour/profiles/lcms/DeclaredProfiles.h"
#include "image/core/Image.h"

#include <QByteArray>

namespace {

using Space = DeclaredColour::Space;

// sRGB's white and primaries (ITU-R BT.709), which a gamma without chromaticities keeps.
const double cSrgbChromaticities[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};

// The profile of what the file declares for pixels of `channels`, with its origin; null where the
// declaration says nothing of such pixels (Adobe RGB of grey ones, anything of inks).
Qv_ColorProfileIF* declaredProfile(const DeclaredColour& declared, int channels,
                                   Qv_Tarvik_FileProfile::Origin* origin)
{
    using Origin = Qv_Tarvik_FileProfile::Origin;
    // Only grey or colour pixels take a declaration; 0 channels (as passed for other kinds) or 4
    // give null and leave the origin as it was.
    if (channels != 1 && channels != 3)
        return nullptr;
    const bool grey = channels == 1;
    switch (declared.space) {
    case Space::None:
        return nullptr;
    case Space::Srgb:
        *origin = Origin::Declared;
        return grey ? DeclaredProfiles::srgbGrey() : Qv_ColorProfileIF::createSRGBProfile();
    // Adobe RGB grey returns before the origin is set, so it stays None and no failure is
    // recorded: the Preferences default applies.
    case Space::AdobeRgb:
        if (grey)
            return nullptr;
        *origin = Origin::DeclaredAdobeRgb;
        return Qv_ColorProfileIF::createAdobeRGBProfile();
    // The origin is set before the profile is made, so a null result here still counts as declared
    // and of() records a failure.
    case Space::Gamma: {
        *origin = Origin::DeclaredGamma;
        if (grey)
            return DeclaredProfiles::grey(declared.gamma);
        // A gamma with no cHRM borrows sRGB's chromaticities; the flag passed on tells
        // DeclaredProfiles whether they are the file's own.
        if (!declared.chromaticities)
            return DeclaredProfiles::rgb(declared.gamma, cSrgbChromaticities, false);
        const double own[8] = {declared.white.x, declared.white.y, declared.red.x,  declared.red.y,
                               declared.green.x, declared.green.y, declared.blue.x, declared.blue.y};
        return DeclaredProfiles::rgb(declared.gamma, own, true);
    }
    }
    return nullptr;
}

} // namespace

Qv_Tarvik_FileProfile Qv_Tarvik_FileProfile::of(const Image& image, int channels)
{
    return of(image.header(), channels);
}

Qv_Tarvik_FileProfile Qv_Tarvik_FileProfile::of(const ImageHeader& header, int channels)
{
    Qv_Tarvik_FileProfile own;
    if (!header.iccProfile.isEmpty()) {
        const QByteArray& bytes = header.iccProfile;
        own.m_origin = Origin::Embedded;
        own.m_profile.reset(Qv_ColorProfileIF::createProfile(bytes));
        // An embedded profile that fails keeps the Embedded origin and leaves m_profile null.
        if (!own.m_profile)
            own.m_failure = Qv_ColorProfileIF::openFailure(bytes);
        return own;
    }
    own.m_profile.reset(declaredProfile(header.declared, channels, &own.m_origin));
    // The default of the Preferences would be a colour space the file denies.
    if (isDeclared(own.m_origin) && !own.m_profile)
        own.m_failure = tr("the colour space the file declares cannot be made into a profile");
    return own;
}

bool Qv_Tarvik_FileProfile::isDeclared(Origin origin)
{
    return origin == Origin::Declared || origin == Origin::DeclaredAdobeRgb ||
           origin == Origin::DeclaredGamma;
}

QString Qv_Tarvik_FileProfile::name(const Qv_ColorProfileIF& profile, Origin origin)
{
    switch (origin) {
    case Origin::Declared:
        // Declared sRGB is named by the pixels' space, since grey files get sRGB's tone curve, not
        // sRGB itself.
        return profile.dataColorSpace() == Qv_ColorProfileIF::csGRAY ? tr("sRGB grey (declared by the file)")
                                                                     : tr("sRGB (declared by the file)");
    case Origin::DeclaredAdobeRgb:
        return tr("Adobe RGB (1998) (declared by the file)");
    case Origin::DeclaredGamma:
        return tr("%1 (declared by the file)").arg(profile.description());
    case Origin::None:
    case Origin::Embedded:
        break;
    }
    // Embedded profiles, and None, are named by the profile's own description.
    return profile.description();
}
