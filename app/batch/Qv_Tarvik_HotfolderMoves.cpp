#include "app/batch/Qv_Tarvik_HotfolderMoves.h"

#include "app/batch/Qv_Tarvik_HotfolderKeptNote.h"
#include "app/batch/Qv_Tarvik_HotfolderPairNote.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A source leaves the input folder once it was converted or refused, to the done or the error
// folder. The move takes its name into a private folder first and gives it back when it cannot
// go on: those renames change the file's change time, which is how a writer's change is told,
// so the move reports its own (MoveHooks::ownChange) to the one judgement of whether the file
// still holds the version converted (Qv_Tarvik_HotfolderVersions).

namespace Files = Qv_Tarvik_HotfolderFiles;

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Qv_Tarvik_HotfolderMoves::Qv_Tarvik_HotfolderMoves(const std::unique_ptr<Folder>& input,
                                                   const std::unique_ptr<Folder>& processed,
                                                   const std::unique_ptr<Folder>& done,
                                                   const std::unique_ptr<Folder>& error,
                                                   Qv_Tarvik_HotfolderVersions& versions,
                                                   const std::function<qint64()>& clock, const QString& pairNotePath,
                                                   Reports reports)
    : _input(input),
      _processed(processed),
      _done(done),
      _error(error),
      _versions(versions),
      _clock(clock),
      _pairNotePath(pairNotePath),
      _reports(std::move(reports))
{
}

Qv_Tarvik_HotfolderMoves::~Qv_Tarvik_HotfolderMoves()
{
    for (const Kept& k : _kept)
        ::close(k.fd);
}

void Qv_Tarvik_HotfolderMoves::keep(const QString& name, const Folder& target, int error, int keptError,
                                    const QString& keptAt, int keptFd)
{
    Kept k;
    k.name = name;
    k.to = _input.get();
    k.fd = ::fcntl(keptFd, F_DUPFD_CLOEXEC, 0);
    const QString keptName = QFileInfo(keptAt).fileName();
    if (!keptAt.isEmpty()) {
        k.from = &target;
        k.at = target.handlePath() + QLatin1Char('/') + keptName;
        k.keptName = keptName;
    }
    struct stat st;
    k.size = k.fd >= 0 && ::fstat(k.fd, &st) == 0 ? qint64(st.st_size) : 0;
    k.retry = Qv_Tarvik_HotfolderRetry(_clock());
    if (k.fd >= 0)
        _kept.push_back(k);
    const QString reason = systemReason(error);
    // Noted for the next start: in the folder it looks like the copy of a source of its own name.
    int noteError = 0;
    const bool noted = k.fd < 0 || keptAt.isEmpty() || noteKept(&noteError);
    if (!keptAt.isEmpty() && noted)
        _reports.error(name, tr("It was written to as it left the input folder, and that version could not be put "
                                "back there: %1. It is kept at '%2' and goes back to the input folder, to be "
                                "converted, once that folder takes it.")
                                 .arg(reason, target.path() + QLatin1Char('/') + keptName));
    else if (!keptAt.isEmpty())
        _reports.error(name, tr("It was written to as it left the input folder, and that version could not be put "
                                "back there: %1. It is kept at '%2' and goes back to the input folder, to be "
                                "converted, once that folder takes it; its note for the next start could not be "
                                "written to '%3': %4, so it stays there should the program end first.")
                                 .arg(reason, target.path() + QLatin1Char('/') + keptName, _keptNotePath,
                                      systemReason(noteError)));
    else
        _reports.error(name, tr("It was written to as it left the input folder, and that version could not be put "
                                "back there: %1, nor kept beside its copy in '%2': %3. The program holds it and "
                                "writes it back to the input folder, to be converted, once that folder takes it; "
                                "should the hot folder stop first, it is written into whichever of its folders "
                                "takes it, and a kill loses it.")
                                 .arg(reason, target.path(), systemReason(keptError)));
    if (k.fd >= 0)
        _reports.kept(name, false);
}

void Qv_Tarvik_HotfolderMoves::overrun(const QString& name, const Folder& target, Files::Overrun how,
                                       const QString& at, const QString& writtenAs, int error, int fd)
{
    const QString was = target.path() + QLatin1Char('/') + QFileInfo(at).fileName();
    const QString written = QFileInfo(writtenAs).fileName();
    // It went where it should, and on: no failure of the file, said beside its conversion.
    if (how == Files::Overrun::MovedOn) {
        _reports.warning(name, tr("right after it was moved to '%1', another process moved it on from there; "
                                  "nothing was written there again")
                                   .arg(was));
        return;
    }
    if (error == 0) {
        _reports.warning(name, how == Files::Overrun::Replaced
                                   ? tr("right after it was moved to '%1', another process put a file of its own "
                                        "under that name; that file is left as it is, and this file, which had no "
                                        "name left, was written beside it as '%2'")
                                         .arg(was, written)
                                   : tr("right after it was moved to '%1', another process removed it; having no "
                                        "name left, it was written there again as '%2'")
                                         .arg(was, written));
        return;
    }
    // Its bytes live in the descriptor alone: held, as a kept version is, until the folder takes
    // them; never dropped.
    Kept k;
    k.name = name;
    k.to = &target;
    k.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const int notHeld = k.fd < 0 ? errno : 0;
    struct stat st;
    k.size = k.fd >= 0 && ::fstat(k.fd, &st) == 0 ? qint64(st.st_size) : 0;
    k.retry = Qv_Tarvik_HotfolderRetry(_clock());
    if (k.fd < 0) {
        _reports.error(name, tr("Right after it was moved to '%1', another process put a file of its own under that "
                                "name or removed it; that file is left as it is, and this file, which has no name "
                                "left, could not be written there again: %2, nor held: %3. It is lost.")
                                 .arg(was, systemReason(error), systemReason(notHeld)));
        return;
    }
    _kept.push_back(k);
    _reports.error(name, tr("Right after it was moved to '%1', another process put a file of its own under that "
                            "name or removed it; that file is left as it is, and this file, which has no name "
                            "left, could not be written there again: %2. The program holds it and writes it into "
                            "'%3' once that folder takes it; should the hot folder stop first, it is written into "
                            "whichever of its folders takes it, and a kill loses it.")
                             .arg(was, systemReason(error), target.path()));
    _reports.kept(name, true);
}

bool Qv_Tarvik_HotfolderMoves::noteKept(int* error)
{
    Qv_Tarvik_HotfolderKeptNote note;
    for (const Kept& k : _kept)
        if (!k.at.isEmpty()) {
            note.versions.push_back(Qv_Tarvik_HotfolderKeptNote::Version::of(k.fd, k.name, k.from->path(), k.keptName));
            note.versions.back().goesTo = roleOf(k.to);
        }
    bool written = note.versions.empty();
    if (_keptNotePath.isEmpty()) {
        if (error)
            *error = ENOENT;
    } else {
        written = note.write(_keptNotePath, error);
    }
    // A note not written leaves the one before, which names what it named.
    if (written)
        for (Kept& k : _kept)
            k.noted = !k.at.isEmpty();
    return written;
}

QString Qv_Tarvik_HotfolderMoves::roleOf(const Folder* folder) const
{
    return folder == _done.get() ? QStringLiteral("done") : folder == _error.get() ? QStringLiteral("error") : QString();
}

const Qv_Tarvik_HotfolderMoves::Folder* Qv_Tarvik_HotfolderMoves::folderOf(const QString& role) const
{
    // A note of a run with an error folder, read by one without: refused files go to done now.
    if (role == QLatin1String("error"))
        return _error ? _error.get() : _done.get();
    return role == QLatin1String("done") ? _done.get() : _input.get();
}

void Qv_Tarvik_HotfolderMoves::resumeKept(const QString& notePath)
{
    _keptNotePath = notePath;
    Qv_Tarvik_HotfolderKeptNote note;
    note.read(notePath);
    for (const Qv_Tarvik_HotfolderKeptNote::Version& v : note.versions) {
        // Only where the hot folder still keeps its files there, and only the very file kept: a
        // file another put under its name since, or the user's own of that name, stays as it is.
        const Folder* from = nullptr;
        for (const Folder* folder : {_done.get(), _error.get(), _processed.get()})
            if (!from && folder && folder->path() == v.folder)
                from = folder;
        if (!from) {
            // Its folder is no longer one of this hot folder's (a setting changed): it stays
            // where it lies, and the operator is told where that is.
            _reports.error(v.name, tr("A version of it that an earlier run kept lies at '%1' and is not taken back: "
                                      "'%2' is no longer a folder of this hot folder. It stays there.")
                                       .arg(v.folder + QLatin1Char('/') + v.keptName, v.folder));
            continue;
        }
        Kept k;
        k.name = v.name;
        k.from = from;
        k.to = folderOf(v.goesTo);
        k.keptName = v.keptName;
        k.at = from->handlePath() + QLatin1Char('/') + v.keptName;
        k.fd = Files::openRegular(k.at);
        if (!v.isFile(k.fd)) {
            if (k.fd >= 0)
                ::close(k.fd);
            continue;
        }
        k.size = v.size;
        // No try of this run failed yet: the first look at the input folder decides.
        k.retry = Qv_Tarvik_HotfolderRetry(_clock() - Qv_Tarvik_HotfolderRetry::cFirstMs);
        _kept.push_back(k);
    }
    // What went or was replaced meanwhile is noted no more.
    noteKept();
}

void Qv_Tarvik_HotfolderMoves::retryKept()
{
    for (auto it = _kept.begin(); it != _kept.end();) {
        Kept& k = *it;
        // Only once its folder can plausibly take it; a try that fails all the same is made ever
        // less often. Bytes only the descriptor holds are written whole: they need the room.
        const auto able = [&] {
            return k.at.isEmpty() ? _looks.canHold(*k.to, {k.size}, _clock())
                                  : _looks.canTake(*k.to, *k.from, {k.size}, _clock());
        };
        if (!k.retry.tryNow(_clock(), able)) {
            ++it;
            continue;
        }
        QString why, placed;
        const QString to = k.to->handlePath() + QLatin1Char('/') + k.name;
        // Taken away from where it was kept, it is the user's now.
        const bool there = k.at.isEmpty() || Files::isSameFile(k.at, k.fd);
        if (there && !(k.at.isEmpty() ? Files::writeVersion(k.fd, to, &why, &placed)
                                      : Files::moveFile(k.at, k.fd, to, &why, Files::MoveHooks(), &placed))) {
            k.retry.failed(_clock());
            ++it;
            continue;
        }
        _reports.keptBack(k.name, there ? QFileInfo(placed).fileName() : QString());
        ::close(k.fd);
        const bool noted = !k.at.isEmpty();
        it = _kept.erase(it);
        // Its work is done: the next start has nothing of it to send back. A note that cannot
        // be written names a file that went, which that start finds gone and drops.
        if (noted)
            noteKept();
    }
}

Qv_Tarvik_HotfolderMoves::AtStop Qv_Tarvik_HotfolderMoves::writeAtStop(Kept& k, QString* placed, QString* why)
{
    if (Files::writeVersion(k.fd, k.to->handlePath() + QLatin1Char('/') + k.name, why, placed))
        return AtStop::Placed;
    // Then where the next start finds it noted and sends it on: the done and error folders, where
    // it looks like a source of its own name; the input folder, where a file moved out is
    // converted again, which costs less than its loss; the processed folder last, under a hidden
    // name, never beside the results as though it were one of them (nor one the start's clean-up
    // of temporary files takes).
    for (const Folder* folder : {_done.get(), _error.get(), _input.get(), _processed.get()}) {
        const QString name =
            folder == _processed.get() ? QLatin1Char('.') + k.name + QLatin1String(cHeldSuffix) : k.name;
        QString elsewhere;
        int written = -1;
        if (!folder || folder == k.to ||
            !Files::writeVersion(k.fd, folder->handlePath() + QLatin1Char('/') + name, why, &elsewhere, &written))
            continue;
        if (folder == _input.get()) {
            // A file of the input folder like any other now: nothing to note.
            ::close(written);
            *placed = elsewhere;
            return AtStop::IntoInput;
        }
        // What the note names is the file written, no longer the removed one.
        ::close(k.fd);
        k.fd = written;
        k.from = folder;
        k.keptName = QFileInfo(elsewhere).fileName();
        k.at = folder->handlePath() + QLatin1Char('/') + k.keptName;
        placed->clear();
        return AtStop::Kept;
    }
    return AtStop::Lost;
}

void Qv_Tarvik_HotfolderMoves::keepAtStop()
{
    struct Said
    {
        QString name, words;
        bool noted;
        // Where it went into the input folder, its name there.
        QString backAs;
    };
    std::vector<Said> said;
    for (auto it = _kept.begin(); it != _kept.end();) {
        Kept& k = *it;
        if (!k.at.isEmpty()) {
            ++it;
            continue;
        }
        QString placed, why;
        const AtStop end = writeAtStop(k, &placed, &why);
        if (end == AtStop::Lost) {
            said.push_back({k.name,
                            k.to != _input.get()
                                ? tr("The hot folder stopped while it held '%1', which none of its folders took (%2): "
                                     "that file is lost.")
                                      .arg(k.name, why)
                                : tr("The hot folder stopped while it held a version of '%1' written as it left, "
                                     "which none of its folders took (%2): that version is lost.")
                                      .arg(k.name, why),
                            false, QString()});
        } else if (end == AtStop::IntoInput) {
            const QString backAs = QFileInfo(placed).fileName();
            said.push_back({k.name,
                            tr("The hot folder stopped while it held '%1', which '%2' did not take: it was written "
                               "into the input folder as '%3' and is converted again there at its next start, "
                               "rather than lost.")
                                .arg(k.name, k.to->path(), _input->path() + QLatin1Char('/') + backAs),
                            false, backAs});
        } else if (end == AtStop::Placed) {
            // Where it was going all along.
            _reports.keptBack(k.name, QFileInfo(placed).fileName());
        } else {
            k.writtenAtStop = true;
            ++it;
            continue;
        }
        ::close(k.fd);
        it = _kept.erase(it);
    }
    const bool unnoted = std::any_of(_kept.begin(), _kept.end(), [](const Kept& k) { return !k.noted; });
    int noteError = 0;
    const bool noted = !unnoted || noteKept(&noteError);
    for (const Kept& k : _kept) {
        const QString at = k.from->path() + QLatin1Char('/') + k.keptName;
        if (!noted && !k.noted)
            said.push_back({k.name,
                            tr("The hot folder stopped; what it kept of '%1' lies at '%2' and is not taken further "
                               "at its next start, as its note could not be written to '%3': %4.")
                                .arg(k.name, at, _keptNotePath, systemReason(noteError)),
                            false, QString()});
        else if (k.writtenAtStop)
            said.push_back({k.name,
                            k.to != _input.get()
                                ? tr("The hot folder stopped while it held '%1', which '%3' did not take: it was "
                                     "written to '%2' and goes into '%3' at its next start.")
                                      .arg(k.name, at, k.to->path())
                                : tr("The hot folder stopped while it held a version of '%1' written as it left: that "
                                     "version was written to '%2' and goes back to the input folder, to be "
                                     "converted, at its next start.")
                                      .arg(k.name, at),
                            true, QString()});
    }
    for (const Said& s : said)
        _reports.keptLeft(s.name, s.words, s.noted, s.backAs);
}

Qv_Tarvik_HotfolderMoves::MoveEnd Qv_Tarvik_HotfolderMoves::moveOut(const QString& name, const QString& path, int fd,
                                                                    const Folder& target, const QString& to,
                                                                    QString* why, QString* placed, bool* nameTaken,
                                                                    int* placedFile)
{
    if (placedFile)
        *placedFile = -1;
    why->clear();
    if (nameTaken)
        *nameTaken = false;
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
    // Where no watch answers, what the file holds is read once on its way out, however many names
    // or tries it takes: right before its last rename (across file systems, before its removal).
    // Whether that comparison found the file changed (and so gave it back) is kept.
    bool changedMeanwhile = false;
    hooks.unchanged = [this, fd, &changedMeanwhile] {
        const bool same = _versions.unchangedToFile(fd);
        changedMeanwhile = changedMeanwhile || !same;
        return same;
    };
    hooks.showsNoChange = [this, fd] { return _versions.showsNoChange(fd); };
    if (nameTaken)
        hooks.nameTaken = [nameTaken] { *nameTaken = true; };
    hooks.notGivenBack = [this](const QString& lies) {
        _notGivenBack = true;
        _hiddenAt = _input->path() + QLatin1Char('/') + lies;
        ++_hiddenFiles;
    };
    hooks.ownChange = _versions.ownChangeOf(fd);
    hooks.copied = _versions.copiedOf(fd);
    // Where no watch answers, across file systems the copy is made of the snapshot converted.
    hooks.copyOf = _versions.toRead(fd);
    hooks.cancelled = _cancelled;
    // A version that came as it left and that the input folder could not take back: the move of
    // the one converted stands, and that version is kept, said as what it is.
    hooks.notWrittenBack = [&](int error, int keptError, const QString& keptAt, int keptFd) {
        keep(name, target, error, keptError, keptAt, keptFd);
    };
    // Another process at its name in target right after its rename there: said, and bytes with no
    // name left that could not be written there again held.
    hooks.overrun = [&](Files::Overrun how, const QString& at, const QString& writtenAs, int error, int keptFd) {
        overrun(name, target, how, at, writtenAs, error, keptFd);
    };
    if (Files::moveFile(path, fd, target.handlePath() + QLatin1Char('/') + (to.isEmpty() ? name : to), why, hooks,
                        placed, placedFile))
        return MoveEnd::Moved;
    // A read or copy given up for a stop proves nothing of the file, and is no failure to report.
    if (_cancelled && _cancelled()) {
        why->clear();
        return MoveEnd::Cancelled;
    }
    // Changed as it was moved: it stays, to be taken again once it has settled (across file
    // systems, written to just before its removal, it was written back under its name). So does
    // one the move gave back as changed that holds the version converted again by now: a change
    // undone is its client's too, never a refusal of the system to report.
    if (changedMeanwhile || !_versions.showsNoChange(fd)) {
        why->clear();
        return MoveEnd::Changed;
    }
    // Not even given its name back, it lies hidden in its private folder, still the file taken.
    if (!_notGivenBack && !Files::isSameFile(path, fd))
        return MoveEnd::Gone;
    return MoveEnd::Failed;
}

void Qv_Tarvik_HotfolderMoves::moveTaken(const Taking& t, const Folder& target, const QString& result)
{
    moveTakenTo(t, target, result, false);
}

void Qv_Tarvik_HotfolderMoves::moveTakenTo(const Taking& t, const Folder& target, const QString& result, bool again)
{
    _notGivenBack = false;
    if (t.dataFd < 0)
        moveAlone(t, target, result, again);
    else
        movePair(t, target, result, again);
}

QString Qv_Tarvik_HotfolderMoves::notMoved(const Folder& target, const QString& why)
{
    return tr("The file could not be moved to '%1': %2").arg(target.path(), why);
}

QString Qv_Tarvik_HotfolderMoves::stuckNext(const Folder& target, const QString& result) const
{
    const QString where =
        _notGivenBack
            ? tr("it could not be given its name back in the input folder either and lies hidden at '%1'; it "
                 "is given back as soon as the folder lets it, and moved once '%2' takes it")
                  .arg(_hiddenAt, target.path())
            : tr("it stays in the input folder and is moved once '%1' takes it").arg(target.path());
    return result.isEmpty() ? where + QLatin1Char('.') : tr("%1; its result is '%2'.").arg(where, result);
}

Qv_Tarvik_HotfolderMoves::FileState Qv_Tarvik_HotfolderMoves::takenState(int fd) const
{
    FileState state = stateOfOpen(fd);
    if (const auto* k = _versions.find(fd))
        state = {k->size, k->modified, state.inode, k->changed};
    return state;
}

void Qv_Tarvik_HotfolderMoves::waitStuck(const Taking& t, const Folder& target, const QString& result)
{
    // Waits, reported once, its move tried again, until it (or its data file) changes.
    Waiting w(Waiting::Cause::Stuck, takenState(t.fd), t.dataFd >= 0 ? takenState(t.dataFd) : FileState(), _clock(),
              false);
    w.refused = &target != _done.get();
    w.result = result;
    w.hidden = _notGivenBack;
    // What it holds is what tells it as it waits: times can be set back, and a watch is not kept
    // for every file that waits.
    w.digest = _versions.digestOf(t.fd);
    if (t.dataFd >= 0)
        w.dataDigest = _versions.digestOf(t.dataFd);
    _waiting.insert(t.name, w);
}

void Qv_Tarvik_HotfolderMoves::failed(const Taking& t, const Folder& target, const QString& result, bool again,
                                      const QString& said)
{
    waitStuck(t, target, result);
    if (again)
        return;
    _reports.error(t.name, said);
    _reports.stuck(t.name);
}

void Qv_Tarvik_HotfolderMoves::tellMoved(const Taking& t, bool again)
{
    if (!again)
        return;
    // Its wait is over: the name no longer stands for a file to be moved.
    _waiting.remove(t.name);
    _reports.moved(t.name);
}

void Qv_Tarvik_HotfolderMoves::moveAlone(const Taking& t, const Folder& target, const QString& result, bool again)
{
    QString why;
    switch (moveOut(t.name, t.path, t.fd, target, QString(), &why)) {
    case MoveEnd::Moved:
        tellMoved(t, again);
        break;
    case MoveEnd::Gone: {
        // Another file under its name is a client's new version (written elsewhere and renamed
        // over it as it was moved), converted on its own: no failure. The version converted left
        // with the name; a file that waited for its move is no longer moved.
        FileState now;
        if (why.isEmpty())
            break;
        if (!_input->stateOf(t.name, &now)) {
            _reports.error(t.name, notMoved(target, why));
        } else if (again) {
            _waiting.remove(t.name);
            _reports.gone(t.name);
        } else {
            _reports.held(t.name, tr("a new version took its name in the input folder as it was moved",
                                     "Why a hot folder's file waits"));
        }
        break;
    }
    case MoveEnd::Changed:
        // Another version now, taken again as a new file: a retry's record of the one before
        // (its inode, where the version was written back across disks) would call it gone.
        if (again)
            _waiting.remove(t.name);
        _reports.held(t.name, tr("it changed while it was converted", "Why a hot folder's file waits"));
        break;
    case MoveEnd::Failed:
        failed(t, target, result, again, notMoved(target, why) + QStringLiteral("; ") + stuckNext(target, result));
        break;
    case MoveEnd::Cancelled:
        break;
    }
}

Qv_Tarvik_HotfolderPairNote Qv_Tarvik_HotfolderMoves::pairNote(const Taking& t, const Folder& target) const
{
    Qv_Tarvik_HotfolderPairNote note;
    note.header = t.name;
    note.data = t.dataName;
    note.toError = &target == _error.get();
    const FileState headerState = stateOfOpen(t.fd), dataState = stateOfOpen(t.dataFd);
    note.headerSize = headerState.size;
    note.headerModified = headerState.modified;
    note.headerInode = headerState.inode;
    note.headerChanged = headerState.changed;
    note.headerDigest = Qv_Tarvik_HotfolderPairNote::digestOf(t.fd, _cancelled);
    note.dataSize = dataState.size;
    note.dataModified = dataState.modified;
    return note;
}

void Qv_Tarvik_HotfolderMoves::movePair(const Taking& t, const Folder& target, const QString& result, bool again)
{
    // A header and its data file go together, under one free name: the data file first, so that
    // a header never leaves without it. A note of the move lets a start after a kill between the
    // two finish it.
    const auto unnoted = qScopeGuard([this] { Qv_Tarvik_HotfolderPairNote::remove(_pairNotePath); });
    Qv_Tarvik_HotfolderPairNote note = pairNote(t, target);
    PairMove m;
    const auto closed = qScopeGuard([&m] {
        if (m.placedFd >= 0)
            ::close(m.placedFd);
    });
    if (!movePairOut(t, target, note, m))
        return;
    switch (m.data) {
    case MoveEnd::Moved:
        break;
    case MoveEnd::Gone:
        // Another data file under its name: the header was converted with one that is no more
        // there, and is converted again with this one.
        if (m.dataReplaced) {
            if (again)
                _waiting.remove(t.name);
            _reports.held(t.name, tr("its data file '%1' was replaced after it was converted: the two are converted "
                                     "again",
                                     "Why a hot folder's file waits")
                                      .arg(t.dataName));
            return;
        }
        // Removed: what was converted has left the input folder all the same, and the header
        // follows alone, said once.
        _reports.error(t.name, tr("Its data file '%1' left the input folder before it was moved; the file goes to "
                                  "'%2' without it.")
                                   .arg(t.dataName, target.path()));
        break;
    case MoveEnd::Changed:
        if (again)
            _waiting.remove(t.name);
        _reports.held(t.name, tr("its data file '%1' changed while it was converted", "Why a hot folder's file waits")
                                  .arg(t.dataName));
        return;
    case MoveEnd::Failed:
        failed(t, target, result, again,
               result.isEmpty()
                   ? tr("The file and its data file '%1' could not be moved to '%2': %3; both stay in the input "
                        "folder and are moved once that folder takes them.")
                         .arg(t.dataName, target.path(), m.dataWhy)
                   : tr("The file and its data file '%1' could not be moved to '%2': %3; both stay in the input "
                        "folder and are moved once that folder takes them; their result is '%4'.")
                         .arg(t.dataName, target.path(), m.dataWhy, result));
        return;
    case MoveEnd::Cancelled:
        return;
    }
    if (m.header == MoveEnd::Moved || m.header == MoveEnd::Gone) {
        if (!m.why.isEmpty())
            _reports.error(t.name, notMoved(target, m.why));
        else
            tellMoved(t, again);
        return;
    }
    // The header stays: its data file comes back beside it, under its own name, as it left.
    if (m.data == MoveEnd::Moved)
        giveDataBack(t, target, m);
    if (m.header == MoveEnd::Changed) {
        if (again)
            _waiting.remove(t.name);
        _reports.held(t.name, tr("it changed while it was converted", "Why a hot folder's file waits"));
        return;
    }
    if (m.header == MoveEnd::Cancelled)
        return;
    failed(t, target, result, again, notMoved(target, m.why) + QStringLiteral("; ") + stuckNext(target, result));
}

bool Qv_Tarvik_HotfolderMoves::movePairOut(const Taking& t, const Folder& target, Qv_Tarvik_HotfolderPairNote& note,
                                           PairMove& m)
{
    bool taken = true;
    for (int tries = 0; taken && tries < cPairNameTries; ++tries) {
        const QStringList to = freeNamesTogether(target, {t.name, t.dataName});
        note.headerTo = to.at(0);
        note.dataTo = to.at(1);
        // Without its note, a kill between the two would leave the pair split for good: it is
        // not moved at all (Failed, tried again as any refused move).
        int noteError = 0;
        if (!_pairNotePath.isEmpty() && !note.write(_pairNotePath, &noteError)) {
            m.data = MoveEnd::Failed;
            m.dataWhy = tr("the note of their move could not be written to '%1': %2")
                                .arg(_pairNotePath, systemReason(noteError));
            return true;
        }
        if (m.placedFd >= 0)
            ::close(m.placedFd);
        m.data = moveOut(t.dataName, t.dataPath, t.dataFd, target, to.at(1), &m.dataWhy, &m.placed, &taken,
                         &m.placedFd);
        // The data file left its name before its move: the header does not wait for it. Another
        // file under that name is converted with the header again.
        if (m.data == MoveEnd::Gone) {
            m.dataReplaced = Files::isTaken(t.dataPath);
            if (m.dataReplaced)
                return true;
        }
        if (taken || m.data == MoveEnd::Changed || m.data == MoveEnd::Failed || m.data == MoveEnd::Cancelled)
            continue;
        // Its name is the data file's only where the data file went there.
        m.header = moveOut(t.name, t.path, t.fd, target, to.at(0), &m.why, nullptr,
                           m.data == MoveEnd::Moved ? &taken : nullptr);
        if (!taken)
            break;
        // Another writer took the header's name: the data file comes back, and both try again.
        const Back back = giveDataBack(t, target, m);
        if (back == Back::Failed)
            return false;
        if (back == Back::Copy) {
            _reports.held(t.name, tr("another file took its name in '%1' as it was moved there: it is converted "
                                     "again with its data file",
                                     "Why a hot folder's file waits")
                                      .arg(target.path()));
            return false;
        }
        m.data = MoveEnd::Failed;
        m.dataWhy = m.why;
    }
    return true;
}

Qv_Tarvik_HotfolderMoves::Back Qv_Tarvik_HotfolderMoves::giveDataBack(const Taking& t, const Folder& target,
                                                                      const PairMove& m)
{
    // Across file systems, what comes back is the data file's copy, a file the pair was not
    // converted from: both are then taken again.
    QString back;
    Files::MoveHooks own;
    struct stat placedState, dataNow;
    const bool itself = ::fstat(m.placedFd, &placedState) == 0 && ::fstat(t.dataFd, &dataNow) == 0 &&
                        placedState.st_dev == dataNow.st_dev && placedState.st_ino == dataNow.st_ino;
    if (itself)
        own.ownChange = _versions.ownChangeOf(t.dataFd);
    if (m.placedFd >= 0 && Files::moveFile(m.placed, m.placedFd, t.dataPath, &back, own))
        return itself ? Back::Itself : Back::Copy;
    _reports.error(t.dataName, tr("The data file could not be given back to the input folder beside its header, "
                                  "which stays there: %1; it is at '%2'.")
                                   .arg(back, target.path() + QLatin1Char('/') + QFileInfo(m.placed).fileName()));
    return Back::Failed;
}

void Qv_Tarvik_HotfolderMoves::moveStuck(const Taking& t, const Waiting& w)
{
    // Not converted again: its result is in place, and the file is as it was then.
    const Folder& target = stuckTarget(w);
    const QString result = w.result;
    // Failed again, it gets a new record: the pace of its tries goes on from this one's.
    Qv_Tarvik_HotfolderRetry retry = w.retry;
    moveTakenTo(t, target, result, true);
    const auto again = _waiting.find(t.name);
    if (again != _waiting.end() && again->cause == Waiting::Cause::Stuck) {
        retry.failed(_clock());
        again->retry = retry;
    }
}

const Qv_Tarvik_HotfolderMoves::Folder& Qv_Tarvik_HotfolderMoves::stuckTarget(const Waiting& w) const
{
    return w.refused && _error ? *_error : *_done;
}

void Qv_Tarvik_HotfolderMoves::retryGiveBack()
{
    // Only while the input folder lets names in; a give-back that fails all the same is tried
    // ever less often.
    if (_hiddenFiles <= 0 ||
        !_giveBack.tryNow(_clock(), [this] { return _looks.canTake(*_input, *_input, {}, _clock()); }))
        return;
    _hiddenFiles = std::max(0, _hiddenFiles - _input->putBackTaken(_cancelled));
    if (_hiddenFiles > 0)
        _giveBack.failed(_clock());
    else
        _giveBack = Qv_Tarvik_HotfolderRetry();
}

const Qv_Tarvik_HotfolderMoves::Waiting* Qv_Tarvik_HotfolderMoves::waitingFor(const QString& name,
                                                                              const FileState& now,
                                                                              const FileState& data)
{
    const auto it = _waiting.find(name);
    if (it == _waiting.end())
        return nullptr;
    // A file given back after its give-back failed has the change time of that rename.
    const auto same = [&it](const FileState& was, const FileState& is) {
        return it->hidden ? was == is && was.inode == is.inode : was.isSameAs(is);
    };
    if (same(it->state, now) && same(it->data, data))
        return &it.value();
    // Another file under its name: the one that waited for its move (or for room) is not there
    // to be moved (or converted).
    if (it->cause != Waiting::Cause::Incomplete && !it->hidden && it->state.inode != now.inode)
        _reports.gone(name);
    _waiting.erase(it);
    return nullptr;
}

bool Qv_Tarvik_HotfolderMoves::waits(const QString& name, const FileState& now, const FileState& data)
{
    const Waiting* w = waitingFor(name, now, data);
    if (!w)
        return false;
    switch (w->cause) {
    case Waiting::Cause::Incomplete:
        // Held for the rest of its data: taken again once it waited long enough.
        return _clock() - w->since < Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs;
    case Waiting::Cause::NoRoom:
        return !w->roomMade;
    case Waiting::Cause::Stuck: {
        // Left untouched until its folder can plausibly take it: a try takes it out of its name
        // for a moment and, onto another file system, copies it whole.
        Waiting& stuck = *_waiting.find(name);
        const Folder& target = stuckTarget(stuck);
        return !stuck.retry.tryNow(
            _clock(), [&] { return _looks.canTake(target, *_input, {stuck.state.size, stuck.data.size}, _clock()); });
    }
    }
    return true;
}

void Qv_Tarvik_HotfolderMoves::forgetGone(const QVector<Folder::Entry>& files)
{
    if (_waiting.isEmpty())
        return;
    QSet<QString> present;
    present.reserve(files.size());
    for (const auto& e : files)
        present.insert(e.name);
    // A file that lies hidden, its give-back failed, is still there.
    for (auto it = _waiting.begin(); it != _waiting.end();) {
        if (present.contains(it.key()) || it->hidden) {
            ++it;
            continue;
        }
        if (it->cause != Waiting::Cause::Incomplete)
            _reports.gone(it.key());
        it = _waiting.erase(it);
    }
}

bool Qv_Tarvik_HotfolderMoves::waitsForRoom() const
{
    bool waiting = false;
    for (const Waiting& w : qAsConst(_waiting))
        waiting = waiting || (w.cause == Waiting::Cause::NoRoom && !w.roomMade);
    return waiting;
}

void Qv_Tarvik_HotfolderMoves::roomMade()
{
    for (Waiting& w : _waiting)
        if (w.cause == Waiting::Cause::NoRoom)
            w.roomMade = true;
}

Qv_Tarvik_HotfolderMoves::FileState Qv_Tarvik_HotfolderMoves::stateOfOpen(int fd)
{
    FileState state;
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0)
        state = {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino),
                 qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    return state;
}

QStringList Qv_Tarvik_HotfolderMoves::freeNamesTogether(const Folder& target, const QStringList& names)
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
