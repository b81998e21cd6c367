/*
 * Holds the XYZ-to-ProPhoto matrix and inverts it once into a static, returned as a pointer to its
 * rows.
 */
#include "colour/profiles/dcp/DcpProPhoto.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

namespace DcpProPhoto {

const double fromXyz[3][3] = {{1.3457530096, -0.25560312, -0.0510246682},
                              {-0.5444259963, 1.5080962194, 0.0204718467},
                              {0.0, 0.0, 1.2119675456}};

const double (*toXyz())[3]
{
    struct Inverse
    {
        double m[3][3];
        // Inverting in the constructor puts the work under the static's thread-safe
        // initialisation.
        Inverse() { Qv_ColorimetryIF::invert(fromXyz, m); }
    };
    static const Inverse inverse;
    return inverse.m;
}

} // namespace DcpProPhoto
