#pragma once

#include "colour/profiles/platform/Qv_ColorPlatformIF.h"

// Profile folders: user $XDG_DATA_HOME/icc, local /usr/local/share/color/icc, system
// /usr/share/color/icc. Displays are the QScreens, display 0 the primary one. A display's
// profile comes from colord, else from the X11 root-window property _ICC_PROFILE(_n), which is
// saved to a cache file whose path is returned.
class Qv_ColorPlatform_Linux : public Qv_ColorPlatformIF
{
public:
    QString profileFolder(Qv_ColorProfileIF::eProfileDomain domain) const override;
    bool displayAt(const QPoint& globalPos, std::uint32_t* displayId) const override;
    QString displayProfilePath(std::uint32_t displayId) const override;

private:
    static QString colordProfile(const QString& outputName);
    static QString x11Profile(std::uint32_t displayId);
};
