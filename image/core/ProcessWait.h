#pragma once

#include <functional>

class QProcess;

// How a wait for an outside program ended.
enum class ProcessEnd {
    Succeeded, // finished by itself with exit code 0
    Failed,    // did not start, crashed or gave another exit code
    TimedOut,  // killed after the time-out
    Cancelled, // killed because `cancelled` answered true
};

// Waits for a started (or starting) process, asking `cancelled` (when set) every few
// milliseconds, so that a stop never waits for the program: on a cancel or after `timeoutMs`
// the process is killed and reaped before the call returns.
ProcessEnd waitForProcess(QProcess& process, int timeoutMs, const std::function<bool()>& cancelled);
