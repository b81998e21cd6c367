#pragma once

#include "app/Qv_Tarvik_ImageParameter.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QString>

// The profiles an image tab opens anew for each of its jobs (clouds, export); the caller owns
// what it gets.
namespace Qv_Tarvik_ImageMatcherProfiles {

// Null for an empty path.
inline Qv_ColorProfileIF* openProfile(const QString& path)
{
    return path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path);
}

// The image set-up's own profile: from the bytes it keeps when it has them, else from its file.
inline Qv_ColorProfileIF* imageProfileOf(const Qv_Tarvik_ImageParameter& parameter)
{
    return !parameter.imageProfileData().isEmpty() ? Qv_ColorProfileIF::createProfile(parameter.imageProfileData())
                                                   : openProfile(parameter.imageProfilePath());
}

} // namespace Qv_Tarvik_ImageMatcherProfiles
