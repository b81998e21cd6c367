#include "colour/profiles/dcp/DcpFileCache.h"

#include <list>
#include <mutex>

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
