#pragma once

#include <QDomDocument>
#include <QObject>
#include <QString>

// A reader of the product description of its own, for the product-data request: it finds the
// organisation of the shared preference store without the framework object.
class XMLController : public QObject
{
    Q_OBJECT

public:
    XMLController();

    QString findStyleElement(const QString& key) const;
    QString findCustomElement(const QString& key, const QString& fileName) const;

private:
    QString contentFolder;
    QString product;
    QDomDocument styleDocument;
    QString language;
};
