#include "app/Qv_Tarvik_Cores.h"

#include <QThread>

#include <algorithm>

#include <sched.h>

int Qv_Tarvik_Cores::usable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, QThread::idealThreadCount());
}
