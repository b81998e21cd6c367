#include "colour/profiles/dcp/DcpProfileFolder.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/dcp/DcpContent.h"
#include "colour/profiles/dcp/DcpReader.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {
// The folders are shared with other programs and anyone with the rights may fill them: the
// walk looks at no more than this many directory entries in all and reads no file larger than
// any real camera profile.
constexpr int kMaxEntries = 20000;
constexpr qint64 kMaxProfileBytes = 64 * 1024 * 1024;
// Nor more bytes in all than this, as the ICC walk: a hundred links to one large file would
// otherwise be read a hundred times.
constexpr qint64 kMaxWalkBytes = 256 * 1024 * 1024;

struct Candidate
{
    QString path;
    qint64 size = 0;
    int folder = 0; // the place of its folder among those walked
};

// The bytes of a plain file of a profile's size. It is opened without waiting, so that a pipe
// or device put in a profile's place cannot stall the listing.
bool readPlainFile(const QString& path, qint64& bytesLeft, QByteArray* bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxProfileBytes ||
        info.st_size > bytesLeft) {
        ::close(fd);
        return false;
    }
    bytesLeft -= info.st_size;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    *bytes = file.read(qint64(info.st_size));
    return file.error() == QFileDevice::NoError && bytes->size() == qint64(info.st_size);
}

// The ".dcp" files of one folder, sorted by path, so that the choice among copies does not
// depend on the order the file system gives. Only the exact lower-case suffix names a camera
// profile to the profile factory.
void collectCandidates(const QString& folder, int folderIndex, int& entriesLeft, bool& cut,
                       QList<Candidate>& out)
{
    QList<Candidate> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        if (--entriesLeft < 0) {
            qWarning().noquote() << "Camera profile list: stopped after" << kMaxEntries << "entries, in"
                                 << folder;
            cut = true;
            break;
        }
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && info.fileName().endsWith(QLatin1String(".dcp"), Qt::CaseSensitive))
            found.append({info.absoluteFilePath(), info.size(), folderIndex});
    }
    std::sort(found.begin(), found.end(),
              [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
    out += found;
}
} // namespace

QList<DcpProfileFolder::Entry> DcpProfileFolder::walk(const QStringList& folders,
                                                      const std::set<Qv_ColorProfileIF::eColorSpace>& spaces)
{
    QList<Candidate> candidates;
    QSet<QString> visited; // canonical folders: a folder named twice, or linked, is walked once
    int entriesLeft = kMaxEntries;
    bool cut = false;
    for (const QString& folder : folders) {
        const QString canonical = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        if (cut || canonical.isEmpty() || !QFileInfo(canonical).isDir() || visited.contains(canonical))
            continue;
        visited.insert(canonical);
        collectCandidates(folder, visited.size(), entriesLeft, cut, candidates);
    }

    // Only copies in other folders are left out, and a file whose size no file of another
    // folder has cannot be one: only the others are hashed.
    QHash<qint64, QSet<int>> sizes; // size -> the folders with a file of that size
    for (const Candidate& c : qAsConst(candidates))
        sizes[c.size].insert(c.folder);

    // A profile of an earlier folder hides its copies in later ones; copies within one folder
    // are that folder's own files and all stay.
    QList<Entry> result;
    QSet<QByteArray> seen, seenHere;
    int folder = -1;
    qint64 bytesLeft = kMaxWalkBytes;
    for (const Candidate& c : qAsConst(candidates)) {
        if (c.folder != folder) {
            seen.unite(seenHere);
            seenHere.clear();
            folder = c.folder;
        }
        QByteArray bytes;
        if (!readPlainFile(c.path, bytesLeft, &bytes))
            continue;
        // Bytes that hold no camera profile still open from their path, as a grey profile.
        DcpContent content;
        DcpReader::read(bytes, content);
        const Qv_ColorProfileIF::eColorSpace space = Qv_ColorimetryIF::isNull(content.colorMatrix1)
                                                         ? Qv_ColorProfileIF::csGRAY
                                                         : Qv_ColorProfileIF::csRGB;
        if (!spaces.empty() && spaces.count(space) == 0)
            continue;
        if (sizes.value(c.size).size() > 1 || bytes.size() != c.size) {
            const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
            if (seen.contains(digest))
                continue;
            seenHere.insert(digest);
        }
        result.append({QFileInfo(c.path).completeBaseName(), c.path, content.cameraModel});
    }
    return result;
}

Qv_ColorProfileIF::ProfileList DcpProfileFolder::byName(const QList<Entry>& entries)
{
    QList<Entry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
    Qv_ColorProfileIF::ProfileList result;
    for (const Entry& e : qAsConst(sorted))
        result.append(qMakePair(e.name, e.path));
    return result;
}

Qv_ColorProfileIF::ProfileList DcpProfileFolder::list(const QString& folder,
                                                      const std::set<Qv_ColorProfileIF::eColorSpace>& spaces)
{
    return byName(walk({folder}, spaces));
}
