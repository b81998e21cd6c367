/*
 * Fakes the platform layer for tests, answering folder, display-position and display-profile
 * queries from three maps that the test fills in. It registers itself with Qv_ColorProfile_Linux
 * on construction and clears that registration on destruction, and it counts folder queries.
 */
#pragma once

#include "colour/profiles/platform/Qv_ColorPlatformIF.h"
#include "colour/profiles/platform/Qv_ColorProfile_Linux.h"

#include <QMap>
#include <QRect>

// A platform with folders and displays chosen by the test; installed for the test's lifetime.
class FakePlatform : public Qv_ColorPlatformIF
{
public:
    FakePlatform() { Qv_ColorProfile_Linux::setPlatform(this); }
    ~FakePlatform() override { Qv_ColorProfile_Linux::setPlatform(nullptr); }

    QString profileFolder(Qv_ColorProfileIF::eProfileDomain domain) const override
    {
        ++folderLookups;
        // A domain with no folder set gives an empty QString.
        return folders.value(int(domain));
    }
    bool displayAt(const QPoint& globalPos, std::uint32_t* displayId) const override
    {
        // QMap iterates in ascending id order, so where rectangles overlap the lowest id wins;
        // displayId is left untouched on a miss.
        for (auto it = displays.cbegin(); it != displays.cend(); ++it) {
            if (it.value().contains(globalPos)) {
                *displayId = it.key();
                return true;
            }
        }
        return false;
    }
    QString displayProfilePath(std::uint32_t displayId) const override { return displayProfiles.value(displayId); }

    QMap<int, QString> folders;
    QMap<std::uint32_t, QRect> displays;
    QMap<std::uint32_t, QString> displayProfiles;
    // Mutable so that the const profileFolder can count its calls.
    mutable int folderLookups = 0;
};
