/*
 * Gives Qt callers a way to replace a file in one step. Pending turns a QString path into the file
 * system's encoding, holds a HeldReplacement, and after construction and after each failed commit
 * turns the replacement's failure kind into a translated message in m_errorString. write() builds
 * a Pending, pushes every byte through its descriptor with writeWhole, commits, and reports the
 * first failure through *why. The QSaveFile commit and writeDevice add a flush check before
 * anything counts as written.
 */
#include "colour/framework/io/Qv_SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace Qv_SaveFile {

namespace {

QString decoded(const std::string& name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

// Only Place::Replace maps to Replace; every other value becomes NewOnly.
HeldReplacement::Place held(Place place)
{
    return place == Place::Replace ? HeldReplacement::Place::Replace : HeldReplacement::Place::NewOnly;
}

} // namespace

Pending::Pending(const QString& path, Place place)
    : m_file(QFile::encodeName(path).toStdString(), held(place), FileReplacement::TempName::Hidden)
{
    // Runs at once, so a Pending that failed to open already holds its reason in errorString, and
    // one that opened holds an empty string.
    explain();
}

Pending::~Pending() = default;

QString Pending::fileName() const
{
    return decoded(m_file.heldName());
}

bool Pending::commit(const std::function<bool()>& lastCheck)
{
    if (m_file.commit(lastCheck))
        return true;
    // Only a failure rewrites the message; a successful commit leaves errorString as construction
    // set it.
    explain();
    return false;
}

void Pending::discard()
{
    m_file.discard();
}

void Pending::explain()
{
    // There is no default branch, so a failure kind not listed here leaves m_errorString
    // unchanged.
    switch (m_file.failure()) {
    case HeldReplacement::Failure::None:
        m_errorString.clear();
        break;
    case HeldReplacement::Failure::System:
        m_errorString = QString::fromLocal8Bit(std::strerror(m_file.error()));
        break;
    case HeldReplacement::Failure::LinkRefused:
        m_errorString = QCoreApplication::translate("Qv_SaveFile",
                                                    "%1 is a link that another user put in a folder that "
                                                    "everyone may write to; it is not followed.")
                            .arg(decoded(m_file.refused()));
        break;
    case HeldReplacement::Failure::FolderMoved:
        m_errorString =
            QCoreApplication::translate("Qv_SaveFile",
                                        "The folder %1 was moved or replaced during the save; nothing was saved.")
                .arg(QDir::toNativeSeparators(decoded(m_file.folder())));
        break;
    case HeldReplacement::Failure::FileReplaced:
        // The wording depends on whether another file now sits at the target; only then does the
        // message name that target.
        if (m_file.otherFilePlaced())
            m_errorString = QCoreApplication::translate("Qv_SaveFile",
                                                        "The temporary file %1 was replaced by another file during "
                                                        "the save; %2 now holds that other file, which was left "
                                                        "as it is. Nothing was saved.")
                                .arg(QDir::toNativeSeparators(decoded(m_file.shownName())),
                                     QDir::toNativeSeparators(decoded(m_file.shownTarget())));
        else
            m_errorString = QCoreApplication::translate("Qv_SaveFile",
                                                        "The temporary file %1 was replaced by another file during "
                                                        "the save; nothing was saved.")
                                .arg(QDir::toNativeSeparators(decoded(m_file.shownName())));
        break;
    }
}

bool commit(QSaveFile& file)
{
    if (!file.isOpen())
        return false;
    // A write error already recorded, or data the flush could not push out, means a short file.
    // Cancelling first makes the commit below discard the temporary file instead of renaming it
    // over the target.
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        file.cancelWriting();
        file.commit(); // closes and removes the temporary file; answers false after the cancel
        return false;
    }
    return file.commit();
}

QString writeWhole(int fd, const char* data, std::size_t count)
{
    while (count > 0) {
        // write() may take fewer bytes than asked. Each pass moves on by what it took: a 10-byte
        // write that takes 4 leaves 6 for the next pass.
        const ssize_t n = ::write(fd, data, count);
        // An interrupted call took nothing, so it is retried without moving on.
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 with bytes still left would loop forever, so it is reported with the text
        // for ENOSPC (no room).
        if (n <= 0)
            return QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
        data += n;
        count -= std::size_t(n);
    }
    return QString();
}

bool write(const QString& path, const QByteArray& bytes)
{
    // Replaces whatever the path finally names and gives no reason on failure.
    return write(path, bytes, nullptr, Place::Replace);
}

bool write(const QString& path, const QByteArray& bytes, QString* why, Place place)
{
    // Through a file of the same making as every other replacement, rather than a QSaveFile, whose
    // temporary name passes the longest name a folder takes for long names.
    Pending file(path, place);
    auto failed = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false; // the pending file goes with it
    };
    // A failed creation already left its reason in errorString through the constructor's
    // explain().
    if (!file.isOpen())
        return failed(file.errorString());
    // An empty array writes nothing and goes straight to the commit, so an empty file replaces the
    // target.
    const QString unwritten = writeWhole(file.descriptor(), bytes.constData(), std::size_t(bytes.size()));
    if (!unwritten.isEmpty())
        return failed(unwritten);
    if (!file.commit())
        return failed(file.errorString());
    // Clearing *why on success keeps a reused string from carrying an earlier reason.
    if (why)
        why->clear();
    return true;
}

bool writeDevice(QIODevice& device, const QByteArray& bytes)
{
    // A failed write returns -1, and a partial one returns less than the size; both count as
    // failure.
    if (device.write(bytes) != bytes.size())
        return false;
    // Only a file device can be flushed and checked here; any other device counts as written once
    // the byte count matches.
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        return file->flush() && file->error() == QFileDevice::NoError;
    return true;
}

} // namespace Qv_SaveFile
