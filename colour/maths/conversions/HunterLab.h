#pragma once

#include "colour/maths/records/ColourRecords.h"

// Hunter Lab against the given white, XYZ on the Y = 100 scale. Black (Y = 0) is L = a = b = 0.
void XYZ2HunterLab(const XYZCol* xyz, LABCol* lab, const XYZCol* white);
void HunterLab2XYZ(const LABCol* lab, XYZCol* xyz, const XYZCol* white);
