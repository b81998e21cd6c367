#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderKeptNote.h"
#include "app/batch/Qv_Tarvik_HotfolderPairNote.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"
#include "app/batch/Qv_Tarvik_HotfolderTake.h"
#include "image/core/LoadReasons.h"
#include "image/envi/CBinaryFileTulvo.h"
#include "image/envi/EnviPair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>

namespace Files = Qv_Tarvik_HotfolderFiles;
using namespace Qv_Tarvik_HotfolderSource;

bool Qv_Tarvik_HotfolderWorker::openFolders(QString* why)
{
    _input.reset(new Qv_Tarvik_HotfolderFolder);
    _processed.reset(new Qv_Tarvik_HotfolderFolder);
    _done.reset(new Qv_Tarvik_HotfolderFolder);
    if (!_errorFolderPath.isEmpty())
        _error.reset(new Qv_Tarvik_HotfolderFolder);
    if (!_input->open(_inputFolderPath, true, why) || !_processed->open(_processedFolderPath, false, why)
        || !_done->open(_doneFolderPath, false, why) || (_error && !_error->open(_errorFolderPath, false, why)))
        return false;
    // A run killed while it moved a source out may have left it under a private name, or a
    // header without the data file that went before it. A data file given back from the done or
    // error folder beside its header leaves through a private name there: found there, it gets
    // its name back for the pair to be finished. A folder that cannot be read whole may hide such
    // a file where nothing finds it: the hot folder does not start.
    for (const auto* folder : {_input.get(), _done.get(), _error.get()}) {
        if (!folder)
            continue;
        folder->putBackTaken([this] { return isCancelled(); }, why,
                             [this](const QString& name, const QString& said) { emit error(name, said); });
        if (!why->isEmpty())
            return false;
    }
    _pairNotePath = Qv_Tarvik_HotfolderPairNote::pathFor(_inputFolderPath);
    finishSplitPair();
    // Versions a run before kept beside their copies go back to be converted, as that run's
    // would have (a kill while one went back left it under its name again, just above).
    _moves.resumeKept(Qv_Tarvik_HotfolderKeptNote::pathFor(_inputFolderPath));
    // A run killed while it wrote a result or moved a file onto another file system (into the
    // input folder too: a data file given back, a version kept elsewhere going back) left a
    // hidden temporary file behind; a running hot folder's own are held, and stay.
    for (const auto* folder : {_input.get(), _processed.get(), _done.get(), _error.get()})
        if (folder)
            folder->removeLeftOvers();
    return true;
}

bool Qv_Tarvik_HotfolderWorker::foldersInPlace(QString* why) const
{
    for (const auto* folder : {_input.get(), _processed.get(), _done.get(), _error.get()}) {
        if (folder && !folder->isInPlace()) {
            *why = tr("The folder '%1' is missing or was replaced (by a link or another folder): the hot folder "
                      "stopped and touched nothing.")
                       .arg(folder->path());
            return false;
        }
    }
    return true;
}

bool Qv_Tarvik_HotfolderWorker::takeSettled(const QString& name, Taking& t)
{
    // The file is read through the descriptor it was opened with, under a name in a private
    // folder: whatever is put under its name meanwhile is not what gets read.
    t.name = name;
    t.path = _input->handlePath() + QLatin1Char('/') + name;
    t.fd = Files::openRegular(t.path);
    // Checked again as it is taken: a file written to meanwhile waits for the next round.
    if (t.fd < 0 || !isUnchanged(name))
        return false;
    // A hyperspectral header's data file, settled with it, is read and checked the same way.
    if (!_settledData.name.isEmpty()) {
        t.dataName = _settledData.name;
        t.data = _settledData.state;
        t.dataPath = _input->handlePath() + QLatin1Char('/') + t.dataName;
        t.dataFd = Files::openRegular(t.dataPath);
        if (t.dataFd < 0 || !isUnchanged(t.dataName, t.data))
            return false;
    }
    // What was taken is what the descriptors hold now; a writer that rewrites the file in place
    // (the same file, under the same name) meanwhile shows in them, whatever times it sets.
    _versions.clear();
    _versions.take(t.fd);
    if (t.dataFd >= 0)
        _versions.take(t.dataFd);
    const auto* file = _versions.find(t.fd);
    const auto* data = t.dataFd >= 0 ? _versions.find(t.dataFd) : file;
    return file->size == _settled.size && file->modified == _settled.modified &&
           (t.dataFd < 0 || (data->size == t.data.size && data->modified == t.data.modified));
}

void Qv_Tarvik_HotfolderWorker::processFile(const QString& name)
{
    Taking t;
    const auto closed = qScopeGuard([&t] {
        for (int fd : {t.fd, t.dataFd})
            if (fd >= 0)
                ::close(fd);
    });
    const auto untaken = qScopeGuard([this] { _versions.clear(); });
    // Named from its take on, where a file no watch answers for is first read whole, and put down
    // whatever becomes of it, with what its watch told, before what was taken is forgotten.
    emit progress(0.0);
    emit processing(name);
    const auto putDownNow = qScopeGuard([this, &t] {
        tellHowJudged(t.fd);
        emit putDown();
    });
    if (!takeSettled(name, t))
        return;
    // A file whose move was refused is moved once its folder takes it, not converted again: where
    // it holds the version converted still, whatever its times say. Another version under its
    // name is converted as a new file.
    if (const Waiting* w = _moves.waitingFor(name, _settled, t.data)) {
        if (w->cause == Waiting::Cause::Stuck) {
            if (_versions.holds(t.fd, w->digest) && (t.dataFd < 0 || _versions.holds(t.dataFd, w->dataDigest))) {
                // Only into the folder opened at the start, still in its place, and only as it
                // was taken.
                QString why;
                if (foldersInPlace(&why) && takenShowsNoChange())
                    _moves.moveStuck(t, *w);
                return;
            }
            if (isCancelled())
                return;
            _moves.forget(name);
        }
    }
    _reason.clear();
    _noRoom = false;
    // A file of no bytes is a copy whose data have not begun to arrive: it waits as a paused copy
    // does, and goes to the error folder as one if nothing comes. So does a header whose data
    // file has not come, or has not begun to.
    const bool empty = _settled.size == 0;
    Lack lack;
    lack.awaited = t.dataName.isEmpty() || t.data.size == 0 ? dataNameOf(name) : QString();
    const QString& awaited = lack.awaited;
    // A data file beside its header that is no regular file (a pipe, a device, a folder or a
    // link) is never taken: the header says so at once rather than wait for one.
    FileState dataNow;
    const bool dataIrregular = !awaited.isEmpty() && t.dataName.isEmpty() &&
                               Files::isTaken(_input->handlePath() + QLatin1Char('/') + awaited) &&
                               !_input->stateOf(awaited, &dataNow);
    // What is converted: where no watch answers, the private snapshot of what was taken.
    int snapshotError = 0;
    const int readFd = _versions.toRead(t.fd, &snapshotError);
    const int readDataFd = t.dataFd >= 0 ? _versions.toRead(t.dataFd, &snapshotError) : -1;
    if (readFd < 0 || (t.dataFd >= 0 && readDataFd < 0)) {
        // Changed while it was read (or the read given up): taken again once it has settled. A
        // file is never converted from the share where no snapshot of it could be made.
        if (snapshotError != 0)
            emit held(name, snapshotReason(snapshotError), true);
        return;
    }
    QTemporaryDir aliases;
    const QString alias = aliases.filePath(QStringLiteral("source") + plainSuffix(name));
    const QString outputPath = uniqueFilePath(tifFilePath(_processed->handlePath() + QLatin1Char('/') + name));
    bool ok = false, converted = false;
    if (dataIrregular) {
        _reason = tr("Its data file '%1' is not a regular file (a link, a pipe, a device or a folder): a hot "
                     "folder takes only regular files.")
                      .arg(awaited);
    } else if (empty || !awaited.isEmpty()) {
        lack.incomplete = true;
    } else if (!aliases.isValid() || !QFile::link(descriptorPath(readFd), alias) ||
               (t.dataFd >= 0 && !QFile::link(descriptorPath(readDataFd), enviDataPathFor(alias)))) {
        fail(tr("No private temporary folder could be made."));
    } else {
        converted = true;
        ok = processImage(alias, outputPath);
    }
    // The bytes the data file needs, where it has fewer: it is a copy still under way, or cut.
    if (!ok && t.dataFd >= 0 && !isCancelled()) {
        const quint64 wanted = dataBytesNeeded(descriptorPath(readFd));
        if (wanted > quint64(t.data.size)) {
            lack.needed = wanted;
            lack.incomplete = true;
        }
    }
    lack.incomplete = lack.incomplete || (!ok && _reason == fileEndsEarlyReason());
    if (converted && !ok && !lack.incomplete && !_noRoom && t.dataName.isEmpty()) {
        const QString lone = loneDataReason(name, alias);
        if (!lone.isEmpty())
            _reason = lone;
    }
    const Qv_Tarvik_HotfolderFolder* target = report(judge(t, ok, lack.incomplete), t, ok, outputPath, lack);
    // Only into the folder opened at the start, still in its place, and only as it was taken (the
    // move compares it again before each of its steps).
    QString why;
    if (target && foldersInPlace(&why) && takenShowsNoChange())
        _moves.moveTaken(t, *target,
                         ok ? _processed->path() + QLatin1Char('/') + QFileInfo(outputPath).fileName() : QString());
}

const Qv_Tarvik_HotfolderFolder* Qv_Tarvik_HotfolderWorker::report(Outcome outcome, const Taking& t, bool ok,
                                                                   const QString& outputPath, const Lack& lack)
{
    const QString& name = t.name;
    if (outcome != Outcome::Cancelled)
        emit progress(0.0);
    const Qv_Tarvik_HotfolderFolder* target = nullptr;
    switch (outcome) {
    case Outcome::Converted: {
        emit convertedWith(name, convertedInto());
        emit succeeded(name, QFileInfo(outputPath).fileName());
        QStringList notes;
        for (const QString& note : {_cameraNote, _metadataReason})
            if (!note.isEmpty())
                notes << note;
        if (!notes.isEmpty())
            emit warning(name, notes.join(QStringLiteral("; ")));
        target = _done.get();
        break;
    }
    case Outcome::Changed: {
        // It was written to while it was converted: no result was put in place (a result put in
        // place just before it changed is of the whole file as it was taken, and was reported);
        // it stays, to be taken again once it has settled.
        if (ok)
            emit succeeded(name, QFileInfo(outputPath).fileName());
        const int shrunk = _versions.shrunk();
        emit held(name, shrunk == 1 ? tr("its data file '%1' became shorter while it was read",
                                         "Why a hot folder's file waits")
                                          .arg(t.dataName)
                        : shrunk == 0
                            ? fileShortenedReason()
                            : tr("it changed while it was converted", "Why a hot folder's file waits"),
                  true);
        break;
    }
    case Outcome::NoRoom:
        // No fault of the file: it waits in the input folder, reported once, until room is made
        // in the processed folder (or it changes).
        if (!_reason.isEmpty())
            emit error(name, _reason);
        emit waitsForRoom(name);
        break;
    case Outcome::Incomplete:
        emit held(name, heldReason(t, lack), false);
        break;
    case Outcome::Refused:
        if (lack.incomplete)
            _reason = incompleteReason(t, lack);
        emit error(name, _reason);
        target = _error ? _error.get() : _done.get();
        break;
    case Outcome::Cancelled:
    case Outcome::StillWritten:
        break;
    }
    return target;
}

Qv_Tarvik_HotfolderWorker::Outcome Qv_Tarvik_HotfolderWorker::judge(const Taking& t, bool ok, bool incomplete)
{
    // Changed since it was taken: what was read may be of two versions, or of the old one, and
    // what now lies under its name was never converted. A result in place was compared with the
    // file right before it took its name: it is of the version taken, whatever came since. A
    // failure is told of the version taken only where the file is shown to hold it still.
    const bool changed = ok ? !takenShowsNoChange() : !takenUnchanged();
    if (ok && !changed) {
        _moves.forget(t.name);
        return Outcome::Converted;
    }
    if (isCancelled())
        return Outcome::Cancelled;
    if (ok || changed) {
        _moves.forget(t.name);
        return Outcome::Changed;
    }
    if (!isUnchanged(t.name) || (t.dataFd >= 0 && !isUnchanged(t.dataName, t.data)))
        return Outcome::StillWritten;
    const Waiting* was = _moves.waitingFor(t.name, _settled, t.data);
    if (_noRoom) {
        // The room is taken before the report: room made in answer to it while this thread is
        // still on its way here must count as more.
        _roomWhenFull = _processed->room();
        // Reported once while it waits.
        if (was && was->cause == Waiting::Cause::NoRoom)
            _reason.clear();
        _moves.wait(t.name, Waiting{Waiting::Cause::NoRoom, _settled, t.data, _clock(), false});
        return Outcome::NoRoom;
    }
    if (incomplete) {
        // A copy that pauses looks settled but ends early: it is left in place until it has
        // stayed so for long enough, and taken again as soon as it changes.
        if (!was || was->cause != Waiting::Cause::Incomplete) {
            _moves.wait(t.name, Waiting{Waiting::Cause::Incomplete, _settled, t.data, _clock(), false});
            return Outcome::Incomplete;
        }
        if (_clock() - was->since < cIncompleteHoldMs)
            return Outcome::Incomplete;
    }
    _moves.forget(t.name);
    return Outcome::Refused;
}

QString Qv_Tarvik_HotfolderWorker::snapshotReason(int error) const
{
    return tr("no private copy of it could be made in the temporary folder '%1' (%2): where no watch "
              "answers, a file is converted only from such a copy, never read from its folder again",
              "Why a hot folder's file waits")
        .arg(QDir::tempPath(), Qv_Tarvik_HotfolderTake::systemReason(error));
}

QString Qv_Tarvik_HotfolderWorker::heldReason(const Taking& t, const Lack& lack) const
{
    const quint64 needed = lack.needed;
    const QString& awaited = lack.awaited;
    if (_settled.size == 0)
        return tr("no data yet", "Why a hot folder's file waits");
    if (needed > 0)
        return tr("its data file '%1' holds %2 of the %3 bytes its header needs", "Why a hot folder's file waits")
            .arg(t.dataName)
            .arg(t.data.size)
            .arg(needed);
    if (!awaited.isEmpty())
        return tr("its data file '%1' has not come", "Why a hot folder's file waits").arg(awaited);
    return fileEndsEarlyReason();
}

QString Qv_Tarvik_HotfolderWorker::incompleteReason(const Taking& t, const Lack& lack) const
{
    const quint64 needed = lack.needed;
    const QString& awaited = lack.awaited;
    // Held for long enough, a file that ends early is taken for a copy that stopped: what it is,
    // and what the operator does about it, rather than a reader's words on its bytes.
    if (needed > 0)
        return tr("Its data file '%1' stopped growing for %2 s at %3 bytes, short of the %4 bytes its "
                  "header needs: if it was still being copied, put the header and its data file into the "
                  "folder again once it is whole.")
            .arg(t.dataName)
            .arg(cIncompleteHoldMs / 1000)
            .arg(t.data.size)
            .arg(needed);
    if (!awaited.isEmpty() && _settled.size != 0)
        return tr("Its data file '%1' did not come within %2 s: put the header and its data file into "
                  "the folder together.")
            .arg(awaited)
            .arg(cIncompleteHoldMs / 1000);
    return tr("Its data stopped arriving for %1 s before the end of its image data: if it was "
              "still being copied, put it into the folder again once it is whole.")
        .arg(cIncompleteHoldMs / 1000);
}

void Qv_Tarvik_HotfolderWorker::reportUndecodableNames(const QList<QByteArray>& names)
{
    for (const QByteArray& name : names)
        if (!_undecodable.contains(name))
            emit error(QFile::decodeName(name),
                       tr("The name of this file is not valid UTF-8: it stays in the input folder. Give it a "
                          "name in UTF-8 to have it converted."));
    // Reported once while it lies there.
    _undecodable = QSet<QByteArray>(names.begin(), names.end());
}

void Qv_Tarvik_HotfolderWorker::retryWhenRoom()
{
    if (!_moves.waitsForRoom() || !_processed->room().isMoreThan(_roomWhenFull))
        return;
    _moves.roomMade();
}

bool Qv_Tarvik_HotfolderWorker::listInput(QVector<Qv_Tarvik_HotfolderFolder::Entry>* files,
                                          QList<QByteArray>* undecodable)
{
    ++_listings;
    QString why;
    const bool whole = _input->list(files, undecodable, &why);
    // Said once while it lasts, and once when it is over.
    if (whole && _unlisted) {
        _unlisted = false;
        emit inputReadAgain();
    } else if (!whole && !_unlisted) {
        _unlisted = true;
        emit inputUnread(tr("%1 Nothing in it is taken, and every file that waits there keeps waiting, until it "
                            "can be read whole again.")
                             .arg(why));
    }
    return whole;
}

void Qv_Tarvik_HotfolderWorker::queueSettledFiles()
{
    // A file is settled when neither its size nor its modification time changed across the
    // settle interval: a copy still under way changes one or the other. Only regular files of
    // the folder itself are taken: no links, devices or pipes.
    QVector<Qv_Tarvik_HotfolderFolder::Entry> first, second;
    QList<QByteArray> undecodable;
    // A listing that ended with an error is a part of the folder: what it lacks is not gone.
    if (!listInput(&first, &undecodable))
        return;
    reportUndecodableNames(undecodable);
    // A folder emptied has lost what waited there as well.
    if (first.isEmpty()) {
        _moves.forgetGone(first);
        return;
    }
    QHash<QString, FileState> states;
    states.reserve(first.size());
    for (const auto& e : qAsConst(first))
        states.insert(e.name, e.state);
    if (!pause(cSettleMs) || !listInput(&second, nullptr))
        return;
    _moves.forgetGone(second);
    queueSettled(states, second);
}

QString Qv_Tarvik_HotfolderWorker::imageNameToProcess()
{
    if (!_input) {
        // Asked before the folders were opened (process() opens them).
        QString why;
        _input.reset(new Qv_Tarvik_HotfolderFolder);
        if (!_input->open(_inputFolderPath, true, &why)) {
            _input.reset();
            return QString();
        }
    }
    if (_queue.empty())
        queueSettledFiles();
    while (!_queue.empty()) {
        const Settled settled = _queue.front();
        const Qv_Tarvik_HotfolderFolder::Entry& e = settled.file;
        _queue.pop_front();
        // Left alone while it waits: for the rest of its data, for room, or, after a move that
        // failed, until its folder can take it or it changes. Asked of the file as the look at
        // the folder found it, which costs a thousand waiting files nothing more: one changed
        // since is seen by the next look.
        if (_moves.waits(e.name, e.state, settled.data.state))
            continue;
        // Checked again as it is handed out: changed, gone or replaced since, it waits for the
        // next look at the folder; so does a header whose data file changed.
        FileState now;
        if (!_input->stateOf(e.name, &now) || !(now == e.state) ||
            (!settled.data.name.isEmpty() && !isUnchanged(settled.data.name, settled.data.state)))
            continue;
        // Being filled in at its full size, it waits as a paused copy does; so does a header whose
        // data file is.
        if (stillFilled(e.name, now) ||
            (!settled.data.name.isEmpty() && stillFilled(settled.data.name, settled.data.state)))
            continue;
        _settled = now;
        _settledData = settled.data;
        return e.name;
    }
    return QString();
}

bool Qv_Tarvik_HotfolderWorker::failChanged()
{
    _reason = tr("The file changed while it was converted: it is taken again once it has settled.");
    _noRoom = false;
    return false;
}

quint64 Qv_Tarvik_HotfolderWorker::dataBytesNeeded(const QString& headerPath)
{
    CBinaryFileTulvo header;
    return header.readHeader(QFile::encodeName(headerPath).constData()) ? header.dataBytes() : 0;
}

bool Qv_Tarvik_HotfolderWorker::isUnchanged(const QString& name) const
{
    return isUnchanged(name, _settled);
}

bool Qv_Tarvik_HotfolderWorker::isUnchanged(const QString& name, const FileState& state) const
{
    FileState now;
    return _input->stateOf(name, &now) && now == state;
}

QString Qv_Tarvik_HotfolderWorker::tifFilePath(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".tif");
}

QString Qv_Tarvik_HotfolderWorker::uniqueFilePath(const QString& path)
{
    for (int i = 0; i < Files::cNameCandidates; ++i) {
        const QString candidate = Files::candidate(path, i);
        if (!Files::isTaken(candidate))
            return candidate;
    }
    return path;
}
