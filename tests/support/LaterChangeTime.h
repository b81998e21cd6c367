#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Waits until a change made now in `folder` would be stamped with a later change time than
// `than`. The kernel stamps file times from a coarse clock (a tick of 4 ms on Debian 12's kernel),
// so two writes a few microseconds apart usually share one change time; a test that models a
// change coming after a reading waits for the next tick, as a real change that late lands in it.
// False when no later time came within `withinMs`.
inline bool waitForLaterChangeTime(const QString& folder, const timespec& than, int withinMs = 2000)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.later-change-time"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QElapsedTimer waited;
    waited.start();
    bool later = false;
    while (!later && waited.elapsed() < withinMs) {
        struct stat st;
        // Setting the times stamps the change time from the same clock a write does.
        if (::futimens(fd, nullptr) != 0 || ::fstat(fd, &st) != 0)
            break;
        later = st.st_ctim.tv_sec > than.tv_sec ||
                (st.st_ctim.tv_sec == than.tv_sec && st.st_ctim.tv_nsec > than.tv_nsec);
        if (!later)
            QThread::usleep(500);
    }
    ::close(fd);
    ::unlink(probe.constData());
    return later;
}
