#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QCoreApplication>
#include <QString>

// How the image panel, the image tab and the hot folders name the profile an image is drawn
// through where it is not the one the file gives: a user who sees a profile named must also see
// that the file did not choose it.
class Qv_Tarvik_ProfileInUse
{
    Q_DECLARE_TR_FUNCTIONS(Qv_Tarvik_ProfileInUse)

public:
    // A default taken for a file that names no colour space of its own.
    static QString assumed(const QString& description);
    // Why an image of `channels` channels that names no colour space has no profile to be read
    // through: the Preferences give defaults for RGB and CMYK images only.
    static QString noDefaultFor(int channels);
    // The collection's image profile, which the set-up puts in place of the one the file gives.
    static QString inPlaceOfOwn(const QString& description);
    // Whether path names the profile a collection takes for images of colour space s that name
    // none of their own: the user's default image profile for that kind, or the default profile
    // of the Preferences.
    static bool isAssumedFor(const QString& path, Qv_ColorProfileIF::eColorSpace s);
    // What is said of a camera profile made for another camera than the raw's (camera, as
    // Qv_ColorProfileDCPIF::cameraName gives it); empty where the profile names no camera, the
    // raw names none, or both name the same one.
    static QString otherCameraNote(const Qv_ColorProfileIF& profile, const QString& camera);
};
