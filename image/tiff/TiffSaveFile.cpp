#include "image/tiff/TiffSaveFile.h"

#include <QFile>

#include <tiffio.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Syncs the file whenever it was asked to since the last sync, until it is stopped. A failed
// sync is kept: the kernel reports a lost write to one sync only, and the file must then not
// be put in place.
class TiffSaveFile::Syncer
{
public:
    explicit Syncer(int fd) : m_fd(fd) { m_thread = std::thread([this] { run(); }); }
    ~Syncer() { stop(); }
    Syncer(const Syncer&) = delete;
    Syncer& operator=(const Syncer&) = delete;

    void request()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requested = true;
        }
        m_changed.notify_one();
    }
    // Waits for a sync under way; false when one failed.
    bool stop()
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

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_requested || m_stopping; });
            // What is left when it stops is the commit's to sync.
            if (m_stopping)
                return;
            m_requested = false;
            lock.unlock();
            const bool synced = ::fdatasync(m_fd) == 0;
            lock.lock();
            m_failed = m_failed || !synced;
        }
    }

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_requested = false;
    bool m_stopping = false;
    bool m_failed = false;
    std::thread m_thread;
};

TiffSaveFile::TiffSaveFile(const QString& targetPath, Qv_SaveFile::Place place) : m_file(targetPath, place)
{
    if (!m_file.isOpen())
        return;
    // The temporary file is new and empty, and written through the descriptor it was made
    // with: by name, another file could stand in its place meanwhile where others write, and
    // opening it with "w" would truncate it, which on ext4 makes close() start the writeback of
    // all its data (a guard for programs that rewrite files in place).
    const QByteArray name = QFile::encodeName(m_file.fileName());
    const int fd = ::fcntl(m_file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) {
        m_tiff = TIFFFdOpen(fd, name.constData(), "w");
        if (!m_tiff)
            ::close(fd);
    }
    if (!m_tiff)
        m_file.discard();
}

TiffSaveFile::~TiffSaveFile()
{
    discard();
}

void TiffSaveFile::syncWhileWriting()
{
    if (!m_tiff)
        return;
    if (!m_syncer) {
        // Without a thread the commit syncs the whole file, as it always does. Nothing may
        // escape: callers ask from a writer whose converting threads are still running.
        try {
            m_syncer = std::make_unique<Syncer>(m_file.descriptor());
        } catch (const std::exception&) {
            return;
        }
    }
    m_syncer->request();
}

bool TiffSaveFile::stopSyncing()
{
    if (!m_syncer)
        return true;
    const bool ok = m_syncer->stop();
    m_syncer.reset();
    return ok;
}

bool TiffSaveFile::close()
{
    if (!m_tiff)
        return m_closed;
    const bool synced = stopSyncing();
    // TIFFClose() reports nothing: the directory (with the embedded profile) is written by the
    // flush, and a file whose directory did not reach the disk must not replace the target.
    const bool flushed = TIFFFlush(m_tiff) == 1 && synced;
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    if (!flushed)
        m_file.discard();
    m_closed = flushed;
    return flushed;
}

bool TiffSaveFile::commit()
{
    return close() && m_file.commit();
}

void TiffSaveFile::discard()
{
    stopSyncing();
    if (m_tiff) {
        TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
    m_closed = false;
    m_file.discard();
}
