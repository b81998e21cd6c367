#include "image/tiff/FileSyncer.h"

#include <cerrno>
#include <exception>

#include <fcntl.h>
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
    bool unsupported = false;
    for (;;) {
        m_changed.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            return;
        m_requested = false;
        if (unsupported)
            continue;
        lock.unlock();
        // Only the writing of what is new is started. An fdatasync here would commit the file
        // system's journal, with the data of every other file written meanwhile, and flush the
        // disk's cache, again and again for a large file: on a busy or virtual disk each takes
        // long and varies from run to run. The caller's one full sync then finds the data
        // written or on their way.
        const bool started = ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
        const int error = started ? 0 : errno;
        lock.lock();
        if (started || error == EINTR)
            continue;
        // A file system that cannot start the writing early leaves it all to the full sync.
        if (error != EIO && error != ENOSPC && error != EDQUOT) {
            unsupported = true;
            continue;
        }
        if (!m_failed)
            m_error = error;
        m_failed = true;
    }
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
