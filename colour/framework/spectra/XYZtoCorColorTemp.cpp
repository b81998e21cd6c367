/*
 * Finds correlated colour temperature by Robertson's method: XYZ to CIE 1960 u, v, then a walk
 * along the table's 31 isotemperature lines.
 */
#include "colour/framework/spectra/Qv_CIEStandardIF.h"

#include "colour/framework/spectra/Qv_RobertsonTables.h"

#include <cmath>

int XYZtoCorColorTemp(const double* XYZ, double* T)
{
    const double X = XYZ[0], Y = XYZ[1], Z = XYZ[2];
    if (X < 1e-20 && Y < 1e-20 && Z < 1e-20)
        return -1;
    const double denom = X + 15.0 * Y + 3.0 * Z;
    if (!(denom > 0.0) || !std::isfinite(denom))
        return -1;
    const double u = 4.0 * X / denom;
    const double v = 6.0 * Y / denom;

    double dPrev = 0.0;
    for (int i = 0; i < 31; ++i) {
        // Signed offset of (u, v) from line i; a sign change between lines i-1 and i brackets the
        // point.
        const double d = (v - uvt[i][1]) - uvt[i][2] * (u - uvt[i][0]);
        if (i > 0 && ((dPrev < 0.0) != (d < 0.0))) {
            const double di = d / std::sqrt(1.0 + uvt[i][2] * uvt[i][2]);
            const double dp = dPrev / std::sqrt(1.0 + uvt[i - 1][2] * uvt[i - 1][2]);
            // Weight from perpendicular distances; reciprocal temperatures are interpolated, then
            // inverted.
            const double p = dp / (dp - di);
            *T = 1.0 / (rt[i - 1] + p * (rt[i] - rt[i - 1]));
            return 0;
        }
        dPrev = d;
    }
    return -1;
}
