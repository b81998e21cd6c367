#pragma once

// XYZ (paper white 1, 1, 1) to gamma-encoded RGB 0..1 for previews, and back. These are the
// preview's own rough conversions, not colour-managed ones.
void xyz2rgb(double X, double Y, double Z, double& R, double& G, double& B);
void rgb2xyz(double R, double G, double B, double& X, double& Y, double& Z);
