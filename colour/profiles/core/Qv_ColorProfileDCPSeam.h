#pragma once

#include <QByteArray>
#include <QString>

class Qv_ColorProfileIF;

// The one place where the profile factories hand DNG camera profiles ("IIRC"/"MMCR"/"MMRC" bytes,
// ".dcp" paths, copies of objects whose isDCP() is true) to their implementation.
// Each function returns a new object owned by the caller, or null.
struct Qv_ColorProfileDCPSeam
{
    static Qv_ColorProfileIF* createFromBytes(const QByteArray& bytes);
    static Qv_ColorProfileIF* createFromPath(const QString& path);
    static Qv_ColorProfileIF* createCopy(const Qv_ColorProfileIF& other);
    // The tone curve inside DCP bytes.
    static bool dataCurve(QByteArray& bytes, int* curveCount, int* pointCount, int* bits, bool* flag, void** data,
                          void** data2, void** data3);
    // Rewrites the profile name inside DCP bytes in place.
    static bool setDescription(QByteArray& bytes, const QString& name);
};
