// The room a hot folder waits for is the room it may write into: the blocks free to every user,
// and, run as root, also those the file system keeps back for root. A file whose result found no
// room is taken again as soon as that room grows, also where less than the blocks kept back for
// root are freed.
#include "../FreshHome.h"
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/WorkDeadline.h"

#include "../../image/TestTiff.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

static FreshHome freshHome;

// A disk that keeps back blocks for root: what it says of the disk `device` counts none of its
// free blocks as free to every user (f_bavail 0), as a disk whose free room is all kept back.
namespace KeptBack {
inline std::atomic<dev_t> device{0};

inline void apply(int result, struct statvfs* disk, dev_t of)
{
    if (result == 0 && device.load() != 0 && of == device.load())
        disk->f_bavail = 0;
}

inline dev_t deviceOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? st.st_dev : dev_t(0);
}

inline dev_t deviceOf(const char* path)
{
    struct stat st;
    return ::stat(path, &st) == 0 ? st.st_dev : dev_t(0);
}
} // namespace KeptBack

extern "C" int fstatvfs(int fd, struct statvfs* disk) noexcept
{
    using Stat = int (*)(int, struct statvfs*);
    static const Stat real = reinterpret_cast<Stat>(::dlsym(RTLD_NEXT, "fstatvfs"));
    const int result = real(fd, disk);
    KeptBack::apply(result, disk, KeptBack::deviceOf(fd));
    return result;
}

extern "C" int statvfs(const char* path, struct statvfs* disk) noexcept
{
    using Stat = int (*)(const char*, struct statvfs*);
    static const Stat real = reinterpret_cast<Stat>(::dlsym(RTLD_NEXT, "statvfs"));
    const int result = real(path, disk);
    KeptBack::apply(result, disk, KeptBack::deviceOf(path));
    return result;
}

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small tmpfs mounted on a folder for the length of a test (root only), filled to its last
// block by a file in a folder of its own beside what the test puts there.
struct FullDisk
{
    QString path, filler;
    bool mounted = false;
    explicit FullDisk(const QString& folder)
        : path(folder)
    {
        if (::geteuid() != 0)
            return;
        mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k,mode=0755") == 0;
        const QString aside = folder + QStringLiteral("/.aside");
        filler = aside + QStringLiteral("/filler");
        if (!mounted || !QDir().mkpath(aside))
            return;
        QFile f(filler);
        if (f.open(QIODevice::WriteOnly))
            while (f.write(QByteArray(4096, 'f')) == 4096 && f.flush()) {
            }
    }
    ~FullDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
};

} // namespace

class TestHotfolderRoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writableBytes_data();
    void writableBytes();
    void roomFreedForRoot();

private:
    QTemporaryDir m_dir;
    QString m_srgb;
    Qv_Tarvik_ImageParameter m_parameter;
};

void TestHotfolderRoom::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_srgb = srgbWorkWithoutPrograms(m_dir, m_parameter);
    QVERIFY(!m_srgb.isEmpty());
}

void TestHotfolderRoom::writableBytes_data()
{
    QTest::addColumn<uint>("user");
    QTest::addColumn<qulonglong>("free");      // blocks free on the disk
    QTest::addColumn<qulonglong>("available"); // of those, free to every user
    QTest::addColumn<qulonglong>("block");
    QTest::addColumn<qlonglong>("bytes");
    QTest::newRow("root, blocks kept back") << 0u << 100ull << 40ull << 4096ull << qlonglong(100 * 4096);
    QTest::newRow("a user, blocks kept back") << 1000u << 100ull << 40ull << 4096ull << qlonglong(40 * 4096);
    QTest::newRow("root, all free room kept back") << 0u << 25ull << 0ull << 1024ull << qlonglong(25 * 1024);
    QTest::newRow("a user, all free room kept back") << 1000u << 25ull << 0ull << 1024ull << qlonglong(0);
    QTest::newRow("a user, nothing kept back") << 1000u << 7ull << 7ull << 65536ull << qlonglong(7 * 65536);
    QTest::newRow("no block size") << 1000u << 7ull << 7ull << 0ull << qlonglong(-1);
}

// One count of the bytes the process may write, for the folder's room and the waiting file's look.
void TestHotfolderRoom::writableBytes()
{
    QFETCH(uint, user);
    QFETCH(qulonglong, free);
    QFETCH(qulonglong, available);
    QFETCH(qulonglong, block);
    QFETCH(qlonglong, bytes);
    struct statvfs disk = {};
    disk.f_bfree = fsblkcnt_t(free);
    disk.f_bavail = fsblkcnt_t(available);
    disk.f_frsize = block;
    disk.f_bsize = block;
    QCOMPARE(Qv_Tarvik_HotfolderFiles::writableBytes(disk, uid_t(user)), bytes);
}

// Run as root, a file whose result found its disk full is taken again once blocks are freed there,
// though every free block is one kept back for root (a disk filled by users): the room it waits
// for is root's.
void TestHotfolderRoom::roomFreedForRoot()
{
    Folders f;
    FullDisk disk(f.processed);
    if (!disk.mounted)
        QSKIP("a small file system can be mounted only as root");
    QVERIFY(QFile::exists(disk.filler));
    KeptBack::device = KeptBack::deviceOf(QFile::encodeName(f.processed).constData());
    const auto ordinary = qScopeGuard([] { KeptBack::device = 0; });
    // A picture whose result is larger than anything left on the disk.
    TestTiff t;
    t.width = 100;
    t.height = 80;
    t.bps = 16;
    t.icc = bytesOf(m_srgb);
    QVERIFY(t.write(f.dir.filePath("x.tif")));
    QVERIFY(bytesOf(f.dir.filePath("x.tif")).size() > 48000);
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error);
    QVERIFY(QFile::rename(f.dir.filePath("x.tif"), f.input + "/x.tif"));
    // It waits for room, reported once; the processed folder holds nothing of it.
    TARVIK_TRY_VERIFY(run.failed->size() == 1, f.seen());
    const QString reason = run.failed->first().at(1).toString();
    QVERIFY2(reason.contains(f.processed), qPrintable(reason));
    QCOMPARE(f.files(f.input), QStringList{"x.tif"});
    // Blocks freed beside the processed folder's entries, which stay as they are.
    QVERIFY(::truncate(QFile::encodeName(disk.filler).constData(), 0) == 0);
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList{"x.tif"}, f.seen());
    QCOMPARE(f.files(f.processed), QStringList{"x.tif"});
    QCOMPARE(run.failed->size(), 1);
}

QTEST_MAIN(TestHotfolderRoom)
#include "tst_hotfolderroom.moc"
