#pragma once

#include <QtGlobal>

#include <algorithm>
#include <initializer_list>
#include <vector>

class Qv_Tarvik_HotfolderFolder;

// When the move of a file that its folder refused is tried again. A try takes the file out of its
// name in the input folder for a moment and, onto another file system, copies it whole, filling
// that disk for everyone else where it has too little room: so it is made only where the folder
// can plausibly take the file now (Qv_Tarvik_HotfolderLooks), which a look at the folder tells
// without touching the file. A try that fails all the same (a refusal no look foresees: a quota,
// a security module, a name refused) makes the next one wait twice as long, up to cLongestMs;
// the first try after the folder was seen unable comes as soon as it is seen able again, at the
// first pace.
class Qv_Tarvik_HotfolderRetry
{
public:
    static constexpr qint64 cFirstMs = 2000;
    static constexpr qint64 cLongestMs = 30000;

    // For a try that failed at failedAt (on the caller's clock, in milliseconds).
    explicit Qv_Tarvik_HotfolderRetry(qint64 failedAt = 0)
        : m_due(failedAt + cFirstMs)
    {
    }
    // Whether to try now: its time has come and able(), asked only then, says the folder can take
    // the file.
    template <typename Able>
    bool tryNow(qint64 now, const Able& able)
    {
        if (now < m_due)
            return false;
        if (!able()) {
            m_unable = true;
            return false;
        }
        // Able again since it was seen unable: that is news, and the pace starts anew.
        if (m_unable)
            m_wait = 0;
        m_unable = false;
        return true;
    }
    // The try made failed at `now`: the next one waits twice as long as the last.
    void failed(qint64 now)
    {
        m_wait = m_wait == 0 ? cFirstMs : std::min(2 * m_wait, cLongestMs);
        m_due = now + m_wait;
    }

private:
    qint64 m_due;
    // The wait after the last try that failed; 0 once the pace starts anew.
    qint64 m_wait = cFirstMs;
    bool m_unable = false;
};

// What the folders a waiting file is moved between can take, as a look that writes nothing shows:
// whether the user may add and remove names there (access for the effective ids, which sees a
// read-only mount as well), and, for a target on another file system than the source's folder
// (or another mount of it, which a move copies across too), whether the bytes free there for the
// user hold the file. A look is kept for cFirstMs: a thousand files waiting for one folder cost
// one look, not a thousand.
class Qv_Tarvik_HotfolderLooks
{
public:
    // Whether target can plausibly take files of those sizes (a header with its data file: both)
    // moved out of `from` (at `now`, on the caller's clock). A folder whose free bytes cannot be
    // read is given the benefit of the doubt.
    bool canTake(const Qv_Tarvik_HotfolderFolder& target, const Qv_Tarvik_HotfolderFolder& from,
                 std::initializer_list<qint64> sizes, qint64 now);
    // Whether target can plausibly take files of those sizes written there whole (bytes only a
    // descriptor holds).
    bool canHold(const Qv_Tarvik_HotfolderFolder& target, std::initializer_list<qint64> sizes, qint64 now);

private:
    struct Look
    {
        const Qv_Tarvik_HotfolderFolder* folder = nullptr;
        qint64 at = 0;
        bool writable = false;
        quint64 device = 0;
        // The mount's id, where the system gives one (0: unknown).
        quint64 mount = 0;
        qint64 freeBytes = -1;
        // What the disk counts its room in.
        qint64 block = 1;
    };
    const Look& lookAt(const Qv_Tarvik_HotfolderFolder& folder, qint64 now);
    // Whether the free bytes the look `there` saw hold the files of those sizes, each in whole
    // blocks.
    static bool holds(const Look& there, std::initializer_list<qint64> sizes);
    std::vector<Look> m_looks;
};
