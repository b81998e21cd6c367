#pragma once

// Profiles and spot lists for the densitometer, panel and export tests, made by Little CMS and
// by the spot-list writer of the spot tests. Files go into the given folder.

#include "../../colour/spots/SpotFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <lcms2.h>

#include <vector>

namespace densifixture {

inline QString saveProfile(cmsHPROFILE h, const QString& path)
{
    const bool ok = cmsSaveProfileToFile(h, path.toUtf8().constData());
    cmsCloseProfile(h);
    return ok ? path : QString();
}

inline QString srgb(const QString& dir)
{
    return saveProfile(cmsCreate_sRGBProfile(), dir + QStringLiteral("/sRGB test.icc"));
}

inline QString lab(const QString& dir)
{
    return saveProfile(cmsCreateLab4Profile(nullptr), dir + QStringLiteral("/Lab test.icc"));
}

// A CMYK printer profile shipped by Debian (libgs-common).
inline QString cmyk()
{
    return QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
}

// Six inks, each pair taking one third of the light: a smooth multichannel printer profile.
inline QString sixColour(const QString& dir)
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
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 6, 3);
    cmsStage* clutA = cmsStageAllocCLut16bit(nullptr, 2, 6, 3, nullptr);
    cmsStageSampleCLut16bit(clutA, toLab, nullptr, 0);
    cmsPipelineInsertStage(a2b, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, 6, nullptr));
    cmsPipelineInsertStage(a2b, cmsAT_END, clutA);
    cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(h, cmsSigAToB0Tag, a2b);
    cmsWriteTag(h, cmsSigAToB1Tag, a2b);
    cmsPipelineFree(a2b);
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 6);
    cmsStage* clutB = cmsStageAllocCLut16bit(nullptr, 9, 3, 6, nullptr);
    cmsStageSampleCLut16bit(clutB, fromLab, nullptr, 0);
    cmsPipelineInsertStage(b2a, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(b2a, cmsAT_END, clutB);
    cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocToneCurves(nullptr, 6, nullptr));
    cmsWriteTag(h, cmsSigBToA0Tag, b2a);
    cmsWriteTag(h, cmsSigBToA1Tag, b2a);
    cmsPipelineFree(b2a);
    return saveProfile(h, dir + QStringLiteral("/six.icc"));
}

// A spot list of two spots, ORANGE and BLUE, on the short grid of the spot fixtures.
inline bool writeSpotList(const QString& path)
{
    using namespace spotfixture;
    const std::vector<float> tints{0, 25, 50, 75, 100};
    std::vector<G_COLOR> p;
    addRamp(p, "ORANGE", "PAPER_", tints, [](int w) { return 88.0 + w; }, [](int w) { return 10.0 + 12.0 * w; });
    addRamp(p, "ORANGE", "GREY_", tints, flat(45), [](int w) { return 6.0 + 5.0 * w; });
    addRamp(p, "ORANGE", "BLACK_", tints, flat(3), flat(4));
    addRamp(p, "BLUE", "PAPER_", tints, [](int w) { return 88.0 + w; }, [](int w) { return 60.0 - 8.0 * w; });
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeSpotFile(path, p);
}

} // namespace densifixture
