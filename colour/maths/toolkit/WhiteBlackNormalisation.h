#pragma once

#include "colour/maths/toolkit/DataFlags.h"

class CollectData;

// White and black normalisation of measured charts. Each routine first finds the white patch
// (RGB and other spaces: the lightest; CMY and CMYK: the last without ink), the black patch
// (RGB: the darkest; CMY: the first of most ink; CMYK: the darkest of one set, the patch of most
// ink of a pair) and the brightest patch; a pair takes device values from ref and lightness from
// meas and passes over patches whose measured control tag begins with 'I'. The white point
// established goes to flags->white, the black patch's XYZ to flags->black.
// Statuses: -32765 for a device space the search does not handle, -32766 for a set without
// XYZ or Lab, -32767 for a pair of different counts, -32756 for a white or black point the
// normalisation cannot divide by. Empty sets are left unchanged.

// One set: scaleWhite (with uniformScale and blackOffset), else stretchLightness.
short LinData(CollectData** set, DATA_FLAGS* flags);

// A pair: the first mode set of adaptWhite, relativeToWhite, scaleWhite (with uniformScale,
// blackOffset, idealWhite, presetWhite, mapDeviceWhite) and stretchLightness normalises meas.
short LinData(CollectData** ref, CollectData** meas, DATA_FLAGS* flags);

// A pair: meas relative to its white patch, the device values of both sets scaled so that the
// white patch reaches flags->deviceWhite.
short LinData_neutral(CollectData** ref, CollectData** meas, DATA_FLAGS* flags);
