#pragma once

#include "app/Qv_Tarvik_ImageParameter.h"

#include <QMap>
#include <QObject>
#include <QString>

class Qv_Tarvik_HotfolderItem;

// The hot folders of the program, by id (1, 2, ...). The list owns its items.
class Qv_Tarvik_HotfolderList : public QObject
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_HotfolderList(QObject* parent = nullptr);
    ~Qv_Tarvik_HotfolderList() override;

    // Adds an inactive hot folder under the smallest free id and returns the id.
    int append(const Qv_Tarvik_ImageParameter& imageParameter, const QString& inputFolderPath,
               const QString& processedFolderPath, const QString& doneFolderPath, const QString& errorFolderPath,
               const QString& name);

    const QMap<int, Qv_Tarvik_HotfolderItem*>& const_map() const { return m_items; }

    // The hot folder that uses the folder at path, compared as canonical paths; null when
    // none does (always for a folder that does not exist).
    Qv_Tarvik_HotfolderItem* findItemByPath(const QString& path) const;

signals:
    void itemAdded(int id);

private:
    QMap<int, Qv_Tarvik_HotfolderItem*> m_items;
};
