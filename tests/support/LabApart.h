#pragma once

#include "colour/maths/records/ColourRecords.h"

#include <QString>

#include <cmath>

// How two Lab values of patch number `patch` differ where any of L*, a*, b* lies `within` or
// further apart (the message a check prints); empty where they agree.
inline QString labApart(int patch, const LABCol& a, const LABCol& b, const QString& other, float within = 1e-4f)
{
    if (std::abs(a.L - b.L) < within && std::abs(a.a - b.a) < within && std::abs(a.b - b.b) < within)
        return QString();
    return QStringLiteral("patch %1: Lab %2 %3 %4, %5 %6 %7 %8")
        .arg(patch)
        .arg(a.L)
        .arg(a.a)
        .arg(a.b)
        .arg(other)
        .arg(b.L)
        .arg(b.a)
        .arg(b.b);
}
