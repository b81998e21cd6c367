#pragma once

#include "app/core/Qv_Tarvik_ImageParameter.h"

#include <QCoreApplication>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSettings;

// One settings store: the platform store of the application, or a file in the "xml" format.
// The application settings and the collection file both derive from it and share its readers
// and writers of the collection key tree, which work at the store's current position.
class Qv_Tarvik_Xml
{
    Q_DECLARE_TR_FUNCTIONS(Qv_Tarvik_Xml)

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
    bool collectionWantSyncParameter();

    // Writers of the collection key tree.
    void writeCollection(const QString& name, int currentImageIndex, const QStringList& imagePaths,
                         const QList<Qv_Tarvik_ImageParameter>& parameterList,
                         const Qv_Tarvik_ImageParameter& parameter,
                         const QList<QList<QPointF> >& fixedDensiPtsList, bool wantSyncParameter);
    void writeImageParameter(const Qv_Tarvik_ImageParameter& parameter);
    void writeFixedDensiPts(const QList<QPointF>& points);

    // Most elements read from one array of the collection key tree (images, their records,
    // spot names, points), and from the lists of the application settings, each of which opens
    // a window or a hot folder. Elements beyond are not read.
    static constexpr int kMaxHeldElements = 100000;
    static constexpr int kMaxHeldWindows = 256;

    // A field the readers did not take as written: a value they cannot read or that its
    // record does not take (the field keeps the value it had), a field its record lacks, an
    // image count other than the list's. `group` is the store's group at the read (the record's,
    // "collection/imageParameterList/3" for the third image's), `text` the words for the user.
    struct FieldProblem
    {
        QString group;
        QString text;
    };
    // The problems noted since the last call, the first kMaxFieldProblems of them.
    QList<FieldProblem> takeFieldProblems();
    // How many problems were noted past those kMaxFieldProblems since the last call; taken too.
    int takeDroppedFieldProblems();
    static constexpr int kMaxFieldProblems = 200;

protected:
    // A store the derived class made; it becomes this object's.
    explicit Qv_Tarvik_Xml(QSettings* own);

    QSettings* store() const { return settings; }
    // Opens the array for reading and answers the elements the store holds, by index from 0,
    // rising: those within the stored size and below `cap`. A size is only a claim of the
    // file, and so is the index of an element: a file of a few hundred bytes may claim two
    // thousand million of them, so the readers walk these indices, never a range.
    static QVector<int> beginReadHeldArray(QSettings& s, const QString& prefix, int cap);
    // The length of the list the array gives (one past its highest element held), the array
    // left closed.
    static int heldArrayLength(QSettings& s, const QString& prefix, int cap);
    // Reads array `prefix` into a list indexed as the file indexes it: read() at each element
    // held, and for an element missing below the highest one what read() gives for a missing
    // element (read once).
    template <typename List, typename Read>
    static List readHeldArray(QSettings& s, const QString& prefix, int cap, Read read);
    // Lets the readers and writers work on another store for a while; returns the previous one.
    QSettings* exchangeStore(QSettings* other);

    // The readers of records, starting from a given record rather than a freshly constructed
    // one. A default record reads the default profiles from the application settings; when
    // this store is those settings, that must happen before the store is positioned inside a
    // list, or the defaults would be looked up inside the list.
    Qv_Tarvik_ImageParameter readImageParameter(const Qv_Tarvik_ImageParameter& start);
    QList<Qv_Tarvik_ImageParameter> collectionImageParameterList(const Qv_Tarvik_ImageParameter& start);
    void noteFieldProblem(const QString& text);
    // A spectral record's light and observer as the set-up dialog offers them; what it does not
    // offer is named (noteFieldProblem) and replaced by what the weighting uses for it.
    void takeOfferedLight(Qv_Tarvik_ImageParameter& p);

private:
    QSettings* settings;
    QList<FieldProblem> fieldProblems;
    int droppedFieldProblems = 0;
};
