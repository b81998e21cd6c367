/*
 * Keeps a small most-recently-used list of parsed camera-profile contents, one entry per path, all
 * guarded by one mutex. findUnchanged answers from the file stamp alone. find answers from
 * identical bytes and refreshes the stored stamp. keep stores a new parse and drops the oldest
 * entry. readWhole fills a per-thread buffer that the byte arrays point into.
 */
#include "colour/profiles/dcp/DcpFileCache.h"

#include "colour/maths/files/OpenedFile.h"

#include <limits>
#include <list>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct Entry
{
    QString path;
    QByteArray bytes;
    FileStamp stamp;
    DcpContent content;
};

// keep drops the entry at the back once the list holds more than this many.
constexpr std::size_t kKept = 4;

std::mutex cacheMutex;
std::list<Entry> entries; // the last used first

} // namespace

bool DcpFileCache::readWhole(OpenedFile& file, QByteArray* bytes)
{
    // The buffer only grows, so later smaller files reuse it. fromRawData does not copy, so the
    // bytes stay valid only until this thread calls again.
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
    // readAt is skipped for an empty file, which gives an empty array.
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
        // keep leaves one entry per path, so a changed stamp ends the search with false.
        if (!it->stamp.unchangedAt(now))
            return false;
        content = it->content;
        // Moving the hit to the front keeps the least recently used entry at the back, where keep
        // pops.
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
        // Storing the new stamp for the same bytes lets a later findUnchanged succeed without a
        // read.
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
    // Removing the path's old entry keeps one entry per path.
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
