#include "colour/maths/files/FolderEntries.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace FolderEntries {

bool forEach(int folder, const std::function<bool(int listed, const dirent& entry)>& visit, int* error)
{
    // closedir closes the descriptor it was opened from, never the one held.
    const int listed = folder < 0 ? -1 : ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        const int failed = folder < 0 ? EBADF : errno;
        if (listed >= 0)
            ::close(listed);
        if (error)
            *error = failed;
        return false;
    }
    // readdir answers null both at the end and on an error: only errno tells them apart, and a
    // visit may have set it.
    int failed = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            failed = errno;
            break;
        }
        if (!visit(listed, *entry))
            break;
    }
    ::closedir(dir);
    if (error)
        *error = failed;
    return failed == 0;
}

} // namespace FolderEntries
