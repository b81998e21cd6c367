#pragma once

#include <string>

#include <unistd.h>

// Names that open a file through a descriptor of this process rather than through the name it
// was found under, so that whatever is renamed over that name meanwhile is not what is read.

// "/proc/self/fd/N": descriptor N of whoever opens the name. For a library of this process, and
// for a program started by it that inherits the descriptor under the same number.
inline std::string selfDescriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// "/proc/<this process's id>/fd/N": descriptor N of this process, for a program started by it
// that does not inherit the descriptor (in that program "self" would name its own).
inline std::string processDescriptorPath(int fd)
{
    return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
}
