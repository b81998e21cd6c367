/*
 * Combines the job's own request, the program-wide stop and the worker thread's interruption
 * request into one cancel test.
 */
#include "app/core/Qv_Tarvik_CancelFlag.h"

#include "app/core/Qv_Tarvik_WorkerThreads.h"

#include <QThread>

bool Qv_Tarvik_CancelFlag::isSet(const QThread* worker) const
{
    return m_requested.load() || Qv_Tarvik_WorkerThreads::stopRequested() ||
           (worker && worker->isInterruptionRequested());
}
