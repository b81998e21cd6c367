#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QMap>

// The tables are function-local statics: C++ builds each exactly once, even when several
// worker threads make the first lookup at the same moment, and never changes it afterwards.

namespace {

const QMap<int, QString>& observerNames()
{
    static const QMap<int, QString> table{
        {0, QStringLiteral("CIE 2\u00B0 (1931)")},
        {1, QStringLiteral("CIE 10\u00B0 (1964)")},
    };
    return table;
}

const QMap<int, QString>& illuminantNames()
{
    static const QMap<int, QString> table = [] {
        QMap<int, QString> t{
            {1, QStringLiteral("CIE D50")},
            {2, QStringLiteral("CIE A")},
            {3, QStringLiteral("CIE D65")},
            {16, QStringLiteral("CIE E")},
            {17, QStringLiteral("CIE D55")},
            {18, QStringLiteral("CIE D75")},
            {19, QStringLiteral("CIE B")},
            {20, QStringLiteral("CIE C")},
        };
        for (int n = 1; n <= 12; ++n)
            t.insert(3 + n, QStringLiteral("CIE F%1").arg(n));
        return t;
    }();
    return table;
}

const QMap<int, double>& illuminantTemperatures()
{
    // Illuminant A is listed at 3000 K like the Exif "standard light A", not at 2856 K.
    static const QMap<int, double> table{
        {1, 5000.0}, {2, 3000.0}, {3, 6500.0}, {17, 5500.0}, {18, 7500.0},
    };
    return table;
}

const QMap<int, double>& lightSourceTemperatures()
{
    static const QMap<int, double> table{
        {23, 5000.0}, {17, 3000.0}, {21, 6500.0}, {20, 5500.0}, {22, 7500.0},
    };
    return table;
}

} // namespace

void Qv_ColorimetryIF::fillObserverNameMap() { observerNames(); }
void Qv_ColorimetryIF::fillIlluminantNameMap() { illuminantNames(); }
void Qv_ColorimetryIF::fillIlluminantTempMap() { illuminantTemperatures(); }
void Qv_ColorimetryIF::fillLightSourceTempMap() { lightSourceTemperatures(); }

QString Qv_ColorimetryIF::observerName(eObserver observer)
{
    return observerNames().value(int(observer));
}

QString Qv_ColorimetryIF::illuminantName(eIlluminant illuminant)
{
    return illuminantNames().value(int(illuminant));
}

double Qv_ColorimetryIF::illuminantTemperature(eIlluminant illuminant)
{
    return illuminantTemperatures().value(int(illuminant), 0.0);
}

double Qv_ColorimetryIF::lightSourceTemperature(eExifLightSource lightSource)
{
    return lightSourceTemperatures().value(int(lightSource), 0.0);
}

int Qv_ColorimetryIF::observerID(eObserver observer)
{
    switch (int(observer)) {
    case 0: return 0;
    case 1: return 1;
    default: return -1;
    }
}

// Positions in the measurement library's illuminant table (E 0, A 1, B 2, C 3, D50 4, D55 5,
// D65 6, D75 7, ...); -1 for a light the table does not hold (the F series here), which its
// callers weigh under no table.
int Qv_ColorimetryIF::spectralWeightID(eIlluminant illuminant)
{
    switch (int(illuminant)) {
    case illuminantE: return 0;
    case illuminantD50: return 4;
    case illuminantA: return 1;
    case illuminantD65: return 6;
    case illuminantD55: return 5;
    case illuminantD75: return 7;
    case illuminantB: return 2;
    case illuminantC: return 3;
    default: return -1;
    }
}
