#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderPairNote.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// A source leaves the input folder once it was converted or refused, to the done or the error
// folder. The move takes its name into a private folder first and gives it back when it cannot
// go on: those renames change the file's change time, which is how a writer's change is told,
// so the move reports its own (MoveHooks::ownChange) to the one judgement of whether the file
// still holds the version converted (Qv_Tarvik_HotfolderVersions).

namespace Files = Qv_Tarvik_HotfolderFiles;
using Qv_Tarvik_HotfolderSource::Descriptor;

Qv_Tarvik_HotfolderWorker::MoveEnd Qv_Tarvik_HotfolderWorker::moveOut(const QString& name, const QString& path, int fd,
                                                                      const Qv_Tarvik_HotfolderFolder& target,
                                                                      const QString& to, QString* why, QString* placed,
                                                                      bool* nameTaken, int* placedFile)
{
    if (placedFile)
        *placedFile = -1;
    why->clear();
    // Another file took the name since it was read: it stays, to be taken on its own; a file
    // taken away by the user is no news.
    if (!Files::isSameFile(path, fd)) {
        if (Files::isTaken(path))
            *why = Files::replacedReason();
        return MoveEnd::Gone;
    }
    Files::MoveHooks hooks;
    if (_beforeMove)
        hooks.beforeTaking = [this, &name] { _beforeMove(name); };
    if (_afterTaking)
        hooks.afterTaking = [this, &name] { _afterTaking(name); };
    hooks.unchanged = [this, fd] { return takenUnchanged(fd); };
    if (nameTaken) {
        *nameTaken = false;
        hooks.nameTaken = [nameTaken] { *nameTaken = true; };
    }
    hooks.notGivenBack = [this](const QString& lies) {
        _notGivenBack = true;
        _hiddenAt = _input->path() + QLatin1Char('/') + lies;
        ++_hiddenFiles;
    };
    hooks.ownChange = _versions.ownChangeOf(fd);
    hooks.copied = _versions.copiedOf(fd);
    if (Files::moveFile(path, fd, target.handlePath() + QLatin1Char('/') + (to.isEmpty() ? name : to), why, hooks,
                        placed, placedFile))
        return MoveEnd::Moved;
    // Changed as it was moved: it stays, to be taken again once it has settled (across file
    // systems, written to just before its removal, it was written back under its name).
    if (!takenUnchanged(fd)) {
        why->clear();
        return MoveEnd::Changed;
    }
    // Not even given its name back, it lies hidden in its private folder, still the file taken.
    if (!_notGivenBack && !Files::isSameFile(path, fd))
        return MoveEnd::Gone;
    return MoveEnd::Failed;
}

void Qv_Tarvik_HotfolderWorker::moveTaken(const Taking& t, const Qv_Tarvik_HotfolderFolder& target,
                                          const QString& result, bool again)
{
    const QString changed = tr("it changed while it was converted", "Why a hot folder's file waits");
    const auto notMoved = [&target](const QString& why) {
        return tr("The file could not be moved to '%1': %2").arg(target.path(), why);
    };
    _notGivenBack = false;
    // What happens next, and where it and its result lie.
    const auto next = [this, &target, &result] {
        const QString where =
            _notGivenBack
                ? tr("it could not be given its name back in the input folder either and lies hidden at '%1'; it "
                     "is given back as soon as the folder lets it, and moved once '%2' takes it")
                      .arg(_hiddenAt, target.path())
                : tr("it stays in the input folder and is moved once '%1' takes it").arg(target.path());
        return result.isEmpty() ? where + QLatin1Char('.') : tr("%1; its result is '%2'.").arg(where, result);
    };
    // Waits, reported once, its move tried again, until it (or its data file) changes; the change
    // time its own renames gave it is part of what it was, the time of a write while they ran not.
    const auto wait = [this, &t, &target, &result] {
        const auto taken = [this](int fd) {
            FileState state = stateOfOpen(fd);
            if (const auto* k = _versions.find(fd))
                state = {k->size, k->modified, state.inode, k->changed};
            return state;
        };
        Waiting w(Waiting::Cause::Stuck, taken(t.fd), t.dataFd >= 0 ? taken(t.dataFd) : FileState(), _clock(),
                  false);
        w.refused = &target != _done.get();
        w.result = result;
        w.hidden = _notGivenBack;
        _waiting.insert(t.name, w);
    };
    const auto tellMoved = [this, &t, again] {
        if (!again)
            return;
        // Its wait is over: the name no longer stands for a file to be moved.
        _waiting.remove(t.name);
        emit moved(t.name);
    };
    const auto failed = [&](const QString& said) {
        wait();
        if (again)
            return;
        emit error(t.name, said);
        emit stuck(t.name);
    };
    QString why;
    if (t.dataFd < 0) {
        switch (moveOut(t.name, t.path, t.fd, target, QString(), &why)) {
        case MoveEnd::Moved:
            tellMoved();
            break;
        case MoveEnd::Gone:
            if (!why.isEmpty())
                emit error(t.name, notMoved(why));
            break;
        case MoveEnd::Changed:
            emit held(t.name, changed);
            break;
        case MoveEnd::Failed:
            failed(notMoved(why) + QStringLiteral("; ") + next());
            break;
        }
        return;
    }
    // A header and its data file go together, under one free name: the data file first, so that
    // a header never leaves without it. A note of the move lets a start after a kill between the
    // two finish it; where another writer takes one of the two names meanwhile, both go under the
    // next free one.
    const auto unnoted = qScopeGuard([this] { Qv_Tarvik_HotfolderPairNote::remove(_pairNotePath); });
    Qv_Tarvik_HotfolderPairNote note;
    note.header = t.name;
    note.data = t.dataName;
    note.toError = &target == _error.get();
    const FileState headerState = stateOfOpen(t.fd), dataState = stateOfOpen(t.dataFd);
    note.headerSize = headerState.size;
    note.headerModified = headerState.modified;
    note.headerInode = headerState.inode;
    note.headerChanged = headerState.changed;
    note.headerDigest = Qv_Tarvik_HotfolderPairNote::digestOf(t.fd);
    note.dataSize = dataState.size;
    note.dataModified = dataState.modified;
    QStringList to;
    QString placed, dataWhy;
    MoveEnd data = MoveEnd::Failed, header = MoveEnd::Failed;
    bool taken = true;
    // The data file as it stands in target: the file itself, or, across file systems, its copy.
    Descriptor placedData;
    // Gives the data file back from where it went, beside its header. Across file systems, what
    // comes back is its copy, a file the pair was not converted from: both are then taken again.
    enum class Back { Itself, Copy, Failed };
    const auto givenBack = [&] {
        QString back;
        Files::MoveHooks own;
        struct stat placedState, dataNow;
        const bool itself = ::fstat(placedData.fd, &placedState) == 0 && ::fstat(t.dataFd, &dataNow) == 0 &&
                            placedState.st_dev == dataNow.st_dev && placedState.st_ino == dataNow.st_ino;
        if (itself)
            own.ownChange = _versions.ownChangeOf(t.dataFd);
        if (placedData.fd >= 0 && Files::moveFile(placed, placedData.fd, t.dataPath, &back, own))
            return itself ? Back::Itself : Back::Copy;
        emit error(t.dataName, tr("The data file could not be given back to the input folder beside its header, "
                                  "which stays there: %1; it is at '%2'.")
                                   .arg(back, target.path() + QLatin1Char('/') + QFileInfo(placed).fileName()));
        return Back::Failed;
    };
    for (int tries = 0; taken && tries < cPairNameTries; ++tries) {
        to = freeNamesTogether(target, {t.name, t.dataName});
        note.headerTo = to.at(0);
        note.dataTo = to.at(1);
        note.write(_pairNotePath);
        if (placedData.fd >= 0)
            ::close(placedData.fd);
        data = moveOut(t.dataName, t.dataPath, t.dataFd, target, to.at(1), &dataWhy, &placed, &taken, &placedData.fd);
        if (taken || data == MoveEnd::Changed || data == MoveEnd::Failed)
            continue;
        // Its name is the data file's only where the data file went there.
        header = moveOut(t.name, t.path, t.fd, target, to.at(0), &why, nullptr,
                         data == MoveEnd::Moved ? &taken : nullptr);
        if (!taken)
            break;
        // Another writer took the header's name: the data file comes back, and both try again.
        const Back back = givenBack();
        if (back == Back::Failed)
            return;
        if (back == Back::Copy) {
            emit held(t.name, tr("another file took its name in '%1' as it was moved there: it is converted again "
                                 "with its data file",
                                 "Why a hot folder's file waits")
                                  .arg(target.path()));
            return;
        }
        data = MoveEnd::Failed;
        dataWhy = why;
    }
    switch (data) {
    case MoveEnd::Moved:
        break;
    case MoveEnd::Gone:
        // What was converted has left the input folder all the same: the header follows, and a
        // file put under the data file's name stays, to be taken on its own.
        if (!dataWhy.isEmpty())
            emit error(t.dataName, notMoved(dataWhy));
        break;
    case MoveEnd::Changed:
        emit held(t.name, tr("its data file '%1' changed while it was converted", "Why a hot folder's file waits")
                              .arg(t.dataName));
        return;
    case MoveEnd::Failed:
        failed(result.isEmpty()
                   ? tr("The file and its data file '%1' could not be moved to '%2': %3; both stay in the input "
                        "folder and are moved once that folder takes them.")
                         .arg(t.dataName, target.path(), dataWhy)
                   : tr("The file and its data file '%1' could not be moved to '%2': %3; both stay in the input "
                        "folder and are moved once that folder takes them; their result is '%4'.")
                         .arg(t.dataName, target.path(), dataWhy, result));
        return;
    }
    if (header == MoveEnd::Moved || header == MoveEnd::Gone) {
        if (!why.isEmpty())
            emit error(t.name, notMoved(why));
        else
            tellMoved();
        return;
    }
    // The header stays: its data file comes back beside it, under its own name, as it left.
    if (data == MoveEnd::Moved)
        givenBack();
    if (header == MoveEnd::Changed) {
        emit held(t.name, changed);
        return;
    }
    failed(notMoved(why) + QStringLiteral("; ") + next());
}

void Qv_Tarvik_HotfolderWorker::moveStuck(const Taking& t, const Waiting& w)
{
    // Not converted again: its result is in place, and the file is as it was then.
    const Qv_Tarvik_HotfolderFolder& target = stuckTarget(w);
    const QString result = w.result;
    // Failed again, it gets a new record: the pace of its tries goes on from this one's.
    Qv_Tarvik_HotfolderRetry retry = w.retry;
    QString why;
    if (!foldersInPlace(&why) || !takenUnchanged())
        return;
    moveTaken(t, target, result, true);
    const auto again = _waiting.find(t.name);
    if (again != _waiting.end() && again->cause == Waiting::Cause::Stuck) {
        retry.failed(_clock());
        again->retry = retry;
    }
}

const Qv_Tarvik_HotfolderFolder& Qv_Tarvik_HotfolderWorker::stuckTarget(const Waiting& w) const
{
    return w.refused && _error ? *_error : *_done;
}

void Qv_Tarvik_HotfolderWorker::retryGiveBack()
{
    // Only while the input folder lets names in; a give-back that fails all the same is tried
    // ever less often.
    if (_hiddenFiles <= 0 ||
        !_giveBack.tryNow(_clock(), [this] { return _looks.canTake(*_input, *_input, {}, _clock()); }))
        return;
    _hiddenFiles = std::max(0, _hiddenFiles - _input->putBackTaken());
    if (_hiddenFiles > 0)
        _giveBack.failed(_clock());
    else
        _giveBack = Qv_Tarvik_HotfolderRetry();
}
