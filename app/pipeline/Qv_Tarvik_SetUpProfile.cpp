/*
 * Picks the profile an image set-up reads an image through, and words why a profile file it names
 * cannot serve. imageProfileOf prefers a profile the set-up holds as bytes or names by path, and
 * falls back to a camera-matrix profile only where readsThroughCameraMatrix agrees;
 * cameraMatrixProfile makes that profile from a raw's header. The unusable functions all end in
 * unusableProfileFile, and they report a file only where the set-up uses it and opening it gave
 * null.
 */
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"

#include "colour/profiles/dcp/DcpCameraMatrix.h"
#include "image/core/ImageHeader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

using Parameter = Qv_Tarvik_ImageParameter;

namespace {

// Empty where the profile is not used or did open, so only a used profile that gave null is
// reported by its file.
QString unusable(bool used, const QString& path, const Qv_ColorProfileIF* opened)
{
    if (!used || opened)
        return QString();
    return Qv_Tarvik_SetUpProfile::unusableProfileFile(path);
}

} // namespace

QString Qv_Tarvik_SetUpProfile::unusableProfileFile(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QString why = Qv_ColorProfileIF::openFailure(path);
    // It opens now: it changed again since it was opened.
    if (why.isEmpty())
        why = QCoreApplication::translate("Qv_ColorProfile", "the profile cannot be used");
    return QCoreApplication::translate("Qv_Tarvik_CollectionWindow", "%1 cannot be used: %2",
                                       "Profile panel; %1 is the profile's file, %2 why")
        .arg(QFileInfo(path).fileName(), why);
}

QString Qv_Tarvik_SetUpProfile::unusableProfile(const Parameter& parameter, const Qv_ColorProfileIF* work,
                                                const Qv_ColorProfileIF* output)
{
    // Spot mixes go through the image profile, not the output profile.
    const int out = parameter.outputType();
    // Only output types from outputTypeRGBPrinter through outputTypeMonitor, less the two spot
    // kinds, use the output profile; for any other type a failed output profile goes unreported.
    const bool outputUsed = parameter.useOutputProfile() && out >= Parameter::outputTypeRGBPrinter &&
                            out <= Parameter::outputTypeMonitor && out != Parameter::outputTypeCMYKandSpots &&
                            out != Parameter::outputTypeSpotsOnly;
    const QString workFailure = unusable(parameter.useWorkProfile(), parameter.workProfilePath(), work);
    // The working space is checked first: where both fail, only its failure is reported.
    return !workFailure.isEmpty() ? workFailure : unusable(outputUsed, parameter.outputProfilePath(), output);
}

QString Qv_Tarvik_SetUpProfile::unusableImageProfile(const Parameter& parameter, const Qv_ColorProfileIF* image)
{
    const int type = parameter.imageType();
    // Default and spectral set-ups read no image profile from a file, so a failed one is not
    // reported for them.
    return unusable(type != Parameter::imageTypeDefault && type != Parameter::imageTypeSpectral,
                    parameter.imageProfilePath(), image);
}

bool Qv_Tarvik_SetUpProfile::readsThroughCameraMatrix(const Parameter& parameter,
                                                      const Qv_ColorProfileIF* cameraMatrix)
{
    return cameraMatrix && parameter.imageType() == Parameter::imageTypeDCP &&
           parameter.imageProfileData().isEmpty() && parameter.imageProfilePath().isEmpty();
}

Qv_ColorProfileIF* Qv_Tarvik_SetUpProfile::imageProfileOf(const Parameter& parameter,
                                                          const Qv_ColorProfileIF* cameraMatrix)
{
    // A profile held as bytes or named by path wins over the camera matrix, even where opening it
    // gives null.
    if (!parameter.imageProfileData().isEmpty() || !parameter.imageProfilePath().isEmpty())
        return parameter.openImageProfile();
    if (readsThroughCameraMatrix(parameter, cameraMatrix))
        return Qv_ColorProfileIF::createProfile(*cameraMatrix);
    return nullptr;
}

std::unique_ptr<Qv_ColorProfileIF> Qv_Tarvik_SetUpProfile::cameraMatrixProfile(const ImageHeader& header,
                                                                               const QString& camera)
{
    // Empty bytes mean the header's matrix gives no profile, and null is returned.
    const QByteArray bytes = DcpCameraMatrix::profileBytes(camera, header.cameraMatrix);
    return std::unique_ptr<Qv_ColorProfileIF>(bytes.isEmpty() ? nullptr
                                                              : Qv_ColorProfileIF::createProfile(bytes));
}
