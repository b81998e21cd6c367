/*
 * Returns Little CMS's D50 white as an xyzColor, unchanged.
 */
#include "colour/profiles/match/ConnectionWhite.h"

#include <lcms2.h>

Qv_ColorimetryIF::xyzColor ConnectionWhite::d50()
{
    const cmsCIEXYZ* white = cmsD50_XYZ();
    return {white->X, white->Y, white->Z};
}
