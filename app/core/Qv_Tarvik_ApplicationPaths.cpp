/*
 * Works out the folders and files the program reads and writes. Most start from a Qt standard
 * location, taking its first non-empty entry, and add a fixed subfolder or file name; the
 * resources folder comes from an environment variable or from beside the executable. Profile
 * defaults prefer paths from the settings, when a settings instance exists, and fall back to
 * profiles shipped with the resources. Any path built on an empty base or name stays empty, so a
 * caller gets an empty string and never a path like /curves at the file-system root.
 */
#include "app/core/Qv_Tarvik_ApplicationPaths.h"

#include "app/core/Qv_Tarvik_Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Standard locations can list several folders, highest priority first; the first non-empty one is
// cleaned of doubled separators and "." and ".." parts, and an empty string stands for none.
QString firstLocation(QStandardPaths::StandardLocation location)
{
    const QStringList all = QStandardPaths::standardLocations(location);
    for (const QString& path : all) {
        if (!path.isEmpty())
            return QDir::cleanPath(path);
    }
    return QString();
}

// A folder or file below a base; empty when the base or the name is empty.
QString below(const QString& base, const QString& name)
{
    if (base.isEmpty() || name.isEmpty())
        return QString();
    return base + QLatin1Char('/') + name;
}

} // namespace

QString Qv_Tarvik_ApplicationPaths::resourcesDirPath()
{
    // A set environment variable wins over everything else; a relative value is made absolute
    // against the current working directory.
    const QString fromEnvironment = qEnvironmentVariable("TARVIK_RESOURCES");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(QDir(fromEnvironment).absolutePath());

    // With no application object the program folder cannot be asked for, so no resources folder is
    // given.
    if (!QCoreApplication::instance())
        return QString();
    const QString programDir = QCoreApplication::applicationDirPath();
    if (programDir.isEmpty())
        return QString();
    // An installed program finds its data under <prefix>/share; one run from the build tree
    // finds the resources folder the build fills beside it.
    const QString installed = QDir::cleanPath(programDir + QStringLiteral("/../share/tarvik"));
    const QString buildTree = QDir::cleanPath(programDir + QStringLiteral("/../resources"));
    if (QFileInfo(installed).isDir())
        return installed;
    if (QFileInfo(buildTree).isDir())
        return buildTree;
    // When neither folder exists the installed location is still returned, so callers must check
    // what is below it.
    return installed;
}

QString Qv_Tarvik_ApplicationPaths::dataDirPath()
{
    // Qt builds this folder from the organisation and application names set on the application.
    return firstLocation(QStandardPaths::AppDataLocation);
}

QString Qv_Tarvik_ApplicationPaths::homeDirPath()
{
    return firstLocation(QStandardPaths::HomeLocation);
}

QString Qv_Tarvik_ApplicationPaths::sharedDirPath()
{
    // Data shared by the maker's programs stays in the user's own data folder: never a folder
    // that other users can write to.
    return firstLocation(QStandardPaths::GenericDataLocation);
}

QString Qv_Tarvik_ApplicationPaths::vendorSharedDirPath()
{
    // The vendor's subfolder of the shared data folder; empty whenever the shared folder is.
    return below(sharedDirPath(), vendorName());
}

QString Qv_Tarvik_ApplicationPaths::desktopDirPath()
{
    return firstLocation(QStandardPaths::DesktopLocation);
}

QString Qv_Tarvik_ApplicationPaths::picturesDirPath()
{
    return firstLocation(QStandardPaths::PicturesLocation);
}

QString Qv_Tarvik_ApplicationPaths::tempDirPath()
{
    return firstLocation(QStandardPaths::TempLocation);
}

QString Qv_Tarvik_ApplicationPaths::curvesDirPath()
{
    return below(dataDirPath(), QStringLiteral("curves"));
}

QString Qv_Tarvik_ApplicationPaths::imagesDirPath()
{
    return below(dataDirPath(), QStringLiteral("images"));
}

QString Qv_Tarvik_ApplicationPaths::CGATS_DirPath()
{
    return below(dataDirPath(), QStringLiteral("CGATS files"));
}

QString Qv_Tarvik_ApplicationPaths::collectionDirPath()
{
    return below(dataDirPath(), QStringLiteral("collections"));
}

QString Qv_Tarvik_ApplicationPaths::spotListDirPath()
{
    return below(dataDirPath(), QStringLiteral("spotLists"));
}

QString Qv_Tarvik_ApplicationPaths::rawConvCacheDirPath()
{
    return below(dataDirPath(), QStringLiteral("rawConvCache"));
}

QString Qv_Tarvik_ApplicationPaths::illuminantsDirPath()
{
    return below(vendorSharedDirPath(), QStringLiteral("illuminants"));
}

QString Qv_Tarvik_ApplicationPaths::observersDirPath()
{
    return below(vendorSharedDirPath(), QStringLiteral("observers"));
}

QString Qv_Tarvik_ApplicationPaths::spotListFilePath(const QString& name)
{
    return below(spotListDirPath(), name);
}

QString Qv_Tarvik_ApplicationPaths::curvesFilePath(const QString& name)
{
    return below(curvesDirPath(), name);
}

QString Qv_Tarvik_ApplicationPaths::imagesFilePath(const QString& name)
{
    return below(imagesDirPath(), name);
}

QString Qv_Tarvik_ApplicationPaths::CGATS_FilePath(const QString& name)
{
    return below(CGATS_DirPath(), name);
}

QString Qv_Tarvik_ApplicationPaths::collectionFilePath(const QString& name)
{
    return below(collectionDirPath(), name);
}

QString Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::eColorSpace space, bool resourceOnly)
{
    QString path;
    // With resourceOnly the settings are skipped and only the shipped profile is given.
    if (!resourceOnly) {
        if (Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance()) {
            // Only CMYK, RGB and Lab have a setting; any other space, or an empty setting, goes to
            // the shipped name, which is empty for spaces other than these three, so below() then
            // returns an empty path.
            if (space == Qv_ColorProfileIF::csCMYK)
                path = settings->defaultCMYKProfilePath();
            else if (space == Qv_ColorProfileIF::csRGB)
                path = settings->defaultRGBProfilePath();
            else if (space == Qv_ColorProfileIF::csLab)
                path = settings->defaultLabProfilePath();
        }
    }
    if (path.isEmpty())
        path = below(shippedProfilesDirPath(), resourceProfileName(space));
    return path;
}

QString Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::eColorSpace space)
{
    QString path;
    // Image defaults exist only for RGB and CMYK; Lab and other spaces, or an empty image setting,
    // take defaultProfilePath with settings, so Lab gives the settings' Lab default or else the
    // shipped Lab profile.
    if (Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance()) {
        if (space == Qv_ColorProfileIF::csRGB)
            path = settings->defaultImgRGBProfilePath();
        else if (space == Qv_ColorProfileIF::csCMYK)
            path = settings->defaultImgCMYKProfilePath();
    }
    return path.isEmpty() ? defaultProfilePath(space, false) : path;
}

QString Qv_Tarvik_ApplicationPaths::defaultSpectralProfilePath()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    const QString path = settings ? settings->spectralProfilePath() : QString();
    // The shipped spectral profile lies at the top of the resources folder, not in its profiles
    // subfolder.
    return path.isEmpty() ? below(resourcesDirPath(), resourceSpectralProfileName()) : path;
}

QString Qv_Tarvik_ApplicationPaths::resourceProfileName(Qv_ColorProfileIF::eColorSpace space)
{
    switch (space) {
    case Qv_ColorProfileIF::csCMYK:
        return QStringLiteral("ISOcoated_v2_qvr.ICC");
    case Qv_ColorProfileIF::csRGB:
        return QStringLiteral("AdobeRGB1998.icc");
    case Qv_ColorProfileIF::csLab:
        return QStringLiteral("Generic Lab Profile.icc");
    default:
        return QString();
    }
}

QString Qv_Tarvik_ApplicationPaths::shippedProfilesDirPath()
{
    return below(resourcesDirPath(), QStringLiteral("profiles"));
}

// Maps a stored path naming a missing file directly inside the resources folder to the same
// shipped profile in its profiles subfolder: a missing <resources>/Generic_Lab_Profile.icc becomes
// <resources>/profiles/ followed by the Lab resource name.
QString Qv_Tarvik_ApplicationPaths::shippedProfileNowAt(const QString& storedPath)
{
    const QFileInfo stored(storedPath);
    const QString resources = resourcesDirPath();
    // The stored path is kept when it is empty, no resources folder is known, its file still
    // exists, or its folder is not the resources folder itself; both sides are cleaned paths, so a
    // doubled separator or a ".." part does not block the match.
    if (storedPath.isEmpty() || resources.isEmpty() || stored.exists() ||
        QDir::cleanPath(stored.absolutePath()) != resources)
        return storedPath;
    const QString name = stored.fileName();
    const QString now = name == QLatin1String("Generic_Lab_Profile.icc") ? resourceProfileName(Qv_ColorProfileIF::csLab)
                                                                          : name;
    // Only names of shipped profiles are moved; any other file name keeps its stored path.
    for (const auto space : {Qv_ColorProfileIF::csRGB, Qv_ColorProfileIF::csCMYK, Qv_ColorProfileIF::csLab})
        if (now == resourceProfileName(space))
            return below(shippedProfilesDirPath(), now);
    return storedPath;
}

QString Qv_Tarvik_ApplicationPaths::resourceSpotListPath()
{
    // The shipped spot list lies at the top of the resources folder; empty when that folder is
    // unknown.
    return below(resourcesDirPath(), resourceSpotListName());
}

QString Qv_Tarvik_ApplicationPaths::spectralProfilesDirPath()
{
    return below(resourcesDirPath(), QStringLiteral("spectral"));
}

QString Qv_Tarvik_ApplicationPaths::resourceSpotListName()
{
    return QStringLiteral("Spots.CIE");
}

QString Qv_Tarvik_ApplicationPaths::resourceSpectralProfileName()
{
    return QStringLiteral("Vrx.icc");
}

QString Qv_Tarvik_ApplicationPaths::resourceRawProfileName()
{
    return QStringLiteral("CameraRawProfile.icc");
}

QString Qv_Tarvik_ApplicationPaths::defaultRawProfilePath()
{
    return below(resourcesDirPath(), resourceRawProfileName());
}

QString Qv_Tarvik_ApplicationPaths::vendorName()
{
    return QStringLiteral("Quorvel");
}

QString Qv_Tarvik_ApplicationPaths::productName()
{
    return QStringLiteral("Tarvik");
}

QString Qv_Tarvik_ApplicationPaths::organisationDomain()
{
    return QStringLiteral("quorvel.com");
}

QString Qv_Tarvik_ApplicationPaths::bundleIdentifier()
{
    return QStringLiteral("com.quorvel.") + productName();
}

QString Qv_Tarvik_ApplicationPaths::productVersion()
{
    return QStringLiteral("2.1.0");
}

// The log lies directly in the shared data folder, not in the vendor's subfolder.
QString Qv_Tarvik_ApplicationPaths::logFilePath()
{
    return below(sharedDirPath(), QStringLiteral("Quorvel_Tarvik.log"));
}
