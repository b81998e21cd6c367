#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/pipeline/Qv_Tarvik_ProfileInUse.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "image/core/FileKinds.h"
#include "image/core/ImageHeader.h"
#include "image/raw/RawReader.h"

using IP = Qv_Tarvik_ImageParameter;

bool Qv_Tarvik_HotfolderWorker::takesCameraRaws(int imageType)
{
    return imageType == IP::imageTypeDCP || imageType == IP::imageTypeDCPMono;
}

bool Qv_Tarvik_HotfolderWorker::takesKindOf(const QString& sourcePath)
{
    // A camera's raw and a picture are read through different kinds of profile: either one
    // through the other's gives plainly wrong colours, so the file is refused before it is read.
    const bool raws = takesCameraRaws(_imageType);
    if (FileKinds::of(sourcePath).isCameraRaw() == raws)
        return true;
    if (raws)
        return fail(tr("The file is a picture, not a camera raw; this hot folder converts camera raws through a "
                       "camera profile: add a hot folder set up for pictures for it."));
    // Only a file LibRaw opens is a raw: any other that only counts as one by its name fails as
    // its load does, in its reader's words.
    QString make, model;
    if (!RawReader::camera(sourcePath, make, model))
        return true;
    return fail(tr("The file is a camera raw; this hot folder converts pictures: add a hot folder set up with a "
                   "camera profile for raws."));
}

void Qv_Tarvik_HotfolderWorker::noteCamera(const ImageHeader& header)
{
    // The user chose the camera profile for the folder: a raw of another camera is converted,
    // and the status says so, as the image panel does.
    if (takesCameraRaws(_imageType) && _imageProfile && _imageProfile->isDCP())
        _cameraNote = Qv_Tarvik_ProfileInUse::otherCameraNote(
            *_imageProfile, Qv_ColorProfileDCPIF::cameraName(header.make, header.model));
}
