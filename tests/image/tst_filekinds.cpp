/*
 * Checks how a file is matched to the reader that opens it: by the last suffix of its name, by its
 * first bytes, or by both. Each data function builds a table of names, contents and expected
 * results. The matching slot writes each content into one temporary folder shared by every slot,
 * asks FileKinds, and compares the reader and the raw-decoding gate it reports. Other slots pin
 * the suffix lists of the format table, the stored numbers of the image kinds, and the test for
 * measurement text.
 */
#include "image/core/FileKinds.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Registers the reader enum with the meta-type system, so it can be a column of the data tables
// and be read back with QFETCH.
Q_DECLARE_METATYPE(FileReader)

namespace {

// A measurement file as a profiling tool writes it: its own file identifier, then keywords.
const QByteArray cTi3 =
    "CTI3   \n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\n"
    "ORIGINATOR \"Argyll target\"\nCREATED \"Mon Dec 14 00:00:00 2026\"\n"
    "KEYWORD \"DEVICE_CLASS\"\nDEVICE_CLASS \"OUTPUT\"\nKEYWORD \"COLOR_REP\"\nCOLOR_REP \"RGB_XYZ\"\n\n"
    "NUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z \n"
    "END_DATA_FORMAT\n\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 100.00 100.00 100.00 95.05 100.00 108.90 \n"
    "2 0.0000 0.0000 0.0000 0.4000 0.4000 0.4000 \nEND_DATA\n";

// A classic little-endian TIFF header whose first directory holds the one entry given.
QByteArray tiffWithEntry(quint16 tag, quint16 type, quint32 value)
{
    // The last four header bytes give the offset of the first directory, 8, right after the
    // header; kindByContent rewrites them to move the directory further in.
    QByteArray bytes("II*\0\x08\0\0\0", 8);
    // Two bytes of entry count, one 12-byte entry, then four bytes of next-directory offset left
    // at zero, so the chain ends after this one directory.
    QByteArray entry(2 + 12 + 4, '\0');
    qToLittleEndian<quint16>(1, entry.data());
    qToLittleEndian<quint16>(tag, entry.data() + 2);
    qToLittleEndian<quint16>(type, entry.data() + 4);
    // Type 1 is given a count of four items and every other type a count of one; for example type
    // 3 with value 16 gets count 1.
    qToLittleEndian<quint32>(type == 1 ? 4 : 1, entry.data() + 6);
    qToLittleEndian<quint32>(value, entry.data() + 10);
    // Zero padding brings the result to 8 + 18 + 64 = 90 bytes.
    return bytes + entry + QByteArray(64, '\0');
}

} // namespace

class TestFileKinds : public QObject
{
    Q_OBJECT

private slots:
    // _dir is made once and shared by all slots, so a folder that could not be created stops the
    // run here instead of failing in every row.
    void initTestCase() { QVERIFY(_dir.isValid()); }
    void routingBySuffix_data();
    void routingBySuffix();
    void suffixListsAsTheyAreKnown();
    void storedImageKinds();
    void measurementText_data();
    void measurementText();
    void readerOfAFile_data();
    void readerOfAFile();
    void kindByContent_data();
    void kindByContent();
    void cameraRawItself_data();
    void cameraRawItself();

private:
    // Shared by every slot, so a row that needs a path to be absent must use a name that no other
    // row writes.
    QTemporaryDir _dir;
};

// Each row gives a path, the lowercase last suffix expected from it, and the reader and gate
// chosen from the name alone. Case is lowered first, so /p/a.TIFF gives tiff. A suffix no format
// knows, or no suffix at all, falls to CameraRaw with the gate set.
void TestFileKinds::routingBySuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<FileReader>("reader");
    QTest::addColumn<bool>("rawGate");
    using R = FileReader;
    QTest::newRow("hyperspectral, capitals") << "/p/cube.HDR"
                                             << "hdr" << R::Hyperspectral << true;
    QTest::newRow("pdf") << "/p/proof.pdf"
                         << "pdf" << R::PdfSeparations << true;
    QTest::newRow("tagged spectral") << "/p/scan.aix"
                                     << "aix" << R::TaggedSpectral << false;
    QTest::newRow("swatch") << "/p/colours.ase"
                            << "ase" << R::Swatch << false;
    QTest::newRow("bmp") << "/p/a.bmp"
                         << "bmp" << R::ByFirstBytes << false;
    QTest::newRow("jpg, capitals") << "/p/a.JPG"
                                   << "jpg" << R::ByFirstBytes << false;
    QTest::newRow("jpeg") << "/p/a.jpeg"
                          << "jpeg" << R::ByFirstBytes << false;
    QTest::newRow("png") << "/p/a.png"
                         << "png" << R::ByFirstBytes << false;
    QTest::newRow("tif") << "/p/a.tif"
                         << "tif" << R::ByFirstBytes << false;
    QTest::newRow("tiff, capitals") << "/p/a.TIFF"
                                    << "tiff" << R::ByFirstBytes << false;
    QTest::newRow("measurement text") << "/p/chart.txt"
                                      << "txt" << R::MeasurementChart << true;
    QTest::newRow("measurement cie") << "/p/chart.CIE"
                                     << "cie" << R::MeasurementChart << true;
    QTest::newRow("chart description") << "/p/chart.qtx"
                                       << "qtx" << R::ChartDescription << true;
    QTest::newRow("camera raw") << "/p/photo.NEF"
                                << "nef" << R::CameraRaw << true;
    QTest::newRow("measurement suffix of another tool") << "/p/chart.ti3"
                                                        << "ti3" << R::CameraRaw << true;
    // Only the text after the last dot counts: a.tif.gz gives gz, not tif, so it is no TIFF.
    QTest::newRow("last suffix counts") << "/p/a.tif.gz"
                                        << "gz" << R::CameraRaw << true;
    QTest::newRow("no dot") << "/p/picture"
                            << "" << R::CameraRaw << true;
    // The dot in the folder name is ignored; only the file name is searched for a suffix.
    QTest::newRow("dot only in the folder") << "/p.png/picture"
                                            << "" << R::CameraRaw << true;
    // A name that is nothing but a suffix still has one: .png gives png.
    QTest::newRow("hidden file named like a suffix") << "/p/.png"
                                                     << "png" << R::ByFirstBytes << false;
    // A trailing dot leaves an empty suffix, which is handled like no suffix.
    QTest::newRow("dot at the end") << "/p/picture."
                                    << "" << R::CameraRaw << true;
}

void TestFileKinds::routingBySuffix()
{
    QFETCH(QString, path);
    QFETCH(QString, suffix);
    QFETCH(FileReader, reader);
    QFETCH(bool, rawGate);
    // The suffix and the kind are checked apart, so a failing row shows which of the two steps
    // differs.
    QCOMPARE(FileKinds::suffixOf(path), suffix);
    const FileKind kind = FileKinds::bySuffix(path);
    QCOMPARE(kind.reader, reader);
    QCOMPARE(kind.rawGate, rawGate);
}

void TestFileKinds::suffixListsAsTheyAreKnown()
{
    // The lists the raw-decoding gate and the camera raws are defined by, word for word, as the
    // rows of the table give them.
    QStringList withoutGate, pictures;
    // Each format's suffixes are one space-separated Latin-1 string. Splitting and sorting them
    // makes the comparison independent of the table's order.
    for (const ImageFormat& format : FileKinds::formats()) {
        const QStringList suffixes = QString::fromLatin1(format.suffixes).split(QLatin1Char(' '));
        if (!format.kind.rawGate)
            withoutGate << suffixes;
        if (!format.kind.isCameraRaw())
            pictures << suffixes;
    }
    withoutGate.sort();
    pictures.sort();
    // Exactly these eight suffixes skip the raw-decoding gate. Adding a format without the gate
    // changes this string and fails here.
    QCOMPARE(withoutGate.join(QLatin1Char(' ')), QStringLiteral("aix ase bmp jpeg jpg png tif tiff"));
    // Measurement files and PDF documents are pictures of their values, never camera raws.
    QCOMPARE(pictures.join(QLatin1Char(' ')), QStringLiteral("aix ase bmp cie hdr jpeg jpg pdf png qtx tif tiff txt"));
}

// Each enumerator is compared as an int, so reordering or inserting one fails here.
void TestFileKinds::storedImageKinds()
{
    // The numbers are what images have always carried: they must not move.
    QCOMPARE(int(ImageKind::None), 0);
    QCOMPARE(int(ImageKind::Rgb), 1);
    QCOMPARE(int(ImageKind::Separated), 2);
    QCOMPARE(int(ImageKind::Lab), 3);
    QCOMPARE(int(ImageKind::Spectral), 4);
    QCOMPARE(int(ImageKind::Separations), 5);
    QCOMPARE(int(ImageKind::OtherTiff), 6);
    QCOMPARE(int(ImageKind::CameraMono), 7);
    QCOMPARE(int(ImageKind::Grey), 8);
}

// An identifier counts only as the first word, after any byte-order mark, blank lines or leading
// spaces. A keyword counts on any line it starts, indented or not. Line ends may be LF, CRLF or a
// lone CR.
void TestFileKinds::measurementText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("measurement");
    QTest::newRow("CGATS.17 header") << QByteArray("CGATS.17\nORIGINATOR \"x\"\n") << true;
    QTest::newRow("another tool's identifier and keywords") << cTi3 << true;
    QTest::newRow("IT8 identifier, data format")
        << QByteArray("IT8.7/2\nBEGIN_DATA_FORMAT\nSAMPLE_ID\n") << true;
    QTest::newRow("the program's own reference file")
        << QByteArray(
               "Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\nPATCHES 2\n\nBEGIN_DATA_FORMAT\n")
        << true;
    QTest::newRow("Windows line ends and a byte-order mark")
        << QByteArray("\xEF\xBB\xBFIT8.7/1\r\n\r\nNUMBER_OF_FIELDS 4\r\n") << true;
    // A measurement file's first word after a byte-order mark and blank lines, as an editor may
    // save a copy: the measurement reader reads it there too.
    QTest::newRow("CGATS after a byte-order mark and blank lines")
        << QByteArray("\xEF\xBB\xBF\r\n\n  CGATS.17\nORIGINATOR \"x\"\n") << true;
    QTest::newRow("CGATS after blank lines") << QByteArray("\n\t\nCGATS.17\nORIGINATOR \"x\"\n") << true;
    // The line of words makes the identifier no longer the first word, so the text is rejected
    // even though only a byte-order mark came before it.
    QTest::newRow("CGATS after a line of words") << QByteArray("\xEF\xBB\xBFNotes\r\nCGATS.17\n") << false;
    QTest::newRow("old Macintosh line ends") << QByteArray("Chart\rNUMBER_OF_SETS 24\r") << true;
    QTest::newRow("indented keyword") << QByteArray("Chart\n   BEGIN_DATA\n") << true;
    // A keyword counts only at the start of a line, not inside a sentence.
    QTest::newRow("keyword inside a sentence")
        << QByteArray("Notes\nThe file lacks a BEGIN_DATA_FORMAT line.\n") << false;
    QTest::newRow("CGATS not on the first line") << QByteArray("Notes\nCGATS.17\n") << false;
    QTest::newRow("plain text") << QByteArray("Shopping list\nmilk\n") << false;
    // Empty input is never measurement text.
    QTest::newRow("empty") << QByteArray() << false;
    // The binary header makes the whole text fail, although the keyword line alone would pass.
    QTest::newRow("binary with a keyword") << (QByteArray("II*\0\x08\0\0\0", 8) + "\nBEGIN_DATA\n") << false;
}

void TestFileKinds::measurementText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, measurement);
    QCOMPARE(FileKinds::isMeasurementText(text), measurement);
}

// readerOf judges an existing path by both name and content. Measurement text wins over a tif
// suffix and over a missing suffix, and a txt name keeps MeasurementChart whatever the file holds.
// A ti3 name with other text, a folder, or a missing path falls to CameraRaw.
void TestFileKinds::readerOfAFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // "<folder>" makes a folder of that name
    QTest::addColumn<FileReader>("reader");
    using R = FileReader;
    // The same measurement content under five suffixes and under none; each row name is also the
    // file name.
    for (const char* name : {"chart.ti3", "chart.ti1", "chart.it8", "chart.cgats", "chart.TXT", "chart"})
        QTest::newRow(name) << QString::fromLatin1(name) << cTi3 << R::MeasurementChart;
    QTest::newRow("measurement text named tif") << "chart.tif" << cTi3 << R::MeasurementChart;
    QTest::newRow("text named tif") << "note.tif" << QByteArray("not an image\n") << R::ByFirstBytes;
    QTest::newRow("text named txt") << "note.txt" << QByteArray("not a chart\n") << R::MeasurementChart;
    QTest::newRow("text named ti3") << "note.ti3" << QByteArray("not a chart\n") << R::CameraRaw;
    QTest::newRow("folder named like a chart") << "folder.ti3" << QByteArray("<folder>") << R::CameraRaw;
    // Empty content writes nothing, so this path does not exist.
    QTest::newRow("missing file") << "missing.ti3" << QByteArray() << R::CameraRaw;
}

void TestFileKinds::readerOfAFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(FileReader, reader);
    const QString path = _dir.filePath(name);
    // The folder marker is checked before writing, so it never ends up as file content.
    if (content == "<folder>")
        QVERIFY(QDir().mkpath(path));
    else if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    QCOMPARE(FileKinds::readerOf(path), reader);
}

// FileKinds::of decides by suffix first and content second. A camera raw suffix or a picture
// suffix decides alone, while an unknown or missing suffix lets each reader's sniff look at the
// first bytes. TIFF content is split: a DNG or a first image marked as a preview goes to the raw
// decoder, and a plain TIFF or a page goes to the TIFF reader.
void TestFileKinds::kindByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // "<folder>" makes a folder of that name
    QTest::addColumn<FileReader>("reader");
    QTest::addColumn<bool>("rawGate");
    using R = FileReader;
    const QByteArray jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0DIHDR", 16) + QByteArray(17, '\0');
    // A one-entry TIFF that the rows expect to stay with the TIFF reader as a plain picture.
    const QByteArray tiff = tiffWithEntry(256, 3, 16);
    const QByteArray text("This is a text file and no picture at all.\n");
    QTest::newRow("JPEG without a suffix") << "noext" << jpeg << R::ByFirstBytes << false;
    // The trailing dot leaves no suffix, so the content decides.
    QTest::newRow("TIFF named with a dot at the end") << "scan." << tiff << R::ByFirstBytes << false;
    QTest::newRow("big-endian TIFF, unknown suffix")
        << "scan.dat" << QByteArray("MM\0*\0\0\0\x08\0\0\0\0\0\0\0\0", 16) << R::ByFirstBytes << false;
    QTest::newRow("BigTIFF, unknown suffix") << "big.tf8" << QByteArray("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16)
                                             << R::ByFirstBytes << false;
    QTest::newRow("PNG with an unknown suffix") << "picture.bin" << png << R::ByFirstBytes << false;
    QTest::newRow("PDF with an unknown suffix") << "proof.dat" << QByteArray("%PDF-1.7\n%\xE2\xE3\n1 0 obj\n")
                                                << R::PdfSeparations << true;
    // Every reader's sniff is asked, those of files that are no pictures too.
    const QByteArray bmp = QByteArray("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18) + QByteArray(52, '\0');
    QTest::newRow("BMP without a suffix") << "bitmap" << bmp << R::ByFirstBytes << false;
    // The BMP bytes, not the dib name, are expected to pick the reader.
    QTest::newRow("BMP named .dib") << "bitmap.dib" << bmp << R::ByFirstBytes << false;
    QTest::newRow("swatch without a suffix") << "colours" << QByteArray("ASEF\0\x01\0\0\0\0\0\0", 12) << R::Swatch
                                             << false;
    QTest::newRow("tagged spectral without a suffix")
        << "scan" << QByteArray("AIX \0\0\0\x01\0\0\0\0", 12) << R::TaggedSpectral << false;
    QTest::newRow("hyperspectral header without a suffix")
        << "cube" << QByteArray("ENVI\nsamples = 2\nlines = 2\n") << R::Hyperspectral << true;
    // Content that no sniff recognises falls to CameraRaw with the gate, just as an unknown suffix
    // does.
    QTest::newRow("text without a suffix") << "notes" << text << R::CameraRaw << true;
    QTest::newRow("text with an unknown suffix") << "notes.xyz" << text << R::CameraRaw << true;
    // TIFF files that hold camera raw data go to the raw decoder, not the TIFF reader.
    QTest::newRow("DNG without a suffix") << "photo" << tiffWithEntry(50706, 1, 0x00000401) << R::CameraRaw << true;
    QTest::newRow("TIFF whose first image is a preview")
        << "photo2" << tiffWithEntry(254, 4, 1) << R::CameraRaw << true;
    QTest::newRow("TIFF whose first image is a page") << "page" << tiffWithEntry(254, 4, 2) << R::ByFirstBytes << false;
    QTest::newRow("Canon raw header") << "img" << QByteArray("II*\0\x10\0\0\0CR\x02\0\0\0\0\0", 16)
                                      << R::CameraRaw << true;
    QTest::newRow("raw header that is no TIFF") << "olympus" << QByteArray("IIRO\x08\0\0\0\0\0\0\0\0\0\0\0", 16)
                                                << R::CameraRaw << true;
    QTest::newRow("Panasonic raw header") << "panasonic" << QByteArray("IIU\0\x08\0\0\0\0\0\0\0\0\0\0\0", 16)
                                          << R::CameraRaw << true;
    // The first directory of a DNG lies past the bytes a sniff is given: the file itself is read.
    QByteArray farDng = tiffWithEntry(50706, 1, 0x00000401);
    // The directory offset becomes 200, and 192 zero bytes go after the 8-byte header, so the
    // entry starts again at 8 + 192 = 200.
    qToLittleEndian<quint32>(200, farDng.data() + 4);
    farDng = farDng.left(8) + QByteArray(192, '\0') + farDng.mid(8);
    QTest::newRow("DNG whose directory lies far in") << "far" << farDng << R::CameraRaw << true;
    // A camera raw suffix decides whatever the content; so does a picture suffix.
    QTest::newRow("JPEG named like a camera raw") << "photo.NEF" << jpeg << R::CameraRaw << true;
    // The picture suffix decides before any content is read, so text named tif still goes to
    // ByFirstBytes.
    QTest::newRow("text named tif") << "note.tif" << text << R::ByFirstBytes << false;
    QTest::newRow("folder without a suffix") << "folder" << QByteArray("<folder>") << R::CameraRaw << true;
    QTest::newRow("missing file without a suffix") << "missing" << QByteArray() << R::CameraRaw << true;
    // Five bytes of a JPEG are too few for its sniff to accept, so the file counts as unknown.
    QTest::newRow("JPEG of 5 bytes without a suffix") << "short" << jpeg.left(5) << R::CameraRaw << true;
}

void TestFileKinds::kindByContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(FileReader, reader);
    QFETCH(bool, rawGate);
    const QString path = _dir.filePath(name);
    if (content == "<folder>")
        QVERIFY(QDir().mkpath(path));
    else if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    const FileKind kind = FileKinds::of(path);
    QCOMPARE(kind.reader, reader);
    QCOMPARE(kind.rawGate, rawGate);
    // For every row, readerOf must agree with the reader inside the kind that of returns.
    QCOMPARE(FileKinds::readerOf(path), reader);
}

// Each row checks isCameraRaw against rawGate. In these rows every camera raw also takes the gate,
// but PDF, hyperspectral, measurement and chart files take the gate without being camera raws, and
// a TIFF picture takes neither.
void TestFileKinds::cameraRawItself_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("cameraRaw");
    QTest::addColumn<bool>("rawGate");
    // The raw-decoding gate and the camera raw are two questions: what takes the gate need not be
    // a camera raw that the raw decoder turns upright.
    QTest::newRow("camera raw by name") << "photo.NEF" << QByteArray("II*\0\x08\0\0\0", 8) << true << true;
    QTest::newRow("DNG without a suffix") << "dng" << tiffWithEntry(50706, 1, 0x00000401) << true << true;
    // Forty bytes that no sniff knows count as a camera raw.
    QTest::newRow("unknown bytes without a suffix") << "unknown" << QByteArray(40, 'x') << true << true;
    QTest::newRow("PDF") << "proof.pdf" << QByteArray("%PDF-1.7\n%\xE2\xE3\n1 0 obj\n") << false << true;
    QTest::newRow("hyperspectral") << "cube.hdr" << QByteArray("ENVI\nsamples = 2\n") << false << true;
    QTest::newRow("measurement text") << "chart.txt" << cTi3 << false << true;
    QTest::newRow("chart description") << "chart.qtx" << QByteArray("chart\n") << false << true;
    QTest::newRow("TIFF picture") << "scan.tif" << tiffWithEntry(256, 3, 16) << false << false;
}

void TestFileKinds::cameraRawItself()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, cameraRaw);
    QFETCH(bool, rawGate);
    // The prefix keeps these files apart from files that earlier slots left in the shared folder,
    // such as kindByContent's photo.NEF.
    const QString path = _dir.filePath(QStringLiteral("itself-") + name);
    QVERIFY(writeFile(path, content));
    const FileKind kind = FileKinds::of(path);
    QCOMPARE(kind.isCameraRaw(), cameraRaw);
    QCOMPARE(kind.rawGate, rawGate);
}

// No application object is created; the slots only read and write files.
QTEST_APPLESS_MAIN(TestFileKinds)
#include "tst_filekinds.moc"
