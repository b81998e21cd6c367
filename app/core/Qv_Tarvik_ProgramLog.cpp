#include "app/core/Qv_Tarvik_ProgramLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

std::unique_ptr<QFile>& logFile()
{
    static std::unique_ptr<QFile> file;
    return file;
}

// Opens a new log as `name` in the folder open as `folder`. The log of the run before, a regular
// file or a link under that name, becomes "name.1" in one rename, in place of the one before it:
// a failure said once is still there after the next start, and never more than two runs are
// kept. Nothing under either name is followed or written through. Where the old log cannot be
// renamed, the new run's lines follow it rather than erase it. -1 when no log can be opened.
int openRotated(int folder, const QByteArray& name)
{
    const QByteArray previous = name + ".1";
    struct stat st;
    bool append = false;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return -1;
        append = ::renameat(folder, name.constData(), folder, previous.constData()) != 0 && S_ISREG(st.st_mode);
    } else if (errno != ENOENT) {
        return -1;
    }
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_EXCL);
    return ::openat(folder, name.constData(), flags, 0666);
}

} // namespace

namespace Qv_Tarvik_ProgramLog {

bool start(const QString& path)
{
    QMutexLocker lock(&logMutex());
    logFile().reset();
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const int fd = openRotated(folder, QFile::encodeName(info.fileName()));
    ::close(folder);
    std::unique_ptr<QFile> file(new QFile);
    if (fd < 0)
        return false;
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    file->write("Welcome to Quorvel Tarvik!\n\n");
    file->flush();
    logFile() = std::move(file);
    return true;
}

void write(const QString& line)
{
    QMutexLocker lock(&logMutex());
    if (!logFile())
        return;
    // One line each, whatever the text holds: a file name may carry a line break.
    QString text = line;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
    logFile()->write((stamp + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
    logFile()->flush();
}

void stop()
{
    QMutexLocker lock(&logMutex());
    logFile().reset();
}

} // namespace Qv_Tarvik_ProgramLog
