#pragma once

#include <QByteArray>
#include <QString>

// Edits DNG camera profile bytes in place, in either byte order, without a profile object.
class DcpByteEditor
{
public:
    // Finds the tone curve and hands out a pointer to its first value inside the caller's bytes
    // (made unshared first): pointCount pairs x0, y0, x1, y1, ... of 32-bit floats in the byte
    // order of the bytes, not necessarily aligned (copy them with memcpy). curveCount is 1,
    // bits 32, flag false, second and third null. Every out-parameter may be null. False, with
    // no out-parameter written, when the bytes are no profile or hold no whole tone curve.
    static bool dataDCPCurve(QByteArray& bytes, int* curveCount, int* pointCount, int* bits, bool* flag,
                             void** data, void** second, void** third);

    // Replaces the text of the profile-name entry (an ASCII entry) with the Latin-1 form of the
    // name and its terminating NUL: in place when it fits, else at the end of the bytes. False,
    // with the bytes unchanged, when there is no such entry.
    static bool setDescription(QByteArray& bytes, const QString& name);
};
