#include "colour/maths/files/HeldReplacement.h"

#include "colour/maths/files/DescriptorPaths.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder part and the name of a path; the folder is "." for a bare name.
void split(const std::string& path, std::string* folder, std::string* name)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
        return;
    }
    *folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    *name = path.substr(slash + 1);
}

bool sameFolder(int a, int b)
{
    struct stat sa, sb;
    return a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

} // namespace

HeldReplacement::HeldReplacement(const std::string& path, Place place, FileReplacement::TempName naming,
                                 mode_t newMode)
    : m_place(place)
{
    errno = 0;
    std::string checked;
    if (place == Place::Replace) {
        const std::string target = FileReplacement::finalTarget(path, &m_refused);
        split(target, &checked, &m_name);
    } else {
        std::string given;
        split(path, &given, &m_name);
        checked = FileReplacement::finalTarget(given, &m_refused);
    }
    if (!m_refused.empty()) {
        fail(Failure::LinkRefused, errno ? errno : EACCES);
        return;
    }
    if (checked.empty() || m_name.empty() || m_name == "." || m_name == "..") {
        fail(Failure::System, errno ? errno : (m_name.empty() ? EISDIR : ENOENT));
        return;
    }
    m_folder = checked;
    // Opened name by name without following links: a name on the way swapped for a link since
    // the check gives no descriptor, rather than the descriptor of the folder it points to.
    m_folderFd = FileReplacement::openFolder(m_folder);
    if (m_folderFd < 0) {
        const int error = errno;
        // A name on the way that is no folder at all (a file where a folder is named) is the
        // system's error; one that leads to a folder only through a link came since the check.
        struct stat seen;
        const bool isFolder = ::stat(m_folder.c_str(), &seen) == 0 && S_ISDIR(seen.st_mode);
        const bool swapped = (error == ELOOP || error == ENOTDIR) && isFolder;
        fail(swapped ? Failure::FolderMoved : Failure::System, error);
        return;
    }
    m_fd = FileReplacement::createIn(m_folderFd, m_name, naming, &m_temp, newMode);
    if (m_fd < 0) {
        m_temp.clear();
        fail(Failure::System, errno ? errno : EIO);
    }
}

HeldReplacement::~HeldReplacement()
{
    discard();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

std::string HeldReplacement::heldName() const
{
    if (m_fd < 0)
        return std::string();
    const std::string held = selfDescriptorPath(m_fd);
    // Without /proc the path is all there is; the commit still checks where it led.
    struct stat own, named;
    const bool usable = ::fstat(m_fd, &own) == 0 && ::stat(held.c_str(), &named) == 0 && own.st_dev == named.st_dev
                        && own.st_ino == named.st_ino;
    return usable ? held : shownName();
}

std::string HeldReplacement::shownName() const
{
    if (m_temp.empty())
        return std::string();
    return (m_folder == "/" ? m_folder : m_folder + '/') + m_temp;
}

std::string HeldReplacement::shownTarget() const
{
    if (m_name.empty())
        return std::string();
    return (m_folder == "/" ? m_folder : m_folder + '/') + m_name;
}

bool HeldReplacement::commit(const std::function<bool()>& lastCheck)
{
    if (m_fd < 0)
        return m_failure == Failure::None ? fail(Failure::System, EBADF) : false;
    errno = 0;
    const int now = FileReplacement::openFolder(m_folder);
    const bool inPlace = sameFolder(now, m_folderFd);
    if (now >= 0)
        ::close(now);
    bool placed = false;
    if (!inPlace) {
        fail(Failure::FolderMoved, ESTALE);
    } else if (!FileReplacement::namesDescriptor(m_folderFd, m_temp, m_fd)) {
        // Only the file written here is put in place, not whatever else took its name since.
        fail(Failure::FileReplaced, EEXIST);
    } else if (!FileReplacement::syncFile(m_fd)) {
        // A rename that reaches the disk before the data would leave an empty file under the
        // target's name after a power cut. The mark stays on until the rename: a temporary
        // file left by a kill up to that moment is still known as the program's own, and
        // goes at the next start.
        fail(Failure::System, errno ? errno : EIO);
    } else if (lastCheck && !lastCheck()) {
        fail(Failure::System, ECANCELED);
    } else if (m_place == Place::Replace) {
        placed = ::renameat(m_folderFd, m_temp.c_str(), m_folderFd, m_name.c_str()) == 0;
        if (!placed)
            fail(Failure::System, errno ? errno : EIO);
    } else {
        const int error = FileReplacement::renameNew(m_folderFd, m_temp, m_folderFd, m_name);
        placed = error == 0;
        if (!placed)
            fail(Failure::System, error);
    }
    if (!placed) {
        discard();
        return false;
    }
    // The temporary name may have been given to another file between its check and the rename,
    // by someone who may rename entries in the folder: the target's name then holds that file.
    // It is not the program's to remove (it may be anyone's, and the file it replaced is gone
    // either way); the save fails and says what now lies there.
    if (!FileReplacement::namesDescriptor(m_folderFd, m_name, m_fd)) {
        struct stat named;
        m_strangerPlaced = ::fstatat(m_folderFd, m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        fail(Failure::FileReplaced, EEXIST);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // The file has its name: the mark goes, through the descriptor. A kill just before leaves
    // it on the result, where it does no harm: it means nothing on a regular file, the clean-up
    // only ever looks at temporary names, and a hot folder's start takes it off
    // (FileReplacement::unmarkPlaced()). A failure here fails nothing: the result is in place.
    FileReplacement::unmark(m_fd);
    // The rename itself is the folder's to keep. Should that fail, the target is already
    // replaced; a crash could at worst bring the old file back whole.
    FileReplacement::syncFolder(m_folderFd);
    ::close(m_fd);
    m_fd = -1;
    return true;
}

void HeldReplacement::discard()
{
    if (m_fd < 0)
        return;
    // Only while it is still the file made here: another may stand under its name now.
    if (!m_temp.empty() && FileReplacement::namesDescriptor(m_folderFd, m_temp, m_fd))
        ::unlinkat(m_folderFd, m_temp.c_str(), 0);
    ::close(m_fd);
    m_fd = -1;
}

bool HeldReplacement::fail(Failure failure, int error)
{
    m_failure = failure;
    m_error = error;
    return false;
}
