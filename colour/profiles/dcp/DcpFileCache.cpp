#include "colour/profiles/dcp/DcpFileCache.h"

#include <QFile>

#include <limits>
#include <list>
#include <mutex>
#include <vector>

namespace {

struct Entry
{
    QString path;
    QByteArray bytes;
    DcpContent content;
};

constexpr std::size_t kKept = 4;

std::mutex cacheMutex;
std::list<Entry> entries; // the last used first

} // namespace

QByteArray DcpFileCache::readWhole(QFile& file)
{
    thread_local std::vector<char> buffer;
    constexpr std::size_t chunk = std::size_t(1) << 16;
    // Room for the size the file has now, taken at once: grown chunk by chunk, the buffer
    // would take fresh memory and copy what it holds at every step. The file may still grow
    // while it is read; the loop follows it.
    const qint64 expected = file.size();
    if (expected > 0 && expected <= std::numeric_limits<int>::max() &&
        buffer.size() < std::size_t(expected) + chunk)
        buffer.resize(std::size_t(expected) + chunk);
    std::size_t size = 0;
    for (;;) {
        if (buffer.size() < size + chunk)
            buffer.resize(size + chunk);
        const qint64 n = file.read(buffer.data() + size, qint64(chunk));
        if (n <= 0)
            break;
        size += std::size_t(n);
        // More than a byte array holds: as unreadable as it was to a whole read.
        if (size > std::size_t(std::numeric_limits<int>::max()))
            return QByteArray();
    }
    return QByteArray::fromRawData(buffer.data(), int(size));
}

bool DcpFileCache::find(const QString& path, const QByteArray& bytes, DcpContent& content)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->path != path || it->bytes != bytes)
            continue;
        content = it->content;
        entries.splice(entries.begin(), entries, it);
        return true;
    }
    return false;
}

void DcpFileCache::keep(const QString& path, const QByteArray& bytes, const DcpContent& content)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->path == path) {
            entries.erase(it);
            break;
        }
    }
    entries.push_front({path, bytes, content});
    if (entries.size() > kKept)
        entries.pop_back();
}
