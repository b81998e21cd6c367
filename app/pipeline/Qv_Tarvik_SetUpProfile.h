#pragma once

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <memory>

struct ImageHeader;
class QString;

// The profile through which an image set-up reads an image's values, for the tab, its export,
// its clouds and the densitometers alike.
namespace Qv_Tarvik_SetUpProfile {

// The bytes the set-up keeps (a profile under edit), else the file it names. A camera-profile
// set-up that names neither reads a raw through the profile made from its camera's standard
// matrix, where the raw has one (cameraMatrix; null where it has none). The caller owns what it
// gets; null where there is none.
Qv_ColorProfileIF* imageProfileOf(const Qv_Tarvik_ImageParameter& parameter,
                                  const Qv_ColorProfileIF* cameraMatrix);

// Whether the set-up reads a raw through its camera's standard matrix: a camera-profile set-up
// that names no profile, for a raw that has one.
bool readsThroughCameraMatrix(const Qv_Tarvik_ImageParameter& parameter,
                              const Qv_ColorProfileIF* cameraMatrix);

// Why a picture cannot be drawn through the working space or the output profile the set-up
// uses, naming the file and the reason, given what opening each gave (null where it did not
// open or is not used); empty where every one used opened or none names a file. Nothing stands
// in for a profile that did not open.
QString unusableProfile(const Qv_Tarvik_ImageParameter& parameter, const Qv_ColorProfileIF* work,
                        const Qv_ColorProfileIF* output);
// The same for the image profile a set-up of a kind that reads every picture through it (not
// "Embedded / Default", not spectral) names by its file, given what opening that file gave.
QString unusableImageProfile(const Qv_Tarvik_ImageParameter& parameter, const Qv_ColorProfileIF* image);

// What is said of a profile file the set-up names that did not open: the file's name and why
// ("printer.icc cannot be used: the profile file cannot be read"), in the tab, the export, the
// densitometer and the collection window's profile panels alike. Empty for an empty path.
QString unusableProfileFile(const QString& path);

// The camera profile made from the colour matrix a raw's header holds for its camera; null
// where the header holds none that can be used.
std::unique_ptr<Qv_ColorProfileIF> cameraMatrixProfile(const ImageHeader& header, const QString& camera);

} // namespace Qv_Tarvik_SetUpProfile
