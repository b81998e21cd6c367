#include "app/batch/Qv_Tarvik_HotfolderRetry.h"

#include "app/batch/Qv_Tarvik_HotfolderFolder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

bool Qv_Tarvik_HotfolderLooks::canTake(const Qv_Tarvik_HotfolderFolder& target, const Qv_Tarvik_HotfolderFolder& from,
                                       std::initializer_list<qint64> sizes, qint64 now)
{
    // A copy: the second look may move the first in the vector.
    const Look there = lookAt(target, now);
    const Look& here = lookAt(from, now);
    // The name is taken out of the source's folder as well as given in the target.
    if (!there.writable || !here.writable)
        return false;
    // A rename within one mount needs no room; a copy needs room for all of it, every file in
    // whole blocks: a data file that fits where its header then does not is copied for nothing.
    const bool across =
        there.device != here.device || (there.mount != 0 && here.mount != 0 && there.mount != here.mount);
    return !across || holds(there, sizes);
}

bool Qv_Tarvik_HotfolderLooks::canHold(const Qv_Tarvik_HotfolderFolder& target, std::initializer_list<qint64> sizes,
                                       qint64 now)
{
    const Look& there = lookAt(target, now);
    return there.writable && holds(there, sizes);
}

bool Qv_Tarvik_HotfolderLooks::holds(const Look& there, std::initializer_list<qint64> sizes)
{
    if (there.freeBytes < 0)
        return true;
    qint64 blocks = 0;
    for (const qint64 size : sizes)
        blocks += size > 0 ? (size + there.block - 1) / there.block : 0;
    return blocks <= there.freeBytes / there.block;
}

const Qv_Tarvik_HotfolderLooks::Look& Qv_Tarvik_HotfolderLooks::lookAt(const Qv_Tarvik_HotfolderFolder& folder,
                                                                       qint64 now)
{
    auto it = std::find_if(m_looks.begin(), m_looks.end(), [&folder](const Look& l) { return l.folder == &folder; });
    if (it == m_looks.end()) {
        m_looks.emplace_back();
        it = m_looks.end() - 1;
    } else if (now >= it->at && now - it->at < Qv_Tarvik_HotfolderRetry::cFirstMs) {
        return *it;
    }
    Look look;
    look.folder = &folder;
    look.at = now;
    // Through the folder held open, whatever its path leads to by now.
    const QByteArray path = QFile::encodeName(folder.handlePath());
    struct statx st;
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_MNT_ID, &st) == 0) {
        look.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
        if (st.stx_mask & STATX_MNT_ID)
            look.mount = st.stx_mnt_id;
    }
    look.writable = ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    // As the folder's room() counts it: root may also fill the blocks kept back for it.
    struct statvfs disk;
    if (::statvfs(path.constData(), &disk) == 0 && disk.f_frsize > 0) {
        look.block = qint64(disk.f_frsize);
        look.freeBytes = Qv_Tarvik_HotfolderFiles::writableBytes(disk, ::geteuid());
    }
    *it = look;
    return *it;
}
