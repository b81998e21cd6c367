/*
 * Runs fdatasync on one file descriptor in a thread of its own, which the constructor starts.
 * request() sets a flag under the mutex and wakes the thread. The thread clears the flag and syncs
 * with the mutex released, so any requests made in the meantime gather into one more sync. The
 * first failure's errno is kept and the failure stays set; stop() wakes and joins the thread and
 * reports whether a sync failed.
 */
#include "image/writing/FileSyncer.h"

#include <cerrno>
#include <exception>

#include <unistd.h>

FileSyncer::FileSyncer(int fd) : m_fd(fd)
{
    m_thread = std::thread([this] { run(); });
}

FileSyncer::~FileSyncer()
{
    stop();
}

void FileSyncer::request()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requested = true;
    }
    m_changed.notify_one();
}

bool FileSyncer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    return !m_failed;
}

void FileSyncer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_requested || m_stopping; });
        // Stopping wins over a pending request, which is then left for the caller's own sync.
        if (m_stopping)
            return;
        m_requested = false;
        lock.unlock();
        const bool synced = ::fdatasync(m_fd) == 0;
        const int error = synced ? 0 : errno;
        lock.lock();
        if (!synced && !m_failed)
            m_error = error;
        m_failed = m_failed || !synced;
    }
}

void FileSyncer::wrote(std::unique_ptr<FileSyncer>& syncer, int fd, std::uint64_t& unsent, std::uint64_t bytes)
{
    unsent += bytes;
    if (unsent < cRequestEveryBytes)
        return;
    requestOn(syncer, fd);
    unsent = 0;
}

void FileSyncer::requestOn(std::unique_ptr<FileSyncer>& syncer, int fd)
{
    if (!syncer) {
        try {
            syncer = std::make_unique<FileSyncer>(fd);
        } catch (const std::exception&) {
            return;
        }
    }
    syncer->request();
}
