#pragma once

#include <functional>

class Qv_Tarvik_AccessLimiter;

// Holds one place of an access limiter for its lifetime: it waits for the gate on construction
// and releases on destruction, also when the work in between fails or throws. When the wait is
// cancelled (or no gate is given) it holds nothing and releases nothing.
class Qv_Tarvik_AccessHolder
{
public:
    explicit Qv_Tarvik_AccessHolder(Qv_Tarvik_AccessLimiter* limiter,
                                    const std::function<bool()>& cancelled = {});
    ~Qv_Tarvik_AccessHolder();

    Qv_Tarvik_AccessHolder(const Qv_Tarvik_AccessHolder&) = delete;
    Qv_Tarvik_AccessHolder& operator=(const Qv_Tarvik_AccessHolder&) = delete;

    bool isHeld() const { return held; }
    // Gives the place back before the holder ends; later calls do nothing.
    void release();

private:
    Qv_Tarvik_AccessLimiter* limiter;
    bool held;
};
