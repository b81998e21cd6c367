/*
 * Fixes the Preferences' default RGB and CMYK profile paths when it is made, and serves the lazily
 * opened profile for a colour space.
 */
#include "app/pipeline/Qv_Tarvik_AssumedProfiles.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"

Qv_Tarvik_AssumedProfiles::Qv_Tarvik_AssumedProfiles()
    : m_rgb(Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::csRGB)),
      m_cmyk(Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::csCMYK))
{
}

// No other colour space has an assumed default.
const Qv_ColorProfileIF* Qv_Tarvik_AssumedProfiles::of(Qv_ColorProfileIF::eColorSpace space) const
{
    if (space == Qv_ColorProfileIF::csRGB)
        return rgb();
    if (space == Qv_ColorProfileIF::csCMYK)
        return cmyk();
    return nullptr;
}

// Only the paths are compared, so answering opens no profile.
bool Qv_Tarvik_AssumedProfiles::isCurrent() const
{
    return m_rgb.path() == Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::csRGB) &&
           m_cmyk.path() == Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::csCMYK);
}
