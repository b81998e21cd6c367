#pragma once

#include "app/curves/aaSpline.h"

#include <string>

namespace aaAaa {

// A curve that can be evaluated, built from a record. It keeps its own copy of the record's
// points, so a curve built before an edit goes on answering for the old points: build a fresh
// one for every pass.
class aaCurve
{
public:
    explicit aaCurve(const aaSpline& spline);
    virtual ~aaCurve();
    aaCurve(const aaCurve&) = delete;
    aaCurve& operator=(const aaCurve&) = delete;

    // The value at x, into y. With clamp true and the record's clamp flag set, x is limited to
    // the bounds first (and the limited x written back), and so is the value. False, with y
    // untouched, when the curve has no value there.
    virtual bool getValue(double& x, double& y, bool clamp) = 0;

protected:
    bool limits(bool clamp) const { return clamp && m_clamp; }

    std::string m_name;
    int m_count = 0;
    double* m_x = nullptr;
    double* m_y = nullptr;
    bool m_clamp = false;
    double m_minX = 0.0;
    double m_maxY = 0.0;
    double m_maxX = 0.0;
    double m_minY = 0.0;
};

} // namespace aaAaa
