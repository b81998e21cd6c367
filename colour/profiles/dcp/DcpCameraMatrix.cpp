#include "colour/profiles/dcp/DcpCameraMatrix.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/dcp/DcpContent.h"
#include "colour/profiles/dcp/DcpWriter.h"

#include <QCoreApplication>

#include <cmath>

namespace {

using C = Qv_ColorimetryIF;

// No camera's matrix comes near this; a larger element is a damaged or hostile value.
constexpr double cLargestElement = 100.0;

// The matrix as the profile bytes hold it: each element in ten-thousandths.
void asWritten(const double m[3][3], double out[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = DcpWriter::matrixNumerator(m[i][j]) / 10000.0;
}

} // namespace

bool DcpCameraMatrix::isUsable(const double xyzToCamera[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(xyzToCamera[i][j]) || std::fabs(xyzToCamera[i][j]) > cLargestElement)
                return false;
    double m[3][3];
    asWritten(xyzToCamera, m);
    // Invertible, judged against the size of its rows: a determinant near 0 for rows of their
    // size would give a camera-to-XYZ matrix of huge elements.
    double scale = 1.0;
    for (const auto& row : m)
        scale *= std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    double inverse[3][3];
    if (!(scale > 0.0) || !(std::fabs(C::det(m)) > 1e-6 * scale) || !C::invert(m, inverse))
        return false;
    // The camera neutral of daylight: a camera sees some of it in every channel.
    const double d65[3] = {0.95047, 1.0, 1.08883};
    double neutral[3];
    C::mult(m, d65, neutral);
    return neutral[0] > 0.0 && neutral[1] > 0.0 && neutral[2] > 0.0;
}

QByteArray DcpCameraMatrix::profileBytes(const QString& camera, const double xyzToCamera[3][3])
{
    if (!isUsable(xyzToCamera))
        return QByteArray();
    DcpContent content;
    content.cameraModel = camera;
    content.profileName = QCoreApplication::translate("DcpCameraMatrix", "%1 standard matrix",
                                                      "Name of a camera profile; %1 is the camera")
                              .arg(camera);
    C::copy(xyzToCamera, content.colorMatrix1);
    content.lightSource1 = C::lightSourceD65;
    return DcpWriter::write(content);
}
