#include "app/core/Qv_Tarvik_ProgramLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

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

} // namespace

namespace Qv_Tarvik_ProgramLog {

bool start(const QString& path)
{
    QMutexLocker lock(&logMutex());
    logFile().reset();
    if (path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::unique_ptr<QFile> file(new QFile(path));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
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
