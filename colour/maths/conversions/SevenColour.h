#pragma once

#include "colour/maths/records/ColourRecords.h"

// Amounts 0..255 of red, yellow, green, cyan, blue, magenta and black, in that order.
struct RYGCBMKCol
{
    float R, Y, G, C, B, M, K;
};

// The same seven amounts under a second name.
struct MCCol
{
    float R, Y, G, C, B, M, K;
};

// Separates RGB 0..255 into the seven colours: black is the common part of the three inks,
// secondaries and primaries what two or one ink add beyond it.
void RGB2RYGCBMK(RGBCol* rgb, RYGCBMKCol* out);
void RGB2RYGCBMK(RGBCol* rgb, MCCol* out);
