/*
 * Holds the hot folder items in a map keyed by an int id and owns them. append() picks the
 * smallest free id, creates the item and connects its signals to lambdas that re-emit them with
 * that id. removeItem() takes the item out of the map before deleting it, so any signal the item
 * sends from then on finds no entry under its id and is not relayed. The destructor removes the
 * remaining items one by one, and itemRemoved is emitted for each of them.
 */
#include "app/batch/Qv_Tarvik_HotfolderList.h"

#include "app/batch/Qv_Tarvik_HotfolderItem.h"

#include <QFileInfo>

Qv_Tarvik_HotfolderList::Qv_Tarvik_HotfolderList(QObject* parent) : QObject(parent) {}

Qv_Tarvik_HotfolderList::~Qv_Tarvik_HotfolderList()
{
    // firstKey() is the lowest id, so items go in ascending id order, and each removal emits
    // itemRemoved.
    while (!m_items.isEmpty())
        removeItem(m_items.firstKey());
}

int Qv_Tarvik_HotfolderList::append(const Qv_Tarvik_ImageParameter& imageParameter, const QString& inputFolderPath,
                                    const QString& processedFolderPath, const QString& doneFolderPath,
                                    const QString& errorFolderPath, const QString& name)
{
    // Scans upward from 1 to the first unused id: with ids 1, 2 and 4 in use, the new id is 3.
    int id = 1;
    while (m_items.contains(id))
        ++id;
    auto* item = new Qv_Tarvik_HotfolderItem(imageParameter, inputFolderPath, processedFolderPath, doneFolderPath,
                                             errorFolderPath, name);
    m_items.insert(id, item);
    // Each item reports under its id; the connections go with the item.
    connect(item, &Qv_Tarvik_HotfolderItem::activeChanged, this, [this, id] { catchItemActiveChanged(id); });
    connect(item, &Qv_Tarvik_HotfolderItem::progressChanged, this, [this, id] { catchItemProgressChanged(id); });
    connect(item, &Qv_Tarvik_HotfolderItem::statusChanged, this, [this, id] { catchItemStatusChanged(id); });
    // These three lambdas also check that the id still maps to this same item, so a late signal
    // from an item no longer under that id is dropped. The catch slots look the item up by id
    // alone.
    connect(item, &Qv_Tarvik_HotfolderItem::errorsChanged, this, [this, id, item] {
        if (m_items.value(id) == item)
            emit itemErrorsChanged(id, item->errorCount(), item->lastError());
    });
    connect(item, &Qv_Tarvik_HotfolderItem::doneChanged, this, [this, id, item](int count) {
        if (m_items.value(id) == item)
            emit itemDoneChanged(id, count);
    });
    connect(item, &Qv_Tarvik_HotfolderItem::outputChanged, this, [this, id, item] {
        if (m_items.value(id) == item)
            emit itemOutputChanged(id);
    });
    emit itemAdded(id);
    return id;
}

void Qv_Tarvik_HotfolderList::removeItem(int itemId)
{
    // take() empties the map entry before the delete, so lookups during the item's destruction
    // return null. itemRemoved is emitted even for an id that was not present.
    if (Qv_Tarvik_HotfolderItem* item = m_items.take(itemId))
        delete item;
    emit itemRemoved(itemId);
}

void Qv_Tarvik_HotfolderList::setItemIsActive(int itemId, bool isActive)
{
    if (Qv_Tarvik_HotfolderItem* item = m_items.value(itemId))
        item->setIsActive(isActive);
}

Qv_Tarvik_HotfolderItem* Qv_Tarvik_HotfolderList::findItemByPath(const QString& path) const
{
    // canonicalFilePath() resolves links and is empty for a path that does not exist, which gives
    // null here. Each item's input folder is resolved the same way before the comparison.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return nullptr;
    for (Qv_Tarvik_HotfolderItem* item : m_items) {
        if (QFileInfo(item->inputFolderPath()).canonicalFilePath() == wanted)
            return item;
    }
    return nullptr;
}

QString Qv_Tarvik_HotfolderList::itemInputFolderPath(int itemId) const
{
    const Qv_Tarvik_HotfolderItem* item = m_items.value(itemId);
    // An unknown id gives an empty path.
    return item ? item->inputFolderPath() : QString();
}

bool Qv_Tarvik_HotfolderList::itemIsActive(int itemId) const
{
    const Qv_Tarvik_HotfolderItem* item = m_items.value(itemId);
    // An unknown id counts as not active.
    return item && item->isActive();
}

void Qv_Tarvik_HotfolderList::catchItemActiveChanged(int itemId)
{
    // The current state is read from the item rather than carried by the signal.
    if (const Qv_Tarvik_HotfolderItem* item = m_items.value(itemId))
        emit itemActiveChanged(itemId, item->isActive());
}

void Qv_Tarvik_HotfolderList::catchItemProgressChanged(int itemId)
{
    if (const Qv_Tarvik_HotfolderItem* item = m_items.value(itemId))
        emit itemProgressChanged(itemId, item->progress());
}

void Qv_Tarvik_HotfolderList::catchItemStatusChanged(int itemId)
{
    if (const Qv_Tarvik_HotfolderItem* item = m_items.value(itemId))
        emit itemStatusChanged(itemId, item->status());
}
