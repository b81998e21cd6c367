#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QVector>

class Qv_ColorProfileIF;

// Whether Lab colours can be reproduced by one RGB profile: each colour goes from Lab into
// the profile's device values and back with relative colorimetric intent, and counts as in
// gamut when it comes back closer than the delta E threshold. For profiles of any other
// data colour space every colour counts as out of gamut.
class Qv_GamutCheckerIF
{
public:
    static constexpr double c_defaultDeltaE = 3.0;

    virtual ~Qv_GamutCheckerIF() = default;

    virtual bool isInited() const = 0;
    virtual bool isInGamut(const Qv_ColorimetryIF::LabColor& lab) const = 0;
    virtual bool isInGamut(double* lab) const = 0;
    virtual bool isInGamut(double L, double a, double b) const = 0;
    virtual QVector<bool> isInGamut(const QVector<Qv_ColorimetryIF::LabColor>& labs) const = 0;
    // Judges the first min(labs, result) colours; result is left as it was when that fails.
    virtual void isInGamut(const QVector<Qv_ColorimetryIF::LabColor>& labs, QVector<bool>& result) const = 0;
    virtual double threshDeltaE() const = 0;
    virtual void setThreshDeltaE(double threshold) = 0;

    // Never null; isInited tells whether it could be set up. A negative threshold (or NaN)
    // gives c_defaultDeltaE.
    static Qv_GamutCheckerIF* createGamutChecker(const Qv_ColorProfileIF& profile, double threshold);
};
