#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

// A file or folder whose user has lost rights to it, for the length of a scope: its permission
// bits are set to `mode` (0 for a file that may not be read, 0555 for a folder that may not be
// written), and where the tests run as root, the calling thread also gives up the rights that
// let root pass by them. Opening it then fails with EACCES, as it does for a user without the
// right. Only the calling thread is held to it: what opens the file must run in that thread.
class WithdrawnRights
{
public:
    WithdrawnRights(const QString& path, mode_t mode) : m_path(QFile::encodeName(path))
    {
        struct stat st;
        if (::stat(m_path.constData(), &st) != 0 || ::chmod(m_path.constData(), mode) != 0)
            return;
        m_mode = st.st_mode & 07777;
        m_chmodded = true;
        if (::geteuid() != 0)
            return;
        if (::syscall(SYS_capget, &m_header, m_kept) != 0)
            return;
        __user_cap_data_struct fewer[2];
        std::memcpy(fewer, m_kept, sizeof fewer);
        fewer[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, fewer) == 0;
    }
    ~WithdrawnRights()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_kept);
        if (m_chmodded)
            ::chmod(m_path.constData(), m_mode);
    }
    WithdrawnRights(const WithdrawnRights&) = delete;
    WithdrawnRights& operator=(const WithdrawnRights&) = delete;

    // Whether the file now refuses to be read.
    bool unreadable() const
    {
        if (!m_chmodded)
            return false;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return fd < 0;
    }
    // Whether the folder now refuses a new file.
    bool unwritable() const
    {
        if (!m_chmodded)
            return false;
        const QByteArray probe = m_path + "/.probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.constData());
        }
        return fd < 0;
    }

private:
    QByteArray m_path;
    mode_t m_mode = 0644;
    bool m_chmodded = false;
    bool m_dropped = false;
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_kept[2]{};
};
