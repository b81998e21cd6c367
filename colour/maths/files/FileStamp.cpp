#include "colour/maths/files/FileStamp.h"

#include <ctime>

#include <sys/stat.h>

namespace {

long long nanoseconds(const timespec& t)
{
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

FileStamp stampOfStat(const struct stat& st, long long takenNs)
{
    FileStamp stamp;
    stamp.known = true;
    stamp.size = st.st_size;
    stamp.modifiedNs = nanoseconds(st.st_mtim);
    stamp.changedNs = nanoseconds(st.st_ctim);
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.takenNs = takenNs;
    return stamp;
}

// The wall clock, read before the file is looked at: a change after that gives a change time
// no earlier than this, less the tick the file times are kept to.
long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace

FileStamp FileStamp::of(int descriptor)
{
    const long long taken = nowNs();
    struct stat st;
    return descriptor >= 0 && ::fstat(descriptor, &st) == 0 ? stampOfStat(st, taken) : FileStamp();
}

FileStamp FileStamp::of(const char* path)
{
    const long long taken = nowNs();
    struct stat st;
    return path && *path && ::stat(path, &st) == 0 ? stampOfStat(st, taken) : FileStamp();
}
