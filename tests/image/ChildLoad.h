#pragma once

// Runs a load in a forked child, so that a fault costs the test its row and the machine nothing,
// and measures what the load cost: how far the child's peak memory grew and how many bytes it
// read. The test says what the child does and reads back what it said.

#include "tests/support/WorkDeadline.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QtTest>

#include <functional>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildLoad {

// How the child ended and what its load cost; a test's report extends it with what it asks.
struct Run
{
    bool exitedNormally = false;
    bool timedOut = false; // still at work at the deadline, and killed
    int signal = 0;
    qint64 readBytes = -1;
    qint64 peakGrowthKiB = -1;
};

// The bytes the process has read through read() and its kind so far.
inline qint64 bytesRead(pid_t pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// The current address space of this process, in bytes.
inline quint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return quint64(line.mid(7).trimmed().split(' ').value(0).toLongLong()) << 10;
    return 0;
}

// The resident memory of the process, in KiB.
inline qint64 residentKiB(pid_t pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * (::sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Runs `load` in a child and returns what it said (empty where the child did not end normally)
// with how it ended in `run`. `budgetBytes`, where not 0, is the address space the child may
// take beyond what it holds when it starts. `whileLoading` runs in the parent once the child has
// read or taken 32 MiB, or has ended, whichever comes first.
inline QByteArray runInChild(Run& run, const std::function<QByteArray()>& load, quint64 budgetBytes = 0,
                             const std::function<void()>& whileLoading = {})
{
    int out[2];
    if (::pipe(out) != 0)
        return QByteArray();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (budgetBytes != 0) {
            const rlimit budget{addressSpace() + budgetBytes, addressSpace() + budgetBytes};
            ::setrlimit(RLIMIT_AS, &budget);
        }
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const qint64 readBefore = bytesRead(::getpid());
        const QByteArray told = load();
        ::getrusage(RUSAGE_SELF, &after);
        const QByteArray said = QByteArray::number(bytesRead(::getpid()) - readBefore) + '\n' +
                                QByteArray::number(qint64(after.ru_maxrss - before.ru_maxrss)) + '\n' + told;
        const bool written = ::write(out[1], said.constData(), size_t(said.size())) == ssize_t(said.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return QByteArray();
    }
    const qint64 readAtStart = bytesRead(child), residentAtStart = residentKiB(child);
    int status = 0;
    bool ended = false;
    const auto hasEnded = [&] {
        ended = ended || ::waitpid(child, &status, WNOHANG) == child;
        return ended;
    };
    if (whileLoading) {
        // Watched without a pause: the moment matters, and the child reads fast.
        QElapsedTimer clock;
        clock.start();
        while (!hasEnded() && clock.elapsed() < workdeadline::ms()) {
            if (bytesRead(child) - readAtStart > (32 << 20) || residentKiB(child) - residentAtStart > (32 << 10))
                break;
        }
        whileLoading();
    }
    if (!QTest::qWaitFor(hasEnded, workdeadline::ms())) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        run.timedOut = true;
    }
    QByteArray said;
    char piece[4096];
    for (ssize_t n; (n = ::read(out[0], piece, sizeof piece)) > 0;)
        said.append(piece, int(n));
    ::close(out[0]);
    run.exitedNormally = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const int firstEnd = said.indexOf('\n');
    const int secondEnd = firstEnd < 0 ? -1 : said.indexOf('\n', firstEnd + 1);
    if (!run.exitedNormally || secondEnd < 0)
        return QByteArray();
    run.readBytes = said.left(firstEnd).toLongLong();
    run.peakGrowthKiB = said.mid(firstEnd + 1, secondEnd - firstEnd - 1).toLongLong();
    return said.mid(secondEnd + 1);
}

// How the child ended and what its load cost, for a failure's message.
inline QString describe(const Run& r)
{
    return QStringLiteral("%1exited normally: %2, signal %3, read %4 bytes, peak memory +%5 KiB")
        .arg(r.timedOut ? QStringLiteral("still loading at the deadline; ") : QString())
        .arg(r.exitedNormally)
        .arg(r.signal)
        .arg(r.readBytes)
        .arg(r.peakGrowthKiB);
}

} // namespace ChildLoad
