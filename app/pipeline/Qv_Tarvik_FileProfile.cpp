#include "app/pipeline/Qv_Tarvik_FileProfile.h"

#include "image/core/Image.h"

#include <QByteArray>
#include <algorithm>

Qv_Tarvik_FileProfile Qv_Tarvik_FileProfile::of(const Image& image, int channels)
{
    Qv_Tarvik_FileProfile own;
    if (image._iccProfile && image._iccProfileSize > 0) {
        const QByteArray bytes(image._iccProfile, int(std::min<quint32>(image._iccProfileSize, 0x7fffffff)));
        own.m_origin = Origin::Embedded;
        own.m_profile.reset(Qv_ColorProfileIF::createProfile(bytes));
        if (!own.m_profile)
            own.m_failure = Qv_ColorProfileIF::openFailure(bytes);
    } else if (image._declaresSrgb && channels == 3) {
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
