#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/pipeline/Qv_Tarvik_FileReading.h"
#include "app/pipeline/Qv_Tarvik_ProfileInUse.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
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
    // A folder made from raws that no camera profile matched reads each through its camera's
    // standard matrix: it needs no camera profile, and says so.
    const bool byCameraMatrix = raws && _imageType == IP::imageTypeDCP &&
                                _setUp.imageProfilePath().isEmpty() && _setUp.imageProfileData().isEmpty();
    if (byCameraMatrix)
        return fail(tr("The file is a picture, not a camera raw; this hot folder converts camera raws, each through "
                       "its camera's standard matrix: add a hot folder set up for pictures for it."));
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

void Qv_Tarvik_HotfolderWorker::noteCamera(const ImageHeader& header, const Qv_ColorProfileIF* reader)
{
    // The user chose the camera profile for the folder: a raw of another camera is converted,
    // and the status says so, as the image panel does.
    if (takesCameraRaws(_imageType) && reader && reader->isDCP())
        _cameraNote = Qv_Tarvik_ProfileInUse::otherCameraNote(
            *reader, Qv_ColorProfileDCPIF::cameraName(header.make, header.model));
}

bool Qv_Tarvik_HotfolderWorker::readingProfile(const Qv_Tarvik_FileReading& reading,
                                               const Qv_ColorProfileIF** reader)
{
    using Reading = Qv_Tarvik_FileReading;
    *reader = nullptr;
    // Under "Embedded / Default" a file's own profile reads it: one that cannot be used leaves
    // nothing that says what its numbers mean (a default would be a colour space the file denies).
    if (_imageType == IP::imageTypeDefault && !reading.ownFailure().isEmpty())
        return fail(Qv_Tarvik_FileProfile::isDeclared(reading.ownOrigin())
                        ? reading.ownFailure()
                        : tr("The file's own profile cannot be used: %1.").arg(reading.ownFailure()));
    const Qv_ColorProfileIF* setUp = _imageProfile;
    if (!setUp && _imageType == IP::imageTypeDCP && _setUp.imageProfilePath().isEmpty() &&
        _setUp.imageProfileData().isEmpty()) {
        // No camera profile matched the collection's raws: each raw is drawn through its own
        // camera's standard matrix, as the image tab draws it.
        if (!Qv_Tarvik_SetUpProfile::readsThroughCameraMatrix(_setUp, reading.cameraMatrix()))
            return fail(tr("No camera profile was chosen for this hot folder, and the colour matrix of the raw's "
                           "camera (%1) is not known: choose a camera profile in a collection window, delete this "
                           "hot folder and add its folder again from that window.")
                            .arg(reading.camera().isEmpty() ? tr("unnamed", "A camera without a name")
                                                            : reading.camera()));
        setUp = reading.cameraMatrix();
    }
    *reader = readerFor(reading.colorSpace(), reading.ownProfile(), setUp);
    // A profile of another colour space would read the numbers as what they are not: Lab as
    // RGB, three channels as four.
    const Qv_ColorProfileIF* profile = *reader;
    if (profile && _imageType != IP::imageTypeSpectral && !profile->isDCP() &&
        !Reading::fits(profile->dataColorSpace(), reading.colorSpace(), reading.channels()))
        return fail(tr("The hot folder's image profile '%1' does not read this file's pixels (%n channel(s) of "
                       "another colour space): add a hot folder made from a collection of such files for it.",
                       nullptr, reading.channels())
                        .arg(profile->description()));
    return true;
}

const Qv_ColorProfileIF* Qv_Tarvik_HotfolderWorker::readerByChannels(const Qv_ColorProfileIF* own,
                                                                     int channels) const
{
    const Qv_ColorProfileIF::eColorSpace space = channels == 3   ? Qv_ColorProfileIF::csRGB
                                                 : channels == 4 ? Qv_ColorProfileIF::csCMYK
                                                                 : Qv_ColorProfileIF::colorSpaceFromChannels(channels);
    return readerFor(space, own, _imageProfile);
}

const Qv_ColorProfileIF* Qv_Tarvik_HotfolderWorker::readerFor(Qv_ColorProfileIF::eColorSpace space,
                                                              const Qv_ColorProfileIF* own,
                                                              const Qv_ColorProfileIF* setUp) const
{
    Qv_Tarvik_FileReading::Offered offered;
    offered.setUp = setUp;
    offered.rgb = _rgbProfile;
    offered.cmyk = _cmykProfile;
    offered.lab = _labProfile;
    offered.spectral = _xyzProfile;
    return Qv_Tarvik_FileReading::reader(_imageType, space, own, offered);
}
