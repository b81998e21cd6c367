#include "colour/maths/files/OpenedFile.h"

#include "colour/maths/files/DescriptorPaths.h"
#include "tests/support/WorkDeadline.h"

#include <QProcess>
#include <QtTest>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

// A file opened once is read as it was checked: what happens to its name afterwards, and what
// kind of thing the name leads to, cannot make a read block, read another file or come up short
// without saying so.
class TestOpenedFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QByteArray write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return QFile::encodeName(path);
    }

private slots:
    void readsWholeAndRefusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("fault");
        QTest::newRow("regular") << "regular" << int(OpenedFile::Fault::None);
        QTest::newRow("empty") << "empty" << int(OpenedFile::Fault::None);
        QTest::newRow("fifo") << "fifo" << int(OpenedFile::Fault::NotRegular);
        QTest::newRow("folder") << "folder" << int(OpenedFile::Fault::NotRegular);
        QTest::newRow("device") << "device" << int(OpenedFile::Fault::NotRegular);
        QTest::newRow("missing") << "missing" << int(OpenedFile::Fault::CannotOpen);
    }

    void readsWholeAndRefusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, fault);
        QByteArray path;
        if (kind == "regular")
            path = write("r.txt", "0123456789");
        else if (kind == "empty")
            path = write("e.txt", "");
        else if (kind == "fifo") {
            path = QFile::encodeName(m_dir.filePath("pipe"));
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (kind == "folder")
            path = QFile::encodeName(m_dir.path());
        else if (kind == "device")
            path = "/dev/zero";
        else
            path = QFile::encodeName(m_dir.filePath("none"));

        // A FIFO without a writer would hold a blocking open for good: this must come back.
        OpenedFile file(path.constData());
        QCOMPARE(int(file.fault()), fault);
        QCOMPARE(file.isOpen(), fault == int(OpenedFile::Fault::None));
        if (!file.isOpen())
            return;
        std::string text;
        QVERIFY(file.readAll(&text, 1 << 20));
        QCOMPARE(QByteArray::fromStdString(text), kind == "regular" ? QByteArray("0123456789") : QByteArray());
    }

    // A stranger renames another file over the name after the open: the read still gives the
    // checked file, by its descriptor and by its descriptor's name, and the name no longer counts
    // as leading to it.
    void nameSwappedAfterTheOpenChangesNothing()
    {
        const QByteArray path = write("picture.txt", "checked");
        const QByteArray other = write("other.txt", "stranger");
        OpenedFile file(path.constData());
        QVERIFY(file.isOpen());
        QVERIFY(file.isNamedBy(path.constData()));
        QCOMPARE(::rename(other.constData(), path.constData()), 0);
        QVERIFY(!file.isNamedBy(path.constData()));

        std::string text;
        QVERIFY(file.readAll(&text, 100));
        QCOMPARE(QByteArray::fromStdString(text), QByteArray("checked"));
        QFile again(QString::fromStdString(file.descriptorPath()));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("checked"));

        const QByteArray pipe = QFile::encodeName(m_dir.filePath("pipe2"));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        QCOMPARE(::rename(pipe.constData(), path.constData()), 0);
        QVERIFY(!file.isNamedBy(path.constData()));
    }

    void shortenedOrLargerThanTheLimitIsRefused()
    {
        const QByteArray path = write("cut.txt", QByteArray(4096, 'x'));
        {
            OpenedFile file(path.constData());
            QVERIFY(file.isOpen());
            QCOMPARE(file.size(), std::uint64_t(4096));
            std::string text;
            QVERIFY(!file.readAll(&text, 4095));
            QCOMPARE(int(file.fault()), int(OpenedFile::Fault::TooLarge));
            QVERIFY(text.empty());
        }
        OpenedFile file(path.constData());
        QCOMPARE(::truncate(path.constData(), 1000), 0);
        std::string text;
        QVERIFY(!file.readAll(&text, 1 << 20));
        QCOMPARE(int(file.fault()), int(OpenedFile::Fault::Shortened));
        QVERIFY(text.empty());
        char byte = 0;
        QVERIFY(file.readAt(999, &byte, 1));
        QVERIFY(!file.readAt(1000, &byte, 1));
        QVERIFY(!file.readAt(4096, &byte, 1));
    }

    // A file cut while it was read shows when the read is over: its size now is below the size it
    // was opened with; a file that grew did not shrink.
    void shrankSaysWhetherTheFileIsShorterNow_data()
    {
        QTest::addColumn<int>("now");
        QTest::newRow("as opened") << 4096;
        QTest::newRow("grown") << 5000;
        QTest::newRow("one byte shorter") << 4095;
        QTest::newRow("emptied") << 0;
    }
    void shrankSaysWhetherTheFileIsShorterNow()
    {
        QFETCH(int, now);
        const QByteArray path = write("shrinking.txt", QByteArray(4096, 's'));
        OpenedFile file(path.constData());
        QVERIFY(file.isOpen());
        QCOMPARE(::truncate(path.constData(), off_t(now)), 0);
        QCOMPARE(file.shrank(), now < 4096);
        QVERIFY(!OpenedFile().shrank());
    }

    // The names of a descriptor: "self" opens it from this process, or from a program that
    // inherits it; a program started without it reaches it through this process's id alone.
    void descriptorNamesReachTheOpenedFile_data()
    {
        QTest::addColumn<bool>("started"); // read by a program this one starts, else by this process
        QTest::addColumn<bool>("byId");    // the name with this process's id, else "self"
        QTest::addColumn<bool>("reached");
        QTest::newRow("this process, self") << false << false << true;
        QTest::newRow("this process, by id") << false << true << true;
        QTest::newRow("started program, by id") << true << true << true;
        // The descriptor is not inherited (close-on-exec): "self" is the program's own.
        QTest::newRow("started program, self") << true << false << false;
    }
    void descriptorNamesReachTheOpenedFile()
    {
        QFETCH(bool, started);
        QFETCH(bool, byId);
        QFETCH(bool, reached);
        const QByteArray path = write("reached.txt", "opened");
        OpenedFile file(path.constData());
        QVERIFY(file.isOpen());
        QCOMPARE(::unlink(path.constData()), 0);
        const QString name = QString::fromStdString(byId ? processDescriptorPath(file.fd())
                                                         : selfDescriptorPath(file.fd()));
        QByteArray read;
        if (started) {
            QProcess cat;
            cat.start(QStringLiteral("cat"), {name});
            QVERIFY2(cat.waitForFinished(workdeadline::ms(10000)), "cat did not end");
            if (cat.exitStatus() == QProcess::NormalExit && cat.exitCode() == 0)
                read = cat.readAllStandardOutput();
        } else {
            QFile again(name);
            if (again.open(QIODevice::ReadOnly))
                read = again.readAll();
        }
        QCOMPARE(read, reached ? QByteArray("opened") : QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestOpenedFile)
#include "tst_openedfile.moc"
