// The size of a PDF's first page, asked of Ghostscript before the page is drawn, and the bounds
// on what the drawing may write.
#include "BinaryFixtures.h"
#include "TestFiles.h"
#include "image/core/Image.h"
#include "image/pdf/CBinaryFilePDF.h"
#include "image/pdf/PdfPageSize.h"
#include "tests/support/StandInProgram.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Filled in by largePagesRefusedUndrawn_data with the page's width and height in pixels and the
// memory limit in MB (cMaxMemoryBytes >> 20); the whole message is compared with Image::lastError.
const QString cTooLarge = QString::fromUtf8("the document's first page is too large: %1 × %2 pixels in 4 "
                                            "separations take more than %3 MB of memory");
const QString cGhostscriptFailed =
    QStringLiteral("Ghostscript could not turn the document's first page into separations");

} // namespace

class TestPdfPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pageSizeFromLog_data();
    void pageSizeFromLog();
    void largePagesRefusedUndrawn_data();
    void largePagesRefusedUndrawn();
    void pagesDrawnAtTheirSize_data();
    void pagesDrawnAtTheirSize();
    void drawingHeldToTheFileLimit();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QTemporaryDir m_temp;
};

void TestPdfPages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_temp.isValid());
    // The PDF reader's work folders go here, so the tests can see that none is left behind.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
}

void TestPdfPages::cleanup()
{
    // cleanup runs after every test function, passing or failing, so the 32 MiB limit set by
    // drawingHeldToTheFileLimit does not reach later tests; the empty listing then shows no work
    // folder was left in TMPDIR.
    CBinaryFilePDF::setLimits(CBinaryFilePDF::cMaxMemoryBytes, CBinaryFilePDF::cMaxCpuSeconds);
    QCOMPARE(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The pixels are those Ghostscript 10's tiffsep device drew at 100 dpi for each page.
void TestPdfPages::pageSizeFromLog_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("answer");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // Answers go into the table as ints and pageSizeFromLog compares them as ints.
    const int sized = int(PdfPageSize::Answer::Sized);
    const int unknown = int(PdfPageSize::Answer::Unknown);
    // Each marked line carries a unit, a turn in degrees and the box's four corners in points; at
    // 100 dpi, 14400 points are 14400 / 72 × 100 = 20000 pixels.
    QTest::newRow("200 inches") << QByteArray("TarvikPage MARK: 1 0 0 0 14400 14400\n") << sized << 20000.0
                                << 20000.0;
    // The box spans 14000 points: 14000 / 72 × 100 = 19444.4, rounded to 19444.
    QTest::newRow("box about the origin")
        << QByteArray("TarvikPage MARK: 1 0 -7000 -7000 7000 7000\n") << sized << 19444.0 << 19444.0;
    QTest::newRow("user unit") << QByteArray("TarvikPage MARK: 72 0 0 0 200 200\n") << sized << 20000.0
                               << 20000.0;
    // 72.4 points make 100.56 pixels and 36.6 make 50.83, so 101 and 51; with unit 1.5 below, 72.2
    // × 1.5 = 108.3 points give 150.4, so 150, and 36.2 gives 75.
    QTest::newRow("fractions round to the nearest pixel")
        << QByteArray("TarvikPage MARK: 1 0 0 0 72.4 36.6\n") << sized << 101.0 << 51.0;
    QTest::newRow("fractional unit") << QByteArray("TarvikPage MARK: 1.5 0 0 0 72.2 36.2\n") << sized << 150.0
                                     << 75.0;
    // A quarter turn swaps the sides: 720 × 360 points are 1000 × 500 pixels, answered as width
    // 500 and height 1000.
    QTest::newRow("quarter turn") << QByteArray("TarvikPage MARK: 1 90 0 0 720 360\n") << sized << 500.0
                                  << 1000.0;
    QTest::newRow("quarter turn as a real")
        << QByteArray("TarvikPage MARK: 1 90.0 0 0 72 36\n") << sized << 50.0 << 100.0;
    // A turn of -270 equals 90, and the corners run high to low: the box is still 72.4 × 36.6
    // points, swapped to 51 × 101.
    QTest::newRow("turned back, box reversed")
        << QByteArray("TarvikPage MARK: 1 -270 10 10 -62.4 -26.6\n") << sized << 51.0 << 101.0;
    // A turn that is no multiple of 90 leaves the sides unswapped.
    QTest::newRow("turn of 45 degrees")
        << QByteArray("TarvikPage MARK: 1 45 0 0 72 36\n") << sized << 100.0 << 50.0;
    // Sizes past any integer still come back as doubles, 1e30 / 72 × 100; Image refuses them later
    // with its own message, as the box beyond any integer row further down shows.
    QTest::newRow("beyond any integer") << QByteArray("TarvikPage MARK: 1 0 0 0 1e+30 1e+30\n") << sized
                                        << 1.3888888888888889e30 << 1.3888888888888889e30;
    QTest::newRow("no MediaBox") << QByteArray("TarvikPage MARK: none\n")
                                 << int(PdfPageSize::Answer::DefaultMedia) << 0.0 << 0.0;
    QTest::newRow("Ghostscript could not tell")
        << QByteArray("TarvikPage MARK: unknown\n") << unknown << 0.0 << 0.0;
    QTest::newRow("no answer") << QByteArray("GPL Ghostscript 10.0.0\nError: /undefined\n") << unknown << 0.0
                               << 0.0;
    QTest::newRow("answer cut short")
        << QByteArray("TarvikPage MARK: 1 0 0 0 72 36") << unknown << 0.0 << 0.0;
    // The document's words (its producer, names in warnings) come before the answer and after it;
    // they cannot know the run's mark.
    QTest::newRow("line of no mark after the answer")
        << QByteArray(
               "TarvikPage MARK: 1 0 0 0 14400 14400\n   **** >>>> x\nTarvikPage: 1 0 0 0 72 36\n <<<<\n")
        << sized << 20000.0 << 20000.0;
    QTest::newRow("line of another mark after the answer")
        << QByteArray("TarvikPage MARK: 1 0 0 0 14400 14400\nTarvikPage 1234: 1 0 0 0 72 36\n") << sized
        << 20000.0 << 20000.0;
    QTest::newRow("only lines of no mark")
        << QByteArray("TarvikPage: 1 0 0 0 72 36\n") << unknown << 0.0 << 0.0;
    QTest::newRow("two answers, the last counts")
        << QByteArray("TarvikPage MARK: 1 0 0 0 72 36\nTarvikPage MARK: 1 0 0 0 14400 14400\n") << sized
        << 20000.0 << 20000.0;
    // A marked answer that does not begin its line is not taken; otherwise this row would read 100
    // × 50.
    QTest::newRow("answer inside a later line")
        << QByteArray("TarvikPage MARK: 1 0 0 0 14400 14400\nwarning: TarvikPage MARK: 1 0 0 0 72 36\n")
        << sized << 20000.0 << 20000.0;
    // The answer must hold exactly six numbers, written with a point for decimals and finite;
    // anything else is Unknown.
    QTest::newRow("five numbers") << QByteArray("TarvikPage MARK: 1 0 0 72 36\n") << unknown << 0.0 << 0.0;
    QTest::newRow("seven numbers") << QByteArray("TarvikPage MARK: 1 0 0 0 72 36 5\n") << unknown << 0.0
                                   << 0.0;
    QTest::newRow("not a number") << QByteArray("TarvikPage MARK: 1 0 0 0 (a) 36\n") << unknown << 0.0 << 0.0;
    QTest::newRow("comma decimal") << QByteArray("TarvikPage MARK: 1 0 0 0 72,4 36\n") << unknown << 0.0
                                   << 0.0;
    QTest::newRow("infinite") << QByteArray("TarvikPage MARK: 1 0 0 0 inf 36\n") << unknown << 0.0 << 0.0;
    QTest::newRow("not a number at all")
        << QByteArray("TarvikPage MARK: nan 0 0 0 72 36\n") << unknown << 0.0 << 0.0;
    // A unit of 1e300 times a side of 1e300 points is past the largest double, so no finite size
    // results.
    QTest::newRow("beyond a double") << QByteArray("TarvikPage MARK: 1e300 0 0 0 1e300 36\n") << unknown
                                     << 0.0 << 0.0;
    // Ghostscript draws nothing of these.
    QTest::newRow("zero unit") << QByteArray("TarvikPage MARK: 0 0 0 0 72 36\n") << unknown << 0.0 << 0.0;
    QTest::newRow("negative unit") << QByteArray("TarvikPage MARK: -2 0 0 0 72 36\n") << unknown << 0.0
                                   << 0.0;
}

void TestPdfPages::pageSizeFromLog()
{
    QFETCH(QByteArray, log);
    QFETCH(int, answer);
    QFETCH(double, width);
    QFETCH(double, height);
    // A fresh 16-byte mark each run; it replaces the word MARK in the table's log, and the size is
    // asked at 100 dpi.
    const QByteArray mark = PdfPageSize::newMark();
    QCOMPARE(mark.size(), 16);
    const PdfPageSize::Page page = PdfPageSize::fromLog(log.replace("MARK", mark), mark, 100);
    QCOMPARE(int(page.answer), answer);
    QCOMPARE(page.width, width);
    QCOMPARE(page.height, height);
}

// Documents of a few hundred bytes whose first page Ghostscript would draw for a minute: each is
// refused by the run that sizes the page, and no run that draws follows it.
void TestPdfPages::largePagesRefusedUndrawn_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("reason");
    const QByteArray fill = "0.2 0.4 0.6 0.1 k 0 0 14400 14400 re f";
    const QString standard = QString::number(CBinaryFilePDF::cMaxMemoryBytes >> 20);
    const QString inches200 = cTooLarge.arg(20000).arg(20000).arg(standard);
    // 20000 × 20000 pixels in 4 separations are 1.6 billion samples; this document of a few
    // hundred bytes is refused before any is drawn.
    QTest::newRow("200 inches square") << pdfPages("/MediaBox [0 0 14400 14400]", {}, 1, fill) << inches200;
    QTest::newRow("box about the origin") << pdfPages("/MediaBox [-7000 -7000 7000 7000]", {}, 1,
                                                      "0.2 0.4 0.6 0.1 k -7000 -7000 14000 14000 re f")
                                          << cTooLarge.arg(19444).arg(19444).arg(standard);
    QTest::newRow("user unit") << pdfPages("/MediaBox [0 0 200 200] /UserUnit 72", {}, 1,
                                           "0 0 0 1 k 0 0 200 200 re f")
                               << inches200;
    // The box is inherited from the page tree rather than set on the page.
    QTest::newRow("box from the page tree")
        << pdfPages({}, "/MediaBox [0 0 14400 14400]", 1, fill) << inches200;
    // Turned 90 degrees, 14400 × 10800 points become 15000 × 20000 pixels.
    QTest::newRow("turned") << pdfPages("/MediaBox [0 0 14400 10800] /Rotate 90", {}, 1, fill)
                            << cTooLarge.arg(15000).arg(20000).arg(standard);
    // Only the first page is sized, so 2000 such pages get the same answer as one.
    QTest::newRow("2000 such pages") << pdfPages("/MediaBox [0 0 14400 14400]", {}, 2000, fill) << inches200;
    QTest::newRow("box beyond any integer")
        << pdfPages("/MediaBox [0 0 1e30 1e30]")
        << QStringLiteral("the image is larger than the program can open");
    // Pages Ghostscript cannot draw at all.
    QTest::newRow("no unit") << pdfPages("/MediaBox [0 0 72 36] /UserUnit 0") << cGhostscriptFailed;
    QTest::newRow("box of a string") << pdfPages("/MediaBox [0 0 (a) 36]") << cGhostscriptFailed;
    QTest::newRow("no pages") << pdfPages({}, {}, 0) << cGhostscriptFailed;
}

void TestPdfPages::largePagesRefusedUndrawn()
{
    const QString ghostscript = CBinaryFilePDF::ghostscriptProgram();
    if (ghostscript.isEmpty())
        QSKIP("Ghostscript is not installed");
    QFETCH(QByteArray, document);
    QFETCH(QString, reason);
    // Ghostscript itself, behind a script that notes how it was run.
    const QString calls = path("calls.txt");
    QFile::remove(calls);
    StandInProgram gs(path("fakebin"), "gs",
                      "printf '%s\\n' \"$*\" >> '" + QFile::encodeName(calls) + "'\nexec '" +
                          QFile::encodeName(ghostscript) + "' \"$@\"\n");
    QVERIFY(gs.ok());
    QVERIFY(writeFile(path("large.pdf"), document));
    Image image;
    QCOMPARE(image.loadImage(path("large.pdf")), int(Image::cLoadFailed));
    QCOMPARE(image.lastError(), reason);
    QCOMPARE(image.pixels().getSampleType(), 0);
    const QByteArray runs = readFile(calls);
    // Exactly one run without a display, the sizing run, and no run naming an output device, so
    // nothing was drawn.
    QCOMPARE(runs.count("-dNODISPLAY"), 1);
    QVERIFY2(!runs.contains("-sDEVICE"), runs.constData());
}

// Pages that fit are drawn as before, at the size the run before the drawing found.
void TestPdfPages::pagesDrawnAtTheirSize_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // 72 × 36 points at unit 2 are 144 × 72, so 200 × 100 pixels, turned 270 degrees to 100 × 200.
    QTest::newRow("turned, with a user unit")
        << pdfPages("/MediaBox [0 0 72 36] /UserUnit 2 /Rotate 270") << 100 << 200;
    QTest::newRow("fractional box") << pdfPages("/MediaBox [0 0 72.4 36.6]") << 101 << 51;
    // Ghostscript's default paper: A4 on Debian, letter elsewhere.
    QTest::newRow("no MediaBox") << pdfPages({}) << 0 << 0;
}

void TestPdfPages::pagesDrawnAtTheirSize()
{
    if (CBinaryFilePDF::ghostscriptProgram().isEmpty())
        QSKIP("Ghostscript is not installed");
    QFETCH(QByteArray, document);
    QFETCH(int, width);
    QFETCH(int, height);
    QVERIFY(writeFile(path("page.pdf"), document));
    Image image;
    QCOMPARE(image.loadImage(path("page.pdf")), int(Image::cLoadOk));
    // Four channels, one for each separation.
    QCOMPARE(int(image.pixels().getChannels()), 4);
    // Width 0 marks the default-paper row, whose size depends on the system; A4 and letter both
    // exceed 5 inches a side, over 500 pixels at 100 dpi.
    if (width == 0) {
        QVERIFY(image.pixels().getWidth() > 500 && image.pixels().getHeight() > 500);
        return;
    }
    QCOMPARE(int(image.pixels().getWidth()), width);
    QCOMPARE(int(image.pixels().getHeight()), height);
    // The fill is drawn: cyan 0.2 of the whole page.
    QCOMPARE(int(image.pixels().getValue8(width / 2, height / 2, 0)), 51);
}

// A Ghostscript that writes more than a page may take is ended, and says so.
void TestPdfPages::drawingHeldToTheFileLimit()
{
    const int mebibytes = 32;
    // Memory is cut to 32 MiB; the expected message names the same 32 MB as the disk bound for the
    // drawing.
    CBinaryFilePDF::setLimits(quint64(mebibytes) << 20, CBinaryFilePDF::cMaxCpuSeconds);
    StandInProgram gs(path("fakebin"), "gs",
                      pdfPageSizeAnswer() +
                          "for a; do case \"$a\" in -sOutputFile=*) out=\"${a#-sOutputFile=}\";; esac; done\n"
                          "exec head -c " +
                          QByteArray::number((mebibytes + 2) << 20) +
                          " /dev/zero > \"$(dirname \"$out\")/p001(Cyan).tif\"\n");
    QVERIFY(gs.ok());
    QVERIFY(writeFile(path("plain.pdf"), pdfDocument(false)));
    Image image;
    // The load fails, and the message says Ghostscript was stopped for disk rather than that it
    // could not draw.
    QCOMPARE(image.loadImage(path("plain.pdf")), int(Image::cLoadFailed));
    QCOMPARE(
        image.lastError(),
        QStringLiteral("Ghostscript was stopped: the document's first page needs more than %1 MB of disk")
            .arg(mebibytes));
}

QTEST_GUILESS_MAIN(TestPdfPages)
#include "tst_pdfpages.moc"
