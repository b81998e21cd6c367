#include "app/core/Qv_Tarvik_CollectionXml.h"

#include "colour/framework/io/Qv_SaveFile.h"
#include "colour/framework/settings/Qv_XmlFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>


namespace {

const QString cGroup = QStringLiteral("collection");

// Opens the group "collection" for the lifetime of one operation.
class InCollection
{
public:
    explicit InCollection(QSettings* settings) : s(settings) { s->beginGroup(cGroup); }
    ~InCollection() { s->endGroup(); }
    InCollection(const InCollection&) = delete;
    InCollection& operator=(const InCollection&) = delete;

private:
    QSettings* s;
};

} // namespace

Qv_Tarvik_CollectionXml::Qv_Tarvik_CollectionXml(const QString& path)
    : Qv_Tarvik_Xml(path)
{
}

QString Qv_Tarvik_CollectionXml::imageCountFailure(int count)
{
    if (count <= kMaxImages)
        return QString();
    return QCoreApplication::translate("Qv_Tarvik_CollectionXml",
                                       "it holds %1 images, and a collection holds at most %2")
        .arg(count)
        .arg(kMaxImages);
}

QString Qv_Tarvik_CollectionXml::failure() const
{
    const QString path = store()->fileName();
    const QFileInfo file(path);
    if (!file.exists())
        return QCoreApplication::translate("Qv_Tarvik_CollectionXml", "the file does not exist");
    if (file.size() > Qv_XmlFile::kMaxFileBytes)
        return QCoreApplication::translate("Qv_Tarvik_CollectionXml",
                                           "the file is larger than any collection (more than %1 MB)")
            .arg(Qv_XmlFile::kMaxFileBytes >> 20);
    if (store()->status() == QSettings::AccessError || !file.isReadable())
        return QCoreApplication::translate("Qv_Tarvik_CollectionXml", "the file cannot be read");
    if (store()->status() != QSettings::NoError || !store()->childGroups().contains(cGroup))
        return QCoreApplication::translate("Qv_Tarvik_CollectionXml", "not a readable collection file");
    InCollection in(store());
    return imageCountFailure(heldArrayLength(*store(), QStringLiteral("imageList"), kMaxHeldElements));
}

int Qv_Tarvik_CollectionXml::imageIndex()
{
    InCollection in(store());
    return collectionImageIndex();
}

QStringList Qv_Tarvik_CollectionXml::imageList()
{
    InCollection in(store());
    return collectionImageList();
}

Qv_Tarvik_ImageParameter Qv_Tarvik_CollectionXml::imageParameter()
{
    InCollection in(store());
    return readImageParameter();
}

QList<Qv_Tarvik_ImageParameter> Qv_Tarvik_CollectionXml::imageParameterList()
{
    InCollection in(store());
    return collectionImageParameterList();
}

QList<QList<QPointF> > Qv_Tarvik_CollectionXml::fixedDensiPtsList()
{
    InCollection in(store());
    return collectionFixedDensiPtsList();
}

bool Qv_Tarvik_CollectionXml::wantSyncParameter()
{
    InCollection in(store());
    return collectionWantSyncParameter();
}

bool Qv_Tarvik_CollectionXml::write(int currentImageIndex, const QStringList& imagePaths,
                                    const QList<Qv_Tarvik_ImageParameter>& parameterList,
                                    const Qv_Tarvik_ImageParameter& parameter,
                                    const QList<QList<QPointF> >& fixedDensiPtsList, bool wantSyncParameter)
{
    // The collection goes into a new file beside the target, which then replaces the target in
    // one step: keys of an older, longer collection cannot survive, and a failed write leaves
    // the old file whole. The file keeps its permissions (collections are shared through group
    // folders), and a symbolic link to it stays a link.
    if (!imageCountFailure(imagePaths.size()).isEmpty())
        return false;
    // QSettings puts a file of its own under the name it is given, so it writes in a private
    // folder, and only the text it wrote goes into the save, which renames nothing but its own
    // file within the folder it checked.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString written = scratch.filePath(QStringLiteral("collection.xml"));
    {
        QSettings fresh(written, Qv_XmlFile::xmlFormat());
        QSettings* own = exchangeStore(&fresh);
        {
            InCollection in(&fresh);
            writeCollection(QString(), currentImageIndex, imagePaths, parameterList, parameter, fixedDensiPtsList,
                            wantSyncParameter);
        }
        exchangeStore(own);
        fresh.sync();
        if (fresh.status() != QSettings::NoError)
            return false;
    }
    QFile text(written);
    if (!text.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = text.readAll();
    if (text.error() != QFileDevice::NoError)
        return false;
    return Qv_SaveFile::write(store()->fileName(), bytes);
}
