#include "colour/profiles/core/Qv_ColorProfileDCPSeam.h"

#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"

Qv_ColorProfileIF* Qv_ColorProfileDCPSeam::createFromBytes(const QByteArray& bytes)
{
    return Qv_ColorProfileDCP::createProfile(bytes);
}

Qv_ColorProfileIF* Qv_ColorProfileDCPSeam::createFromPath(const QString& path)
{
    return Qv_ColorProfileDCP::createProfile(path);
}

Qv_ColorProfileIF* Qv_ColorProfileDCPSeam::createCopy(const Qv_ColorProfileIF& other)
{
    return Qv_ColorProfileDCP::createProfile(other);
}

bool Qv_ColorProfileDCPSeam::dataCurve(QByteArray& bytes, int* curveCount, int* pointCount, int* bits, bool* flag,
                                       void** data, void** data2, void** data3)
{
    return Qv_ColorProfileDCP::dataDCPCurve(bytes, curveCount, pointCount, bits, flag, data, data2, data3);
}

bool Qv_ColorProfileDCPSeam::setDescription(QByteArray& bytes, const QString& name)
{
    return Qv_ColorProfileDCP::setDescription(bytes, name);
}
