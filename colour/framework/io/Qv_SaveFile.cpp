#include "colour/framework/io/Qv_SaveFile.h"

#include <QSaveFile>

namespace Qv_SaveFile {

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
    QSaveFile file(path);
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
