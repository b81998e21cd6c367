#include "colour/maths/files/FileStamp.h"
#include "tests/support/LaterChangeTime.h"
#include "tests/support/WorkDeadline.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What was read of a file is taken as what it holds, without reading it again, only while the
// file stands as it stood just before that reading and its last change then lay well before it:
// a file rewritten in place to its size within a clock tick keeps its times, so one changed
// shortly before it was read is read again.
class TestFileStamp : public QObject
{
    Q_OBJECT

    // Longer than any kernel's tick of the clock file times are taken from (4 ms at 250 Hz).
    static constexpr long long cClockTickNs = 20'000'000;

    static bool write(const QString& path, const QByteArray& bytes, int flags = O_TRUNC)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        return ::close(fd) == 0 && written;
    }

private slots:
    void readAgainUnlessUnchangedAndSettled_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("settled"); // its last change lay well before it was read
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("as it was, settled") << "none" << true << true;
        QTest::newRow("as it was, changed shortly before it was read") << "none" << false << false;
        QTest::newRow("rewritten in place to its size, its times set back") << "in place" << true << false;
        QTest::newRow("another size") << "longer" << true << false;
        QTest::newRow("another file renamed over it") << "renamed over" << true << false;
        QTest::newRow("removed") << "removed" << true << false;
        QTest::newRow("no file then, none now") << "none then" << true << true;
        QTest::newRow("no file then, one now") << "come since" << true << false;
    }
    void readAgainUnlessUnchangedAndSettled()
    {
        QFETCH(QString, change);
        QFETCH(bool, settled);
        QFETCH(bool, unchanged);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("light.txt"));
        const QByteArray name = QFile::encodeName(path);
        const bool absent = change == QLatin1String("none then") || change == QLatin1String("come since");
        if (!absent)
            QVERIFY(write(path, "first version"));

        FileStamp taken = FileStamp::of(name.constData());
        QCOMPARE(taken.known, !absent);
        if (!absent) {
            // The stamps of the open file and of its name are of one file.
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            QVERIFY(FileStamp::of(fd).sameFile(taken));
            ::close(fd);
            taken.takenNs = taken.changedNs + (settled ? FileStamp::cSettledNs : FileStamp::cSettledNs / 2);
        }

        if (change == QLatin1String("in place")) {
            struct stat before;
            QVERIFY(::stat(name.constData(), &before) == 0);
            // A rewrite that comes after the reading lands in a later tick of the kernel's coarse
            // clock, as one two seconds later would; within the same tick nothing could tell it
            // apart. Only where no later tick came by the deadline (a clock that stood still) is
            // the version read noted as changed a tick earlier instead, which is what two seconds
            // between them give on any kernel.
            if (!waitForLaterChangeTime(dir.path(), before.st_ctim, workdeadline::ms(2000))) {
                qWarning("the clock showed no later change time: the version read is noted a tick earlier");
                taken.changedNs -= cClockTickNs;
                taken.takenNs -= cClockTickNs;
            }
            QVERIFY(write(path, "other version", 0));
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, name.constData(), times, 0) == 0);
        } else if (change == QLatin1String("longer")) {
            QVERIFY(write(path, "first version, longer"));
        } else if (change == QLatin1String("renamed over")) {
            QVERIFY(write(path + QStringLiteral(".new"), "other version"));
            QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), name.constData()) == 0);
        } else if (change == QLatin1String("removed")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("come since")) {
            QVERIFY(write(path, "first version"));
        }
        const FileStamp now = FileStamp::of(name.constData());
        QCOMPARE(taken.unchangedAt(now), unchanged);
    }
};

QTEST_APPLESS_MAIN(TestFileStamp)
#include "tst_filestamp.moc"
