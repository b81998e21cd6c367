#include "app/pipeline/Qv_Tarvik_ProfileInUse.h"

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"

QString Qv_Tarvik_ProfileInUse::assumed(const QString& description)
{
    return tr("%1 (assumed: the file names no colour space)", "A profile in use; %1 is its name").arg(description);
}

QString Qv_Tarvik_ProfileInUse::inPlaceOfOwn(const QString& description)
{
    return tr("%1 (the collection's image profile, in place of the file's own)", "A profile in use; %1 is its name")
        .arg(description);
}

QString Qv_Tarvik_ProfileInUse::otherCameraNote(const Qv_ColorProfileIF& profile, const QString& camera)
{
    const QString made = profile.uniqueCameraModel();
    if (made.isEmpty() || camera.isEmpty() || Qv_ColorProfileDCPIF::isSameCamera(made, camera))
        return QString();
    // The profile stands in for a camera it was not made for: its colours are another camera's.
    return tr("Made for %1, used for a %2 raw", "A camera profile in use; %1 and %2 are cameras").arg(made, camera);
}
