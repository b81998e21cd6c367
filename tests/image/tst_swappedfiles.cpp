#include "image/core/Image.h"
#include "image/pdf/CBinaryFilePDF.h"
#include "BinaryFixtures.h"
#include "TestDng.h"
#include "TestFiles.h"
#include "TestJpeg.h"
#include "TestTiff.h"
#include "tests/support/SwapAfterOpen.h"
#include "tests/support/WorkDeadline.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A stranger renames something over an image's name right after the program opened it: a FIFO
// (which blocks whoever opens it until a writer comes) or another picture. The program reads the
// file it opened and checked, whatever the name leads to afterwards: it never hangs on the FIFO
// and never shows the other picture.

namespace {

// What a load gave: whether it ended in time, and the picture or the reason.
struct LoadSeen
{
    bool ended = false;
    bool loaded = false;
    quint32 width = 0, height = 0;
    int channels = 0;
    QString reason;

    QString text() const
    {
        if (!ended)
            return QStringLiteral("still loading at the deadline");
        return loaded ? QStringLiteral("loaded %1 × %2, %3 channels").arg(width).arg(height).arg(channels)
                      : QStringLiteral("refused: \"%1\"").arg(reason);
    }
    bool samePicture(const LoadSeen& other) const
    {
        return loaded && other.loaded && width == other.width && height == other.height && channels == other.channels;
    }
};

LoadSeen seenOf(Image& image, bool loaded)
{
    LoadSeen seen;
    seen.ended = true;
    seen.loaded = loaded;
    const ImageHeader header = image.header();
    seen.width = header.width;
    seen.height = header.height;
    seen.channels = header.channels;
    seen.reason = image.lastError();
    return seen;
}

LoadSeen loadHere(const QString& path)
{
    Image image;
    const bool loaded = image.loadImage(path) == Image::cLoadOk;
    return seenOf(image, loaded);
}

// Loads path in a child process, which is killed at the deadline: a load that waits on a FIFO
// waits for good. With `swapWith`, `watched` is renamed over by it right after the child's first
// open of it.
LoadSeen loadInChild(const QString& path, const QString& watched = {}, const QString& swapWith = {})
{
    LoadSeen seen;
    int out[2];
    if (::pipe(out) != 0)
        return seen;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (!swapWith.isEmpty())
            SwapAfterOpen::arm(watched, swapWith);
        const LoadSeen here = loadHere(path);
        const QByteArray said = QByteArray::number(int(here.loaded)) + ' ' + QByteArray::number(here.width) + ' ' +
                                QByteArray::number(here.height) + ' ' + QByteArray::number(here.channels) + '\n' +
                                here.reason.toUtf8();
        const bool written = ::write(out[1], said.constData(), size_t(said.size())) == ssize_t(said.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return seen;
    }
    int status = 0;
    bool ended = false;
    const auto hasEnded = [&] {
        ended = ended || ::waitpid(child, &status, WNOHANG) == child;
        return ended;
    };
    if (!QTest::qWaitFor(hasEnded, workdeadline::ms())) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ::close(out[0]);
        return seen;
    }
    QByteArray said;
    char piece[4096];
    for (ssize_t n; (n = ::read(out[0], piece, sizeof piece)) > 0;)
        said.append(piece, int(n));
    ::close(out[0]);
    const int lineEnd = said.indexOf('\n');
    const QList<QByteArray> numbers = said.left(lineEnd).split(' ');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || lineEnd < 0 || numbers.size() != 4) {
        seen.ended = true;
        seen.reason = QStringLiteral("the child ended without a report (status %1)").arg(status);
        return seen;
    }
    seen.ended = true;
    seen.loaded = numbers.at(0) == "1";
    seen.width = numbers.at(1).toUInt();
    seen.height = numbers.at(2).toUInt();
    seen.channels = numbers.at(3).toInt();
    seen.reason = QString::fromUtf8(said.mid(lineEnd + 1));
    return seen;
}

} // namespace

class TestSwappedFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup()
    {
        // Every row starts in an empty folder: names are reused.
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.path()));
    }

    // The name is renamed over right after the first open; which name is watched: the image's
    // own, or (a hyperspectral pair) the data file beside the header.
    void swapAfterFirstOpen_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("watchedSuffix");
        QTest::addColumn<bool>("fifo"); // what is swapped in: a FIFO, else another picture
        const char* const formats[][2] = {{"PNG", ".png"},       {"JPEG", ".jpg"},         {"TIFF", ".tif"},
                                          {"BMP", ".bmp"},       {"camera raw", ".dng"},   {"hyperspectral", ".hdr"},
                                          {"hyperspectral", ".raw"}, {"tagged spectral", ".aix"},
                                          {"swatch", ".ase"},    {"PDF", ".pdf"}};
        for (const auto& format : formats) {
            for (const bool fifo : {true, false}) {
                const QString row = QStringLiteral("%1, %2 over the %3 file")
                                        .arg(QString::fromLatin1(format[0]),
                                             fifo ? QStringLiteral("FIFO") : QStringLiteral("other picture"),
                                             QString::fromLatin1(format[1]));
                QTest::newRow(qPrintable(row)) << QString::fromLatin1(format[0]) << QString::fromLatin1(format[1])
                                               << fifo;
            }
        }
    }
    void swapAfterFirstOpen()
    {
        QFETCH(QString, format);
        QFETCH(QString, watchedSuffix);
        QFETCH(bool, fifo);
        const QString checked = writePicture(format, QStringLiteral("checked"), false);
        const QString other = writePicture(format, QStringLiteral("other"), true);
        QVERIFY2(!checked.isEmpty() && !other.isEmpty(), "the fixtures could not be written");
        if (format == QLatin1String("PDF") && CBinaryFilePDF::ghostscriptProgram().isEmpty())
            QSKIP("no Ghostscript program (gs) on the PATH");
        // In children too: LibRaw's OpenMP threads, once started here, would be missing in a child
        // forked after them, and its decoding would wait on them for good.
        const LoadSeen expected = loadInChild(checked);
        const LoadSeen swappedIn = loadInChild(other);
        QVERIFY2(expected.loaded, qPrintable(expected.text()));
        QVERIFY2(swappedIn.loaded && !swappedIn.samePicture(expected), qPrintable(swappedIn.text()));

        const QString watched = stem(checked) + watchedSuffix;
        QString with = stem(other) + watchedSuffix;
        if (fifo) {
            with = m_dir.filePath(QStringLiteral("fifo"));
            QCOMPARE(::mkfifo(QFile::encodeName(with).constData(), 0600), 0);
        }
        const LoadSeen seen = loadInChild(checked, watched, with);
        QVERIFY2(seen.ended, qPrintable(seen.text()));
        // The swap came: the name now leads to what was swapped in.
        QVERIFY2(!QFileInfo::exists(with), "the name was not renamed over: the program never opened it");
        QVERIFY2(seen.samePicture(expected),
                 qPrintable(QStringLiteral("%1; the checked picture is %2").arg(seen.text(), expected.text())));
    }

    // A FIFO given as the image is refused at once, with the reason, whatever its name says.
    void fifoGivenAsTheImage_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"fifo.png", "fifo.jpg", "fifo.tif", "fifo.bmp", "fifo.dng", "fifo.hdr", "fifo.aix",
                                 "fifo.ase", "fifo.pdf", "fifo"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void fifoGivenAsTheImage()
    {
        QFETCH(QString, name);
        const QString path = m_dir.filePath(name);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const LoadSeen seen = loadInChild(path);
        QVERIFY2(seen.ended && !seen.loaded, qPrintable(seen.text()));
        QCOMPARE(seen.reason, QCoreApplication::translate("Image", "the file is not a regular file (a pipe, a device or a folder)"));
    }

private:
    static QString stem(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('.'))); }

    // A picture of the format named base and its suffix; the second (`larger`) differs from the
    // first in its size or its channels.
    QString writePicture(const QString& format, const QString& base, bool larger)
    {
        const QString name = m_dir.filePath(base);
        const int width = larger ? 10 : 6, height = larger ? 8 : 4;
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        if (format == QLatin1String("PNG"))
            return picture.save(name + ".png", "PNG") ? name + ".png" : QString();
        if (format == QLatin1String("BMP"))
            return picture.save(name + ".bmp", "BMP") ? name + ".bmp" : QString();
        if (format == QLatin1String("JPEG"))
            return writeFile(name + ".jpg", writeRgbJpeg(width, height, busyPicture(width, height))) ? name + ".jpg"
                                                                                                  : QString();
        if (format == QLatin1String("TIFF")) {
            TestTiff tiff;
            tiff.width = quint32(width);
            tiff.height = quint32(height);
            return tiff.write(name + ".tif") ? name + ".tif" : QString();
        }
        if (format == QLatin1String("camera raw"))
            return writeTestDng(name + ".dng", larger ? 64 : 32, larger ? 48 : 24) ? name + ".dng" : QString();
        if (format == QLatin1String("hyperspectral")) {
            Envi envi;
            envi.width = width;
            envi.height = height;
            return envi.write(name);
        }
        if (format == QLatin1String("tagged spectral")) {
            Aix aix;
            aix.width = larger ? 3 : 2;
            aix.height = larger ? 2 : 1;
            return writeFile(name + ".aix", aix.bytes()) ? name + ".aix" : QString();
        }
        if (format == QLatin1String("swatch"))
            return writeFile(name + ".ase", aseFile(labSwatches(larger ? 20 : 5))) ? name + ".ase" : QString();
        if (format == QLatin1String("PDF"))
            return writeFile(name + ".pdf", pdfDocument(larger)) ? name + ".pdf" : QString();
        return QString();
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSwappedFiles)
#include "tst_swappedfiles.moc"
