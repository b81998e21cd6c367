// A reader that writes into the image value instead of a header and pixels.
#include "image/core/ImageReader.h"
#include "image/core/Image.h"
