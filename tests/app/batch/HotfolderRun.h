#pragma once

#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "tests/support/SignalRelay.h"
#include "tests/support/WorkDeadline.h"
#include "../densitometer/DensiFixtures.h"
#include "HotfolderFolders.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

// A hot folder's worker running in a thread of its own for the length of a test, with what it
// reports (caught in the test's thread); prepare, when given, sets it up before it starts.
struct HotfolderRun
{
    std::unique_ptr<Qv_Tarvik_HotfolderWorker> worker;
    QThread thread;
    std::unique_ptr<SignalRelay> succeeded, failed, held, moved, finished, halted;

    HotfolderRun(const Qv_Tarvik_ImageParameter& p, const QString& input, const QString& processed,
                 const QString& done, const QString& error,
                 const std::function<void(Qv_Tarvik_HotfolderWorker&)>& prepare = {})
        : worker(new Qv_Tarvik_HotfolderWorker(p, input, processed, done, error))
    {
        succeeded.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::succeeded));
        failed.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::error));
        held.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::held));
        // Files whose move failed and that were moved later.
        moved.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::moved));
        finished.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::finished));
        halted.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::halted));
        if (prepare)
            prepare(*worker);
        Qv_Tarvik_HotfolderWorker* w = worker.get();
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, w, &Qv_Tarvik_HotfolderWorker::process);
        QObject::connect(w, &Qv_Tarvik_HotfolderWorker::finished, &thread, &QThread::quit, Qt::DirectConnection);
        thread.start();
    }
    ~HotfolderRun()
    {
        worker->requestCancel();
        // The worker uses the test's folders: it must end before they go.
        workdeadline::joinOrEndRun(thread, "The hot-folder worker");
    }
};

// A hot folder as its panel runs it: its item, active over the folders for the length of a test,
// with the worker the item starts and hears. It is stopped, and its worker has ended, before the
// test's folders go.
struct HotfolderItemRun
{
    Qv_Tarvik_HotfolderItem item;

    HotfolderItemRun(const Qv_Tarvik_ImageParameter& p, const QString& input, const QString& processed,
                     const QString& done, const QString& error)
        : item(p, input, processed, done, error, QStringLiteral("test"))
    {
        item.setIsActive(true);
    }
    ~HotfolderItemRun()
    {
        item.setIsActive(false);
        // Inactive once the worker's end was heard here; its thread ends just after.
        const int deadline = workdeadline::ms(60000);
        if (!QTest::qWaitFor([this] { return !item.isActive(); }, deadline) ||
            !QTest::qWaitFor([] { return Qv_Tarvik_WorkerThreads::count() == 0; }, deadline))
            qFatal("the hot folder's worker still ran %.0f s after it was asked to end", deadline / 1000.0);
    }

    // What the panel shows of it, for a comparison's message.
    QString shown() const
    {
        return QStringLiteral("%1 done, %2 failed (%3 errors); last: %4; status: %5")
            .arg(item.doneCount())
            .arg(item.failedFileCount())
            .arg(item.errorCount())
            .arg(item.lastError(), item.status());
    }
};

// Every report of a run, for a failure's message.
inline QString reports(const HotfolderRun& run)
{
    QStringList said;
    for (const SignalRelay* relay : {run.failed.get(), run.held.get()})
        for (const QList<QVariant>& e : *relay)
            said << (relay == run.failed.get() ? "error " : "held ") + e.at(0).toString() + ": " + e.at(1).toString();
    return QString::number(run.succeeded->size()) + " converted; " + said.join("; ");
}

// The set-up of a hot-folder test that converts in sRGB and runs no outside program: the sRGB
// profile written into `dir`, an empty PATH (withoutOutsidePrograms) and `parameter` taking the
// profile as its working space. Returns the profile's path, empty where the set-up failed.
inline QString srgbWorkWithoutPrograms(const QTemporaryDir& dir, Qv_Tarvik_ImageParameter& parameter)
{
    const QString srgb = densifixture::srgb(dir.path());
    if (srgb.isEmpty() || !withoutOutsidePrograms(dir))
        return QString();
    parameter.setUseWorkProfile(true);
    parameter.setWorkProfilePath(srgb);
    return srgb;
}
