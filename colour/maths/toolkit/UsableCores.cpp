/*
 * Counts the CPUs in the calling thread's affinity mask, falling back to the hardware thread count
 * and then to 1.
 */
#include "colour/maths/toolkit/UsableCores.h"

#include <thread>

#include <sched.h>

int usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}
