#include "app/core/Qv_Tarvik_AccessLimiter.h"

#include <QMutexLocker>

Qv_Tarvik_AccessLimiter::Qv_Tarvik_AccessLimiter(int holders)
    : limit(holders), count(0)
{
}

Qv_Tarvik_AccessLimiter::~Qv_Tarvik_AccessLimiter() = default;

bool Qv_Tarvik_AccessLimiter::requestAccess()
{
    QMutexLocker lock(&mutex);
    if (count < limit) {
        ++count;
        return true;
    }
    return false;
}

void Qv_Tarvik_AccessLimiter::releaseAccess()
{
    QMutexLocker lock(&mutex);
    // An unpaired release must not let two holders in later.
    if (count > 0)
        --count;
    released.wakeAll();
}

bool Qv_Tarvik_AccessLimiter::waitForAccess(const std::function<bool()>& cancelled, int pollMs)
{
    if (pollMs < 1)
        pollMs = 1;
    QMutexLocker lock(&mutex);
    for (;;) {
        if (cancelled && cancelled())
            return false;
        if (count < limit) {
            ++count;
            return true;
        }
        // Without a cancel test nothing but a release can end the wait; with one, wake up now
        // and then to ask it.
        ++waiters;
        if (cancelled)
            released.wait(&mutex, static_cast<unsigned long>(pollMs));
        else
            released.wait(&mutex);
        --waiters;
    }
}

int Qv_Tarvik_AccessLimiter::waiting()
{
    QMutexLocker lock(&mutex);
    return waiters;
}
