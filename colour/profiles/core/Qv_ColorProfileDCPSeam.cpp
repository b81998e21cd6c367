#include "colour/profiles/core/Qv_ColorProfileDCPSeam.h"

// Until DNG camera profiles are implemented, the factories find none.

Qv_ColorProfileIF* Qv_ColorProfileDCPSeam::createFromBytes(const QByteArray&)
{
    return nullptr;
}

Qv_ColorProfileIF* Qv_ColorProfileDCPSeam::createFromPath(const QString&)
{
    return nullptr;
}

Qv_ColorProfileIF* Qv_ColorProfileDCPSeam::createCopy(const Qv_ColorProfileIF&)
{
    return nullptr;
}

bool Qv_ColorProfileDCPSeam::dataCurve(QByteArray&, int*, int*, int*, bool*, void**, void**, void**)
{
    return false;
}

bool Qv_ColorProfileDCPSeam::setDescription(QByteArray&, const QString&)
{
    return false;
}
