#include "colour/profiles/match/Qv_ColorMatch.h"

using C = Qv_ColorimetryIF;

// Camera values reach XYZ only through the camera profile's own conversion; never through the
// XYZ profile as though they were XYZ already.
bool Qv_ColorMatch::cameraToXYZ(const C::rgbColor*, C::XYZColor*, int) const
{
    return false;
}

bool Qv_ColorMatch::cameraImageToXYZ(const Qv_ColorImageIF&, Qv_ColorImageIF&, const double*) const
{
    return false;
}
