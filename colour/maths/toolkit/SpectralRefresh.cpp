/*
 * Recomputes every patch's XYZ and Lab from its spectrum, then records XYZ in whichever of the
 * set's two spaces the header describes.
 */
#include "colour/maths/toolkit/SpectralRefresh.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/spectral/SpectralWeighting.h"

void RefreshFromSpectra(CollectData* set, const SPECTRUM* illuminant)
{
    // A null set, or one that counts patches but has no array, is left as it is; an empty set
    // still gets its space relabelled.
    if (!set || (set->count > 0 && !set->patches))
        return;
    const bool lit = illuminant && illuminant->end >= 1;
    for (int i = 0; i < set->count; ++i) {
        G_COLOR& p = set->patches[i];
        if (lit) {
            Spectral2XYZLAB(&p.spectrum, &p.xyz, &p.lab, illuminant, Observers, 0);
        } else {
            // Returning here skips the relabelling below, so the patches before this one keep
            // their new values while the set's spaces stay unchanged.
            if (p.spectrum.step != 10 && p.spectrum.step != 5)
                return;
            Spectral2XYZLAB(&p.spectrum, &p.xyz, &p.lab);
        }
    }
    if (set->measSpace == fourcc("    "))
        set->deviceSpace = fourcc("XYZ ");
    else
        set->measSpace = fourcc("XYZ ");
}
