#pragma once

// Profiles made by Little CMS that the profile, colour-match and densitometer tests share.

#include <QByteArray>
#include <QString>

#include <lcms2.h>

namespace lcmsprofiles {

// The profile as file bytes, empty when Little CMS cannot write it; closes the handle.
inline QByteArray toBytes(cmsHPROFILE h)
{
    cmsUInt32Number size = 0;
    QByteArray bytes;
    if (h && cmsSaveProfileToMem(h, nullptr, &size) && size > 0) {
        bytes.resize(int(size));
        if (!cmsSaveProfileToMem(h, bytes.data(), &size))
            bytes.clear();
    }
    if (h)
        cmsCloseProfile(h);
    return bytes;
}

// An RGB device link whose AToB0 is `lut` (3 in, 3 out); frees the pipeline.
inline cmsHPROFILE rgbDeviceLink(cmsPipeline* lut)
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 4.3);
    cmsSetDeviceClass(h, cmsSigLinkClass);
    cmsSetColorSpace(h, cmsSigRgbData);
    cmsSetPCS(h, cmsSigRgbData);
    cmsWriteTag(h, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    return h;
}

// A matrix/TRC profile of D50 white with the given primaries and one gamma for all channels.
inline cmsHPROFILE rgbOfGamma(const cmsCIExyYTRIPLE& primaries, double gamma)
{
    cmsToneCurve* g = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {g, g, g};
    cmsHPROFILE h = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    cmsFreeToneCurve(g);
    return h;
}

// A CMYK printer profile with 16- and 8-bit LUTs (ICC version 2), from Debian's libgs-common.
inline QString ghostscriptCmykPath()
{
    return QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
}

// A matrix/TRC profile with sRGB primaries, D65 white and gamma 2.2.
inline cmsHPROFILE rgbGamma22(double version)
{
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsSetProfileVersion(h, version);
    return h;
}

// Writes AToB0 (device to Lab, a grid of aGrid points sampled by toLab) and BToA0 and BToA1
// (Lab to device, bGrid points sampled by fromLab). Little CMS writes LUTs with curves on both
// sides of the grid.
inline void writeLuts(cmsHPROFILE h, int deviceChannels, int aGrid, cmsSAMPLER16 toLab, int bGrid,
                      cmsSAMPLER16 fromLab)
{
    const cmsUInt32Number n = cmsUInt32Number(deviceChannels);
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, n, 3);
    cmsStage* clutA = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(aGrid), n, 3, nullptr);
    cmsStageSampleCLut16bit(clutA, toLab, nullptr, 0);
    cmsPipelineInsertStage(a2b, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, n, nullptr));
    cmsPipelineInsertStage(a2b, cmsAT_END, clutA);
    cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(h, cmsSigAToB0Tag, a2b);
    cmsPipelineFree(a2b);
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, n);
    cmsStage* clutB = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(bGrid), 3, n, nullptr);
    cmsStageSampleCLut16bit(clutB, fromLab, nullptr, 0);
    cmsPipelineInsertStage(b2a, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(b2a, cmsAT_END, clutB);
    cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocToneCurves(nullptr, n, nullptr));
    cmsWriteTag(h, cmsSigBToA0Tag, b2a);
    cmsWriteTag(h, cmsSigBToA1Tag, b2a);
    cmsPipelineFree(b2a);
}

// A smooth six-colorant printer profile: each pair of inks absorbs one third of the light.
// Holds AToB0, BToA0 and BToA1.
inline cmsHPROFILE sixColour()
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 4.3);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSig6colorData);
    cmsSetPCS(h, cmsSigLabData);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());

    auto toLab = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        const double ink = (in[0] + in[1] + in[2] + in[3] + in[4] + in[5]) / (6.0 * 65535.0);
        out[0] = cmsUInt16Number((1.0 - ink) * 65535.0 + 0.5);
        out[1] = out[2] = 0x8080;
        return TRUE;
    };
    auto fromLab = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        for (int k = 0; k < 6; ++k)
            out[k] = cmsUInt16Number(65535 - in[0]);
        return TRUE;
    };
    writeLuts(h, 6, 2, toLab, 9, fromLab);
    return h;
}

} // namespace lcmsprofiles
