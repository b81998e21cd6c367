#pragma once

#include "app/curves/aaCurve.h"

namespace aaAaa {

// A natural cubic spline through four or more points, the parabola through three, the straight
// line through two. Knots must be strictly increasing; otherwise the curve has no value.
class aaCubicSpline : public aaCurve
{
public:
    explicit aaCubicSpline(const aaSpline& spline);
    ~aaCubicSpline() override;

    bool getValue(double& x, double& y, bool clamp) override;

private:
    void setUp();

    // Second derivatives at the knots; absent below four points or when the set-up failed.
    double* m_second = nullptr;
};

} // namespace aaAaa
