/*
 * Words the panels show for the profile in use, and a test of whether a path is one of the
 * profiles assumed for files that name no colour space.
 */
#include "app/pipeline/Qv_Tarvik_ProfileInUse.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"

#include <QDir>

QString Qv_Tarvik_ProfileInUse::assumed(const QString& description)
{
    return tr("%1 (assumed: the file names no colour space)", "A profile in use; %1 is its name").arg(description);
}

QString Qv_Tarvik_ProfileInUse::noDefaultFor(int channels)
{
    // %n with the channel count lets the translation choose the plural form.
    return channels == 1 ? tr("no default profile for grey images")
                         : tr("no default profile for images of %n channel(s)", nullptr, channels);
}

QString Qv_Tarvik_ProfileInUse::inPlaceOfOwn(const QString& description)
{
    return tr("%1 (the collection's image profile, in place of the file's own)", "A profile in use; %1 is its name")
        .arg(description);
}

bool Qv_Tarvik_ProfileInUse::isAssumedFor(const QString& path, Qv_ColorProfileIF::eColorSpace s)
{
    if (path.isEmpty())
        return false;
    // Without settings only the application's built-in default path is compared.
    const Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    QString own;
    Qv_ColorProfileIF::eColorSpace preferences = s;
    if (s == Qv_ColorProfileIF::csRGB) {
        own = settings ? settings->defaultImgRGBProfilePath() : QString();
    } else if (s == Qv_ColorProfileIF::csCMYK) {
        own = settings ? settings->defaultImgCMYKProfilePath() : QString();
    } else if (Qv_ColorProfileIF::isMultiChannelSpace(s)) {
        own = settings ? settings->defaultImgMultiChProfilePath() : QString();
        preferences = Qv_ColorProfileIF::csCMYK;
    } else {
        return false;
    }
    // Both sides are cleaned, so "a/./b.icc" and "a/b.icc" match; links are not followed.
    const QString clean = QDir::cleanPath(path);
    return (!own.isEmpty() && QDir::cleanPath(own) == clean) ||
           QDir::cleanPath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(preferences, false)) == clean;
}

QString Qv_Tarvik_ProfileInUse::otherCameraNote(const Qv_ColorProfileIF& profile, const QString& camera)
{
    const QString made = profile.uniqueCameraModel();
    // No note when either camera name is unknown or both name the same camera.
    if (made.isEmpty() || camera.isEmpty() || Qv_ColorProfileDCPIF::isSameCamera(made, camera))
        return QString();
    // The profile stands in for a camera it was not made for: its colours are another camera's.
    return tr("Made for %1, used for a %2 raw", "A camera profile in use; %1 and %2 are cameras").arg(made, camera);
}
