#include "app/batch/Qv_Tarvik_HotfolderItem.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ProgramLog.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/dialogs/Qv_Tarvik_RenderingIntentList.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <memory>

Qv_Tarvik_HotfolderItem::Qv_Tarvik_HotfolderItem(const Qv_Tarvik_ImageParameter& imageParameter,
                                                 const QString& inputFolderPath, const QString& processedFolderPath,
                                                 const QString& doneFolderPath, const QString& errorFolderPath,
                                                 const QString& name)
    : m_imageParameter(imageParameter),
      m_inputFolderPath(inputFolderPath),
      m_processedFolderPath(processedFolderPath),
      m_doneFolderPath(doneFolderPath),
      m_errorFolderPath(errorFolderPath),
      m_name(name)
{
}

Qv_Tarvik_HotfolderItem::~Qv_Tarvik_HotfolderItem()
{
    if (m_worker)
        m_worker->requestCancel();
}

bool Qv_Tarvik_HotfolderItem::isPrepared() const
{
    return unpreparedReason().isEmpty();
}

QString Qv_Tarvik_HotfolderItem::unpreparedReason() const
{
    // The error folder may be left out: failed sources then go to the done folder.
    for (const QString* folder : {&m_inputFolderPath, &m_processedFolderPath, &m_doneFolderPath, &m_errorFolderPath}) {
        const QString& path = *folder;
        if (path.isEmpty() && folder == &m_errorFolderPath)
            continue;
        const QFileInfo info(path);
        if (path.isEmpty())
            return tr("one of its folders is not set", "Why a hot folder could not start");
        if (!info.isDir())
            return tr("the folder '%1' is missing or is no folder", "Why a hot folder could not start")
                .arg(QDir::toNativeSeparators(path));
        if (!info.isWritable())
            return tr("the folder '%1' is not writable for this user", "Why a hot folder could not start")
                .arg(QDir::toNativeSeparators(path));
    }
    return QString();
}

void Qv_Tarvik_HotfolderItem::setStatus(const QString& status)
{
    m_status = status;
    m_idle = Idle::No;
    emit statusChanged(m_status);
}

QString Qv_Tarvik_HotfolderItem::idleText(Idle idle) const
{
    // Where no watch answers (a share, the user's watches used up), each file is read whole to be
    // judged, which the operator sees take longer there.
    if (idle == Idle::ReadAgain)
        return m_byContent ? tr("Active: its folder can be read again; looking in it for files, each judged by what "
                                "it holds (no watch answers there).",
                                "HotFolder status message")
                           : tr("Active: its folder can be read again; watching it for files.",
                                "HotFolder status message");
    return m_byContent ? tr("Active: looking in its folder for files; no watch answers there, so each file is "
                            "judged by what it holds.",
                            "HotFolder status message")
                       : tr("Active: watching its folder for files.", "HotFolder status message");
}

void Qv_Tarvik_HotfolderItem::showIdle(Idle idle)
{
    setStatus(idleText(idle));
    m_idle = idle;
}

QString Qv_Tarvik_HotfolderItem::outputText() const
{
    const Qv_Tarvik_ImageParameter& p = m_imageParameter;
    auto profileName = [](const QString& path) {
        std::unique_ptr<Qv_ColorProfileIF> profile(path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path));
        const QString description = profile ? profile->description() : QString();
        return !description.isEmpty() ? description
               : !path.isEmpty()      ? QFileInfo(path).fileName()
                                      : tr("no profile chosen", "HotFolder output");
    };
    // A profile's file may be replaced while the hot folder runs: the files go out as it is when
    // each is taken, and the panel names what the last one was converted into.
    const QString& converted = m_convertedWith;
    if (p.useOutputProfile())
        return tr("%1, %2", "HotFolder output: profile, rendering intent")
            .arg(!converted.isEmpty() ? converted : profileName(p.outputProfilePath()),
                 renderingIntentName(p.outputRenderIntent()));
    if (p.useWorkProfile())
        return tr("working space %1, %2", "HotFolder output: profile, rendering intent")
            .arg(!converted.isEmpty() ? converted : profileName(p.workProfilePath()),
                 renderingIntentName(p.workRenderIntent()));
    return tr("16-bit CIELab", "HotFolder output");
}

QString Qv_Tarvik_HotfolderItem::foldersText() const
{
    const QString input = QFileInfo(m_inputFolderPath).absoluteFilePath();
    auto shown = [&input](const QString& path) {
        const QFileInfo folder(path);
        return folder.absolutePath() == input ? folder.fileName() : QDir::toNativeSeparators(path);
    };
    // Without an error folder failed sources go to the done folder as well.
    const QString failed = m_errorFolderPath.isEmpty() ? m_doneFolderPath : m_errorFolderPath;
    return tr("'%1'; sources moved to '%2', failed ones to '%3'", "HotFolder folders: processed; done, error")
        .arg(shown(m_processedFolderPath), shown(m_doneFolderPath), shown(failed));
}

QString Qv_Tarvik_HotfolderItem::untaggedText() const
{
    auto profileName = [](const QString& path) {
        std::unique_ptr<Qv_ColorProfileIF> profile(path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path));
        const QString description = profile ? profile->description() : QString();
        return !description.isEmpty() ? description
               : !path.isEmpty()      ? QFileInfo(path).fileName()
                                      : tr("none", "HotFolder untagged files: no profile");
    };
    using IP = Qv_Tarvik_ImageParameter;
    const int type = m_imageParameter.imageType();
    if (type == IP::imageTypeSpectral)
        return tr("spectral data: none needed", "HotFolder untagged files");
    if (readsThroughCameraMatrix())
        return tr("each raw's camera standard matrix", "HotFolder untagged files: no camera profile");
    if (type != IP::imageTypeDefault)
        return tr("%1, for every file (its own profile not used)", "HotFolder untagged files: image profile")
            .arg(profileName(m_imageParameter.imageProfilePath()));
    // The worker takes the defaults of the Preferences when it starts; grey files have none.
    return tr("RGB %1; CMYK %2; grey none", "HotFolder untagged files: default profiles")
        .arg(profileName(Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::csRGB)),
             profileName(Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::csCMYK)));
}

bool Qv_Tarvik_HotfolderItem::readsThroughCameraMatrix() const
{
    // A collection whose raws no camera profile matched hands on a set-up that names none.
    return m_imageParameter.imageType() == Qv_Tarvik_ImageParameter::imageTypeDCP &&
           m_imageParameter.imageProfilePath().isEmpty() && m_imageParameter.imageProfileData().isEmpty();
}

QString Qv_Tarvik_HotfolderItem::kindText() const
{
    if (Qv_Tarvik_HotfolderWorker::takesCameraRaws(m_imageParameter.imageType()))
        return readsThroughCameraMatrix()
                   ? tr("camera raws, each through its camera's standard matrix: no camera profile matched "
                        "(pictures are refused)",
                        "HotFolder panel: the files it takes")
                   : tr("camera raws, through its camera profile (pictures are refused)",
                        "HotFolder panel: the files it takes");
    return tr("pictures (camera raws are refused)", "HotFolder panel: the files it takes");
}

namespace {

// What the worker would take from a folder: regular files of the folder itself, no links or
// hidden files.
int regularFiles(const QString& folder)
{
    return folder.isEmpty() ? 0
                            : QDir(folder).entryList(QDir::Files | QDir::NoSymLinks | QDir::Readable).size();
}

} // namespace

int Qv_Tarvik_HotfolderItem::waitingFileCount() const
{
    return regularFiles(m_inputFolderPath);
}

void Qv_Tarvik_HotfolderItem::showWaitingFiles()
{
    const int inErrorFolder = regularFiles(m_errorFolderPath);
    if (inErrorFolder != m_inErrorFolder) {
        m_inErrorFolder = inErrorFolder;
        emit errorsChanged();
    }
    if (m_active)
        return;
    const int waiting = waitingFileCount();
    const QString idle = waiting == 0 ? tr("Not active.", "HotFolder status message")
                                      : tr("Not active: %n file(s) wait in its folder.", "HotFolder status message",
                                           waiting);
    const QString status = m_stopText.isEmpty() ? idle : m_stopText + QLatin1Char(' ') + idle;
    if (status != m_status)
        setStatus(status);
}

void Qv_Tarvik_HotfolderItem::setIsActive(bool isActive)
{
    if (isActive == m_active)
        return;
    if (!isActive) {
        // The item stays active until the worker has finished its file.
        if (m_worker)
            m_worker->requestCancel();
        return;
    }
    const QString unprepared = unpreparedReason();
    if (!unprepared.isEmpty()) {
        // A sentence of its own, before what the idle status says.
        m_stopText = tr("Could not start: %1.", "HotFolder status message").arg(unprepared);
        Qv_Tarvik_ProgramLog::write(tr("Hot folder '%1' could not start: %2.", "Log line")
                                        .arg(m_inputFolderPath, unprepared));
        showWaitingFiles();
        return;
    }
    auto* worker = new Qv_Tarvik_HotfolderWorker(m_imageParameter, m_inputFolderPath, m_processedFolderPath,
                                                 m_doneFolderPath, m_errorFolderPath);
    auto* thread = new QThread;
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &Qv_Tarvik_HotfolderWorker::process);
    connect(worker, &Qv_Tarvik_HotfolderWorker::finished, this, &Qv_Tarvik_HotfolderItem::catchWorkerFinished);
    connect(worker, &Qv_Tarvik_HotfolderWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    // Worker and thread are deleted in this (the main) thread once the thread has stopped, so
    // that a cancel request from here never meets a worker being deleted elsewhere.
    connect(thread, &QThread::finished, thread, [thread, worker] {
        delete worker;
        thread->deleteLater();
    });
    connect(worker, &Qv_Tarvik_HotfolderWorker::progress, this, &Qv_Tarvik_HotfolderItem::catchWorkerProgress);
    connect(worker, &Qv_Tarvik_HotfolderWorker::processing, this, &Qv_Tarvik_HotfolderItem::catchWorkerProcessing);
    connect(worker, &Qv_Tarvik_HotfolderWorker::succeeded, this, &Qv_Tarvik_HotfolderItem::catchWorkerSucceeded);
    connect(worker, &Qv_Tarvik_HotfolderWorker::error, this, &Qv_Tarvik_HotfolderItem::catchWorkerError);
    connect(worker, &Qv_Tarvik_HotfolderWorker::warning, this, &Qv_Tarvik_HotfolderItem::catchWorkerWarning);
    connect(worker, &Qv_Tarvik_HotfolderWorker::convertedWith, this,
            &Qv_Tarvik_HotfolderItem::catchWorkerConvertedWith);
    connect(worker, &Qv_Tarvik_HotfolderWorker::halted, this, &Qv_Tarvik_HotfolderItem::catchWorkerHalted);
    connect(worker, &Qv_Tarvik_HotfolderWorker::held, this, &Qv_Tarvik_HotfolderItem::catchWorkerHeld);
    connect(worker, &Qv_Tarvik_HotfolderWorker::stuck, this, &Qv_Tarvik_HotfolderItem::catchWorkerStuck);
    connect(worker, &Qv_Tarvik_HotfolderWorker::moved, this, &Qv_Tarvik_HotfolderItem::catchWorkerMoved);
    connect(worker, &Qv_Tarvik_HotfolderWorker::gone, this, &Qv_Tarvik_HotfolderItem::catchWorkerGone);
    connect(worker, &Qv_Tarvik_HotfolderWorker::waitsForRoom, this,
            &Qv_Tarvik_HotfolderItem::catchWorkerWaitsForRoom);
    connect(worker, &Qv_Tarvik_HotfolderWorker::kept, this, &Qv_Tarvik_HotfolderItem::catchWorkerKept);
    connect(worker, &Qv_Tarvik_HotfolderWorker::keptBack, this, &Qv_Tarvik_HotfolderItem::catchWorkerKeptBack);
    connect(worker, &Qv_Tarvik_HotfolderWorker::keptLeft, this, &Qv_Tarvik_HotfolderItem::catchWorkerKeptLeft);
    // An input folder that cannot be read whole is no file's failure: the status says it, and the log.
    connect(worker, &Qv_Tarvik_HotfolderWorker::inputUnread, this, [this, worker](const QString& reason) {
        if (worker != m_worker.data())
            return;
        setStatus(reason);
        Qv_Tarvik_ProgramLog::write(tr("Hot folder '%1': %2", "Log line").arg(m_inputFolderPath, reason));
    });
    connect(worker, &Qv_Tarvik_HotfolderWorker::inputReadAgain, this, [this, worker] {
        if (worker != m_worker.data())
            return;
        showIdle(Idle::ReadAgain);
        Qv_Tarvik_ProgramLog::write(tr("Hot folder '%1': %2", "Log line").arg(m_inputFolderPath, m_status));
    });
    connect(worker, &Qv_Tarvik_HotfolderWorker::putDown, this, &Qv_Tarvik_HotfolderItem::catchWorkerPutDown);
    connect(worker, &Qv_Tarvik_HotfolderWorker::judgedByContent, this, &Qv_Tarvik_HotfolderItem::catchWorkerJudged);
    m_haltReason.clear();
    m_stopText.clear();
    // The profiles are read anew as the worker starts: so is what the panel names.
    m_convertedWith.clear();
    emit outputChanged();
    m_worker = worker;
    // The program joins its worker threads before it destroys the settings and the raw gate.
    Qv_Tarvik_WorkerThreads::track(thread);
    thread->start(QThread::LowPriority);
    m_active = true;
    emit activeChanged(true);
    // The folder runs from now on, whether or not a file comes soon.
    m_taking.clear();
    showIdle(Idle::Watching);
}

void Qv_Tarvik_HotfolderItem::catchWorkerFinished()
{
    // A report of a worker released before (stopped, then started again) changes nothing.
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    m_active = false;
    emit activeChanged(false);
    catchWorkerProgress(0.0);
    // A hot folder that stopped on its own says why.
    m_stopText = m_haltReason.isEmpty() ? QString() : tr("Stopped: %1", "HotFolder status message").arg(m_haltReason);
    m_worker = nullptr;
    showWaitingFiles();
}

void Qv_Tarvik_HotfolderItem::catchWorkerProgress(double progressFraction)
{
    m_progress = progressFraction;
    emit progressChanged(progressFraction);
}

void Qv_Tarvik_HotfolderItem::catchWorkerProcessing(QString imageName)
{
    m_justConverted.clear();
    m_justRefused.clear();
    // Said again should nothing be said of this file.
    if (m_taking.isEmpty()) {
        m_beforeTaking = m_status;
        m_idleBeforeTaking = m_idle;
    }
    m_taking = tr("Processing '%1' ...", "HotFolder status message").arg(imageName);
    setStatus(m_taking);
}

void Qv_Tarvik_HotfolderItem::catchWorkerPutDown()
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    const QString taking = m_taking;
    m_taking.clear();
    if (taking.isEmpty() || m_status != taking)
        return;
    if (m_idleBeforeTaking != Idle::No)
        showIdle(m_idleBeforeTaking);
    else
        setStatus(m_beforeTaking);
}

void Qv_Tarvik_HotfolderItem::catchWorkerJudged(bool byContent)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    if (byContent == m_byContent)
        return;
    m_byContent = byContent;
    if (m_idle != Idle::No)
        showIdle(m_idle);
}

void Qv_Tarvik_HotfolderItem::catchWorkerSucceeded(QString imageName, QString resultName)
{
    m_lastConverted = imageName;
    m_justConverted = imageName;
    m_lastResultName = resultName;
    // A file that waited (for room, as a kept version, or a new version of one whose move waited)
    // went through: the failure counted while it waited no longer stands, and it counts once.
    wentThrough(imageName);
    // A result whose name was taken got another one: the operator looks for that.
    if (!resultName.isEmpty() && resultName != imageName)
        setStatus(
            tr("Processing '%1' ... done as '%2'", "HotFolder status message").arg(imageName, resultName));
    else
        setStatus(tr("Processing '%1' ... done", "HotFolder status message").arg(imageName));
    ++m_doneCount;
    emit doneChanged(m_doneCount);
}

void Qv_Tarvik_HotfolderItem::catchWorkerError(QString imageName, QString reason)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    setStatus(tr("Processing '%1' ... error", "HotFolder status message").arg(imageName));
    // The bar shows the next file's progress, not what the failed one reached.
    catchWorkerProgress(0.0);
    // A file that waits, counted as failed, fails again (another version, or its wait found
    // another reason): it still counts once, with this failure.
    m_endedName.clear();
    m_justRefused.clear();
    if (const auto waited = m_waits.find(imageName); waited != m_waits.end()) {
        m_endedName = imageName;
        m_ended = *waited;
        m_waits.erase(waited);
        unsay(m_ended);
    } else {
        ++m_errorCount;
        ++m_failedFileCount;
        m_justRefused = imageName;
    }
    m_errorBefore = m_lastError;
    m_lastError = reason.isEmpty() ? imageName : tr("'%1': %2", "HotFolder error").arg(imageName, reason);
    m_refused = waitForLastError(Wait::Cause::Move);
    Qv_Tarvik_ProgramLog::write(tr("Hot folder '%1': %2", "Log line").arg(m_inputFolderPath, m_lastError));
    emit errorsChanged();
}

void Qv_Tarvik_HotfolderItem::catchWorkerHeld(QString imageName, QString reason, bool again)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    catchWorkerProgress(0.0);
    // A version its client changed or replaced after it was reported never reaches a folder: the
    // new one counts once converted, and what was counted of the one before no longer stands (a
    // file that waits keeps its one count, taken on by the new version).
    if (again && !m_waits.contains(imageName)) {
        if (m_justConverted == imageName) {
            m_justConverted.clear();
            --m_doneCount;
            emit doneChanged(m_doneCount);
        } else if (m_justRefused == imageName) {
            m_justRefused.clear();
            --m_failedFileCount;
            --m_errorCount;
            unsay(m_refused);
            emit errorsChanged();
        }
    }
    if (again)
        setStatus(tr("'%1' is converted again once it has settled (%2).", "HotFolder status message")
                      .arg(imageName, reason));
    else
        setStatus(
            tr("'%1' waits for the rest of its data (%2).", "HotFolder status message").arg(imageName, reason));
}

void Qv_Tarvik_HotfolderItem::catchWorkerWarning(QString imageName, QString reason)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    if (imageName == m_lastConverted && !m_lastResultName.isEmpty() && m_lastResultName != imageName)
        setStatus(tr("Processing '%1' ... done as '%2'; %3", "HotFolder status message")
                      .arg(imageName, m_lastResultName, reason));
    else
        setStatus(tr("Processing '%1' ... done; %2", "HotFolder status message").arg(imageName, reason));
    Qv_Tarvik_ProgramLog::write(
        tr("Hot folder '%1': '%2' converted; %3", "Log line").arg(m_inputFolderPath, imageName, reason));
}

void Qv_Tarvik_HotfolderItem::catchWorkerConvertedWith(QString imageName, QString profile)
{
    Q_UNUSED(imageName);
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    if (profile == m_convertedWith)
        return;
    m_convertedWith = profile;
    emit outputChanged();
}

void Qv_Tarvik_HotfolderItem::catchWorkerHalted(QString reason)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    // No file failed: the stop is told in the status once the worker has finished.
    m_haltReason = reason;
    Qv_Tarvik_ProgramLog::write(tr("Hot folder '%1' stopped: %2", "Log line").arg(m_inputFolderPath, reason));
}

Qv_Tarvik_HotfolderItem::Wait Qv_Tarvik_HotfolderItem::waitForLastError(Wait::Cause cause) const
{
    Wait wait;
    wait.cause = cause;
    wait.line = m_lastError;
    wait.before = m_errorBefore;
    return wait;
}

void Qv_Tarvik_HotfolderItem::unsay(const Wait& wait)
{
    if (m_lastError == wait.line)
        m_lastError = wait.before;
    if (m_errorBefore == wait.line)
        m_errorBefore = wait.before;
    for (Wait& other : m_waits)
        if (other.before == wait.line)
            other.before = wait.before;
    for (auto& kept : m_kept)
        if (kept.second.before == wait.line)
            kept.second.before = wait.before;
}

void Qv_Tarvik_HotfolderItem::leftWaiting(const Wait& wait, const QString& said)
{
    if (m_lastError == wait.line)
        m_lastError = said;
    for (Wait& other : m_waits)
        if (other.before == wait.line)
            other.before = said;
    for (auto& kept : m_kept)
        if (kept.second.before == wait.line)
            kept.second.before = said;
    setStatus(said);
    Qv_Tarvik_ProgramLog::write(tr("Hot folder '%1': %2", "Log line").arg(m_inputFolderPath, said));
    emit errorsChanged();
}

void Qv_Tarvik_HotfolderItem::wentThrough(const QString& imageName)
{
    const auto it = m_waits.find(imageName);
    if (it == m_waits.end())
        return;
    const Wait wait = *it;
    m_waits.erase(it);
    --m_failedFileCount;
    --m_errorCount;
    unsay(wait);
    emit errorsChanged();
}

void Qv_Tarvik_HotfolderItem::catchWorkerStuck(QString imageName)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    Wait stuck = waitForLastError(Wait::Cause::Move);
    stuck.converted = countOnceWaiting(imageName);
    m_waits.insert(imageName, stuck);
    // Not an error like the others: it is done with, and waits for its folder alone.
    const QString target = QDir::toNativeSeparators(waitingTarget(stuck.converted));
    setStatus(stuck.converted ? tr("'%1' was converted and waits in the input folder until '%2' takes it.",
                                   "HotFolder status message")
                                    .arg(imageName, target)
                              : tr("'%1' was refused and waits in the input folder until '%2' takes it.",
                                   "HotFolder status message")
                                    .arg(imageName, target));
    emit errorsChanged();
}

void Qv_Tarvik_HotfolderItem::catchWorkerWaitsForRoom(QString imageName)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    // Reported (and counted) once while it waits: a try that found no room again says nothing new.
    const auto it = m_waits.find(imageName);
    if (it == m_waits.end() || it->cause != Wait::Cause::Room) {
        m_waits.insert(imageName, waitForLastError(Wait::Cause::Room));
        emit errorsChanged();
    }
    catchWorkerProgress(0.0);
    // The hot folder is idle for this file, not processing it.
    setStatus(tr("'%1' waits for room in '%2'.", "HotFolder status message")
                  .arg(imageName, QDir::toNativeSeparators(m_processedFolderPath)));
}

void Qv_Tarvik_HotfolderItem::catchWorkerKept(QString imageName, bool moved)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    if (moved) {
        // The file itself, converted or refused, waits for its folder as a file whose move waits:
        // counted once, the wait it had (its move tried again) ended by the report just made.
        Wait held = waitForLastError(Wait::Cause::Kept);
        held.moved = true;
        if (m_endedName == imageName) {
            held.converted = m_ended.converted;
            m_endedName.clear();
        } else {
            held.converted = countOnceWaiting(imageName);
        }
        m_kept.append({imageName, held});
        setStatus(tr("'%1' is held by the hot folder until '%2' takes it.", "HotFolder status message")
                      .arg(imageName, QDir::toNativeSeparators(waitingTarget(held.converted))));
        emit errorsChanged();
        return;
    }
    // The report was of the version, not of the file it was written to: a wait of that file
    // (its move tried again) goes on, and the version is a file of its own, failed until it
    // was converted.
    if (m_endedName == imageName) {
        m_waits.insert(imageName, m_ended);
        m_endedName.clear();
        ++m_errorCount;
        ++m_failedFileCount;
    }
    m_kept.append({imageName, waitForLastError(Wait::Cause::Kept)});
    setStatus(tr("A version of '%1' written as it left is kept until '%2' takes it back.", "HotFolder status message")
                  .arg(imageName, QDir::toNativeSeparators(m_inputFolderPath)));
    emit errorsChanged();
}

void Qv_Tarvik_HotfolderItem::catchWorkerKeptBack(QString imageName, QString backAs)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    const auto it = std::find_if(m_kept.begin(), m_kept.end(),
                                 [&imageName](const QPair<QString, Wait>& kept) { return kept.first == imageName; });
    if (it == m_kept.end())
        return;
    const Wait wait = it->second;
    m_kept.erase(it);
    if (backAs.isEmpty()) {
        leftWaiting(wait, tr("The version of '%1' kept as it left was taken away from where it was kept: it is "
                             "no longer put back into the input folder.",
                             "HotFolder status message")
                              .arg(imageName));
        return;
    }
    if (wait.moved) {
        // Where it should be now, as a file whose move waited.
        wentOut(wait, tr("'%1' was written to '%2' as '%3' now that it takes it.", "HotFolder status message")
                          .arg(imageName, QDir::toNativeSeparators(waitingTarget(wait.converted)), backAs));
        return;
    }
    // In the input folder now, it waits to be converted there as a file of its own; a file that
    // waited under that name before has left it.
    m_waits.insert(backAs, wait);
}

void Qv_Tarvik_HotfolderItem::catchWorkerKeptLeft(QString imageName, QString said, bool noted, QString backAs)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    const auto it = std::find_if(m_kept.begin(), m_kept.end(),
                                 [&imageName](const QPair<QString, Wait>& kept) { return kept.first == imageName; });
    if (it == m_kept.end()) {
        setStatus(said);
        Qv_Tarvik_ProgramLog::write(tr("Hot folder '%1': %2", "Log line").arg(m_inputFolderPath, said));
        return;
    }
    Wait wait = it->second;
    const int at = int(it - m_kept.begin());
    leftWaiting(wait, said);
    if (!backAs.isEmpty()) {
        // In the input folder now, it waits to be converted there as a file of its own, failed
        // until it is, with what was said of it.
        wait.line = said;
        m_kept.remove(at);
        m_waits.insert(backAs, wait);
        return;
    }
    // The next start sends it on (keptBack()), or nothing will.
    if (noted)
        m_kept[at].second.line = said;
    else
        m_kept.remove(at);
}

QString Qv_Tarvik_HotfolderItem::waitingTarget(bool converted) const
{
    return converted || m_errorFolderPath.isEmpty() ? m_doneFolderPath : m_errorFolderPath;
}

void Qv_Tarvik_HotfolderItem::catchWorkerGone(QString imageName)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    const auto it = m_waits.find(imageName);
    if (it == m_waits.end())
        return;
    const Wait wait = *it;
    m_waits.erase(it);
    // It never went through and is not taken now: it still counts as failed, but the line that
    // promised its move or its conversion no longer stands.
    if (wait.cause == Wait::Cause::Move)
        leftWaiting(wait, tr("'%1' could not be moved to '%2' and has left the input folder since: it is no "
                             "longer moved.",
                             "HotFolder status message")
                              .arg(imageName, QDir::toNativeSeparators(waitingTarget(wait.converted))));
    else
        leftWaiting(wait, tr("'%1' has left the input folder before '%2' had room for its result: it is not "
                             "converted.",
                             "HotFolder status message")
                              .arg(imageName, QDir::toNativeSeparators(m_processedFolderPath)));
}

void Qv_Tarvik_HotfolderItem::catchWorkerMoved(QString imageName)
{
    if (sender() != nullptr && sender() != m_worker.data())
        return;
    const auto it = m_waits.find(imageName);
    if (it == m_waits.end() || it->cause != Wait::Cause::Move)
        return;
    const Wait wait = *it;
    m_waits.erase(it);
    wentOut(wait, tr("'%1' was moved out of the input folder now that its folder takes it.", "HotFolder status message")
                      .arg(imageName));
}

void Qv_Tarvik_HotfolderItem::wentOut(const Wait& wait, const QString& said)
{
    // Done after all: no longer failed, and the failure no longer the last word. A refused file
    // stays failed.
    if (wait.converted) {
        ++m_doneCount;
        --m_failedFileCount;
        --m_errorCount;
        emit doneChanged(m_doneCount);
    }
    unsay(wait);
    setStatus(said);
    Qv_Tarvik_ProgramLog::write(tr("Hot folder '%1': %2", "Log line").arg(m_inputFolderPath, said));
    emit errorsChanged();
}

bool Qv_Tarvik_HotfolderItem::countOnceWaiting(const QString& imageName)
{
    // Its failure was counted just now; it is not done, nor failed twice (a file refused whose
    // move into the error folder failed).
    const bool converted = m_justConverted == imageName;
    if (converted) {
        --m_doneCount;
        emit doneChanged(m_doneCount);
    } else if (m_failedFileCount > 1) {
        --m_failedFileCount;
        --m_errorCount;
    }
    return converted;
}
