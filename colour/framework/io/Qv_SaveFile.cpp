#include "colour/framework/io/Qv_SaveFile.h"

#include "colour/maths/files/FileReplacement.h"

#include <QFile>
#include <QSaveFile>

#include <unistd.h>

namespace Qv_SaveFile {

namespace {

std::string finalTarget(const QString& path)
{
    return FileReplacement::finalTarget(QFile::encodeName(path).toStdString());
}

} // namespace

Pending::Pending(const QString& path)
    : m_target(finalTarget(path))
{
    if (m_target.empty())
        return;
    std::string temp;
    const int fd = FileReplacement::createBeside(m_target, FileReplacement::TempName::Hidden, &temp);
    if (fd < 0)
        return;
    ::close(fd); // the caller writes it by name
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
    const QByteArray temp = QFile::encodeName(m_fileName);
    m_fileName.clear();
    return FileReplacement::replace(temp.toStdString(), m_target);
}

void Pending::discard()
{
    if (!m_fileName.isEmpty()) {
        QFile::remove(m_fileName);
        m_fileName.clear();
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
    // QSaveFile follows links itself, but takes a ".." after a linked folder back lexically: it
    // is given the file the links finally name.
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(finalTarget(path))));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return commit(file);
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
