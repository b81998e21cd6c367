// What the tests of a source that cannot leave the input folder share: the system's answers
// that refuse a move (renames, a folder the user may not write to), the pictures, the set-ups and a
// folder on another disk. Included by one source of each test program, which it gives the
// interposed calls.
#pragma once

#include "../../image/BinaryFixtures.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "FilesOnDisk.h"
#include "HotfolderFolders.h"
#include "DiskMount.h"
#include "HotfolderRun.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

namespace {

// Renames into one folder fail with one error, as a folder the user may not write to (EACCES)
// or a second mount of the disk (EXDEV, from elsewhere only) makes them fail; only names that end
// as `ending` says where it is set. The renames into the program's private folders go through.
// Where the refusal is seen, asking whether the user may write to the folder says no as well, as
// it does for a folder without write permission to anyone but root; else only the rename fails
// (a name refused, a security module, a quota).
std::mutex refusalMutex;
std::vector<std::string> refusedFolders;
std::string refusedEnding;
int refusedWith = 0;
bool refusalSeen = false;

// path as seen from the folder open as at, made absolute.
std::string absolute(int at, const char* path)
{
    std::string whole(path);
    if (whole.empty() || whole[0] != '/') {
        char base[PATH_MAX];
        const std::string link =
            at == AT_FDCWD ? std::string("/proc/self/cwd") : "/proc/self/fd/" + std::to_string(at);
        const ssize_t n = ::readlink(link.c_str(), base, sizeof base - 1);
        whole = (n > 0 ? std::string(base, std::size_t(n)) : std::string()) + '/' + whole;
    }
    return whole;
}

std::string realPath(const std::string& path)
{
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

std::string folderOf(int at, const char* path)
{
    const std::string whole = absolute(at, path);
    return realPath(whole.substr(0, whole.rfind('/')));
}

// Whether asking for write access to the folder `path` is to be refused.
bool writingRefused(int at, const char* path)
{
    std::lock_guard<std::mutex> lock(refusalMutex);
    return refusedWith != 0 && refusalSeen &&
           std::find(refusedFolders.begin(), refusedFolders.end(), realPath(absolute(at, path))) !=
               refusedFolders.end();
}

int refusal(int fromFolder, const char* from, int toFolder, const char* to)
{
    std::lock_guard<std::mutex> lock(refusalMutex);
    if (refusedWith == 0)
        return 0;
    const std::string into = folderOf(toFolder, to);
    if (std::find(refusedFolders.begin(), refusedFolders.end(), into) == refusedFolders.end())
        return 0;
    // Two mounts of one disk refuse only a rename from one to the other.
    if (refusedWith == EXDEV && folderOf(fromFolder, from) == into)
        return 0;
    const std::string name(to);
    const bool ends = name.size() >= refusedEnding.size() &&
                      name.compare(name.size() - refusedEnding.size(), refusedEnding.size(), refusedEnding) == 0;
    return ends ? refusedWith : 0;
}

// Sets the renames to refuse for the length of a test.
struct RefusedRenames
{
    RefusedRenames(const QString& folder, int error, const QString& ending = QString(), bool seen = false)
        : RefusedRenames(QStringList{folder}, error, ending, seen)
    {
    }
    RefusedRenames(const QStringList& folders, int error, const QString& ending = QString(), bool seen = false)
    {
        std::lock_guard<std::mutex> lock(refusalMutex);
        refusedFolders.clear();
        for (const QString& folder : folders)
            refusedFolders.push_back(QFileInfo(folder).canonicalFilePath().toStdString());
        refusedEnding = ending.toStdString();
        refusedWith = error;
        refusalSeen = seen;
    }
    ~RefusedRenames()
    {
        std::lock_guard<std::mutex> lock(refusalMutex);
        refusedWith = 0;
    }
};

// Run once, just before a source taken into its private folder is renamed back to the folder
// named by givenBackTo: as a client's write lands in the instant of that rename.
std::function<void()> atGiveBack;
std::string givenBackTo;

void beforeRename(int fromFolder, const char* from, int toFolder, const char* to)
{
    std::function<void()> now;
    {
        std::lock_guard<std::mutex> lock(refusalMutex);
        if (!atGiveBack || folderOf(toFolder, to) != givenBackTo ||
            folderOf(fromFolder, from).find(".tarvik-take") == std::string::npos)
            return;
        now = std::move(atGiveBack);
        atGiveBack = nullptr;
    }
    now();
}

} // namespace

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
    if (const int error = refusal(fromFolder, from, toFolder, to)) {
        errno = error;
        return -1;
    }
    return real(fromFolder, from, toFolder, to);
}

extern "C" int faccessat(int folder, const char* path, int mode, int flags) noexcept
{
    using Access = int (*)(int, const char*, int, int);
    static const Access real = reinterpret_cast<Access>(::dlsym(RTLD_NEXT, "faccessat"));
    if ((mode & W_OK) && writingRefused(folder, path)) {
        errno = EACCES;
        return -1;
    }
    return real(folder, path, mode, flags);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    beforeRename(fromFolder, from, toFolder, to);
    if (const int error = refusal(fromFolder, from, toFolder, to)) {
        errno = error;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

namespace {

// Writes bytes over the start of a file, in place, and moves its modification time on (or sets
// it back to what it was): the same file, of the same size, holding a new version.
bool rewriteInPlace(const QString& path, bool timesKept = false)
{
    struct stat before;
    if (::stat(QFile::encodeName(path).constData(), &before) != 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray start = f.read(16);
    start[15] = char(start.at(15) ^ 1);
    if (!f.seek(0) || f.write(start) != start.size())
        return false;
    f.close();
    const struct timespec later[2] = {{0, UTIME_NOW}, {::time(nullptr) + 60, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), timesKept ? &before.st_atim : later, 0) == 0;
}

} // namespace

// The fixtures each test program of refused moves starts from.
class HotfolderRefusalTest : public QObject
{
protected:
    void setUpFixtures()
    {
        QVERIFY(m_dir.isValid());
        const QString srgb = srgbWorkWithoutPrograms(m_dir, m_parameter);
        QVERIFY(!srgb.isEmpty());
        m_spectral = m_parameter;
        m_spectral.setImageType(Qv_Tarvik_ImageParameter::imageTypeSpectral);
        m_envi.sample = [](int, int, int) { return 32768.0; };
        TestTiff t;
        t.width = 4;
        t.height = 3;
        t.rowsPerStrip = 2;
        t.icc = readFile(srgb);
        QVERIFY(t.write(m_dir.filePath("small.tif")));
        m_small = readFile(m_dir.filePath("small.tif"));
        QVERIFY(!m_small.isEmpty());
        TestTiff large;
        large.width = 100;
        large.height = 80;
        large.bps = 16;
        large.icc = t.icc;
        QVERIFY(large.write(m_dir.filePath("large.tif")));
        m_large = readFile(m_dir.filePath("large.tif"));
        QVERIFY(m_large.size() > 48000);
        m_shm.reset(new QTemporaryDir(QStringLiteral("/dev/shm/tarvik-movefailures-XXXXXX")));
        if (m_shm->isValid() && deviceOf(m_shm->path()) != deviceOf(m_dir.path()))
            m_elsewhere = m_shm->path();
    }

    // Waits until the worker has looked at its input folder through `rounds` whole rounds.
    void waitForRounds(const HotfolderRun& run, int rounds)
    {
        // A round reads the folder twice; four reads from now hold one whole round.
        const int from = run.worker->folderListings();
        TARVIK_TRY_VERIFY(run.worker->folderListings() >= from + 2 * rounds + 2, run.worker->folderListings());
    }

    QTemporaryDir m_dir;
    // A folder on another file system than m_dir; empty when none could be had.
    QString m_elsewhere;
    std::unique_ptr<QTemporaryDir> m_shm;
    Qv_Tarvik_ImageParameter m_parameter, m_spectral;
    QByteArray m_small;
    // A picture larger than the room left on a small disk.
    QByteArray m_large;
    Envi m_envi;
};

