#include "colour/framework/io/Qv_SaveFile.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void replacesWholeFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("a.bin"));
        QVERIFY(Qv_SaveFile::write(path, QByteArray(10, 'a')));
        QVERIFY(Qv_SaveFile::write(path, QByteArray(5000, 'b')));
        QCOMPARE(readAll(path), QByteArray(5000, 'b'));
    }

    // Sizes below and above Qt's 16 KiB write buffer: the short write is caught by the flush
    // in one case and by the write count in the other.
    void partialWriteKeepsOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("buffered") << 4000;
        QTest::newRow("unbuffered") << 200000;
    }
    void partialWriteKeepsOldFile()
    {
        QFETCH(int, size);
        const QString path = m_dir.filePath(QStringLiteral("b.bin"));
        const QByteArray old(100, 'o');
        QVERIFY(Qv_SaveFile::write(path, old));
        bool written = true;
        {
            FileSizeLimit limit(1000);
            QVERIFY(limit.active());
            written = Qv_SaveFile::write(path, QByteArray(size, 'n'));
        }
        QVERIFY(!written);
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("b.bin*")}, QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("b.bin")));
    }

    void streamedWriteCommitsOnlyWhenFlushed()
    {
        const QString path = m_dir.filePath(QStringLiteral("c.bin"));
        QVERIFY(Qv_SaveFile::write(path, "old"));
        {
            FileSizeLimit limit(64);
            QSaveFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(500, 's')); // held in Qt's buffer: the write itself succeeds
            QVERIFY(!Qv_SaveFile::commit(file));
        }
        QCOMPARE(readAll(path), QByteArray("old"));
        QSaveFile unopened(path);
        QVERIFY(!Qv_SaveFile::commit(unopened));
    }

    void unwritableTarget()
    {
        QVERIFY(!Qv_SaveFile::write(m_dir.filePath(QStringLiteral("missing/x.bin")), "x"));
        QVERIFY(!Qv_SaveFile::write(m_dir.path(), "x")); // a folder
        QVERIFY(QFileInfo(m_dir.path()).isDir());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
