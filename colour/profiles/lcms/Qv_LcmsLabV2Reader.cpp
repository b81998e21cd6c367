#include "colour/profiles/lcms/Qv_LcmsLabV2Reader.h"

#include <cstring>

namespace {

// Only the plain layouts the images give Little CMS: three chunky channels in the machine's
// order, extra channels after them. Any other layout is left to Little CMS.
bool isOurs(cmsUInt32Number type)
{
    return T_COLORSPACE(type) == PT_LabV2 && T_BYTES(type) == 2 && T_CHANNELS(type) == 3 && !T_PLANAR(type) &&
           !T_FLAVOR(type) && !T_ENDIAN16(type) && !T_DOSWAP(type) && !T_SWAPFIRST(type);
}

cmsUInt16Number wordAt(const cmsUInt8Number* p)
{
    cmsUInt16Number w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

cmsUInt8Number* readWords(_cmstransform_struct* transform, cmsUInt16Number values[], cmsUInt8Number* buffer,
                          cmsUInt32Number)
{
    for (int k = 0; k < 3; ++k)
        values[k] = Qv_LcmsLabV2Reader::toVersion4(wordAt(buffer + 2 * k));
    const cmsUInt32Number extra =
        T_EXTRA(cmsGetTransformInputFormat(reinterpret_cast<cmsHTRANSFORM>(transform)));
    return buffer + 2 * (3 + extra);
}

// The floating-point pipelines take CIELab as L* / 100 and (a* + 128) / 255, which for a
// version 2 word is the word / 0xFF00.
cmsUInt8Number* readFloats(_cmstransform_struct* transform, cmsFloat32Number values[], cmsUInt8Number* buffer,
                           cmsUInt32Number)
{
    for (int k = 0; k < 3; ++k)
        values[k] = cmsFloat32Number(double(wordAt(buffer + 2 * k)) / 65280.0);
    const cmsUInt32Number extra =
        T_EXTRA(cmsGetTransformInputFormat(reinterpret_cast<cmsHTRANSFORM>(transform)));
    return buffer + 2 * (3 + extra);
}

cmsFormatter factory(cmsUInt32Number type, cmsFormatterDirection direction, cmsUInt32Number flags)
{
    cmsFormatter formatter;
    formatter.Fmt16 = nullptr;
    if (direction != cmsFormatterInput || !isOurs(type))
        return formatter;
    if (flags & CMS_PACK_FLAGS_FLOAT)
        formatter.FmtFloat = readFloats;
    else
        formatter.Fmt16 = readWords;
    return formatter;
}

} // namespace

Qv_LcmsLabV2Reader::Plugin::Plugin(cmsPluginBase* next)
    : m_formatters{{cmsPluginMagicNumber, 2060, cmsPluginFormattersSig, next}, factory}
{
}
