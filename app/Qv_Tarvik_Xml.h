#pragma once

#include "app/Qv_Tarvik_ImageParameter.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

// One settings store: the platform store of the application, or a file in the "xml" format.
// The application settings and the collection file both derive from it and share its readers
// and writers of the collection key tree, which work at the store's current position.
class Qv_Tarvik_Xml
{
public:
    // The application's own settings file, under the organisation and application names in
    // force, where the platform store keeps it and in its text, but written through a check.
    Qv_Tarvik_Xml();
    // The file at path in the "xml" format; it need not exist.
    explicit Qv_Tarvik_Xml(const QString& path);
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

    // Readers of the collection key tree.
    QString collectionName() const;
    int collectionImageIndex() const;
    QStringList collectionImageList();
    Qv_Tarvik_ImageParameter readImageParameter();
    Qv_Tarvik_ImageParameter collectionImageParameter();
    QList<Qv_Tarvik_ImageParameter> collectionImageParameterList();
    QList<QList<QPointF> > collectionFixedDensiPtsList();
    QList<QPointF> readFixedDensiPts();
    bool collectionWantSyncParameter() const;

    // Writers of the collection key tree.
    void writeCollection(const QString& name, int currentImageIndex, const QStringList& imagePaths,
                         const QList<Qv_Tarvik_ImageParameter>& parameterList,
                         const Qv_Tarvik_ImageParameter& parameter,
                         const QList<QList<QPointF> >& fixedDensiPtsList, bool wantSyncParameter);
    void writeImageParameter(const Qv_Tarvik_ImageParameter& parameter);
    void writeFixedDensiPts(const QList<QPointF>& points);

protected:
    QSettings* store() const { return settings; }
    // Opens the array for reading and answers the number of elements to read: the stored size,
    // bounded by the highest element the store holds. A size is only a claim of the file; a
    // file of a few hundred bytes may claim two thousand million elements.
    static int beginReadHeldArray(QSettings& s, const QString& prefix);
    // Lets the readers and writers work on another store for a while; returns the previous one.
    QSettings* exchangeStore(QSettings* other);

    // The readers of records, starting from a given record rather than a freshly constructed
    // one. A default record reads the default profiles from the application settings; when
    // this store is those settings, that must happen before the store is positioned inside a
    // list, or the defaults would be looked up inside the list.
    Qv_Tarvik_ImageParameter readImageParameter(const Qv_Tarvik_ImageParameter& start);
    QList<Qv_Tarvik_ImageParameter> collectionImageParameterList(const Qv_Tarvik_ImageParameter& start);

private:
    QSettings* settings;
};
