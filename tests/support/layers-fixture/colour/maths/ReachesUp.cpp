// A colour library reaching up into the image library.
#include "colour/maths/records/Spectrum.h"
#include "image/core/RawImageIF.h"
