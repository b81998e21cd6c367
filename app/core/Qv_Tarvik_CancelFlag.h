#pragma once

#include <atomic>

class QThread;

// A worker's cancel request. Whoever asked for the work sets it, from any thread; the worker's
// loops, the threads that work for it and the callbacks it hands to libraries test it. The
// test also answers the program's stop (Qv_Tarvik_WorkerThreads::stopRequested()) and a stop
// asked of the worker's own thread, so that one test serves every way a worker is ended.
class Qv_Tarvik_CancelFlag
{
public:
    // Sets the flag; true when it was not set before.
    bool request() noexcept { return !m_requested.exchange(true); }
    // Takes the request back when a new job starts: a request made before belongs to no job.
    void clear() noexcept { m_requested.store(false); }
    // The request alone, without the program's stop.
    bool isRequested() const noexcept { return m_requested.load(); }
    // Requested, or the program is stopping its workers, or `worker` (the thread the work runs
    // in, also when asked from a thread that helps it) was asked to stop.
    bool isSet(const QThread* worker = nullptr) const;

private:
    std::atomic<bool> m_requested{false};
};
