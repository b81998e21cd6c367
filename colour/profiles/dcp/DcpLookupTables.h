#pragma once

#include <cstddef>
#include <vector>

class Qv_GradationCurve;

// Samples of a function on 0..1 at equal steps, read back by linear interpolation. Whole-image
// camera conversions read these in place of evaluating the tone curve and the sRGB value axis
// of the hue/sat map for every pixel; at 4096 steps the result stays within a few hundred
// thousandths of the exact curve.
class UnitIntervalTable
{
public:
    static constexpr int steps = 4096;

    template <typename F> static UnitIntervalTable of(F f)
    {
        UnitIntervalTable t;
        t.m_samples.resize(steps + 1);
        for (int i = 0; i <= steps; ++i)
            t.m_samples[std::size_t(i)] = f(double(i) / steps);
        return t;
    }
    // The tone curve sampled; an empty curve gives an empty table.
    static UnitIntervalTable of(const Qv_GradationCurve& curve);

    bool isEmpty() const { return m_samples.empty(); }

    // x must lie in 0..1 (callers evaluate the exact form elsewhere).
    double at(double x) const
    {
        const double t = x * steps;
        int i = int(t);
        if (i >= steps)
            i = steps - 1;
        const double f = t - i;
        const double* s = m_samples.data() + i;
        return s[0] + (s[1] - s[0]) * f;
    }

private:
    std::vector<double> m_samples;
};

// The sRGB encoding and decoding of 0..1 as tables, built once and shared by all threads.
const UnitIntervalTable& srgbEncodingTable();
const UnitIntervalTable& srgbDecodingTable();
