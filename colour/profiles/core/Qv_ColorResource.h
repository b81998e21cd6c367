#pragma once

#include "colour/profiles/core/Qv_ColorResourceIF.h"

#include <QByteArray>
#include <QString>

class Qv_ColorResource
{
public:
    // The resource prefix of the built-in profiles (case-sensitive).
    static const QString cICCProfileBasePath;

    static QString ICCProfilePath(Qv_ColorResourceIF::eICCProfile id);
    // The whole resource file when the path lies under the prefix; empty otherwise.
    static QByteArray ICCProfileBuffer(const QString& path);
    static QByteArray ICCProfileBuffer(Qv_ColorResourceIF::eICCProfile id);
    // Registers the compiled-in resource set once per process; safe from any thread.
    static void initIfNeeded();
};
