/*
 * Builds, once and on first use, three 65,536-entry float tables of CIELab's f, one per XYZ
 * component, dividing each word by 32768 and by the D50 white's matching component.
 */
#include "colour/profiles/lcms/LcmsXyzWordLab.h"

#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

double labF(double t)
{
    constexpr double delta = 6.0 / 29.0;
    // Above (6/29)^3 the cube root; below it the straight segment, which meets the root there: at
    // t = (6/29)^3 both give 6/29.
    return t > delta * delta * delta ? std::cbrt(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

const std::array<std::vector<float>, 3>& tables()
{
    static const std::array<std::vector<float>, 3> f = [] {
        const cmsCIEXYZ* white = cmsD50_XYZ();
        const double whites[3] = {white->X, white->Y, white->Z};
        std::array<std::vector<float>, 3> table;
        for (std::size_t k = 0; k < 3; ++k) {
            table[k].resize(65536);
            for (int w = 0; w < 65536; ++w)
                table[k][std::size_t(w)] = float(labF(w / 32768.0 / whites[k]));
        }
        return table;
    }();
    return f;
}

} // namespace

// The component must be 0, 1 or 2, and the pointer lives as long as the program.
const float* LcmsXyzWordLab::f(int component)
{
    return tables()[std::size_t(component)].data();
}
