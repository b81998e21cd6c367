#include "app/batch/Qv_Tarvik_HotfolderList.h"

#include "app/batch/Qv_Tarvik_HotfolderItem.h"

#include <QFileInfo>

Qv_Tarvik_HotfolderList::Qv_Tarvik_HotfolderList(QObject* parent)
    : QObject(parent)
{
}

Qv_Tarvik_HotfolderList::~Qv_Tarvik_HotfolderList()
{
    qDeleteAll(m_items);
}

int Qv_Tarvik_HotfolderList::append(const Qv_Tarvik_ImageParameter& imageParameter, const QString& inputFolderPath,
                                    const QString& processedFolderPath, const QString& doneFolderPath,
                                    const QString& errorFolderPath, const QString& name)
{
    int id = 1;
    while (m_items.contains(id))
        ++id;
    m_items.insert(id, new Qv_Tarvik_HotfolderItem(imageParameter, inputFolderPath, processedFolderPath,
                                                   doneFolderPath, errorFolderPath, name));
    emit itemAdded(id);
    return id;
}

Qv_Tarvik_HotfolderItem* Qv_Tarvik_HotfolderList::findItemByPath(const QString& path) const
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return nullptr;
    for (Qv_Tarvik_HotfolderItem* item : m_items) {
        if (QFileInfo(item->inputFolderPath()).canonicalFilePath() == wanted)
            return item;
    }
    return nullptr;
}
