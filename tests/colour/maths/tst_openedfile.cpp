#include "colour/maths/files/OpenedFile.h"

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
};

QTEST_GUILESS_MAIN(TestOpenedFile)
#include "tst_openedfile.moc"
