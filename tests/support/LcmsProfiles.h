#pragma once

// Profiles made by Little CMS that the profile, colour-match and densitometer tests share.

#include "colour/profiles/lcms/LcmsIntentRecords.h"

#include <QByteArray>
#include <QString>

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cmath>
#include <vector>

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

// A matrix/TRC profile with sRGB primaries, D65 white and one gamma for its three curves.
inline cmsHPROFILE rgbWithGamma(double gammaValue, double version)
{
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, gammaValue);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsSetProfileVersion(h, version);
    return h;
}

// The same with gamma 2.2.
inline cmsHPROFILE rgbGamma22(double version)
{
    return rgbWithGamma(2.2, version);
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

// The media white Little CMS's own absolute colorimetric intent scales by for a profile that
// converts into the connection space, as Little CMS shows it: the ratio of a device colour's
// XYZ at absolute over relative intent (into the D50 XYZ profile), times D50, taken at
// whichever of device 0 and device 1 is the lighter (paper, or a display's white). Its
// pipelines run in single precision: where the ratio is the stored 'wtpt' or D50 to within
// that, it is that white exactly. Zeros when Little CMS cannot convert from the profile.
inline cmsCIEXYZ absoluteWhite(cmsHPROFILE profile)
{
    cmsCIEXYZ white{0.0, 0.0, 0.0};
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    const cmsUInt32Number n = cmsChannelsOf(cmsGetColorSpace(profile));
    // Values 0..1 in every colour space (the colour-space field left as "any").
    const cmsUInt32Number device = FLOAT_SH(1) | CHANNELS_SH(n) | BYTES_SH(0);
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
    cmsHTRANSFORM relative =
        cmsCreateTransform(profile, device, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
    cmsHTRANSFORM absolute =
        cmsCreateTransform(profile, device, xyz, TYPE_XYZ_DBL, INTENT_ABSOLUTE_COLORIMETRIC, flags);
    if (relative && absolute && n > 0 && n <= 15) {
        cmsCIEXYZ lightest{0.0, 0.0, 0.0}, atAbsolute{0.0, 0.0, 0.0};
        for (double v : {0.0, 1.0}) {
            double in[15];
            for (cmsUInt32Number k = 0; k < n; ++k)
                in[k] = v;
            cmsCIEXYZ r, a;
            cmsDoTransform(relative, in, &r, 1);
            cmsDoTransform(absolute, in, &a, 1);
            if (r.Y > lightest.Y)
                lightest = r, atAbsolute = a;
        }
        const cmsCIEXYZ* d50 = cmsD50_XYZ();
        if (lightest.X > 0.0 && lightest.Y > 0.0 && lightest.Z > 0.0)
            white = {d50->X * atAbsolute.X / lightest.X, d50->Y * atAbsolute.Y / lightest.Y,
                     d50->Z * atAbsolute.Z / lightest.Z};
        const auto near = [&white](const cmsCIEXYZ& w) {
            return std::abs(white.X / w.X - 1.0) < 1e-4 && std::abs(white.Y / w.Y - 1.0) < 1e-4 &&
                   std::abs(white.Z / w.Z - 1.0) < 1e-4;
        };
        const auto* stored = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag));
        if (stored && near(*stored))
            white = *stored;
        else if (near(*d50))
            white = *d50;
    }
    for (cmsHTRANSFORM t : {relative, absolute})
        if (t)
            cmsDeleteTransform(t);
    cmsCloseProfile(xyz);
    return white;
}

// The black-point compensation Little CMS forces at perceptual and saturation intent into a
// version 4 profile, left out: a context whose four ICC intents link through Little CMS's own
// linker with every compensation flag cleared, as they link between version 2 profiles.
inline cmsPipeline* linkWithoutCompensation(cmsContext context, cmsUInt32Number count,
                                            cmsUInt32Number intents[], cmsHPROFILE profiles[], cmsBool[],
                                            cmsFloat64Number adaptation[], cmsUInt32Number flags)
{
    std::vector<cmsBool> none(count, FALSE);
    return _cmsDefaultICCintents(context, count, intents, profiles, none.data(), adaptation, flags);
}

inline cmsContext uncompensatedContext()
{
    static cmsPluginRenderingIntent intents[4];
    static const cmsContext context = [] {
        LcmsIntentRecords::fill(intents, linkWithoutCompensation, " without compensation", nullptr);
        return cmsCreateContext(&intents[0].base, nullptr);
    }();
    return context;
}

} // namespace lcmsprofiles
