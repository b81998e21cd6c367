#pragma once

#include "colour/maths/records/ColourRecords.h"

// Options of the white and black normalisation, and the white and black points it finds.
struct DATA_FLAGS
{
    XYZCol white;          // out: the white point established
    XYZCol black;          // out: XYZ of the black patch
    float lightness;       // target L* of the white (scaleWhite)
    float deviceWhite[3];  // target device values of the white patch
    bool relativeToWhite;  // XYZ relative to the white patch (two sets)
    bool uniformScale;     // one factor, the smallest, for X, Y and Z
    bool blackOffset;      // black-point handling with scaleWhite
    bool scaleWhite;       // scale XYZ so that the white reaches the target lightness
    bool stretchLightness; // stretch L*
    bool idealWhite;       // target lightness 100 and two extra white patches (two sets)
    bool presetWhite;      // white patch forced to 249, 249, 249 and L*a*b* (98, 0, 0) (two sets)
    bool mapDeviceWhite;   // device values rescaled towards deviceWhite (two sets)
    bool adaptWhite;       // chromaticities moved so that the white lands on D50's (two sets)
};
