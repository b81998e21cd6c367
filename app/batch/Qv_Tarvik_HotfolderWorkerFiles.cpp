#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"
#include "image/core/LoadReasons.h"
#include "image/envi/CBinaryFileTulvo.h"
#include "image/envi/EnviPair.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>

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
    // A run killed while it moved a source out may have left it under a private name.
    _input->putBackTaken();
    // A run killed while it wrote a result or moved a file onto another file system left a
    // hidden temporary file behind; a running hot folder's own are held, and stay.
    for (const auto* folder : {_processed.get(), _done.get(), _error.get()})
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

void Qv_Tarvik_HotfolderWorker::processFile(const QString& name)
{
    // The file is read through the descriptor it was opened with, under a name in a private
    // folder: whatever is put under its name meanwhile is not what gets read.
    const QString sourcePath = _input->handlePath() + QLatin1Char('/') + name;
    Descriptor source;
    source.fd = Files::openRegular(sourcePath);
    // Checked again as it is taken: a file written to meanwhile waits for the next round.
    if (source.fd < 0 || !isUnchanged(name))
        return;
    // A hyperspectral header's data file, settled with it, is read and checked the same way.
    const Qv_Tarvik_HotfolderFolder::Entry dataFile = _settledData;
    const QString dataPath = dataFile.name.isEmpty() ? QString() : _input->handlePath() + QLatin1Char('/') + dataFile.name;
    Descriptor data;
    if (!dataPath.isEmpty()) {
        data.fd = Files::openRegular(dataPath);
        if (data.fd < 0 || !isUnchanged(dataFile.name, dataFile.state))
            return;
    }
    // What was taken is what the descriptors hold now; a writer that rewrites the file in place
    // (the same file, under the same name) meanwhile shows in them, whatever times it sets.
    _taken.clear();
    _taken.push_back(takenState(source.fd));
    if (data.fd >= 0)
        _taken.push_back(takenState(data.fd));
    const auto untaken = qScopeGuard([this] { _taken.clear(); });
    if (_taken.front().size != _settled.size || _taken.front().modified != _settled.modified ||
        (data.fd >= 0 &&
         (_taken.back().size != dataFile.state.size || _taken.back().modified != dataFile.state.modified)))
        return;
    _reason.clear();
    // A file of no bytes is a copy whose data have not begun to arrive: it waits as a paused copy
    // does, and goes to the error folder as one if nothing comes. So does a header whose data
    // file has not come, or has not begun to.
    const bool empty = _settled.size == 0;
    const QString awaited = dataFile.name.isEmpty() || dataFile.state.size == 0 ? dataNameOf(name) : QString();
    // A data file beside its header that is no regular file (a pipe, a device, a folder or a
    // link) is never taken: the header says so at once rather than wait for one.
    FileState dataNow;
    const bool dataIrregular = !awaited.isEmpty() && dataFile.name.isEmpty() &&
                               Files::isTaken(_input->handlePath() + QLatin1Char('/') + awaited) &&
                               !_input->stateOf(awaited, &dataNow);
    QTemporaryDir aliases;
    const QString alias = aliases.filePath(QStringLiteral("source") + plainSuffix(name));
    if (!empty && awaited.isEmpty()) {
        emit progress(0.0);
        emit processing(name);
    }
    const QString outputPath = uniqueFilePath(tifFilePath(_processed->handlePath() + QLatin1Char('/') + name));
    bool ok = false;
    // The bytes the data file needs, where it has fewer: it is a copy still under way, or cut.
    quint64 dataNeeded = 0;
    if (dataIrregular)
        _reason = tr("Its data file '%1' is not a regular file (a link, a pipe, a device or a folder): a hot "
                     "folder takes only regular files.")
                      .arg(awaited);
    else if (empty || !awaited.isEmpty())
        _reason = fileEndsEarlyReason();
    else if (!aliases.isValid() || !QFile::link(descriptorPath(source.fd), alias)
        || (data.fd >= 0 && !QFile::link(descriptorPath(data.fd), enviDataPathFor(alias))))
        fail(tr("No private temporary folder could be made."));
    else
        ok = processImage(alias, outputPath);
    if (!ok && data.fd >= 0 && !isCancelled()) {
        const quint64 needed = dataBytesNeeded(descriptorPath(source.fd));
        if (needed > quint64(dataFile.state.size)) {
            dataNeeded = needed;
            _reason = fileEndsEarlyReason();
        }
    }
    // Changed since it was taken: what was read may be of two versions, or of the old one, and
    // what now lies under its name was never converted.
    const bool changed = !takenUnchanged();
    const int shrunk = changed ? takenShrunk() : -1;
    const Qv_Tarvik_HotfolderFolder* target = nullptr;
    if (ok && !changed) {
        emit progress(0.0);
        emit succeeded(name, QFileInfo(outputPath).fileName());
        QStringList notes;
        for (const QString& note : {_cameraNote, _metadataReason})
            if (!note.isEmpty())
                notes << note;
        if (!notes.isEmpty())
            emit warning(name, notes.join(QStringLiteral("; ")));
        target = _done.get();
    } else if (isCancelled()) {
        emit progress(0.0);
    } else if (ok || changed) {
        // It was written to while it was converted: no result was put in place (a result put in
        // place just before it changed is of the whole file as it was taken, and was reported);
        // it stays, to be taken again once it has settled.
        emit progress(0.0);
        if (ok)
            emit succeeded(name, QFileInfo(outputPath).fileName());
        emit held(name, shrunk == 1 ? tr("its data file '%1' became shorter while it was read",
                                         "Why a hot folder's file waits")
                                          .arg(dataFile.name)
                        : shrunk == 0
                            ? fileShortenedReason()
                            : tr("it changed while it was converted", "Why a hot folder's file waits"));
    } else if (!isUnchanged(name) || (data.fd >= 0 && !isUnchanged(dataFile.name, dataFile.state))) {
        // It failed because it was still being written: it is taken again once it settles.
        emit progress(0.0);
    } else if (_noRoom) {
        // No fault of the file: it waits in the input folder, reported once, until room is made
        // in the processed folder (or it changes). The room is taken before the report: room
        // made in answer to it while this thread is still on its way here must count as more.
        _roomWhenFull = _processed->room();
        const bool reported = _waitingForRoom.contains(name);
        _waitingForRoom.insert(name);
        _stuck.insert(name, _settled);
        emit progress(0.0);
        if (!reported)
            emit error(name, _reason);
        return;
    } else if (_reason == fileEndsEarlyReason() && !heldLongEnough(name, _settled, dataFile.state)) {
        // A copy that pauses looks settled but ends early: it is left in place until it has stayed
        // so for long enough, and taken again as soon as it changes.
        const auto it = _held.constFind(name);
        if (it == _held.constEnd() || !(it->state == _settled) || !(it->data == dataFile.state))
            _held.insert(name, Held{_settled, _clock(), dataFile.state});
        emit progress(0.0);
        emit held(name,
                  empty            ? tr("no data yet", "Why a hot folder's file waits")
                  : dataNeeded > 0 ? tr("its data file '%1' holds %2 of the %3 bytes its header needs",
                                        "Why a hot folder's file waits")
                                         .arg(dataFile.name)
                                         .arg(dataFile.state.size)
                                         .arg(dataNeeded)
                  : awaited.isEmpty()
                      ? _reason
                      : tr("its data file '%1' has not come", "Why a hot folder's file waits").arg(awaited));
    } else {
        // Held for long enough, a file that ends early is taken for a copy that stopped: what it
        // is, and what the operator does about it, rather than a reader's words on its bytes.
        if (_reason == fileEndsEarlyReason() && dataNeeded > 0)
            _reason =
                tr("Its data file '%1' stopped growing for %2 s at %3 bytes, short of the %4 bytes its "
                   "header needs: if it was still being copied, put the header and its data file into the "
                   "folder again once it is whole.")
                    .arg(dataFile.name)
                    .arg(cIncompleteHoldMs / 1000)
                    .arg(dataFile.state.size)
                    .arg(dataNeeded);
        else if (_reason == fileEndsEarlyReason() && !awaited.isEmpty() && !empty)
            _reason = tr("Its data file '%1' did not come within %2 s: put the header and its data file into "
                         "the folder together.")
                          .arg(awaited)
                          .arg(cIncompleteHoldMs / 1000);
        else if (_reason == fileEndsEarlyReason())
            _reason = tr("Its data stopped arriving for %1 s before the end of its image data: if it was "
                         "still being copied, put it into the folder again once it is whole.")
                          .arg(cIncompleteHoldMs / 1000);
        emit error(name, _reason);
        target = _error ? _error.get() : _done.get();
    }
    if (target == _done.get())
        _stuck.remove(name);
    _waitingForRoom.remove(name);
    if (target)
        _held.remove(name);
    // Only into the folder opened at the start, still in its place, and only as it was taken.
    QString why;
    if (!target || !foldersInPlace(&why) || !takenUnchanged())
        return;
    // A header and its data file go together, under one free name, each while its name still
    // holds the file read.
    if (data.fd < 0) {
        moveOut(name, sourcePath, source.fd, _settled, *target);
        return;
    }
    const QStringList to = freeNamesTogether(*target, {name, dataFile.name});
    if (moveOut(name, sourcePath, source.fd, _settled, *target, to.at(0)))
        moveOut(dataFile.name, dataPath, data.fd, dataFile.state, *target, to.at(1));
}

bool Qv_Tarvik_HotfolderWorker::moveOut(const QString& name, const QString& path, int fd,
                                        const FileState& state, const Qv_Tarvik_HotfolderFolder& target,
                                        const QString& to)
{
    QString why;
    // Another file took the name since it was read: it stays, to be taken on its own; a file
    // taken away by the user is no news.
    if (!Files::isSameFile(path, fd)) {
        if (Files::isTaken(path))
            emit error(name, tr("The file could not be moved to '%1': %2").arg(target.path(), Files::replacedReason()));
        return true;
    }
    std::function<void()> beforeTaking;
    if (_beforeMove)
        beforeTaking = [this, &name] { _beforeMove(name); };
    const auto unchanged = [this, fd] { return takenUnchanged(fd); };
    if (!Files::moveFile(path, fd, target.handlePath() + QLatin1Char('/') + (to.isEmpty() ? name : to), &why,
                         beforeTaking, unchanged)) {
        // Changed as it was moved: it stays, to be taken again once it has settled.
        if (!takenUnchanged(fd) && Files::isSameFile(path, fd)) {
            emit held(name, tr("it changed while it was converted", "Why a hot folder's file waits"));
            return false;
        }
        // Reported once; taken again only once it has changed. A file that took its name
        // meanwhile is another, taken on its own.
        if (Files::isSameFile(path, fd))
            _stuck.insert(name, state);
        emit error(name, tr("The file could not be moved to '%1': %2").arg(target.path(), why));
    }
    return true;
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
    if (_waitingForRoom.isEmpty() || !_processed->room().isMoreThan(_roomWhenFull))
        return;
    for (const QString& name : qAsConst(_waitingForRoom))
        _stuck.remove(name);
}

bool Qv_Tarvik_HotfolderWorker::listInput(QVector<Qv_Tarvik_HotfolderFolder::Entry>* files,
                                          QList<QByteArray>* undecodable)
{
    ++_listings;
    return _input->list(files, undecodable);
}

void Qv_Tarvik_HotfolderWorker::queueSettledFiles()
{
    // A file is settled when neither its size nor its modification time changed across the
    // settle interval: a copy still under way changes one or the other. Only regular files of
    // the folder itself are taken: no links, devices or pipes.
    QVector<Qv_Tarvik_HotfolderFolder::Entry> first, second;
    QList<QByteArray> undecodable;
    const bool listed = listInput(&first, &undecodable);
    reportUndecodableNames(undecodable);
    if (!listed || first.isEmpty())
        return;
    QHash<QString, FileState> states;
    states.reserve(first.size());
    for (const auto& e : qAsConst(first))
        states.insert(e.name, e.state);
    if (!pause(cSettleMs) || !listInput(&second, nullptr))
        return;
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
        // Checked again as it is handed out: changed, gone or replaced since, it waits for the
        // next look at the folder; so does a header whose data file changed.
        FileState now;
        if (!_input->stateOf(e.name, &now) || !(now == e.state) ||
            (!settled.data.name.isEmpty() && !isUnchanged(settled.data.name, settled.data.state)))
            continue;
        const auto stuck = _stuck.constFind(e.name);
        if (stuck != _stuck.constEnd() && stuck.value() == now)
            continue;
        // Held for the rest of its data: taken again once it changed or waited long enough.
        const auto held = _held.constFind(e.name);
        if (held != _held.constEnd() && held->state == now && held->data == settled.data.state &&
            !heldLongEnough(e.name, now, settled.data.state))
            continue;
        _settled = now;
        _settledData = settled.data;
        return e.name;
    }
    return QString();
}

bool Qv_Tarvik_HotfolderWorker::heldLongEnough(const QString& name, const FileState& now,
                                               const FileState& data) const
{
    const auto it = _held.constFind(name);
    return it != _held.constEnd() && it->state == now && it->data == data &&
           _clock() - it->since >= cIncompleteHoldMs;
}

Qv_Tarvik_HotfolderWorker::Taken Qv_Tarvik_HotfolderWorker::takenState(int fd)
{
    Taken taken;
    taken.fd = fd;
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        taken.size = qint64(st.st_size);
        taken.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        taken.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        taken.links = quint64(st.st_nlink);
    }
    return taken;
}

bool Qv_Tarvik_HotfolderWorker::takenUnchanged(int fd) const
{
    return std::all_of(_taken.begin(), _taken.end(),
                       [fd](const Taken& t) { return (fd >= 0 && t.fd != fd) || takenState(t.fd) == t; });
}

int Qv_Tarvik_HotfolderWorker::takenShrunk() const
{
    for (std::size_t i = 0; i < _taken.size(); ++i)
        if (takenState(_taken[i].fd).size < _taken[i].size)
            return int(i);
    return -1;
}

bool Qv_Tarvik_HotfolderWorker::failChanged()
{
    _reason = tr("The file changed while it was converted: it is taken again once it has settled.");
    _noRoom = false;
    return false;
}

QStringList Qv_Tarvik_HotfolderWorker::freeNamesTogether(const Qv_Tarvik_HotfolderFolder& target,
                                                         const QStringList& names)
{
    const QString folder = target.handlePath() + QLatin1Char('/');
    for (int i = 0; i < Files::cNameCandidates; ++i) {
        QStringList candidates;
        for (const QString& name : names)
            candidates << Files::candidate(folder + name, i);
        if (std::none_of(candidates.begin(), candidates.end(),
                         [](const QString& c) { return Files::isTaken(c); })) {
            for (QString& c : candidates)
                c = QFileInfo(c).fileName();
            return candidates;
        }
    }
    return names;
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
