#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"

#include "colour/profiles/dcp/DcpCameraMatrix.h"
#include "image/core/ImageHeader.h"

#include <QString>

using Parameter = Qv_Tarvik_ImageParameter;

bool Qv_Tarvik_SetUpProfile::readsThroughCameraMatrix(const Parameter& parameter,
                                                      const Qv_ColorProfileIF* cameraMatrix)
{
    return cameraMatrix && parameter.imageType() == Parameter::imageTypeDCP &&
           parameter.imageProfileData().isEmpty() && parameter.imageProfilePath().isEmpty();
}

Qv_ColorProfileIF* Qv_Tarvik_SetUpProfile::imageProfileOf(const Parameter& parameter,
                                                          const Qv_ColorProfileIF* cameraMatrix)
{
    if (!parameter.imageProfileData().isEmpty() || !parameter.imageProfilePath().isEmpty())
        return parameter.openImageProfile();
    if (readsThroughCameraMatrix(parameter, cameraMatrix))
        return Qv_ColorProfileIF::createProfile(*cameraMatrix);
    return nullptr;
}

std::unique_ptr<Qv_ColorProfileIF> Qv_Tarvik_SetUpProfile::cameraMatrixProfile(const ImageHeader& header,
                                                                               const QString& camera)
{
    const QByteArray bytes = DcpCameraMatrix::profileBytes(camera, header.cameraMatrix);
    return std::unique_ptr<Qv_ColorProfileIF>(bytes.isEmpty() ? nullptr
                                                              : Qv_ColorProfileIF::createProfile(bytes));
}
