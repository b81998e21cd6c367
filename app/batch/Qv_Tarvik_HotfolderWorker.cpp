/*
 * Builds the worker from the image parameter's conversion settings, a monotonic millisecond clock
 * and a move helper whose callbacks emit the worker's signals. Stops come from one cancel flag,
 * which the versions, the moves and pause() all poll. process() opens the folders and says how
 * files are judged. It starts exiftool, then loops: wait when nothing is queued, check the
 * folders, retry the waiting moves, then take and process one settled name. The loop ends on a
 * stop or a changed folder, after which the kept files are settled, exiftool is dropped in this
 * thread and finished() is sent.
 */
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/batch/Qv_Tarvik_ExiftoolSession.h"
#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <chrono>

#include <fcntl.h>

using IP = Qv_Tarvik_ImageParameter;

Q_LOGGING_CATEGORY(lcHotfolder, "tarvik.hotfolder")

Qv_Tarvik_HotfolderWorker::Qv_Tarvik_HotfolderWorker(const Qv_Tarvik_ImageParameter& p,
                                                     const QString& inputFolderPath,
                                                     const QString& processedFolderPath,
                                                     const QString& doneFolderPath, const QString& errorFolderPath)
    : _inputFolderPath(inputFolderPath),
      _processedFolderPath(processedFolderPath),
      _doneFolderPath(doneFolderPath),
      _errorFolderPath(errorFolderPath),
      _wantBitDepth(p.wantBitDepth()),
      _imageType(p.imageType()),
      _imageColorTemp(p.imageColorTemp()),
      _imageObserver(p.imageObserver()),
      _imageIlluminant(p.imageIlluminant()),
      _workRenderIntent(p.workRenderIntent()),
      _useOutputProfile(p.useOutputProfile()),
      _outputType(p.outputType()),
      _outputRenderIntent(p.outputRenderIntent()),
      _setUp(p),
      _clock([] {
          // Milliseconds since the steady clock's epoch: only differences between readings mean
          // anything, and they do not jump when the wall clock is set.
          return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }),
      _moves(_input, _processed, _done, _error, _versions, _clock, _pairNotePath,
             {[this](const QString& name, const QString& reason) { emit error(name, reason); },
              [this](const QString& name, const QString& reason) { emit held(name, reason, true); },
              [this](const QString& name) { emit stuck(name); }, [this](const QString& name) { emit moved(name); },
              [this](const QString& name) { emit gone(name); },
              [this](const QString& name, const QString& reason) { emit warning(name, reason); },
              [this](const QString& name, bool moved) { emit kept(name, moved); },
              [this](const QString& name, const QString& backAs) { emit keptBack(name, backAs); },
              [this](const QString& name, const QString& said, bool noted, const QString& backAs) {
                  emit keptLeft(name, said, noted, backAs);
              }})
{
    // The paths are fixed here, as the worker is built.
    _labPath = Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false);
    _rgbPath = Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::csRGB);
    _cmykPath = Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::csCMYK);
    // The built-in Lab profile is owned by _builtInLab; the XYZ profile is held raw and freed in
    // the destructor.
    _builtInLab.reset(Qv_ColorProfileIF::createLabProfile());
    _xyzProfile = Qv_ColorProfileIF::createXYZProfile();
    // Every whole-file read of a source (its digest, its comparison with its copy, its copy onto
    // another disk) gives up on a stop: on a share each costs the file's size over the network.
    _versions.setCancelled([this] { return isCancelled(); });
    // The moves poll the same stop, so a long copy of a source onto another disk also gives up.
    _moves.setCancelled([this] { return isCancelled(); });
    // As they are at activation; each file takes them again as they are when it is taken.
    refreshSetUp();
}

Qv_Tarvik_HotfolderWorker::~Qv_Tarvik_HotfolderWorker()
{
    // The only profile freed here; the other profile pointers belong to the held profiles.
    delete _xyzProfile;
}

void Qv_Tarvik_HotfolderWorker::requestCancel()
{
    _cancel.request();
}

bool Qv_Tarvik_HotfolderWorker::isCancelled() const
{
    // Passes the calling thread so that a stop the program asked of this thread counts as well.
    return isCancelled(QThread::currentThread());
}

bool Qv_Tarvik_HotfolderWorker::isCancelled(const QThread* own) const
{
    // The program stops its worker threads this way before it destroys the settings and gate.
    return _cancel.isSet(own);
}

bool Qv_Tarvik_HotfolderWorker::pause(int ms) const
{
    // Polls the stop every 20 ms; for ms=50 it sleeps 20, 20, then 10.
    for (int slept = 0; slept < ms; slept += 20) {
        if (isCancelled())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min(20, ms - slept)));
    }
    // Checked after the last sleep too, so a stop during it still returns false.
    return !isCancelled();
}

void Qv_Tarvik_HotfolderWorker::tellHowJudged(int fd)
{
    bool byContent = false;
    if (!_input) {
        // Stopped before its folders were opened.
        return;
    } else if (fd < 0) {
        // With -1 the input folder is opened afresh from its handle path, only to ask whether a
        // watch would answer there.
        const Qv_Tarvik_HotfolderSource::Descriptor folder{
            ::open(QFile::encodeName(_input->handlePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        byContent = !Qv_Tarvik_HotfolderVersions::watchAnswersFor(folder.fd);
    } else if (_versions.find(fd)) {
        byContent = !_versions.isWatched(fd);
    } else {
        // A descriptor that was not taken says nothing.
        return;
    }
    // Sends only the first answer and then changes: two watched files in a row send once.
    if (_judgedSaid && byContent == _byContent)
        return;
    _judgedSaid = true;
    _byContent = byContent;
    emit judgedByContent(byContent);
}

void Qv_Tarvik_HotfolderWorker::process()
{
    QString why;
    // When cancelled already, the else branch runs with no folders open: tellHowJudged() returns
    // at once and the loop never starts.
    if (!isCancelled() && !openFolders(&why)) {
        emit halted(why);
    } else {
        tellHowJudged(-1);
        if (!isCancelled())
            startExiftool();
        while (!isCancelled()) {
            // A backlog is taken file after file; the folder is polled once it is worked off.
            if (_queue.empty() && !pause(cPollMs))
                break;
            // Asked again, as a queued backlog skips the pause.
            if (isCancelled())
                break;
            // Checked before any retry or take touches the folders.
            if (!foldersInPlace(&why)) {
                emit halted(why);
                break;
            }
            // The retries run on every pass, even when no new file has settled.
            retryWhenRoom();
            _moves.retryGiveBack();
            _moves.retryKept();
            const QString name = imageNameToProcess();
            // Nothing settled yet: back to the pause.
            if (name.isEmpty())
                continue;
            processFile(name);
            // Checked again, so a folder replaced while the file was handled halts before the next
            // one.
            if (!foldersInPlace(&why)) {
                emit halted(why);
                break;
            }
        }
    }
    // Nothing it holds ends with it unsaid.
    _moves.keepAtStop();
    // Its exiftool belongs to this thread.
    _exiftool.reset();
    emit finished();
}
