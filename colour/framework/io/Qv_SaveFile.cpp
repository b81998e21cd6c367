#include "colour/framework/io/Qv_SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cstdio>

#include <sys/stat.h>

namespace Qv_SaveFile {

namespace {

constexpr int kMaxLinks = 40; // as the kernel's own limit on a chain of links

// The file a path finally names, so that the replacement goes where the data live and a
// symbolic link stays a link (one that points nowhere names the file it points to).
QString resolvedTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < kMaxLinks && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

} // namespace

Pending::Pending(const QString& path)
{
    if (path.isEmpty())
        return;
    m_target = resolvedTarget(path);
    const QFileInfo target(m_target);
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100 && m_fileName.isEmpty(); ++attempt) {
        QString name = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.');
        for (int k = 0; k < 6; ++k)
            name += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
        // NewOnly creates the file with mode 0666, which the creation mask then narrows.
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            struct stat old;
            if (::stat(QFile::encodeName(m_target).constData(), &old) == 0 && ::fchmod(file.handle(), old.st_mode & 07777) != 0) {
                file.remove();
                return;
            }
            m_fileName = name;
        } else if (!QFileInfo::exists(name)) {
            return; // the folder does not take new files
        }
    }
}

Pending::~Pending()
{
    discard();
}

bool Pending::commit()
{
    if (m_fileName.isEmpty())
        return false;
    if (std::rename(QFile::encodeName(m_fileName).constData(), QFile::encodeName(m_target).constData()) != 0) {
        discard();
        return false;
    }
    m_fileName.clear();
    return true;
}

void Pending::discard()
{
    if (!m_fileName.isEmpty()) {
        QFile::remove(m_fileName);
        m_fileName.clear();
    }
}

bool commit(QSaveFile& file)
{
    if (!file.isOpen())
        return false;
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        file.cancelWriting();
        file.commit(); // closes and removes the temporary file; answers false after the cancel
        return false;
    }
    return file.commit();
}

bool write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return commit(file);
}

} // namespace Qv_SaveFile
