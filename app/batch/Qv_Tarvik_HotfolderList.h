#pragma once

#include "app/core/Qv_Tarvik_ImageParameter.h"

#include <QMap>
#include <QObject>
#include <QString>

class Qv_Tarvik_HotfolderItem;

// The hot folders of the program by id (1, 2, ...; the smallest free id is reused). The list
// owns its items and relays their changes with their ids.
class Qv_Tarvik_HotfolderList : public QObject
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_HotfolderList(QObject* parent = nullptr);
    // Removes every item, lowest id first.
    ~Qv_Tarvik_HotfolderList() override;

    const QMap<int, Qv_Tarvik_HotfolderItem*>& const_map() const { return m_items; }

    // The hot folder that uses the folder at path, compared as canonical paths; null when
    // none does (always for a folder that does not exist).
    Qv_Tarvik_HotfolderItem* findItemByPath(const QString& path) const;
    QString itemInputFolderPath(int itemId) const;
    bool itemIsActive(int itemId) const;

signals:
    void itemAdded(int itemId);
    void itemRemoved(int itemId);
    void itemActiveChanged(int itemId, bool isActive);
    void itemProgressChanged(int itemId, double progressFraction);
    void itemStatusChanged(int itemId, QString status);
    // The number of failed files of the item and the last reason.
    void itemErrorsChanged(int itemId, int count, QString lastError);
    // The number of files the item converted.
    void itemDoneChanged(int itemId, int count);
    // What the item says its files become (Qv_Tarvik_HotfolderItem::outputText()).
    void itemOutputChanged(int itemId);

public slots:
    // Adds an inactive hot folder under the smallest free id and returns the id.
    int append(const Qv_Tarvik_ImageParameter& imageParameter, const QString& inputFolderPath,
               const QString& processedFolderPath, const QString& doneFolderPath, const QString& errorFolderPath,
               const QString& name = QString());
    void removeItem(int itemId);
    void setItemIsActive(int itemId, bool isActive);
    void catchItemActiveChanged(int itemId);
    void catchItemProgressChanged(int itemId);
    void catchItemStatusChanged(int itemId);

private:
    QMap<int, Qv_Tarvik_HotfolderItem*> m_items;
};
