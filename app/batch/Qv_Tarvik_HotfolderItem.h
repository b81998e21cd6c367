#pragma once

#include "app/core/Qv_Tarvik_ImageParameter.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QString>
#include <QVector>

class Qv_Tarvik_HotfolderWorker;

// One hot folder: the folder it watches, where converted files and their sources go, its name
// and the image parameter record applied to every file that arrives. While active, a worker in
// a thread of its own converts the files; the item turns the worker's reports into a status.
class Qv_Tarvik_HotfolderItem : public QObject
{
    Q_OBJECT

public:
    Qv_Tarvik_HotfolderItem(const Qv_Tarvik_ImageParameter& imageParameter, const QString& inputFolderPath,
                            const QString& processedFolderPath, const QString& doneFolderPath,
                            const QString& errorFolderPath, const QString& name);
    // Asks a running worker to stop and does not wait for it.
    ~Qv_Tarvik_HotfolderItem() override;

    const Qv_Tarvik_ImageParameter& imageParameter() const { return m_imageParameter; }
    const QString& inputFolderPath() const { return m_inputFolderPath; }
    const QString& processedFolderPath() const { return m_processedFolderPath; }
    const QString& doneFolderPath() const { return m_doneFolderPath; }
    const QString& errorFolderPath() const { return m_errorFolderPath; }
    const QString& name() const { return m_name; }
    bool isActive() const { return m_active; }
    double progress() const { return m_progress; }
    const QString& status() const { return m_status; }
    // Files that failed (or could not be moved out) since the item was made, and the reason of
    // the last one. A file that waits (for room for its result, for its folder to take it, as a
    // version kept until the input folder takes it back) counts once, as failed, until it went
    // through; its wait is then no longer the last error.
    int errorCount() const { return m_errorCount; }
    const QString& lastError() const { return m_lastError; }
    // Files converted, and files that failed or could not be moved out, since the item was made.
    int doneCount() const { return m_doneCount; }
    int failedFileCount() const { return m_failedFileCount; }
    // What the files become: the output profile and intent (or the working space, or CIELab). The
    // profile is named as the last file of the running hot folder was converted into it; before
    // one was, as its file is now.
    QString outputText() const;
    // Where the results go and where the sources are moved: names of sub-folders of the input
    // folder, whole paths of others.
    QString foldersText() const;
    // The profile a file without one of its own is read in, as the hot folder would take it now.
    QString untaggedText() const;
    // The kind of file the hot folder converts: camera raws or pictures.
    QString kindText() const;
    // Whether it reads each raw through its camera's standard matrix: it names no camera profile.
    bool readsThroughCameraMatrix() const;
    // The regular files waiting in the input folder.
    int waitingFileCount() const;
    // The regular files in the error folder when last counted (by showWaitingFiles()): failures
    // of earlier runs as well, which wait there for the operator.
    int errorFolderFileCount() const { return m_inErrorFolder; }
    // Counts the files in the error folder (errorsChanged() when that changed), and while not
    // active says so, with how many files wait (after why it stopped, when it did).
    void showWaitingFiles();

    // The input, processed and done folders exist and are writable, and the error folder is
    // not given or exists and is writable.
    bool isPrepared() const;
    // Why it is not: the first folder missing or not writable, in words for the user; empty when
    // it is prepared.
    QString unpreparedReason() const;

signals:
    void activeChanged(bool isActive);
    void progressChanged(double progressFraction);
    void statusChanged(QString message);
    void errorsChanged();
    void doneChanged(int count);
    // What outputText() says may have changed.
    void outputChanged();

public slots:
    void setIsActive(bool isActive);
    void catchWorkerFinished();
    void catchWorkerProgress(double progressFraction);
    void catchWorkerProcessing(QString imageName);
    // The worker put down the file it took: where nothing was said of it since (it was found
    // changed as it was taken, its move was tried again to no avail), the status says again what
    // it said before it was taken.
    void catchWorkerPutDown();
    // Whether no watch answers in its input folder, each file there judged by what it holds: the
    // status says so while no file is taken.
    void catchWorkerJudged(bool byContent);
    // resultName: the name the result got in the processed folder, when known.
    void catchWorkerSucceeded(QString imageName, QString resultName = QString());
    void catchWorkerError(QString imageName, QString reason = QString());
    void catchWorkerWarning(QString imageName, QString reason);
    void catchWorkerConvertedWith(QString imageName, QString profile);
    void catchWorkerHalted(QString reason);
    // again: the file changed, or a new version took its name, and is converted again (what was
    // counted of the version just reported no longer counts: it reached no folder); else it
    // waits for the rest of its data.
    void catchWorkerHeld(QString imageName, QString reason, bool again = false);
    // A file whose move out failed (the error just reported) waits in the input folder: it is
    // counted once, as failed, until it is moved (catchWorkerMoved()), then as what it was.
    void catchWorkerStuck(QString imageName);
    void catchWorkerMoved(QString imageName);
    // A file that waited for its move, or for room, has left the input folder: the promise of its
    // move or conversion is taken back; it still counts as failed, as it never went through.
    void catchWorkerGone(QString imageName);
    // A file whose result found no room (the error reported the first time) waits for room: it
    // counts once, as failed, until it is converted.
    void catchWorkerWaitsForRoom(QString imageName);
    // A version written as the file left that the input folder could not take back (the error
    // just reported) is kept: it counts once, as failed, until it went back and was converted
    // (as backAs; no backAs: it was taken away from where it was kept). With moved, the file
    // itself is held, its name at its target taken by another process: it counts once, as a file
    // whose move waits does, until it was written there (as backAs).
    void catchWorkerKept(QString imageName, bool moved = false);
    void catchWorkerKeptBack(QString imageName, QString backAs);
    // The hot folder stopped while it held what it kept for imageName (said says where that is
    // now): noted for the next start, it still waits for that start, said so; written into the
    // input folder as backAs, it waits there to be converted, counted once; else the wait ends,
    // its failure standing.
    void catchWorkerKeptLeft(QString imageName, QString said, bool noted, QString backAs = QString());

private:
    void setStatus(const QString& status);
    // What the status says while no file is taken: that it watches its folder for files, or that
    // its folder can be read again (No: another status); where no watch answers, also that each
    // file is judged by what it holds.
    enum class Idle
    {
        No,
        Watching,
        ReadAgain
    };
    QString idleText(Idle idle) const;
    void showIdle(Idle idle);
    // The folder a file that waits for its move is to go to: done for a converted one, else the
    // error folder where there is one.
    QString waitingTarget(bool converted) const;
    // The files that wait, counted once as failed until they went through: why each waits,
    // whether it was converted (a file whose move waits), the failure shown for it and the one
    // shown before.
    struct Wait
    {
        enum class Cause
        {
            // Its move out of the input folder failed: it waits for its folder.
            Move,
            // Its result found no room in the processed folder.
            Room,
            // A version kept because the input folder could not take it back, until it is
            // converted (also once it went back).
            Kept
        };
        Cause cause = Cause::Move;
        bool converted = false;
        // Kept: the file itself, held until the folder it was moved to takes it.
        bool moved = false;
        QString line, before;
    };
    // A wait for the file just reported, its failure counted by that report.
    Wait waitForLastError(Wait::Cause cause) const;
    // The file imageName went through: the failure counted while it waited is taken back.
    void wentThrough(const QString& imageName);
    // A wait is over: its failure is no longer the last one shown, nor the one shown again once a
    // later one is over.
    void unsay(const Wait& wait);
    // Its wait ended without the file going through: the failure stands, said instead as `said`.
    void leftWaiting(const Wait& wait, const QString& said);
    // A file whose move waited went out after all, said as `said`: a converted one is done, no
    // longer failed.
    void wentOut(const Wait& wait, const QString& said);
    // The file whose failure was just counted waits for its move (or for its bytes to be
    // written): whether it was converted, its done then taken back; a refused one not counted
    // twice.
    bool countOnceWaiting(const QString& imageName);

    Qv_Tarvik_ImageParameter m_imageParameter;
    QString m_inputFolderPath;
    QString m_processedFolderPath;
    QString m_doneFolderPath;
    QString m_errorFolderPath;
    QString m_name;
    bool m_active = false;
    double m_progress = 0.0;
    QString m_status;
    int m_errorCount = 0;
    QString m_lastError;
    int m_doneCount = 0;
    int m_failedFileCount = 0;
    int m_inErrorFolder = 0;
    // The last file converted and the name its result got.
    QString m_lastConverted;
    QString m_lastResultName;
    // The profile the last file of the running hot folder was converted into, as the worker said.
    QString m_convertedWith;
    // Why it is not active, when it stopped on its own or could not start.
    QString m_stopText;
    // Why the running worker stopped on its own; shown once it has finished.
    QString m_haltReason;
    // The file converted last, until the next one is taken; the last error before the last one.
    QString m_justConverted;
    QString m_errorBefore;
    // The files of the input folder that wait, by name.
    QHash<QString, Wait> m_waits;
    // The versions kept until the input folder takes them back, by the name of the file they
    // were written to, in the order they were kept.
    QVector<QPair<QString, Wait>> m_kept;
    // The wait the last error report ended, by the file's name: a report of a version kept as
    // the file left (catchWorkerKept()) gives it back, as the file's own wait goes on.
    QString m_endedName;
    Wait m_ended;
    // The file whose failure the last error report counted (none that waits), and its line: a
    // new version of it as it is moved takes that count back.
    QString m_justRefused;
    Wait m_refused;
    // Whether no watch answers in the input folder, as the worker said last; which idle text the
    // status shows (No: another).
    bool m_byContent = false;
    Idle m_idle = Idle::No;
    // The status that names the file taken, until it is put down, and what the status said
    // before (which idle text, where it was one).
    QString m_taking, m_beforeTaking;
    Idle m_idleBeforeTaking = Idle::No;
    // Deleted in the main thread once its thread has stopped.
    QPointer<Qv_Tarvik_HotfolderWorker> m_worker;
};
