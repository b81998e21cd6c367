/*
 * Builds UnitIntervalTable samples from a gradation curve and makes the two shared sRGB tables,
 * whose function-local statics are initialised once, thread-safely, on first call.
 */
#include "colour/profiles/dcp/DcpLookupTables.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/dcp/Qv_GradationCurve.h"

#include <QVector>

UnitIntervalTable UnitIntervalTable::of(const Qv_GradationCurve& curve)
{
    UnitIntervalTable t;
    QVector<double> samples;
    // steps + 1 samples let at() read s[1] in the last interval.
    curve.fillLut(samples, steps + 1);
    t.m_samples.assign(samples.cbegin(), samples.cend());
    return t;
}

const UnitIntervalTable& srgbEncodingTable()
{
    static const UnitIntervalTable table = UnitIntervalTable::of(Qv_ColorimetryIF::sRGB_Gamma_forward);
    return table;
}

const UnitIntervalTable& srgbDecodingTable()
{
    static const UnitIntervalTable table = UnitIntervalTable::of(Qv_ColorimetryIF::sRGB_Gamma_inverse);
    return table;
}
