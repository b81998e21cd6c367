#include "colour/framework/io/Qv_SaveFile.h"

#include "colour/maths/files/FileReplacement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace Qv_SaveFile {

namespace {

std::string finalTarget(const QString& path, std::string* refused = nullptr)
{
    return FileReplacement::finalTarget(QFile::encodeName(path).toStdString(), refused);
}

} // namespace

Pending::Pending(const QString& path, Place place) : m_place(place)
{
    std::string refused;
    m_target = place == Place::Replace ? finalTarget(path, &refused) : QFile::encodeName(path).toStdString();
    if (m_target.empty()) {
        m_error = errno ? errno : ENOENT;
        m_errorString = refused.empty()
                            ? QString::fromLocal8Bit(std::strerror(m_error))
                            : QCoreApplication::translate("Qv_SaveFile",
                                                          "%1 is a link that another user put in a folder that "
                                                          "everyone may write to; it is not followed.")
                                  .arg(QFile::decodeName(QByteArray::fromStdString(refused)));
        return;
    }
    std::string temp;
    m_fd = FileReplacement::createBeside(m_target, FileReplacement::TempName::Hidden, &temp);
    if (m_fd < 0) {
        m_error = errno ? errno : EIO;
        m_errorString = QString::fromLocal8Bit(std::strerror(m_error));
        return;
    }
    m_fileName = QFile::decodeName(QByteArray::fromStdString(temp));
}

Pending::~Pending()
{
    discard();
}

bool Pending::commit()
{
    if (m_fileName.isEmpty())
        return false;
    const std::string temp = QFile::encodeName(m_fileName).toStdString();
    bool placed = false;
    errno = 0;
    if (m_place == Place::Replace) {
        placed = FileReplacement::replace(temp, m_target);
    } else {
        // Only the file written here is put in place, not whatever else took its name since.
        placed = FileReplacement::namesDescriptor(temp, m_fd) && FileReplacement::unmark(m_fd)
                 && FileReplacement::syncFile(m_fd);
        if (placed && (errno = FileReplacement::renameNew(temp, m_target)) != 0)
            placed = false;
        if (placed)
            FileReplacement::syncFolder(QFile::encodeName(QFileInfo(m_fileName).path()).toStdString());
    }
    if (placed) {
        m_fileName.clear();
        ::close(m_fd);
        m_fd = -1;
        return true;
    }
    const int error = errno;
    discard();
    m_error = error ? error : EIO;
    return false;
}

void Pending::discard()
{
    if (!m_fileName.isEmpty()) {
        // A writer may have replaced it by a file of its own (QSettings does): in the user's
        // folder the name goes; where others write, only while it is still the file made here.
        const std::string temp = QFile::encodeName(m_fileName).toStdString();
        if (m_place == Place::Replace || FileReplacement::namesDescriptor(temp, m_fd))
            ::unlink(temp.c_str());
        m_fileName.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool commit(QSaveFile& file)
{
    if (!file.isOpen())
        return false;
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        file.cancelWriting();
        file.commit(); // closes and removes the temporary file; answers false after the cancel
        return false;
    }
    return file.commit();
}

bool write(const QString& path, const QByteArray& bytes)
{
    // Through a file of the same making as every other replacement, rather than a QSaveFile, whose
    // temporary name passes the longest name a folder takes for long names.
    Pending file(path);
    if (!file.isOpen())
        return false;
    const char* data = bytes.constData();
    for (qint64 left = bytes.size(); left > 0;) {
        const ssize_t n = ::write(file.descriptor(), data, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // the pending file goes with it
        data += n;
        left -= n;
    }
    return file.commit();
}

bool writeDevice(QIODevice& device, const QByteArray& bytes)
{
    if (device.write(bytes) != bytes.size())
        return false;
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        return file->flush() && file->error() == QFileDevice::NoError;
    return true;
}

} // namespace Qv_SaveFile
