#pragma once

#include "tests/support/WorkDeadline.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

// Starts this test program again as `child` with the arguments given, waits for the first line it
// writes (where it stopped) and kills it there, as a power cut or the operator would. The line,
// trimmed, goes to `line`; what else the child wrote and how it ended stay in `child`. Says why
// the child could not be started, killed or seen to end; nothing when all went as planned.
inline QString killAtFirstLine(QProcess& child, const QStringList& arguments, QByteArray* line)
{
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted(workdeadline::ms()))
        return child.errorString();
    QDeadlineTimer said(workdeadline::ms());
    while (!child.canReadLine() && !said.hasExpired() && child.state() == QProcess::Running)
        child.waitForReadyRead(int(std::max<qint64>(1, said.remainingTime())));
    *line = child.readLine().trimmed();
    if (child.state() == QProcess::Running && ::kill(pid_t(child.processId()), SIGKILL) != 0)
        return QStringLiteral("the child could not be killed");
    if (!child.waitForFinished(workdeadline::ms()))
        return QStringLiteral("the child did not end after its kill");
    return QString();
}

// In the child, where it is to be killed: says "stopped" (the line killAtFirstLine waits for) and
// waits there for its kill.
[[noreturn]] inline void stopHere()
{
    static const char said[] = "stopped\n";
    if (::write(STDOUT_FILENO, said, sizeof said - 1) < 0) {
        // Nobody to tell: the parent's deadline ends the wait.
    }
    for (;;)
        ::pause();
}
