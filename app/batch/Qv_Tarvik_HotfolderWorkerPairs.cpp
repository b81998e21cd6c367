#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "image/core/FileKinds.h"
#include "image/envi/EnviPair.h"
#include "image/raw/RawReader.h"

#include <QSet>

#include <algorithm>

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
