#pragma once

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/pipeline/Qv_Tarvik_AssumedProfiles.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QString>

#include <memory>

// The profiles an image tab opens anew for each of its jobs (clouds, export); the caller owns
// what it gets.
namespace Qv_Tarvik_ImageMatcherProfiles {

// Null for an empty path.
inline Qv_ColorProfileIF* openProfile(const QString& path)
{
    return path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path);
}

using LazyProfile = Qv_Tarvik_LazyProfile;

} // namespace Qv_Tarvik_ImageMatcherProfiles
