#pragma once

// CIELab's function f of X / Xn, Y / Yn and Z / Zn for every 16-bit XYZ word of Little CMS's
// encoding (value x 32768), relative to its D50 (cmsD50_XYZ): L* = 116 f(Y) - 16,
// a* = 500 (f(X) - f(Y)), b* = 200 (f(Y) - f(Z)). A table per component, made once; a lookup
// in place of a cube root for every pixel of an image.
namespace LcmsXyzWordLab {

// The 65,536 values for component 0 (X), 1 (Y) or 2 (Z).
const float* f(int component);

} // namespace LcmsXyzWordLab
