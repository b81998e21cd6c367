#include "app/Qv_Tarvik_WorkerThreads.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace {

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

void Qv_Tarvik_WorkerThreads::stopAll()
{
    for (;;) {
        QThread* thread = nullptr;
        {
            QMutexLocker lock(&registryMutex());
            if (registry().isEmpty())
                return;
            thread = registry().takeFirst();
        }
        thread->requestInterruption();
        thread->quit();
        thread->wait();
    }
}
