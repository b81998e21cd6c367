#pragma once

// Linear ProPhoto RGB, where a camera profile's hue/sat map and tone curve work.
namespace DcpProPhoto {

// XYZ (D50) to linear ProPhoto RGB.
extern const double fromXyz[3][3];
// Its inverse, computed once on first use by whichever thread comes first.
const double (*toXyz())[3];

} // namespace DcpProPhoto
