#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderPairNote.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"
#include "image/core/FileKinds.h"
#include "image/envi/EnviPair.h"
#include "image/raw/RawReader.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace Files = Qv_Tarvik_HotfolderFiles;

// A hyperspectral image is two files, a text header and its data file beside it: the hot folder
// takes them as one picture. Which name is whose data comes from the reader alone.

QString Qv_Tarvik_HotfolderWorker::dataNameOf(const QString& name)
{
    if (FileKinds::bySuffix(name).reader != FileReader::Hyperspectral)
        return QString();
    const QString data = enviDataPathFor(name);
    return data == name || data.contains(QLatin1Char('/')) ? QString() : data;
}

bool Qv_Tarvik_HotfolderWorker::mayBeData(const QString& name)
{
    // The header a data file would have, kept only where that header would name this file.
    const QString header = enviHeaderPathFor(name);
    return !header.isEmpty() && header != name && dataNameOf(header) == name;
}

void Qv_Tarvik_HotfolderWorker::queueSettled(const QHash<QString, FileState>& before,
                                             const QVector<Qv_Tarvik_HotfolderFolder::Entry>& now)
{
    QHash<QString, FileState> present;
    present.reserve(now.size());
    for (const auto& e : now)
        present.insert(e.name, e.state);
    noteFilling(before, present);
    auto settled = [&](const QString& name) {
        const auto was = before.constFind(name);
        const auto is = present.constFind(name);
        return was != before.constEnd() && is != present.constEnd() && was.value() == is.value();
    };
    // The data files of the headers in the folder: each goes with its header, never alone.
    QSet<QString> paired;
    for (const auto& e : now) {
        const QString data = dataNameOf(e.name);
        if (!data.isEmpty() && present.contains(data))
            paired.insert(data);
    }
    QHash<QString, Alone> lone;
    for (const auto& e : now) {
        if (!settled(e.name) || paired.contains(e.name))
            continue;
        const QString data = dataNameOf(e.name);
        if (!data.isEmpty() && present.contains(data)) {
            // A header is taken once its data file has settled too; held for want of it, it is
            // taken as soon as that came (imageNameToProcess() finds its data changed).
            if (!settled(data))
                continue;
            _queue.push_back(Settled{e, {data, present.value(data)}});
            continue;
        }
        if (data.isEmpty() && mayBeData(e.name)) {
            // The data file may have come before its header: it is taken on its own only once it
            // has stayed without one for the settling time.
            const auto it = _loneData.constFind(e.name);
            const Alone since = it != _loneData.constEnd() && it->state.isSameAs(e.state) ? *it
                                                                                          : Alone{e.state, _clock()};
            lone.insert(e.name, since);
            if (_clock() - since.since < cSettleMs)
                continue;
        }
        // A header whose data file has not come is taken too: it waits for it (processFile()).
        _queue.push_back(Settled{e, {}});
    }
    _loneData = lone;
    // Oldest first, as the files came.
    std::sort(_queue.begin(), _queue.end(), [](const Settled& a, const Settled& b) {
        return a.file.state.modified != b.file.state.modified ? a.file.state.modified < b.file.state.modified
                                                              : a.file.name < b.file.name;
    });
}

QString Qv_Tarvik_HotfolderWorker::loneDataReason(const QString& name, const QString& readPath) const
{
    // A camera raw may bear the same suffix: only a file LibRaw does not open is taken for data.
    QString make, model;
    const QString header = enviHeaderPathFor(name);
    if (!mayBeData(name) || Qv_Tarvik_HotfolderFiles::isTaken(_input->handlePath() + QLatin1Char('/') + header) ||
        RawReader::camera(readPath, make, model))
        return QString();
    return tr("A hyperspectral data file without its header: '%1' is not in the folder. Put the header and its "
              "data file into the folder together.")
        .arg(header);
}

void Qv_Tarvik_HotfolderWorker::finishSplitPair()
{
    Qv_Tarvik_HotfolderPairNote note;
    const bool noted = note.read(_pairNotePath);
    // The note goes once what it names is finished, whichever way: a kill before then (in the
    // moves below too) leaves it for the next start, which finds each file where that kill left
    // it (a file in a private folder given its name back first) and finishes the pair anew.
    const auto finished = qScopeGuard([this] { Qv_Tarvik_HotfolderPairNote::remove(_pairNotePath); });
    if (!noted)
        return;
    const Qv_Tarvik_HotfolderFolder* target = note.toError && _error ? _error.get() : _done.get();
    const QString headerPath = _input->handlePath() + QLatin1Char('/') + note.header;
    const QString dataPath = target->handlePath() + QLatin1Char('/') + note.dataTo;
    Qv_Tarvik_HotfolderSource::Descriptor headerFd{Files::openRegular(headerPath)};
    Qv_Tarvik_HotfolderSource::Descriptor dataFd{Files::openRegular(dataPath)};
    // Split only where the header is still in the input folder, and the data file lies in the
    // target as it left, the user's own, and no longer in the input folder: else the move was
    // finished, or cut before the data file left (given back by putBackTaken()), or the data
    // file is not the one that left.
    // A header of another inode under its name is not the one that left with it: its data file
    // stays where it is rather than come back beside a stranger's file.
    struct stat data, header;
    if (headerFd.fd < 0 || ::fstat(headerFd.fd, &header) != 0 || quint64(header.st_ino) != note.headerInode ||
        Files::isTaken(_input->handlePath() + QLatin1Char('/') + note.data) || dataFd.fd < 0 ||
        ::fstat(dataFd.fd, &data) != 0 || qint64(data.st_size) != note.dataSize ||
        qint64(data.st_mtim.tv_sec) * 1000000000 + data.st_mtim.tv_nsec != note.dataModified ||
        data.st_uid != ::geteuid())
        return;
    Files::MoveHooks exact;
    exact.nameTaken = [] {};
    QString why, back;
    // The header follows under the name it shares with its data file, where it is still the one
    // converted. Where that name was taken meanwhile, or the header changed since (rewritten in
    // place, its times set back), its data file comes back beside it, for the two to be
    // converted again.
    const bool unchanged = note.holdsHeader(headerFd.fd);
    if (unchanged && Files::moveFile(headerPath, headerFd.fd,
                                     target->handlePath() + QLatin1Char('/') + note.headerTo, &why, exact))
        return;
    if (!unchanged)
        why = tr("it was changed since it was converted");
    if (Files::moveFile(dataPath, dataFd.fd, _input->handlePath() + QLatin1Char('/') + note.data, &back, exact))
        return;
    const QString irregular = tr("it is no regular file");
    emit error(note.header, tr("The program ended after the file's data file '%1' went to '%2' and before the file "
                               "followed it; the file could not follow it now (%3), nor could its data file come "
                               "back beside it (%4): it is at '%5'.")
                                .arg(note.data, target->path(), why.isEmpty() ? irregular : why,
                                     back.isEmpty() ? irregular : back,
                                     target->path() + QLatin1Char('/') + note.dataTo));
}
