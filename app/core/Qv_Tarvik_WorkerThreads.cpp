#include "app/core/Qv_Tarvik_WorkerThreads.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace {

// Counts the stopAll() calls under way: a library's own threads are not QThreads of ours and
// cannot see an interruption request.
std::atomic<int> stopping{0};
std::atomic<int> tracked{0};

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<QThread*>& registry()
{
    static QList<QThread*> threads;
    return threads;
}

void forget(QThread* thread)
{
    QMutexLocker lock(&registryMutex());
    registry().removeAll(thread);
}

} // namespace

void Qv_Tarvik_WorkerThreads::track(QThread* thread)
{
    if (!thread)
        return;
    {
        QMutexLocker lock(&registryMutex());
        if (registry().contains(thread))
            return;
        registry().append(thread);
    }
    ++tracked;
    // Direct connections: the registry must not keep a thread that is gone, whichever thread
    // announces it.
    QObject::connect(thread, &QThread::finished, [thread] { forget(thread); });
    QObject::connect(thread, &QObject::destroyed, [thread] { forget(thread); });
}

int Qv_Tarvik_WorkerThreads::count()
{
    QMutexLocker lock(&registryMutex());
    return registry().size();
}

int Qv_Tarvik_WorkerThreads::trackedSoFar()
{
    return tracked.load();
}

void Qv_Tarvik_WorkerThreads::stopAll()
{
    ++stopping;
    // Every thread is told first, so that the stops run side by side rather than one after the
    // other; threads tracked while the first ones are joined are told in the next round.
    for (;;) {
        QList<QThread*> threads;
        {
            QMutexLocker lock(&registryMutex());
            threads.swap(registry());
        }
        if (threads.isEmpty())
            break;
        for (QThread* thread : threads) {
            thread->requestInterruption();
            thread->quit();
        }
        for (QThread* thread : threads)
            thread->wait();
    }
    --stopping;
}

bool Qv_Tarvik_WorkerThreads::stopRequested()
{
    if (stopping.load() > 0)
        return true;
    const QThread* current = QThread::currentThread();
    return current && current->isInterruptionRequested();
}
