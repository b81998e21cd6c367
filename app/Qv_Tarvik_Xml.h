#pragma once

#include <QString>
#include <QVariant>

class QSettings;

// One settings store: the platform store of the application, or a file in the "xml" format.
// The application settings and the collection file both derive from it and share its readers
// and writers of the collection key tree.
class Qv_Tarvik_Xml
{
public:
    // The application's platform store, under the organisation and application names in force.
    Qv_Tarvik_Xml();
    virtual ~Qv_Tarvik_Xml();

    Qv_Tarvik_Xml(const Qv_Tarvik_Xml&) = delete;
    Qv_Tarvik_Xml& operator=(const Qv_Tarvik_Xml&) = delete;

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);
    int beginReadArray(const QString& prefix);
    void beginWriteArray(const QString& prefix, int size = -1);
    void setArrayIndex(int i);
    void endArray();
    void beginGroup(const QString& prefix);
    void endGroup();
    QString group() const;
    void remove(const QString& key);

protected:
    QSettings* store() const { return settings; }

private:
    QSettings* settings;
};
