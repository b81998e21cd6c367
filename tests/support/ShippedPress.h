#pragma once

// The program's own CMYK press profile, from the build tree's resources (the test target
// defines TARVIK_BUILD_RESOURCES), whatever TARVIK_RESOURCES says while the tests run.

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QByteArray>
#include <QString>

inline QString shippedPress()
{
    const QByteArray resources = qgetenv("TARVIK_RESOURCES");
    qputenv("TARVIK_RESOURCES", TARVIK_BUILD_RESOURCES);
    const QString shipped = Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csCMYK, true);
    qputenv("TARVIK_RESOURCES", resources);
    return shipped;
}
