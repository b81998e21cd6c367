#pragma once

#include <QByteArray>
#include <QString>

// A camera profile made from the one colour matrix a raw decoder holds for a camera, for a raw
// whose camera no profile file matches: the matrix from XYZ (D65) to the camera's values, as a
// DNG converter writes it as ColorMatrix1 with CalibrationIlluminant1 D65, without forward
// matrices, tables or a tone curve. It is read back by the reader that reads profile files, so
// the raw is white-balanced and converted as through any camera profile.
namespace DcpCameraMatrix {

// Whether a matrix can stand as a camera's colour matrix as it would be written (four decimals):
// finite elements of a sane size, invertible, and giving the D65 white a positive value in
// every camera channel. An all-zero matrix is a decoder's way of knowing none.
bool isUsable(const double xyzToCamera[3][3]);

// The profile's bytes, named for the camera (UniqueCameraModel and the profile's name); empty
// when the matrix is not usable.
QByteArray profileBytes(const QString& camera, const double xyzToCamera[3][3]);

} // namespace DcpCameraMatrix
