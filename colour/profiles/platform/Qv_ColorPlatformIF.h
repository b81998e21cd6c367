#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QPoint>
#include <QString>

#include <cstdint>

// What the profile layer asks of the operating system. The program uses the Linux
// implementation; tests put their own in its place (Qv_ColorProfile_Linux::setPlatform).
class Qv_ColorPlatformIF
{
public:
    virtual ~Qv_ColorPlatformIF() = default;
    // The profile folder of a domain, without trailing "/"; empty when it does not exist.
    virtual QString profileFolder(Qv_ColorProfileIF::eProfileDomain domain) const = 0;
    // The display that contains a point in global screen coordinates.
    virtual bool displayAt(const QPoint& globalPos, std::uint32_t* displayId) const = 0;
    // The file of the profile assigned to a display; empty when it has none.
    virtual QString displayProfilePath(std::uint32_t displayId) const = 0;
};
