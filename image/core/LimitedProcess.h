#pragma once

#include <QProcess>
#include <QtGlobal>

// A process started with limits on what it may take: its address space, its processor time
// and, where it writes files, the size of each, set in the child before the program runs, so
// that a program fed hostile input cannot take the machine's memory or disk or run without end.
// A child that passes its processor time is ended by the kernel (SIGXCPU, then SIGKILL a second
// later); one that passes its address space finds its allocations refused; one that writes past
// its file size is ended by SIGXFSZ. No core file is written.
//
// It also ends when the program ends, however the program ends (a crash or kill -9 included):
// the kernel kills it once the thread that started it is gone. So it is started from a thread
// that outlives it, one that waits for it or stops it before it ends.
class LimitedProcess : public QProcess
{
public:
    // 0 leaves that limit as it is.
    LimitedProcess(quint64 maxAddressSpaceBytes, int maxCpuSeconds, quint64 maxFileBytes = 0);

    // True when the process ended by the signal the kernel sends past the processor-time limit
    // (or by the kill that follows it).
    bool passedCpuLimit() const;
    // True when the process ended by the signal the kernel sends past the file-size limit.
    bool passedFileLimit() const;

protected:
    void setupChildProcess() override;

private:
    quint64 m_maxAddressSpaceBytes;
    int m_maxCpuSeconds;
    quint64 m_maxFileBytes;
    // The program, as the child sees its parent.
    qint64 m_program;
};
