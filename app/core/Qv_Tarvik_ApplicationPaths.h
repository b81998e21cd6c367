#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QString>

// Where the program keeps everything it reads and writes. These are the static path functions
// of the application object; they live here, below the windows, so that the image input and
// the other non-window code can use them without the application class.
//
// Paths use "/" and have no trailing slash. A function that finds no location gives the empty
// string, and so does every path built on it (never a folder at the root). Nothing here
// creates a folder or tests that a file exists.
class Qv_Tarvik_ApplicationPaths
{
public:
    // Base folders.
    static QString resourcesDirPath();
    static QString dataDirPath();
    static QString homeDirPath();
    static QString sharedDirPath();
    static QString vendorSharedDirPath();
    static QString desktopDirPath();
    static QString picturesDirPath();
    static QString tempDirPath();

    // Folders inside the data folder.
    static QString curvesDirPath();
    static QString imagesDirPath();
    static QString CGATS_DirPath();
    static QString collectionDirPath();
    static QString spotListDirPath();
    static QString rawConvCacheDirPath();

    // Folders inside the vendor's shared folder.
    static QString illuminantsDirPath();
    static QString observersDirPath();

    // A file name in one of the folders above; empty for an empty name.
    static QString spotListFilePath(const QString& name);
    static QString curvesFilePath(const QString& name);
    static QString imagesFilePath(const QString& name);
    static QString CGATS_FilePath(const QString& name);
    static QString collectionFilePath(const QString& name);

    // The default profile of 'RGB ', 'CMYK' or 'Lab ': the user's setting unless resourceOnly,
    // else (or when that is empty) the built-in profile; empty for any other space. A set path
    // is given also when its file no longer exists: the caller reports that.
    static QString defaultProfilePath(Qv_ColorProfileIF::eColorSpace space, bool resourceOnly);
    // The profile assumed for an 'RGB ' or 'CMYK' image that names no colour space of its own:
    // the user's default image profile of that kind (Preferences, "Default RGB" and "Default
    // CMYK"), else the default profile of that space.
    static QString assumedProfilePath(Qv_ColorProfileIF::eColorSpace space);
    static QString defaultSpectralProfilePath();
    static QString resourceProfileName(Qv_ColorProfileIF::eColorSpace space);
    // The shipped default profiles: resources folder + "/profiles", in the source tree, the
    // build and an install alike.
    static QString shippedProfilesDirPath();
    // A path stored when the shipped profiles lay at the top of the resources folder (the Lab
    // profile as "Generic_Lab_Profile.icc") leads to where that profile lies now; any other path
    // (one whose file exists among them) comes back as it is.
    static QString shippedProfileNowAt(const QString& storedPath);

    // Built-in resources.
    static QString resourceSpotListPath();
    // The spectral CMM's folder among the resources (its template and Lab profile): resources
    // folder + "/spectral".
    static QString spectralProfilesDirPath();
    static QString resourceSpotListName();
    static QString resourceSpectralProfileName();
    static QString resourceRawProfileName();
    static QString defaultRawProfilePath();

    // Identity.
    static QString vendorName();
    static QString productName();
    static QString organisationDomain();
    static QString bundleIdentifier();
    static QString productVersion();

    // The log file of a run.
    static QString logFilePath();
};
