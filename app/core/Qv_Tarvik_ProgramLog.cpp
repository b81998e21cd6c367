#include "app/core/Qv_Tarvik_ProgramLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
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

// Why no log is kept: which case, the path and the system's error. Put into words only when asked,
// as the start comes before the translators are installed.
struct Failure
{
    enum class Why
    {
        None,
        NoPath,
        Folder,
        NotRegular,
        LinkStays,
        NotOwn,
        Open
    } why = Why::None;
    QString path;
    int error = 0;
};

Failure& lastFailure()
{
    static Failure failure;
    return failure;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString wordsFor(const Failure& f)
{
    const QString path = QDir::toNativeSeparators(f.path);
    QString why;
    switch (f.why) {
    case Failure::Why::None:
        return QString();
    case Failure::Why::NoPath:
        why = QCoreApplication::translate("Qv_Tarvik_ProgramLog", "no place for it is known",
                                          "Why the program keeps no log");
        break;
    case Failure::Why::Folder:
        why = QCoreApplication::translate("Qv_Tarvik_ProgramLog", "its folder '%1' cannot be opened: %2",
                                          "Why the program keeps no log")
                  .arg(path, systemError(f.error));
        break;
    case Failure::Why::NotRegular:
        why = QCoreApplication::translate("Qv_Tarvik_ProgramLog", "'%1' is no regular file",
                                          "Why the program keeps no log")
                  .arg(path);
        break;
    case Failure::Why::LinkStays:
        why = QCoreApplication::translate("Qv_Tarvik_ProgramLog",
                                          "'%1' is a link, and it cannot be moved aside: %2",
                                          "Why the program keeps no log")
                  .arg(path, systemError(f.error));
        break;
    case Failure::Why::NotOwn:
        why =
            QCoreApplication::translate("Qv_Tarvik_ProgramLog",
                                        "'%1' is not a file of this user's own, and it cannot be moved aside",
                                        "Why the program keeps no log")
                .arg(path);
        break;
    case Failure::Why::Open:
        why = QCoreApplication::translate("Qv_Tarvik_ProgramLog", "'%1' cannot be written: %2",
                                          "Why the program keeps no log")
                  .arg(path, systemError(f.error));
        break;
    }
    return QCoreApplication::translate("Qv_Tarvik_ProgramLog",
                                       "This run keeps no log of the hot folders: %1.",
                                       "Why the program keeps no log")
        .arg(why);
}

// Opens a new log as `name` in the folder open as `folder`. The log of the run before, a regular
// file or a link under that name, becomes "name.1" in one rename, in place of the one before it:
// a failure said once is still there after the next start, and never more than two runs are
// kept. Nothing under either name is followed or written through. Where the old log cannot be
// renamed, the new run's lines follow it rather than erase it, where it is the user's own file of
// no other name: in a folder shared by mistake the name may hold a stranger's file, or one a
// stranger linked to a file of the user's. -1, with *failure set, when no log can be opened.
int openRotated(int folder, const QByteArray& name, Failure* failure)
{
    const QByteArray previous = name + ".1";
    struct stat st;
    bool append = false;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            failure->why = Failure::Why::NotRegular;
            return -1;
        }
        if (::renameat(folder, name.constData(), folder, previous.constData()) != 0) {
            if (S_ISLNK(st.st_mode)) {
                failure->why = Failure::Why::LinkStays;
                failure->error = errno;
                return -1;
            }
            append = true;
        }
    } else if (errno != ENOENT) {
        failure->why = Failure::Why::Open;
        failure->error = errno;
        return -1;
    }
    // Not blocking: a FIFO put in the checked file's place meanwhile would hold the start for good;
    // on a regular file it changes nothing.
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_CREAT | O_EXCL);
    const int fd = ::openat(folder, name.constData(), flags, 0666);
    if (fd < 0) {
        failure->why = Failure::Why::Open;
        failure->error = errno;
        return -1;
    }
    // A file made just now is the run's own; one found is judged by what was opened, not by what
    // the name held a moment before.
    if (append &&
        (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1)) {
        ::close(fd);
        failure->why = Failure::Why::NotOwn;
        return -1;
    }
    return fd;
}

// Notes why no log is kept, and says it once.
bool failed(Failure failure)
{
    lastFailure() = std::move(failure);
    qWarning("%s", qPrintable(wordsFor(lastFailure())));
    return false;
}

} // namespace

namespace Qv_Tarvik_ProgramLog {

bool start(const QString& path)
{
    QMutexLocker lock(&logMutex());
    logFile().reset();
    lastFailure() = Failure();
    Failure failure;
    failure.path = path;
    if (path.isEmpty()) {
        failure.why = Failure::Why::NoPath;
        return failed(failure);
    }
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    const int folder =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        failure.why = Failure::Why::Folder;
        failure.error = errno;
        failure.path = info.absolutePath();
        return failed(failure);
    }
    const int fd = openRotated(folder, QFile::encodeName(info.fileName()), &failure);
    ::close(folder);
    if (fd < 0)
        return failed(failure);
    std::unique_ptr<QFile> file(new QFile);
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failure.why = Failure::Why::Open;
        failure.error = EBADF;
        return failed(failure);
    }
    file->write("Welcome to Quorvel Tarvik!\n\n");
    file->flush();
    logFile() = std::move(file);
    return true;
}

QString failure()
{
    QMutexLocker lock(&logMutex());
    return wordsFor(lastFailure());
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
