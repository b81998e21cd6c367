#include "app/core/Qv_Tarvik_CollectionXml.h"

#include "colour/framework/io/OpenedFileNames.h"
#include "colour/framework/io/Qv_SaveFile.h"
#include "colour/framework/settings/Qv_XmlFile.h"
#include "colour/maths/files/OpenedFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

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

struct Qv_Tarvik_CollectionXml::Read
{
    QSettings* store = nullptr;
    std::unique_ptr<QTemporaryDir> copy;
    QString failure;
};

namespace {

QString readFailure(const OpenedFile& file)
{
    switch (file.fault()) {
    case OpenedFile::Fault::CannotOpen:
        if (file.error() == ENOENT)
            return QCoreApplication::translate("Qv_Tarvik_CollectionXml", "the file does not exist");
        break;
    case OpenedFile::Fault::NotRegular:
        return QCoreApplication::translate("Qv_Tarvik_CollectionXml",
                                           "the file is not a regular file (a pipe, a device or a folder)");
    case OpenedFile::Fault::TooLarge:
        return QCoreApplication::translate("Qv_Tarvik_CollectionXml",
                                           "the file is larger than any collection (more than %1 MB)")
            .arg(Qv_XmlFile::kMaxFileBytes >> 20);
    case OpenedFile::Fault::Shortened:
        return QCoreApplication::translate("Qv_Tarvik_CollectionXml", "the file became shorter while it was read");
    default:
        break;
    }
    return QCoreApplication::translate("Qv_Tarvik_CollectionXml", "the file cannot be read");
}

} // namespace

Qv_Tarvik_CollectionXml::Read Qv_Tarvik_CollectionXml::readOnce(const QString& path)
{
    // QSettings opens the name it is given, and waits on a FIFO for good: it is given a private
    // copy of the bytes read through the one descriptor.
    Read read;
    read.copy = std::make_unique<QTemporaryDir>();
    const QString copy =
        read.copy->isValid() ? read.copy->filePath(QStringLiteral("collection.xml")) : QString();
    OpenedFile file = openForReading(path);
    std::string bytes;
    if (!file.isOpen() || !file.readAll(&bytes, std::uint64_t(Qv_XmlFile::kMaxFileBytes))) {
        read.failure = readFailure(file);
    } else {
        QFile written(copy);
        if (copy.isEmpty() || !written.open(QIODevice::WriteOnly) ||
            written.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !written.flush())
            read.failure = QCoreApplication::translate("Qv_Tarvik_CollectionXml", "the file cannot be read");
    }
    // A file that could not be read leaves no copy, and an empty store: its readers give an empty
    // collection.
    read.store = new QSettings(copy, Qv_XmlFile::xmlFormat());
    return read;
}

Qv_Tarvik_CollectionXml::Qv_Tarvik_CollectionXml(const QString& path)
    : Qv_Tarvik_CollectionXml(path, readOnce(path))
{
}

Qv_Tarvik_CollectionXml::Qv_Tarvik_CollectionXml(const QString& path, Read read)
    : Qv_Tarvik_Xml(read.store),
      m_path(QFileInfo(path).absoluteFilePath()),
      m_readFailure(read.failure),
      m_copy(std::move(read.copy))
{
}

Qv_Tarvik_CollectionXml::~Qv_Tarvik_CollectionXml() = default;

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
    if (!m_readFailure.isEmpty())
        return m_readFailure;
    if (store()->status() == QSettings::AccessError)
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

QStringList Qv_Tarvik_CollectionXml::unreadFields(int* more)
{
    const int dropped = takeDroppedFieldProblems();
    if (more)
        *more = dropped;
    QStringList lines;
    const QString records = cGroup + QStringLiteral("/imageParameterList/");
    const QList<FieldProblem> problems = takeFieldProblems();
    for (const FieldProblem& problem : problems) {
        // An image's record is the element of its number in the list, counted from 1.
        if (problem.group.startsWith(records)) {
            bool isNumber = false;
            const int image = problem.group.mid(records.size()).section(QLatin1Char('/'), 0, 0).toInt(&isNumber);
            if (isNumber) {
                lines << QCoreApplication::translate("Qv_Tarvik_CollectionXml", "image %1: %2")
                             .arg(image)
                             .arg(problem.text);
                continue;
            }
        }
        lines << QCoreApplication::translate("Qv_Tarvik_CollectionXml", "the collection: %1").arg(problem.text);
    }
    return lines;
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
    return Qv_SaveFile::write(m_path, bytes);
}
