#include "app/Qv_Tarvik_AccessHolder.h"

#include "app/Qv_Tarvik_AccessLimiter.h"

Qv_Tarvik_AccessHolder::Qv_Tarvik_AccessHolder(Qv_Tarvik_AccessLimiter* limiter,
                                               const std::function<bool()>& cancelled)
    : limiter(limiter), held(limiter != nullptr && limiter->waitForAccess(cancelled))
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
