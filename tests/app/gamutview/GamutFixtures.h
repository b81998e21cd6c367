#pragma once

// Profiles for the gamut-view tests, made by Little CMS (or read from Debian's ghostscript
// profiles), and small helpers over the built geometry.

#include "app/gamutview/VertexData.h"
#include "tests/colour/profiles/MatchFixtures.h"

#include <QVector>

#include <lcms2.h>

namespace gamutfixtures {

using matchfixtures::Profile;

inline Profile sRGB()
{
    return matchfixtures::fromLcms(cmsCreate_sRGBProfile());
}

inline Profile labProfile()
{
    return matchfixtures::fromLcms(cmsCreateLab4Profile(nullptr));
}

inline Profile cmykLut()
{
    return Profile(Qv_ColorProfileIF::createProfile(matchfixtures::cmykLutPath()));
}

// Profiles the tables name by a word.
inline Profile named(const QString& name)
{
    if (name == QLatin1String("sRGB"))
        return sRGB();
    if (name == QLatin1String("Lab"))
        return labProfile();
    if (name == QLatin1String("CMYK"))
        return cmykLut();
    if (name == QLatin1String("6CLR"))
        return matchfixtures::sixColourProfile();
    if (name == QLatin1String("GRAY"))
        return matchfixtures::grayProfile();
    if (name == QLatin1String("D65 display"))
        return matchfixtures::v2DisplayD65();
    if (name == QLatin1String("D65 display v4"))
        return matchfixtures::displayD65(4.3);
    return nullptr;
}

// Inverse of the scene placement at scale 1: the Lab a vertex stands for.
inline QVector3D labOf(const VertexData& v)
{
    return QVector3D((v.position.y() + 5.0f) * 10.0f, v.position.x() * 12.8f, -v.position.z() * 12.8f);
}

} // namespace gamutfixtures
