#include "image/writing/TiffSaveFile.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>

#include <cerrno>
#include <memory>

class TestTiffSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void syncedWhileWriting_data();
    void syncedWhileWriting();
    void failuresKeepTheirReason_data();
    void failuresKeepTheirReason();
};

void TestTiffSaveFile::syncedWhileWriting_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<int>("parts"); // written, each followed by a sync in the background
    QTest::addColumn<bool>("reserved"); // room for the pixels set aside first
    QTest::newRow("committed after many parts") << true << 16 << false;
    QTest::newRow("committed after one part") << true << 1 << false;
    QTest::newRow("committed with no part synced") << true << 0 << false;
    QTest::newRow("given up after many parts") << false << 16 << false;
    QTest::newRow("room set aside, committed after many parts") << true << 16 << true;
    QTest::newRow("room set aside, given up") << false << 16 << true;
}

void TestTiffSaveFile::syncedWhileWriting()
{
    // A file written part by part while the parts written before are synced in a thread of its
    // own holds every part once committed, and replaces the old file only then; given up, it
    // leaves the old file and no temporary file, whatever sync was under way. Room set aside
    // first changes nothing of the file: not where the strip lies, not the file's size.
    QFETCH(bool, commit);
    QFETCH(int, parts);
    QFETCH(bool, reserved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("parts.tif"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    const quint32 width = 256, rowsPerPart = 64, rows = rowsPerPart * quint32(std::max(1, parts));
    QByteArray pixels(int(width * rows), '\0');
    for (int i = 0; i < pixels.size(); ++i)
        pixels[i] = char((i * 7 + i / 255) & 0xff);
    {
        TiffSaveFile file(path);
        TIFF* tif = file.tiff();
        QVERIFY(tif);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
        if (reserved)
            QVERIFY(file.reserve(quint64(pixels.size())));
        const tmsize_t partBytes = tmsize_t(width * rowsPerPart);
        for (int p = 0; p < std::max(1, parts); ++p) {
            QCOMPARE(TIFFWriteRawStrip(tif, 0, pixels.data() + p * partBytes, partBytes), partBytes);
            if (parts > 0)
                file.syncWhileWriting();
        }
        if (commit)
            QVERIFY(file.commit());
        else
            file.discard();
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("parts.tif")}));
    if (!commit) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old contents"));
        return;
    }
    // The strip as written: libtiff would cut a large one into small ones when reading.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "rc");
    QVERIFY(tif);
    QByteArray read(pixels.size(), '\0');
    const tmsize_t n = TIFFReadEncodedStrip(tif, 0, read.data(), tmsize_t(read.size()));
    TIFFClose(tif);
    QCOMPARE(qint64(n), qint64(pixels.size()));
    QVERIFY2(read == pixels, "the committed file does not hold what was written");
    // The header, the strip and a directory of a few hundred bytes.
    QVERIFY2(QFileInfo(path).size() < pixels.size() + 1024,
             qPrintable(QStringLiteral("%1 bytes for %2 of pixels").arg(QFileInfo(path).size()).arg(pixels.size())));
}

void TestTiffSaveFile::failuresKeepTheirReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limit"); // bytes a file may grow to; 0 for no limit
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("reserve"); // bytes to set room aside for first; 0 for none
    QTest::newRow("written") << "ok.tif" << 0 << 0 << qint64(0);
    QTest::newRow("written into room set aside") << "ok.tif" << 0 << 0 << qint64(64 * 64);
    QTest::newRow("no room for the pixels") << "big.tif" << 1000 << int(EFBIG) << qint64(0);
    // More than any disk here holds, and more than ext4 lets a file grow to.
    QTest::newRow("no room to set aside") << "huge.tif" << 0 << -1 << (qint64(1) << 50);
    QTest::newRow("no folder to create it in") << "missing/x.tif" << 0 << int(ENOENT) << qint64(0);
}

void TestTiffSaveFile::failuresKeepTheirReason()
{
    // The system's reason for a failed creation or write is kept, so that a caller can tell a
    // full disk from a fault of what it writes.
    QFETCH(QString, name);
    QFETCH(int, limit);
    QFETCH(int, error);
    QFETCH(qint64, reserve);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TiffSaveFile file(dir.filePath(name));
    QCOMPARE(file.tiff() != nullptr, error != ENOENT);
    bool committed = false;
    if (file.tiff()) {
        std::unique_ptr<FileSizeLimit> bound(limit > 0 ? new FileSizeLimit(rlim_t(limit)) : nullptr);
        QVERIFY(!bound || bound->active());
        TIFF* tif = file.tiff();
        QByteArray pixels(64 * 64, 'p');
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 64);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 64);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
        // A caller stops at a reservation that failed.
        if (reserve == 0 || file.reserve(quint64(reserve))) {
            TIFFWriteRawStrip(tif, 0, pixels.data(), pixels.size());
            committed = file.commit();
        }
    }
    QCOMPARE(committed, error == 0);
    // The disk's room, or the file system's largest file.
    if (error == -1)
        QVERIFY2(file.error() == ENOSPC || file.error() == EFBIG, qPrintable(QString::number(file.error())));
    else
        QCOMPARE(file.error(), error);
}

QTEST_GUILESS_MAIN(TestTiffSaveFile)
#include "tst_tiffsavefile.moc"
