/*
 * Takes a limiter place in the initialiser: held is true only with a gate whose wait was not
 * cancelled, and only a held place is ever released.
 */
#include "app/core/Qv_Tarvik_AccessHolder.h"

#include "app/core/Qv_Tarvik_AccessLimiter.h"

Qv_Tarvik_AccessHolder::Qv_Tarvik_AccessHolder(Qv_Tarvik_AccessLimiter* gate,
                                               const std::function<bool()>& cancelled)
    : limiter(gate), held(gate != nullptr && gate->waitForAccess(cancelled))
{
}

Qv_Tarvik_AccessHolder::~Qv_Tarvik_AccessHolder()
{
    release();
}

void Qv_Tarvik_AccessHolder::release()
{
    if (held) {
        held = false;
        limiter->releaseAccess();
    }
}
