#pragma once

#include "app/core/Qv_Tarvik_Settings.h"
#include "tests/support/WorkDeadline.h"

#include <QThread>

#include <atomic>
#include <memory>

// Reads the settings' default observer in a thread of its own, as a worker would, from its
// making until it is stopped, counting the reads that did not give `expected`. It is stopped
// and joined when it goes, so that a comparison that fails meanwhile leaves no thread reading
// behind it.
class ObserverReader
{
public:
    ObserverReader(Qv_Tarvik_Settings* settings, int expected)
    {
        m_thread.reset(QThread::create([this, settings, expected] {
            while (!m_stop.load()) {
                if (settings->defaultObserver() != expected)
                    ++m_wrong;
                ++m_reads;
            }
        }));
        m_thread->start();
        // The caller's work starts once the reader is under way.
        while (m_reads.load() == 0)
            QThread::yieldCurrentThread();
    }
    ~ObserverReader()
    {
        m_stop = true;
        m_thread->wait();
    }
    ObserverReader(const ObserverReader&) = delete;
    ObserverReader& operator=(const ObserverReader&) = delete;

    // Stops the reader; false when its thread did not end by the deadline for work.
    bool stop()
    {
        m_stop = true;
        return m_thread->wait(workdeadline::ms());
    }
    int reads() const { return m_reads.load(); }
    int wrong() const { return m_wrong.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_wrong{0};
    std::atomic<int> m_reads{0};
    std::unique_ptr<QThread> m_thread;
};
