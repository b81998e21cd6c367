#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/spectral/SpectralViewingConditions.h"

#include <QByteArray>

// The two profiles of the spectral CMM's folder that the program ships, written by the
// spectral profile codec (tools/resource-profiles/make_spectral_profiles writes them into
// resources/spectral/):
// - the default template, a spectral input profile (ICC.2) whose data are 31 reflectance
//   samples, 400 to 700 nm by 10 nm, with spectral viewing conditions of the CIE 1931 2°
//   observer and CIE D50 (both on 380 to 780 nm by 5 nm), unit custom-to-standard and
//   standard-to-custom matrices and the D50 media white, rendering intent absolute;
// - the Lab profile, Little CMS's Lab identity on D50 (curves of gamma 1, no table).
// Both are the same bytes on every run: no dates, no profile identifier.
class SpectralFolderProfiles
{
public:
    static QByteArray reflectanceTemplate();
    static QByteArray labProfile();

    // Viewing conditions of the CIE 1931 2° observer and a CIE illuminant on 380 to 780 nm
    // by 5 nm (illuminantSteps samples of the illuminant over that range; 0 for none), with
    // the D50 white as illuminant and surround XYZ.
    static SpectralViewingConditions viewingConditions(Qv_ColorimetryIF::eIlluminant illuminant,
                                                       int illuminantSteps = 81);
};
