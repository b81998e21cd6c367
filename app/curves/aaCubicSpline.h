#pragma once

#include "app/curves/aaCurve.h"

namespace aaAaa {

// A natural cubic spline through four or more points, the parabola through three, the straight
// line through two. Knots must be finite and strictly increasing; otherwise the curve has no
// value anywhere, which isUsable() tells the caller before it evaluates (nothing is printed).
class aaCubicSpline : public aaCurve
{
public:
    explicit aaCubicSpline(const aaSpline& spline);
    ~aaCubicSpline() override;

    // False when the points make no curve: fewer than two, a value that is no finite number,
    // or knots not strictly increasing. getValue() then answers false everywhere.
    bool isUsable() const { return m_usable; }

    bool getValue(double& x, double& y, bool clamp) override;

private:
    void setUp();

    bool m_usable = false;
    // Second derivatives at the knots; absent below four points or when the curve is unusable.
    double* m_second = nullptr;
};

} // namespace aaAaa
