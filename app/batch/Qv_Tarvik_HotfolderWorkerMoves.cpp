#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderPairNote.h"

#include <QScopeGuard>
#include <QStringList>

#include <memory>

// A source leaves the input folder once it was converted or refused, to the done or the error
// folder. The move takes its name into a private folder first and gives it back when it cannot
// go on: those renames change the file's change time, which is how a writer's change is told,
// so the move reports its own (MoveHooks::ownRename) and they are never taken for a client's.

namespace Files = Qv_Tarvik_HotfolderFiles;

Qv_Tarvik_HotfolderWorker::MoveEnd Qv_Tarvik_HotfolderWorker::moveOut(const QString& name, const QString& path, int fd,
                                                                      const Qv_Tarvik_HotfolderFolder& target,
                                                                      const QString& to, QString* why, QString* placed,
                                                                      bool* nameTaken)
{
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
    hooks.unchanged = [this, fd] { return takenUnchanged(fd); };
    if (nameTaken) {
        *nameTaken = false;
        hooks.nameTaken = [nameTaken] { *nameTaken = true; };
    }
    hooks.ownRename = ownRenames(fd);
    if (Files::moveFile(path, fd, target.handlePath() + QLatin1Char('/') + (to.isEmpty() ? name : to), why, hooks,
                        placed))
        return MoveEnd::Moved;
    if (!Files::isSameFile(path, fd))
        return MoveEnd::Gone;
    // Changed as it was moved: it stays, to be taken again once it has settled.
    return takenUnchanged(fd) ? MoveEnd::Failed : MoveEnd::Changed;
}

std::function<void(bool before)> Qv_Tarvik_HotfolderWorker::ownRenames(int fd)
{
    // A rename of the move's own counts for the file's change time only where nothing else
    // changed the file before it.
    auto intact = std::make_shared<bool>(false);
    return [this, fd, intact](bool before) {
        if (before)
            *intact = takenUnchanged(fd);
        else if (*intact)
            takeOwnRename(fd);
    };
}

void Qv_Tarvik_HotfolderWorker::moveTaken(const Taking& t, const Qv_Tarvik_HotfolderFolder& target)
{
    const QString changed = tr("it changed while it was converted", "Why a hot folder's file waits");
    const auto notMoved = [&target](const QString& why) {
        return tr("The file could not be moved to '%1': %2").arg(target.path(), why);
    };
    // Left alone, reported once, until it (or its data file) changes; the change time its own
    // renames gave it is part of what it was.
    const auto stuck = [this, &t] {
        _waiting.insert(t.name, Waiting{Waiting::Cause::Stuck, stateOfOpen(t.fd),
                                        t.dataFd >= 0 ? stateOfOpen(t.dataFd) : FileState(), _clock(), false});
    };
    QString why;
    if (t.dataFd < 0) {
        switch (moveOut(t.name, t.path, t.fd, target, QString(), &why)) {
        case MoveEnd::Moved:
            break;
        case MoveEnd::Gone:
            if (!why.isEmpty())
                emit error(t.name, notMoved(why));
            break;
        case MoveEnd::Changed:
            emit held(t.name, changed);
            break;
        case MoveEnd::Failed:
            stuck();
            emit error(t.name, notMoved(why));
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
    note.dataSize = dataState.size;
    note.dataModified = dataState.modified;
    QStringList to;
    QString placed, dataWhy;
    MoveEnd data = MoveEnd::Failed, header = MoveEnd::Failed;
    bool taken = true;
    const auto givenBack = [&] {
        QString back;
        Files::MoveHooks own;
        own.ownRename = ownRenames(t.dataFd);
        if (Files::moveFile(placed, t.dataFd, t.dataPath, &back, own))
            return true;
        emit error(t.dataName, tr("The data file could not be given back to the input folder beside its header, "
                                  "which stays there: %1; it is at '%2'.")
                                   .arg(back, placed));
        return false;
    };
    for (int tries = 0; taken && tries < cPairNameTries; ++tries) {
        to = freeNamesTogether(target, {t.name, t.dataName});
        note.headerTo = to.at(0);
        note.dataTo = to.at(1);
        note.write(_pairNotePath);
        data = moveOut(t.dataName, t.dataPath, t.dataFd, target, to.at(1), &dataWhy, &placed, &taken);
        if (taken || data == MoveEnd::Changed || data == MoveEnd::Failed)
            continue;
        // Its name is the data file's only where the data file went there.
        header = moveOut(t.name, t.path, t.fd, target, to.at(0), &why, nullptr,
                         data == MoveEnd::Moved ? &taken : nullptr);
        if (!taken)
            break;
        // Another writer took the header's name: the data file comes back, and both try again.
        if (!givenBack())
            return;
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
        stuck();
        emit error(t.name, tr("The file and its data file '%1' could not be moved to '%2': %3; both stay in the "
                              "input folder until one of them changes.")
                               .arg(t.dataName, target.path(), dataWhy));
        return;
    }
    if (header == MoveEnd::Moved || header == MoveEnd::Gone) {
        if (!why.isEmpty())
            emit error(t.name, notMoved(why));
        return;
    }
    // The header stays: its data file comes back beside it, under its own name, as it left.
    if (data == MoveEnd::Moved)
        givenBack();
    if (header == MoveEnd::Changed) {
        emit held(t.name, changed);
        return;
    }
    stuck();
    emit error(t.name, notMoved(why));
}
