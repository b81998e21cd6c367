#pragma once

#include "app/core/Qv_Tarvik_Xml.h"

// A collection file: the collection key tree under the group "collection" of a file in the
// "xml" settings format. One object serves one save or one open.
class Qv_Tarvik_CollectionXml : public Qv_Tarvik_Xml
{
public:
    explicit Qv_Tarvik_CollectionXml(const QString& path);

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

    // Replaces the whole content of the file with this collection and writes it at once
    // (atomically: a failed write leaves the old file whole). False when it could not be
    // written, and for a collection of more than kMaxImages images.
    bool write(int currentImageIndex, const QStringList& imagePaths,
               const QList<Qv_Tarvik_ImageParameter>& parameterList, const Qv_Tarvik_ImageParameter& parameter,
               const QList<QList<QPointF> >& fixedDensiPtsList, bool wantSyncParameter);
};
