#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <functional>

// A counting gate that admits at most `limit` holders at a time. The program has one, with
// limit 1, in front of raw decoding, shared by image loaders and hot-folder workers.
//
// requestAccess()/releaseAccess() never wait. Callers that must wait use waitForAccess(): the
// request and the wait happen under the gate's own mutex, and every release wakes all waiters,
// so a release between a failed request and the start of the wait cannot be lost.
class Qv_Tarvik_AccessLimiter
{
public:
    explicit Qv_Tarvik_AccessLimiter(int limit);
    virtual ~Qv_Tarvik_AccessLimiter();

    Qv_Tarvik_AccessLimiter(const Qv_Tarvik_AccessLimiter&) = delete;
    Qv_Tarvik_AccessLimiter& operator=(const Qv_Tarvik_AccessLimiter&) = delete;

    bool requestAccess();
    void releaseAccess();

    // Blocks until access is granted (true) or until `cancelled` answers true (false). The
    // cancel test runs before every request and at least every `pollMs` milliseconds.
    bool waitForAccess(const std::function<bool()>& cancelled = {}, int pollMs = 50);

    // How many callers are inside waitForAccess() without the gate: a caller counted here has
    // found the gate full and gets it only through a release.
    int waiting();

private:
    int limit;
    int count;
    int waiters = 0;
    QMutex mutex;
    QWaitCondition released;
};
