#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

// A copy that sets a file's full size first and then fills it in (as SMB clients copy) changes
// neither the file's size nor, during a pause, its time: the settling time alone takes it half
// written, its unwritten part read as zeros. Such a file shows itself while it is written (its
// time moves, its size does not) or by the part it lacks (a hole before its end); it waits as a
// paused copy does, and is taken once it has stayed unchanged for as long.

void Qv_Tarvik_HotfolderWorker::Filling::see(const FileState& now, qint64 at)
{
    if (state.isSameAs(now))
        return;
    if (at - since >= cIncompleteHoldMs)
        said = false;
    state = now;
    since = at;
}

void Qv_Tarvik_HotfolderWorker::noteFilling(const QHash<QString, FileState>& before,
                                            const QHash<QString, FileState>& now)
{
    for (auto it = _filling.begin(); it != _filling.end();) {
        const auto is = now.constFind(it.key());
        // Another file under its name (one renamed over it) was not seen being filled in.
        if (is == now.constEnd() || is->inode != it->state.inode) {
            it = _filling.erase(it);
            continue;
        }
        it->see(*is, _clock());
        ++it;
    }
    for (auto is = now.constBegin(); is != now.constEnd(); ++is) {
        const auto was = before.constFind(is.key());
        if (was != before.constEnd() && was->inode == is->inode && was->size == is->size && is->size > 0 &&
            was->modified != is->modified && !_filling.contains(is.key()))
            _filling.insert(is.key(), Filling{*is, _clock(), false});
    }
}

bool Qv_Tarvik_HotfolderWorker::stillFilled(const QString& name, const FileState& state)
{
    auto it = _filling.find(name);
    if (it != _filling.end() && it->state.inode != state.inode) {
        _filling.erase(it);
        it = _filling.end();
    }
    if (it == _filling.end()) {
        // Where the file system reports no holes (a share), only its time seen moving tells.
        if (state.size <= 0 || !_input->hasHole(name, state))
            return false;
        it = _filling.insert(name, Filling{state, _clock(), false});
    }
    it->see(state, _clock());
    // Unchanged for as long as a paused copy is given: taken as it is (a file meant to have holes
    // too).
    if (_clock() - it->since >= cIncompleteHoldMs)
        return false;
    if (!it->said) {
        it->said = true;
        emit held(name,
                  tr("it is being filled in at its full size: it is taken once it has stayed unchanged for %1 s",
                     "Why a hot folder's file waits")
                      .arg(cIncompleteHoldMs / 1000),
                  false);
    }
    return true;
}
