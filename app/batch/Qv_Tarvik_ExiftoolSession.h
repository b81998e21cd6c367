#pragma once

#include "image/core/ProcessWait.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LimitedProcess;

// One exiftool kept running for a run of commands (its -stay_open mode, the arguments of each
// command read from its standard input), so that Perl and exiftool's modules load once per hot
// folder rather than once per file. It is started without a shell when the first command comes
// (or ahead of it, by startAhead()), and again after it died, hung or was stopped. It lives in
// the thread that runs its commands.
//
// It reads customers' files, so it runs within an address space of maxAddressSpaceBytes and
// 2 × cpuSeconds of processor time (see LimitedProcess); one that has used more than cpuSeconds
// is started anew before the next command, so that every command has at least cpuSeconds.
class Qv_Tarvik_ExiftoolSession
{
public:
    Qv_Tarvik_ExiftoolSession(int timeoutMs, quint64 maxAddressSpaceBytes, int cpuSeconds);
    ~Qv_Tarvik_ExiftoolSession();

    Qv_Tarvik_ExiftoolSession(const Qv_Tarvik_ExiftoolSession&) = delete;
    Qv_Tarvik_ExiftoolSession& operator=(const Qv_Tarvik_ExiftoolSession&) = delete;

    // Runs one command with the exiftool at `program`; what it writes to its standard output
    // goes to the file behind outputFd. Each argument is one line to exiftool, so an argument
    // holding a line break is refused (Failed) rather than passed on split. The program is
    // killed when `cancelled` answers true (Cancelled), when the command takes longer than the
    // time-out (TimedOut), and when it cannot be given the command; it is started anew for the
    // next one. *errors gets what it wrote to its error output for this command.
    ProcessEnd run(const QString& program, const QStringList& arguments, int outputFd,
                   const std::function<bool()>& cancelled, QString* errors);
    // Starts the exiftool at `program` without waiting for it, so that Perl and exiftool's modules
    // load while the caller goes on; the first command waits for it. Nothing happens when one is
    // running or starting already.
    void startAhead(const QString& program);
    // Whether an exiftool is running or starting.
    bool isRunning() const;
    // Ends the running exiftool, if any.
    void stop();
    // Whether the last command failed because exiftool passed its processor-time limit.
    bool passedCpuLimit() const { return m_passedCpuLimit; }

private:
    bool start(const QString& program);
    // The command once; *heard tells whether the program answered anything.
    ProcessEnd runOnce(const QString& program, QByteArray command, int outputFd,
                       const std::function<bool()>& cancelled, QString* errors, bool* heard);
    void kill();
    // A new exiftool at program, started without waiting for it.
    void launch(const QString& program);
    // The processor seconds the running exiftool has used, -1 when unknown.
    double cpuSecondsUsed() const;

    int _timeoutMs;
    quint64 m_maxAddressSpaceBytes;
    int m_cpuSeconds;
    bool m_passedCpuLimit = false;
    QString _program;
    std::unique_ptr<LimitedProcess> _process;
};
