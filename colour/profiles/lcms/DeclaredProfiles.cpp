/*
 * Builds grey and RGB ICC profiles with Little CMS from a tone curve and a D50 white or the given
 * chromaticities. finish() then writes a description tag into each, serialises the profile to
 * bytes, closes the Little CMS handle and reopens the bytes through createProfile. Every path that
 * fails to make a curve, a profile or bytes returns null.
 */
#include "colour/profiles/lcms/DeclaredProfiles.h"

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/lcms/Qv_LcmsWorldContext.h"

#include <QByteArray>
#include <QString>

#include <lcms2.h>

namespace {

// The profile's description, in the profile itself: what a panel shows of it.
void describe(cmsHPROFILE profile, const QString& text)
{
    // The MLU is allocated without a Little CMS context and with room for one entry.
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    if (!mlu)
        return;
    const QByteArray ascii = text.toLatin1();
    cmsMLUsetASCII(mlu, "en", "US", ascii.constData());
    // cmsWriteTag stores its own copy of the MLU, so freeing it right after is allowed.
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

// The profile as bytes, opened as the program opens any other; takes the handle.
Qv_ColorProfileIF* finish(cmsHPROFILE profile, const QString& description)
{
    if (!profile)
        return nullptr;
    describe(profile, description);
    const QByteArray bytes = Qv_LcmsWorldContext::profileBytes(profile);
    // The handle is closed once the bytes are taken, whether or not they are empty.
    cmsCloseProfile(profile);
    return bytes.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(bytes);
}

// How the decoding exponent is named: 2.2, 1.8, 1.
QString exponentText(double gamma)
{
    // For example, gamma 0.4545 gives "2.2" and gamma 1 gives "1", at 3 significant digits.
    return QString::number(1.0 / gamma, 'g', 3);
}

} // namespace

namespace DeclaredProfiles {

Qv_ColorProfileIF* srgbGrey()
{
    // IEC 61966-2-1: a linear part below 0.04045, above it ((v + 0.055) / 1.055) ^ 2.4.
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    if (!curve)
        return nullptr;
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return finish(profile, QStringLiteral("sRGB tone curve, grey"));
}

Qv_ColorProfileIF* grey(double gamma)
{
    if (!(gamma > 0))
        return nullptr;
    // The curve's exponent is the decoding one; for example, gamma 0.4545 builds a curve of
    // exponent 2.2.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0 / gamma);
    if (!curve)
        return nullptr;
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return finish(profile, QStringLiteral("Grey, gamma %1").arg(exponentText(gamma)));
}

Qv_ColorProfileIF* rgb(double gamma, const double whiteRedGreenBlue[8], bool primariesOfFile)
{
    if (!(gamma > 0))
        return nullptr;
    const double* c = whiteRedGreenBlue;
    // Each chromaticity is given luminance 1.
    const cmsCIExyY white{c[0], c[1], 1.0};
    const cmsCIExyYTRIPLE primaries{{c[2], c[3], 1.0}, {c[4], c[5], 1.0}, {c[6], c[7], 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0 / gamma);
    if (!curve)
        return nullptr;
    // One curve serves all three channels. The profile keeps its own copies in its tags, so the
    // curve is freed once, after the profile is made.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return finish(profile,
                  primariesOfFile
                      ? QStringLiteral("RGB, gamma %1, chromaticities of the file").arg(exponentText(gamma))
                      : QStringLiteral("RGB, gamma %1, sRGB primaries").arg(exponentText(gamma)));
}

} // namespace DeclaredProfiles
