#pragma once

// Profiles and spot lists for the densitometer, panel and export tests, made by Little CMS and
// by the spot-list writer of the spot tests. Files go into the given folder.

#include "../../colour/spots/SpotFixtures.h"
#include "tests/colour/profiles/MatchFixtures.h"
#include "tests/support/LcmsProfiles.h"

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

// A version 4 RGB profile whose pure green lies beyond a* -128.
inline QString wideGamut(const QString& dir)
{
    return saveProfile(matchfixtures::wideGamutV4(), dir + QStringLiteral("/wide v4.icc"));
}

// A CMYK printer profile shipped by Debian (libgs-common).
inline QString cmyk()
{
    return lcmsprofiles::ghostscriptCmykPath();
}

// Six inks, each pair taking one third of the light, with a relative-colorimetric table too.
inline QString sixColour(const QString& dir)
{
    cmsHPROFILE h = lcmsprofiles::sixColour();
    cmsWriteTag(h, cmsSigAToB1Tag, cmsReadTag(h, cmsSigAToB0Tag));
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
