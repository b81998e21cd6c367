#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// Sends what a file holds so far on to the disk, in a thread of its own, whenever asked since
// the last sync, while the caller writes the next part. The sync before a large file gets its
// name then waits only for the last part instead of the whole file, which on a virtual
// machine's disk takes long; the waiting thread takes no processor time from the caller. A
// failed sync is kept: the kernel reports a lost write to one sync only, and the file must then
// not be put in place.
class FileSyncer
{
public:
    explicit FileSyncer(int fd);
    ~FileSyncer();
    FileSyncer(const FileSyncer&) = delete;
    FileSyncer& operator=(const FileSyncer&) = delete;

    void request();
    // request() on `syncer`, started on fd first when there is none. When no thread can be had
    // there is still none, and the caller's commit syncs the whole file. Nothing escapes:
    // callers ask from a writer whose converting threads are still running.
    static void requestOn(std::unique_ptr<FileSyncer>& syncer, int fd);
    // Counts `bytes` more written into `unsent` and calls requestOn() once it holds
    // cRequestEveryBytes, then counts anew: each sync also commits the file system's journal and
    // wakes the syncing thread, which for every band of a large image would cost more than it
    // saves at the end.
    static constexpr std::uint64_t cRequestEveryBytes = std::uint64_t(16) << 20;
    static void wrote(std::unique_ptr<FileSyncer>& syncer, int fd, std::uint64_t& unsent, std::uint64_t bytes);
    // The errno of the failed sync.
    int error() const { return m_error; }
    // Waits for a sync under way; false when one failed. What is left is the caller's to sync.
    bool stop();

private:
    void run();

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_requested = false;
    bool m_stopping = false;
    bool m_failed = false;
    int m_error = 0;
    std::thread m_thread;
};
