#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <lcms2.h>

#include <cstdint>

class Qv_ColorImageIF;

// How the colour worlds hand the rows of colour images to Little CMS: directly, when the
// layout is one its formatters describe, or through a packed 16-bit row.
class Qv_LcmsImageRows
{
public:
    // The channels that take part in a conversion: the channel count, limited to that of the
    // colour space unless the space is none ('    ').
    static int usableChannels(const Qv_ColorImageIF& image);
    // The full-scale entry: 255, 65535, or 65280 for 16-bit CIELab (L* 100, a* +127.996).
    static double entryScale(const Qv_ColorImageIF& image);
    // The same for samples of the given size (8 or 16 bits) in the given colour space.
    static double entryScale(int bits, Qv_ColorProfileIF::eColorSpace space);

    // The Little CMS format that reads or writes the first n channels of each pixel in place,
    // and the byte shift from a row's first sample to where the formatter starts; false when
    // the layout cannot be described that way. pixelType is the Little CMS colour-space type
    // of the profile side (PT_RGB, PT_CMYK, ...); Little CMS optimises only transforms whose
    // formats name their colour spaces.
    static bool directFormat(const Qv_ColorImageIF& image, int n, int pixelType, cmsUInt32Number& format,
                             long long& shift);
    // The format of a packed row of n 16-bit channels carrying the image's values.
    static cmsUInt32Number packedFormat(const Qv_ColorImageIF& image, int n, int pixelType);
    static void gather(const Qv_ColorImageIF& image, int row, int n, std::uint16_t* out);
    static void scatter(const std::uint16_t* in, Qv_ColorImageIF& image, int row, int n);

    // A row as normalised values (entry / scale) and back, rounded and limited to the entries' range.
    static void readRow(const Qv_ColorImageIF& image, int row, int n, double* out);
    static void writeRow(const double* in, Qv_ColorImageIF& image, int row, int n);

    // Sets channels from first on to 0 in every pixel.
    static void clearChannels(Qv_ColorImageIF& image, int first);
};
