#pragma once

#include <lcms2.h>

// Pixel formats whose samples Little CMS hands to a pipeline as they stand in memory, so that
// code of our own can take them in place of its formatters.
namespace Qv_LcmsPlainFormats {

// Plain packed samples: no planes, extra channels, swaps, reversed flavour or byte swap.
inline bool plain(cmsUInt32Number format)
{
    return T_PLANAR(format) == 0 && T_EXTRA(format) == 0 && T_DOSWAP(format) == 0 &&
           T_SWAPFIRST(format) == 0 && T_FLAVOR(format) == 0 && T_ENDIAN16(format) == 0 &&
           T_PREMUL(format) == 0;
}

// 8- or 16-bit samples, of packed pixels in any order of channels, extra channels included, of
// a space Little CMS reads as they are (the Lab and XYZ encodings get conversions of their own
// in some formatters).
inline bool storedIntegers(cmsUInt32Number format)
{
    const cmsUInt32Number space = T_COLORSPACE(format);
    return T_PLANAR(format) == 0 && T_FLAVOR(format) == 0 && T_ENDIAN16(format) == 0 &&
           T_PREMUL(format) == 0 && T_FLOAT(format) == 0 && (T_BYTES(format) == 1 || T_BYTES(format) == 2) &&
           space != PT_Lab && space != PT_LabV2 && space != PT_XYZ && space != PT_YUV && space != PT_YCbCr;
}

// Such 16-bit samples, plain packed.
inline bool plainWords(cmsUInt32Number format)
{
    return storedIntegers(format) && plain(format) && T_BYTES(format) == 2;
}

// Doubles of no particular space (ink spaces are scaled to 0..100 by Little CMS).
inline bool plainDoubles(cmsUInt32Number format)
{
    return plain(format) && T_FLOAT(format) == 1 && T_BYTES(format) == 0 && T_COLORSPACE(format) == PT_ANY;
}

} // namespace Qv_LcmsPlainFormats
