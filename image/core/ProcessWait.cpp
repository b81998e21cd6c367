/*
 * Waits on an outside QProcess in polls of cPollMs, so a cancel or the time-out is seen within
 * about that long, and turns the way it stopped into a ProcessEnd.
 */
#include "image/core/ProcessWait.h"

#include <QElapsedTimer>
#include <QProcess>

namespace {

constexpr int cPollMs = 20;

// Kills, waits up to five seconds for the reap, and hands back the given end so callers can return
// in one expression.
ProcessEnd killAndReap(QProcess& process, ProcessEnd end)
{
    process.kill();
    process.waitForFinished(5000);
    return end;
}

} // namespace

ProcessEnd waitForProcess(QProcess& process, int timeoutMs, const std::function<bool()>& cancelled)
{
    QElapsedTimer clock;
    clock.start();
    // A process still starting gets the whole time-out to start: one that gave up by itself
    // failed, one still starting is killed as timed out.
    if (process.state() == QProcess::Starting && !process.waitForStarted(timeoutMs))
        return process.state() == QProcess::NotRunning ? ProcessEnd::Failed
                                                       : killAndReap(process, ProcessEnd::TimedOut);
    while (process.state() != QProcess::NotRunning) {
        if (cancelled && cancelled())
            return killAndReap(process, ProcessEnd::Cancelled);
        // The clock started before waitForStarted, so time spent starting counts against timeoutMs
        // too.
        if (clock.elapsed() >= timeoutMs)
            return killAndReap(process, ProcessEnd::TimedOut);
        process.waitForFinished(cPollMs);
    }
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return ProcessEnd::Failed;
    return ProcessEnd::Succeeded;
}
