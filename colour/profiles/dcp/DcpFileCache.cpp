#include "colour/profiles/dcp/DcpFileCache.h"

#include "colour/maths/files/OpenedFile.h"

#include <QFile>

#include <ctime>
#include <limits>
#include <list>
#include <mutex>
#include <new>
#include <vector>

#include <sys/stat.h>

namespace {

struct Entry
{
    QString path;
    QByteArray bytes;
    DcpFileCache::FileStamp stamp;
    DcpContent content;
};

constexpr std::size_t kKept = 4;

std::mutex cacheMutex;
std::list<Entry> entries; // the last used first

DcpFileCache::FileStamp stampOfStat(const struct stat& st, long long takenNs)
{
    DcpFileCache::FileStamp stamp;
    stamp.known = true;
    stamp.size = st.st_size;
    stamp.modifiedNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.changedNs = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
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
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

} // namespace

DcpFileCache::FileStamp DcpFileCache::stampOf(int descriptor)
{
    const long long taken = nowNs();
    struct stat st;
    return descriptor >= 0 && ::fstat(descriptor, &st) == 0 ? stampOfStat(st, taken) : FileStamp();
}

DcpFileCache::FileStamp DcpFileCache::stampOf(const QString& path)
{
    const long long taken = nowNs();
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? stampOfStat(st, taken) : FileStamp();
}

bool DcpFileCache::readWhole(OpenedFile& file, QByteArray* bytes)
{
    thread_local std::vector<char> buffer;
    *bytes = QByteArray();
    // The caller opened it within the profile limit, far below what a byte array holds.
    if (file.size() > std::uint64_t(std::numeric_limits<int>::max()))
        return false;
    const std::size_t size = std::size_t(file.size());
    try {
        if (buffer.size() < size)
            buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (size > 0 && !file.readAt(0, buffer.data(), size))
        return false;
    *bytes = QByteArray::fromRawData(buffer.data(), int(size));
    return true;
}

bool DcpFileCache::findUnchanged(const QString& path, const FileStamp& now, DcpContent& content)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->path != path)
            continue;
        if (!it->stamp.settled() || !it->stamp.sameFile(now))
            return false;
        content = it->content;
        entries.splice(entries.begin(), entries, it);
        return true;
    }
    return false;
}

bool DcpFileCache::find(const QString& path, const QByteArray& bytes, const FileStamp& stamp, DcpContent& content)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->path != path || it->bytes != bytes)
            continue;
        it->stamp = stamp;
        content = it->content;
        entries.splice(entries.begin(), entries, it);
        return true;
    }
    return false;
}

void DcpFileCache::keep(const QString& path, const QByteArray& bytes, const FileStamp& stamp,
                        const DcpContent& content)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->path == path) {
            entries.erase(it);
            break;
        }
    }
    entries.push_front({path, bytes, stamp, content});
    if (entries.size() > kKept)
        entries.pop_back();
}
