#include "app/pipeline/Qv_Tarvik_FileProfile.h"

#include "image/core/Image.h"

#include <QByteArray>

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
        if (!own.m_profile)
            own.m_failure = Qv_ColorProfileIF::openFailure(bytes);
    } else if (header.declaresSrgb && channels == 3) {
        own.m_origin = Origin::Declared;
        own.m_profile.reset(Qv_ColorProfileIF::createSRGBProfile());
        // The default of the Preferences would be a colour space the file denies.
        if (!own.m_profile)
            own.m_failure = tr("the sRGB profile the file declares cannot be made");
    }
    return own;
}

QString Qv_Tarvik_FileProfile::name(const Qv_ColorProfileIF& profile, Origin origin)
{
    return origin == Origin::Declared ? tr("sRGB (declared by the file)") : profile.description();
}
