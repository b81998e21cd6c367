#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// The permission bits of a file, -1 when it cannot be read.
inline int fileMode(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The permission bits the creation mask gives a new file.
inline int newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(0666 & ~mask);
}

// A file to save into, in a folder "real", that a save reaches by its own name or through a
// symbolic link (absolute or relative) from a folder "links"; the file exists beforehand with
// the given permission bits, or not at all (mode -1).
class LinkedSaveTarget
{
public:
    // link: "", "absolute" or "relative".
    LinkedSaveTarget(const QString& name, const QString& link, int mode)
    {
        QDir root(m_root.path());
        m_real = root.filePath(QStringLiteral("real/") + name);
        m_path = m_real;
        m_ok = m_root.isValid() && root.mkpath(QStringLiteral("real")) && root.mkpath(QStringLiteral("links"));
        if (m_ok && mode >= 0) {
            QFile f(m_real);
            m_ok = f.open(QIODevice::WriteOnly) && f.write("old") == 3;
            f.close();
            m_ok = m_ok && ::chmod(QFile::encodeName(m_real).constData(), mode_t(mode)) == 0;
        }
        if (m_ok && !link.isEmpty()) {
            m_path = root.filePath(QStringLiteral("links/") + name);
            const QString to = link == QLatin1String("absolute") ? m_real : QStringLiteral("../real/") + name;
            m_ok = ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(m_path).constData()) == 0;
        }
    }

    bool ok() const { return m_ok; }
    // What the test saves to: the file, or the link to it.
    QString path() const { return m_path; }
    // The file the save must end in.
    QString real() const { return m_real; }
    // How many entries the folder holds ("real" or "links"), hidden ones included: a save
    // leaves nothing beside the file or the link.
    int entries(const QString& folder) const
    {
        return QDir(m_root.filePath(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .size();
    }

private:
    QTemporaryDir m_root;
    QString m_real;
    QString m_path;
    bool m_ok = false;
};
