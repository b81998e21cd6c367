/*
 * Test helpers that build ICC profiles in memory with Little CMS and write them to disk: RGB
 * matrix profiles of a chosen device class, a Lab profile, and output profiles of several
 * colorants. Each profile gets an ASCII description tag, which is the text the dialog lists show.
 * Every writer ends in save(), which creates the folder, writes the file and closes the profile
 * handle, so no handle may be used after it is passed to save. userProfileDir gives the folder
 * that initTestCase creates for user profiles.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <lcms2.h>

// Little CMS writes the profiles that the dialog tests list and open.
namespace fixtures {

inline void setDescription(cmsHPROFILE h, const QString& description)
{
    // A text store of one entry; it is freed right after the tag is written, so the tag must not
    // point at it.
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    // toLatin1 turns any character outside Latin-1 into '?', so descriptions should stay plain
    // ASCII.
    cmsMLUsetASCII(mlu, "en", "US", description.toLatin1().constData());
    cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

inline bool save(cmsHPROFILE h, const QString& path)
{
    // Missing parent folders are created first; the result of the profile write alone decides the
    // return value.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool ok = cmsSaveProfileToFile(h, QFile::encodeName(path).constData()) != 0;
    // The handle is closed whether or not the write succeeded.
    cmsCloseProfile(h);
    return ok;
}

// An RGB matrix profile of the given class ('mntr', 'spac', 'scnr', 'prtr').
inline bool writeRGB(const QString& path, const QString& description, cmsProfileClassSignature cls)
{
    // A D65 white point with the familiar sRGB primaries and a single 2.2 gamma curve.
    cmsCIExyY white{0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    // One curve object serves all three channels, and it is freed once the profile has been built
    // from it.
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsSetDeviceClass(h, cls);
    setDescription(h, description);
    return save(h, path);
}

// A Lab identity profile of the colour-space class.
inline bool writeLab(const QString& path, const QString& description)
{
    // A Lab profile whose device class is then set to the colour-space class.
    cmsHPROFILE h = cmsCreateLab4Profile(nullptr);
    cmsSetDeviceClass(h, cmsSigColorSpaceClass);
    setDescription(h, description);
    return save(h, path);
}

// An output profile of `channels` colorants (4 gives 'CMYK', more 'nCLR'): a small grid both ways.
inline bool writePrinter(const QString& path, const QString& description, int channels, bool cmyk = true)
{
    // Indexed by channels − 4, so channels must lie from 4 to 8. Slot 0 is reached only by the
    // final branch below, which handles channels of 4 and up, never for 4 itself.
    static const cmsColorSpaceSignature spaces[] = {cmsSigCmykData, cmsSig5colorData, cmsSig6colorData,
                                                    cmsSig7colorData, cmsSig8colorData};
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    // Four channels give CMYK data unless cmyk is false, which gives the generic four-colour
    // space.
    cmsSetColorSpace(h, channels == 4 && cmyk ? cmsSigCmykData
                        : channels == 4      ? cmsSig4colorData
                                             : spaces[channels - 4]);
    cmsSetPCS(h, cmsSigLabData);
    // A-to-B maps the colorants to three PCS values and B-to-A maps back. Each is one 16-bit CLUT
    // stage with 2 grid points per input, which keeps an 8-channel table at 2^8 entries.
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, cmsUInt32Number(channels), 3);
    cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, cmsUInt32Number(channels), 3, nullptr));
    cmsWriteTag(h, cmsSigAToB0Tag, a2b);
    cmsPipelineFree(a2b);
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, cmsUInt32Number(channels));
    cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 3, cmsUInt32Number(channels), nullptr));
    cmsWriteTag(h, cmsSigBToA0Tag, b2a);
    cmsPipelineFree(b2a);
    // The D50 white as XYZ for the media white-point tag.
    cmsCIEXYZ d50{0.9642, 1.0, 0.8249};
    cmsWriteTag(h, cmsSigMediaWhitePointTag, &d50);
    setDescription(h, description);
    return save(h, path);
}

// The user's profile folder, which the profile lists scan.
inline QString userProfileDir()
{
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    return QString::fromLocal8Bit(data) + QStringLiteral("/icc");
}

} // namespace fixtures
