#pragma once

#include <QByteArray>
#include <QString>

// Static access to the ICC profiles compiled into the program.
class Qv_ColorResourceIF
{
public:
    enum eICCProfile : int {
        genericLab = 0,
        genericXYZ = 1,
        adobeRGB1998 = 2,
        sRGB = 3,
        vantorRGB = 4,
        dciP3 = 5,
    };

    // The resource path of a built-in profile; the resource prefix alone for an unknown id.
    static QString ICCProfilePath(eICCProfile id);
    // The profile's bytes; empty for an unknown id.
    static QByteArray ICCProfileBuffer(eICCProfile id);
};
