#pragma once

#include "colour/maths/records/ColourRecords.h"

#include <cstdio>

// Abstract identity profiles written to an open file, which is closed at the end (also on
// failure). white is on the Y = 100 scale and stored divided by 100 as the media white; the
// description (up to 169 bytes) and the copyright notice (up to 79 bytes) are cut to fit.
// Returns 0, 1 when the file could not be written, -108 when memory ran out.
int ICC_Write_NullProfile(FILE* file, const unsigned char* description, XYZCol white, const char* notice);
int ICC_Write_NullXYZProfile(FILE* file, const unsigned char* description, XYZCol white, const char* notice);
