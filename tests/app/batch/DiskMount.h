#pragma once

#include <QFile>
#include <QIODevice>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

// A file system mounted on a folder for the length of a test (root only): another folder bound
// to it (a second mount of the same disk), or a small tmpfs filled to its last block, or to all
// but `room` bytes.
struct Mount
{
    QString path;
    bool mounted = false;
    bool roomLeft = false;
    Mount(const QString& folder, const QString& boundTo, qint64 room = 0)
        : path(folder)
    {
        if (::geteuid() != 0)
            return;
        if (!boundTo.isEmpty()) {
            mounted = ::mount(QFile::encodeName(boundTo).constData(), QFile::encodeName(folder).constData(), nullptr,
                              MS_BIND, nullptr) == 0;
            return;
        }
        mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
        QFile filler(folder + QStringLiteral("/.filler"));
        if (mounted && filler.open(QIODevice::WriteOnly))
            while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
            }
        filler.close();
        // A room of its own: the filler is cut short by that much.
        if (mounted && room > 0)
            roomLeft = ::truncate(QFile::encodeName(filler.fileName()).constData(), filler.size() - room) == 0;
    }
    ~Mount()
    {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
};


// Fills the disk of `folder` to its last block with `name` there: the disk is full. True where a
// write was refused for want of room.
inline bool fillUp(const QString& folder, const QString& name = QStringLiteral(".topped"))
{
    QFile filler(folder + QLatin1Char('/') + name);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    while (filler.write(QByteArray(512, 'f')) == 512 && filler.flush()) {
    }
    return true;
}
