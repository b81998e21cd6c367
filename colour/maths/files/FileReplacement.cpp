#include "colour/maths/files/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReplacement {

namespace {

constexpr int kMaxLinks = 40; // as the kernel's own limit on a chain of links

// The same file with its folder as the kernel finds it: absolute, without links or "..", so that
// a lexical clean-up of the path later on (Qt's) cannot lead it into another folder. A folder
// that does not exist is left as it is; nothing can be created in it anyway.
std::string inRealFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real)
        return path;
    std::string result(real);
    std::free(real);
    if (result.back() != '/')
        result += '/';
    return result + path.substr(slash + 1); // npos + 1 is 0
}

} // namespace

std::string finalTarget(const std::string& start)
{
    if (start.empty())
        return start;
    std::string path = start;
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            break;
        std::string next(target.data(), static_cast<std::size_t>(n));
        if (next[0] != '/')
            next = path.substr(0, path.rfind('/') + 1) + next;
        path = std::move(next);
    }
    return inRealFolder(path);
}

int createBeside(const std::string& target, TempName naming, std::string* temp)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::size_t slash = target.rfind('/') + 1; // 0 without a folder
    const std::string stem =
        target.substr(0, slash) + (naming == TempName::Hidden ? "." : "") + target.substr(slash) + '.';
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> letter(0, static_cast<int>(sizeof kChars) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int k = 0; k < 6; ++k)
            name += kChars[letter(pick)];
        // Mode 0666, so that the creation mask (and a default ACL of the folder) give it the mode
        // any new file there would get.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                return -1; // the folder does not take new files
            continue;
        }
        struct stat old;
        if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
            ::close(fd);
            ::unlink(name.c_str());
            return -1;
        }
        *temp = std::move(name);
        return fd;
    }
    return -1;
}

bool replace(const std::string& temp, const std::string& target)
{
    if (std::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

} // namespace FileReplacement
