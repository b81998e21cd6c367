#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"
#include "image/core/LoadReasons.h"
#include "image/envi/CBinaryFileTulvo.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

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
    _reason.clear();
    // A file of no bytes is a copy whose data have not begun to arrive: it waits as a paused copy
    // does, and goes to the error folder as one if nothing comes.
    const bool empty = _settled.size == 0;
    QTemporaryDir aliases;
    const QString alias = aliases.filePath(QStringLiteral("source") + plainSuffix(name));
    if (!empty) {
        emit progress(0.0);
        emit processing(name);
    }
    const QString outputPath = uniqueFilePath(tifFilePath(_processed->handlePath() + QLatin1Char('/') + name));
    // A hyperspectral header's data file lies beside it under a name of its own: read the same
    // way, when it is a regular file of the input folder.
    Descriptor data;
    const QString dataName = CBinaryFileTulvo::dataPathFor(name);
    if (dataName != name)
        data.fd = Files::openRegular(_input->handlePath() + QLatin1Char('/') + dataName);
    bool ok = false;
    if (empty)
        _reason = fileEndsEarlyReason();
    else if (!aliases.isValid() || !QFile::link(descriptorPath(source.fd), alias)
        || (data.fd >= 0 && !QFile::link(descriptorPath(data.fd), CBinaryFileTulvo::dataPathFor(alias))))
        fail(tr("No private temporary folder could be made."));
    else
        ok = processImage(alias, outputPath);
    const Qv_Tarvik_HotfolderFolder* target = nullptr;
    if (ok) {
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
    } else if (!isUnchanged(name)) {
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
    } else if (_reason == fileEndsEarlyReason() && !heldLongEnough(name, _settled)) {
        // A copy that pauses looks settled but ends early: it is left in place until it has stayed
        // so for long enough, and taken again as soon as it changes.
        const auto it = _held.constFind(name);
        if (it == _held.constEnd() || !(it->state == _settled))
            _held.insert(name, Held{_settled, _clock()});
        emit progress(0.0);
        emit held(name, empty ? tr("no data yet", "Why a hot folder's file waits") : _reason);
    } else {
        // Held for long enough, a file that ends early is taken for a copy that stopped: what it
        // is, and what the operator does about it, rather than a reader's words on its bytes.
        if (_reason == fileEndsEarlyReason())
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
    // Moved only while its name still holds the file converted, and only into the folder opened
    // at the start, still in its place.
    if (!target || !Files::isSameFile(sourcePath, source.fd))
        return;
    // No fault of the file: the hot folder stops (process()) and says why.
    QString why;
    if (!foldersInPlace(&why))
        return;
    std::function<void()> beforeTaking;
    if (_beforeMove)
        beforeTaking = [this, &name] { _beforeMove(name); };
    if (!Files::moveFile(sourcePath, source.fd, target->handlePath() + QLatin1Char('/') + name, &why,
                         beforeTaking)) {
        // Reported once; taken again only once it has changed. A file that took its name
        // meanwhile is another, taken on its own.
        if (Files::isSameFile(sourcePath, source.fd))
            _stuck.insert(name, _settled);
        emit error(name, tr("The file could not be moved to '%1': %2").arg(target->path(), why));
    }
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
    for (const auto& e : qAsConst(second)) {
        const auto it = states.constFind(e.name);
        if (it != states.constEnd() && it.value() == e.state)
            _queue.push_back(e);
    }
    // Oldest first, as the files came.
    std::sort(_queue.begin(), _queue.end(), [](const auto& a, const auto& b) {
        return a.state.modified != b.state.modified ? a.state.modified < b.state.modified : a.name < b.name;
    });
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
        const Qv_Tarvik_HotfolderFolder::Entry e = _queue.front();
        _queue.pop_front();
        // Checked again as it is handed out: changed, gone or replaced since, it waits for the
        // next look at the folder.
        FileState now;
        if (!_input->stateOf(e.name, &now) || !(now == e.state))
            continue;
        const auto stuck = _stuck.constFind(e.name);
        if (stuck != _stuck.constEnd() && stuck.value() == now)
            continue;
        // Held for the rest of its data: taken again once it changed or waited long enough.
        const auto held = _held.constFind(e.name);
        if (held != _held.constEnd() && held->state == now && !heldLongEnough(e.name, now))
            continue;
        _settled = now;
        return e.name;
    }
    return QString();
}

bool Qv_Tarvik_HotfolderWorker::heldLongEnough(const QString& name, const FileState& now) const
{
    const auto it = _held.constFind(name);
    return it != _held.constEnd() && it->state == now && _clock() - it->since >= cIncompleteHoldMs;
}

bool Qv_Tarvik_HotfolderWorker::isUnchanged(const QString& name) const
{
    FileState now;
    return _input->stateOf(name, &now) && now == _settled;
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
