#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

// The white of the connection space: D50 as Little CMS holds it (X 0.9642, Y 1, Z 0.8249), on
// the Y = 1 scale. A media white set where a profile is to have none of its own, a black-point
// step's fixed point and the Lab of connection-space XYZ all take it, so that between such a
// white and the engine's own no scaling is left.
namespace ConnectionWhite {

Qv_ColorimetryIF::xyzColor d50();

} // namespace ConnectionWhite
