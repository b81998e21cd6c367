/*
 * Locates DNG camera profiles on disk and matches them to cameras. The search folders are the
 * user's application data folder first, then a fixed subfolder under each absolute $XDG_DATA_DIRS
 * entry. Both the full listing and the per-camera lookup walk those folders through
 * DcpProfileFolder, filtering by data colour space. Camera names are compared through one key that
 * drops all whitespace and case-folds, so cameraName, isSameCamera and dcpProfileForCamera agree
 * on when two names are the same.
 */
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"

#include "colour/profiles/dcp/DcpProfileFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
// Case and spacing do not tell camera names apart ("Canon EOS 20D", "CANON EOS20D").
QString cameraKey(const QString& name)
{
    QString key;
    key.reserve(name.size());
    for (const QChar c : name) {
        if (!c.isSpace())
            key += c;
    }
    return key.toCaseFolded();
}
} // namespace

QString Qv_ColorProfileDCPIF::dcpProfileBasePath()
{
    // Only the first standard location is used; it is empty when the platform reports none, and
    // then the user folder is left out of the search.
    const QString data = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).value(0);
    if (data.isEmpty())
        return QString();
    return data + QStringLiteral("/CameraProfiles/");
}

QStringList Qv_ColorProfileDCPIF::dcpProfileSearchFolders()
{
    QStringList folders;
    const QString user = dcpProfileBasePath();
    if (!user.isEmpty())
        folders << QDir::cleanPath(user);
    // An unset or empty variable falls back to the basedir default pair of folders.
    QString dirs = QFile::decodeName(qgetenv("XDG_DATA_DIRS"));
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // A relative entry would depend on the working folder; the basedir rules ignore it.
        if (!dir.startsWith(QLatin1Char('/')))
            continue;
        const QString folder = QDir::cleanPath(dir + QStringLiteral("/rawtherapee/dcpprofiles"));
        // Paths are compared after cleanPath, so "/usr/share/" and "/usr/share" count as one
        // folder; the first occurrence keeps its place in the order.
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

Qv_ColorProfileIF::ProfileList Qv_ColorProfileDCPIF::getDcpProfileList(const std::set<eColorSpace>& spaces)
{
    return DcpProfileFolder::byName(DcpProfileFolder::walk(dcpProfileSearchFolders(), spaces));
}

QString Qv_ColorProfileDCPIF::cameraName(const QString& make, const QString& model)
{
    const QString m = make.simplified();
    const QString n = model.simplified();
    // The maker is dropped when the model already begins with it, judged by key: "CANON" with
    // "Canon EOS20D" gives "Canon EOS20D". An empty maker returns the model as it is.
    if (m.isEmpty() || cameraKey(n).startsWith(cameraKey(m)))
        return n;
    if (n.isEmpty())
        return m;
    return m + QLatin1Char(' ') + n;
}

bool Qv_ColorProfileDCPIF::isSameCamera(const QString& a, const QString& b)
{
    const QString key = cameraKey(a);
    // A name that is empty or only whitespace gives an empty key and never matches, not even
    // another empty name.
    return !key.isEmpty() && key == cameraKey(b);
}

QString Qv_ColorProfileDCPIF::dcpProfileForCamera(const QString& camera, const std::set<eColorSpace>& spaces)
{
    const QString key = cameraKey(camera);
    if (key.isEmpty())
        return QString();
    // The walk yields folders in search order, so the first matching entry wins over later
    // folders.
    for (const DcpProfileFolder::Entry& e : DcpProfileFolder::walk(dcpProfileSearchFolders(), spaces)) {
        if (cameraKey(e.cameraModel) == key)
            return e.path;
    }
    return QString();
}
