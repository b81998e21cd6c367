#include "colour/framework/io/OpenedFileNames.h"
#include "colour/maths/files/OpenedFile.h"
#include "image/core/FileKinds.h"
#include "image/core/FileWindow.h"
#include "image/core/ImageReader.h"
#include "image/core/ImageRows.h"
#include "image/core/Image.h"
#include "image/envi/EnviPair.h"
#include "image/core/LoadReasons.h"
#include "BinaryFixtures.h"
#include "ChildLoad.h"
#include "TestTiff.h"
#include "tests/support/CutWhileRead.h"
#include "tests/support/DeclaredColourFiles.h"
#include "tests/support/NoisePicture.h"
#include "tests/support/WorkDeadline.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// Files that belong to someone else change while they are read: a copy still arriving, a file
// its owner shortens on purpose. Such a file fails alone, with a reason; it never takes the
// program with it (a mapped page past a file's new end is a bus error), and what a file claims
// costs nothing before it is checked.

namespace {

using namespace DeclaredColourFiles;

constexpr quint64 kGiB = quint64(1) << 30;

// A 1 × 1 PNG with a chunk of `type` before its image data whose data claim `claim` bytes: the
// first bytes of a profile stream (of an Exif block for eXIf), then a hole to the claimed end
// (the file takes a few KB on the disk), a checksum, the image data and the end.
bool writeClaimingPng(const QString& path, const QByteArray& type, quint64 claim)
{
    const QByteArray start = type == "eXIf" ? QByteArray("MM\0*\0\0\0\x08", 8)
                                            : QByteArray("profile\0\0", 9) + zlibStream(QByteArray(200, 'x'));
    const QByteArray ordinary = png(QByteArray(3, '\x40'), false, {});
    const int imageData = ordinary.indexOf("IDAT") - 4;
    QByteArray head = ordinary.left(imageData);
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(claim), length.data());
    head += length + type + start;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(head) == head.size() &&
           file.seek(qint64(quint64(head.size()) + claim - quint64(start.size()))) &&
           file.write(QByteArray(4, '\0') + ordinary.mid(imageData)) == 4 + ordinary.size() - imageData;
}

// A 24-bit bitmap of width × height whose rows are a hole: the file takes a few KB on the disk.
bool writeHollowBitmap(const QString& path, quint32 width, quint32 height)
{
    const quint32 rowBytes = (width * 3 + 3) / 4 * 4;
    QByteArray head(54, '\0');
    head[0] = 'B';
    head[1] = 'M';
    qToLittleEndian<quint32>(54 + rowBytes * height, head.data() + 2);
    qToLittleEndian<quint32>(54, head.data() + 10);
    qToLittleEndian<quint32>(40, head.data() + 14);
    qToLittleEndian<quint32>(width, head.data() + 18);
    qToLittleEndian<quint32>(height, head.data() + 22);
    qToLittleEndian<quint16>(1, head.data() + 26);
    qToLittleEndian<quint16>(24, head.data() + 28);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(head) == head.size() &&
           file.resize(54 + qint64(rowBytes) * height);
}

// What the child that loaded a file reports beside what its load cost: the reason.
struct ChildReport : ChildLoad::Run
{
    bool loaded = false;
    QString reason;
};

// Loads the file in a child process as the program loads any file; `whileLoading` runs in the
// parent once the child has read or taken 32 MiB, or has ended, whichever comes first.
ChildReport loadInChild(const QString& path, const std::function<void()>& whileLoading = {})
{
    ChildReport report;
    const QByteArray said = ChildLoad::runInChild(
        report,
        [&] {
            Image image;
            const bool loaded = image.loadImage(path) == Image::cLoadOk;
            return QByteArray::number(int(loaded)) + '\n' + image.lastError().toUtf8();
        },
        0, whileLoading);
    const int lineEnd = said.indexOf('\n');
    if (lineEnd >= 0) {
        report.loaded = said.left(lineEnd) == "1";
        report.reason = QString::fromUtf8(said.mid(lineEnd + 1));
    }
    return report;
}

QString describe(const ChildReport& r)
{
    return ChildLoad::describe(r) + QStringLiteral(", loaded: %1, reason \"%2\"").arg(r.loaded).arg(r.reason);
}

} // namespace

class TestChangingFiles : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    // The file's owner shortens it once the loader is well into it: the load fails with the
    // reason of a file that ends early (what a paused copy gives, so that a hot folder waits for
    // it), or is refused before for what the file claims; the loader's process lives on.
    void shortenedWhileRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type"); // of a PNG's chunk that claims 1 GiB; empty: a bitmap
        QTest::addColumn<QStringList>("reasons"); // either is sound, depending on when it was shortened
        QTest::newRow("colour profile claiming 1 GiB")
            << "shrinking.png" << QByteArray("iCCP")
            << QStringList{QStringLiteral("the colour chunk iCCP is larger than the program reads (1024 MB)"),
                           fileEndsEarlyReason()};
        QTest::newRow("private chunk of 1 GiB before the image data")
            << "shrinking.png" << QByteArray("prVt") << QStringList{fileEndsEarlyReason()};
        QTest::newRow("bitmap of 96 MiB") << "shrinking.bmp" << QByteArray() << QStringList{fileEndsEarlyReason()};
    }
    void shortenedWhileRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        QFETCH(QStringList, reasons);
        const QString path = m_dir.filePath(name);
        QVERIFY(type.isEmpty() ? writeHollowBitmap(path, 8192, 4096) : writeClaimingPng(path, type, kGiB));
        const ChildReport report = loadInChild(path, [&] {
            QCOMPARE(::truncate(QFile::encodeName(path).constData(), 100), 0);
        });
        QVERIFY2(report.exitedNormally, qPrintable(describe(report)));
        QVERIFY2(!report.loaded && reasons.contains(report.reason), qPrintable(describe(report)));
    }

    // The file's owner cuts it short in the middle of the decoder's read (once a read reaches past
    // its middle), to nothing, to less than any header or to half: the load is refused with a
    // reason whichever reader had it, never shown as a whole picture of rows it never read.
    void cutWhileRead_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("keep"); // bytes left; -1: half the file
        QTest::addColumn<bool>("streamed"); // read row by row, as the export and hot folders do
        for (const char* format : {"BMP", "PNG", "JPEG", "TIFF"})
            for (const int keep : {0, 30, -1})
                for (const bool streamed : {false, true}) {
                    // Only JPEG and TIFF are converted as they are read.
                    if (streamed && qstrcmp(format, "JPEG") != 0 && qstrcmp(format, "TIFF") != 0)
                        continue;
                    const QString row =
                        QStringLiteral("%1 cut to %2%3")
                            .arg(QString::fromLatin1(format),
                                 keep < 0 ? QStringLiteral("half") : QStringLiteral("%1 bytes").arg(keep),
                                 streamed ? QStringLiteral(", row by row") : QString());
                    QTest::newRow(qPrintable(row)) << QString::fromLatin1(format) << keep << streamed;
                }
    }
    void cutWhileRead()
    {
        QFETCH(QString, format);
        QFETCH(int, keep);
        QFETCH(bool, streamed);
        // Noise, so that no format compresses it below the buffers its reader fills at once.
        const QImage picture = noisePicture(256, 256, QImage::Format_RGB32);
        const QString path = m_dir.filePath(QStringLiteral("cut.") + format.toLower());
        if (format == QLatin1String("TIFF")) {
            TestTiff tiff;
            tiff.width = 256;
            tiff.height = 256;
            tiff.rowsPerStrip = 8;
            QVERIFY(tiff.write(path));
        } else {
            QVERIFY(picture.save(path, format.toLatin1().constData(), 95));
        }
        const qint64 size = QFileInfo(path).size();
        QVERIFY2(size > 64 * 1024, qPrintable(QString::number(size)));
        {
            Image whole;
            QVERIFY2(whole.loadImage(path) == Image::cLoadOk, qPrintable(whole.lastError()));
        }
        const auto disarmed = qScopeGuard([] { CutWhileRead::disarm(); });
        if (streamed) {
            // Cut once the rows are under way: a file cut before they start is loaded whole.
            const std::unique_ptr<ImageReader> reader = FileKinds::imageReader(path);
            QVERIFY(reader);
            ImageHeader header;
            const std::unique_ptr<ImageRows> rows = reader->rows(path, header);
            QVERIFY2(rows, qPrintable(reader->why()));
            QVERIFY(CutWhileRead::arm(path, size / 2, keep < 0 ? size / 2 : keep));
            const quint64 rowBytes = quint64(rows->width()) * quint64(rows->channels()) * quint64(rows->bitsPerSample() / 8);
            std::vector<unsigned char> band(size_t(rowBytes) * 16);
            bool whole = true;
            for (quint32 y = 0; whole && y < rows->height(); y += 16)
                whole = rows->read(qMin<quint32>(16, rows->height() - y), band.data());
            whole = whole && rows->readToEnd();
            QVERIFY2(CutWhileRead::cut, "the file was not cut: no read reached its middle");
            QVERIFY2(!whole, qPrintable(QStringLiteral("every row read from a file of %1 bytes").arg(QFileInfo(path).size())));
            QVERIFY2(!rows->failure().isEmpty(), "refused without a reason");
            return;
        }
        QVERIFY(CutWhileRead::arm(path, size / 2, keep < 0 ? size / 2 : keep));
        Image image;
        const bool loaded = image.loadImage(path) == Image::cLoadOk;
        QVERIFY2(CutWhileRead::cut, "the file was not cut: no read reached its middle");
        QVERIFY2(!loaded, qPrintable(QStringLiteral("loaded %1 × %2 from a file of %3 bytes")
                                         .arg(image.header().width)
                                         .arg(image.header().height)
                                         .arg(QFileInfo(path).size())));
        QVERIFY2(!image.lastError().isEmpty(), "refused without a reason");
    }

    // The owner cuts a hyperspectral header or its data file short while the load reads it: the
    // load says that the file became shorter, not that the pair does not match or that the
    // header lacks what the cut took from it.
    void hyperspectralCutWhileRead_data()
    {
        QTest::addColumn<bool>("header"); // the header is cut once the load has opened it; else the data file
        QTest::addColumn<QByteArray>("interleave");
        QTest::addColumn<int>("keep"); // bytes left; -1: half the file
        QTest::newRow("header cut to its first bytes") << true << QByteArray() << 30;
        QTest::newRow("header cut to nothing") << true << QByteArray() << 0;
        QTest::newRow("data file cut to half, read by lines") << false << QByteArray() << -1;
        QTest::newRow("data file cut to nothing, read by lines") << false << QByteArray() << 0;
        QTest::newRow("data file cut to half, read by band planes") << false << QByteArray("bsq") << -1;
    }
    void hyperspectralCutWhileRead()
    {
        QFETCH(bool, header);
        QFETCH(QByteArray, interleave);
        QFETCH(int, keep);
        // Sixteen lines: the cut comes half-way, with lines still to read.
        Envi cube;
        cube.width = 64;
        cube.height = 16;
        cube.interleave = interleave;
        const QString headerPath = cube.write(m_dir.filePath(QStringLiteral("cut")));
        const QString cutPath = header ? headerPath : enviDataPathFor(headerPath);
        const qint64 size = QFileInfo(cutPath).size();
        {
            Image whole;
            QVERIFY2(whole.loadImage(headerPath) == Image::cLoadOk, qPrintable(whole.lastError()));
        }
        // The header is read whole at once: it is cut between the load's open and that read.
        OpenedFile opened = openForReading(headerPath);
        QVERIFY(opened.isOpen());
        const auto disarmed = qScopeGuard([] { CutWhileRead::disarm(); });
        if (header)
            QCOMPARE(::truncate(QFile::encodeName(headerPath).constData(), keep), 0);
        else
            QVERIFY(CutWhileRead::arm(cutPath, size / 2, keep < 0 ? size / 2 : keep));
        Image image;
        const int loaded = image.loadImage(opened, headerPath);
        QVERIFY2(header || CutWhileRead::cut, "the file was not cut: no read reached its middle");
        QCOMPARE(loaded, int(Image::cLoadFailed));
        QCOMPARE(image.lastError(), fileShortenedReason());
        QCOMPARE(image.pixels().getSampleType(), 0);
    }

    // A colour chunk that claims more than any profile the program takes is refused with its
    // reason before a byte of it is read or a byte allocated for it.
    void oversizedColourChunkRefusedUnread_data()
    {
        QTest::addColumn<QByteArray>("type");
        for (const char* type : {"iCCP", "sRGB", "gAMA", "cHRM"})
            QTest::newRow(type) << QByteArray(type);
    }
    void oversizedColourChunkRefusedUnread()
    {
        QFETCH(QByteArray, type);
        const QString path = m_dir.filePath(QStringLiteral("claiming.png"));
        QVERIFY(writeClaimingPng(path, type, kGiB));
        const ChildReport report = loadInChild(path);
        QVERIFY2(report.exitedNormally && !report.loaded, qPrintable(describe(report)));
        QCOMPARE(report.reason, QStringLiteral("the colour chunk %1 is larger than the program reads (1024 MB)")
                                    .arg(QString::fromLatin1(type)));
        QVERIFY2(report.readBytes >= 0 && report.readBytes < (1 << 20), qPrintable(describe(report)));
        QVERIFY2(report.peakGrowthKiB >= 0 && report.peakGrowthKiB < (64 << 10), qPrintable(describe(report)));
    }

    // Text and Exif chunks are nothing the load uses: one that claims a gigabyte (the file
    // sparse, a few KB on the disk) is passed over without a byte of it held, and the picture
    // loads; libpng would otherwise take memory for the whole claim.
    void unusedChunkClaimingGigabytesIsNotHeld_data()
    {
        QTest::addColumn<QByteArray>("type");
        for (const char* type : {"zTXt", "iTXt", "tEXt", "eXIf"})
            QTest::newRow(type) << QByteArray(type);
    }
    void unusedChunkClaimingGigabytesIsNotHeld()
    {
        QFETCH(QByteArray, type);
        const QString path = m_dir.filePath(QStringLiteral("claiming.png"));
        QVERIFY(writeClaimingPng(path, type, kGiB));
        const ChildReport report = loadInChild(path);
        QVERIFY2(report.exitedNormally && report.loaded, qPrintable(describe(report)));
        QVERIFY2(report.peakGrowthKiB >= 0 && report.peakGrowthKiB < (64 << 10), qPrintable(describe(report)));
    }

    // A window on a file measures it once; a file shortened after that gives short reads, and
    // says so, where a mapping would have ended the program.
    void windowOnAShortenedFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("window.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(file.write(QByteArray(200000, 'w')) == 200000);
        QVERIFY(file.flush());
        FileWindow window(file.handle());
        QCOMPARE(window.size(), quint64(200000));
        char bytes[16] = {};
        QVERIFY(window.read(10, bytes, sizeof bytes));
        QVERIFY(!window.shrank());
        QVERIFY(file.resize(1000));
        QVERIFY(!window.read(150000, bytes, sizeof bytes));
        QVERIFY(window.shrank());
        QVERIFY(!window.read(199990, bytes, sizeof bytes)); // past the size measured
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestChangingFiles)
#include "tst_changingfiles.moc"
