#include "colour/maths/files/FolderEntries.h"

#include <fcntl.h>
#include <unistd.h>

namespace FolderEntries {

bool forEach(int folder, const std::function<bool(int listed, const dirent& entry)>& visit)
{
    // closedir closes the descriptor it was opened from, never the one held.
    const int listed = folder < 0 ? -1 : ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    while (const dirent* entry = ::readdir(dir))
        if (!visit(listed, *entry))
            break;
    ::closedir(dir);
    return true;
}

} // namespace FolderEntries
