/*
 * Works out folder paths from the executable's location or from the TARVIK_RESOURCES variable.
 * contentPath and executableDirPath return an empty string when no application object exists yet,
 * since applicationDirPath needs one.
 */
#include "QvFramework/libQvFramework/QvFrameworkPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString QvFrameworkPaths::contentPath()
{
    if (!QCoreApplication::instance())
        return QString();
    // The ".." stays in this path, and resourcesPath cleans it. Example: an executable in
    // /opt/x/bin gives /opt/x/bin/.., which is cleaned to /opt/x.
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath();
}

QString QvFrameworkPaths::executableDirPath()
{
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationDirPath();
}

QString QvFrameworkPaths::resourcesPath()
{
    const QString fromEnvironment = qEnvironmentVariable("TARVIK_RESOURCES");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(QDir(fromEnvironment).absolutePath());
    const QString content = QDir::cleanPath(contentPath());
    const QString installed = content + QStringLiteral("/share/tarvik");
    const QString buildTree = content + QStringLiteral("/resources");
    // The build-tree folder is chosen only when the installed folder is missing and the build-tree
    // folder is present. If neither exists, the installed path is still returned.
    if (!QFileInfo(installed).isDir() && QFileInfo(buildTree).isDir())
        return buildTree;
    return installed;
}

QString QvFrameworkPaths::firstExisting(const QStringList& relativeCandidates)
{
    const QString resources = resourcesPath();
    QString path;
    for (const QString& candidate : relativeCandidates) {
        path = resources + candidate;
        if (QFileInfo::exists(path))
            return path;
    }
    // An empty candidate list gives an empty string.
    return path;
}
