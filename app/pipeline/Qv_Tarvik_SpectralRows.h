#pragma once

#include "colour/pipeline/Qv_Tarvik_SpectralPixel.h"
#include "image/core/RawImageIF.h"

namespace Qv_Tarvik_SpectralPixel {

// Row y of an image buffer as the spectral weighting reads it; a row without samples where the
// image has no row y or no pixels.
inline SampleRow rowOf(const RawImageIF& image, unsigned y)
{
    if (image.getSampleType() == 0 || y >= image.getHeight())
        return SampleRow();
    return SampleRow{image.getRow8(y), image.getSampleType(), image.getWidth(), image.getChannels()};
}

} // namespace Qv_Tarvik_SpectralPixel
