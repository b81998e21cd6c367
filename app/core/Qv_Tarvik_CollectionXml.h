#pragma once

#include "app/core/Qv_Tarvik_Xml.h"

#include <QString>

#include <memory>

class QTemporaryDir;

// A collection file: the collection key tree under the group "collection" of a file in the
// "xml" settings format. One object serves one save or one open. The file is opened once, by
// the constructor, and read whole through that descriptor: a FIFO or a device is refused at
// once rather than waited on, and what is read is the file that was opened, whatever is renamed
// over its name meanwhile.
class Qv_Tarvik_CollectionXml : public Qv_Tarvik_Xml
{
public:
    explicit Qv_Tarvik_CollectionXml(const QString& path);
    ~Qv_Tarvik_CollectionXml() override;

    // The most images one collection holds. Every image of a collection is a tab of its window
    // with an image loaded, and the whole file is held in memory while it is read or written;
    // a collection of this many images makes a file of a few megabytes.
    static constexpr int kMaxImages = 1000;
    // Why a collection of `count` images cannot be held, in words for the user; empty when it
    // can.
    static QString imageCountFailure(int count);

    // Why the file cannot be opened as a collection, in words for the user; empty when it can.
    // A file that is missing, unreadable, damaged (a truncated one among them) or holds no
    // collection is no collection: its readers would give an empty one. Nor is a file larger
    // than any collection, or one of more than kMaxImages images.
    QString failure() const;

    int imageIndex();
    QStringList imageList();
    Qv_Tarvik_ImageParameter imageParameter();
    QList<Qv_Tarvik_ImageParameter> imageParameterList();
    QList<QList<QPointF> > fixedDensiPtsList();
    bool wantSyncParameter();
    // Each field the readers called so far did not take as written (see FieldProblem), one line
    // naming the image (by its place in the list) or the collection, in words for the user.
    // The lines are taken: a second call gives only what was read since. Past the first
    // kMaxFieldProblems, only their number is kept, in *more.
    QStringList unreadFields(int* more = nullptr);

    // Replaces the whole content of the file with this collection and writes it at once
    // (atomically: a failed write leaves the old file whole). False when it could not be
    // written, and for a collection of more than kMaxImages images.
    bool write(int currentImageIndex, const QStringList& imagePaths,
               const QList<Qv_Tarvik_ImageParameter>& parameterList, const Qv_Tarvik_ImageParameter& parameter,
               const QList<QList<QPointF> >& fixedDensiPtsList, bool wantSyncParameter);

private:
    // What the one read of the file gave: the store of a private copy of its bytes (empty where
    // it could not be read), the folder that holds the copy, and why it could not be read.
    struct Read;
    static Read readOnce(const QString& path);
    Qv_Tarvik_CollectionXml(const QString& path, Read read);

    // The file's name as given, made absolute: where a save writes.
    QString m_path;
    QString m_readFailure;
    std::unique_ptr<QTemporaryDir> m_copy;
};
