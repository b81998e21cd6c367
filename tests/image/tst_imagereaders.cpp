#include "BinaryFixtures.h"
#include "TestDng.h"
#include "TestFiles.h"
#include "TestJpeg.h"
#include "TestTiff.h"
#include "image/core/FileKinds.h"
#include "image/core/Image.h"
#include "tests/support/LcmsProfiles.h"
#include "image/core/ImageReader.h"

#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <lcms2.h>
#include <png.h>

// The readers as the table of file kinds registers them: which first bytes each claims, which
// reader a file is routed to, and that a header read without the pixels says what the whole
// load gives.
class TestImageReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sniffClaimsItsOwnFormatOnly_data();
    void sniffClaimsItsOwnFormatOnly();
    void headerAgreesWithTheLoad_data();
    void headerAgreesWithTheLoad();
    void tableRoutesEachFile_data();
    void tableRoutesEachFile();
    void damagedHeaderGivesTheLoadsReason_data();
    void damagedHeaderGivesTheLoadsReason();
    // Last: it adds a format to the table.
    void registeredFormatIsRoutedByItsSniff();

private:
    QString path(const QString& name) const { return _dir.filePath(name); }
    // Writes the fixture of a registered reader, named so; empty when it cannot be made.
    QString fixture(const QString& reader);
    static QString readerName(const ImageReader& reader);

    QTemporaryDir _dir;
    QByteArray _profile;
};

namespace {

QByteArray srgbProfile()
{
    return lcmsprofiles::toBytes(cmsCreate_sRGBProfile());
}

// An 8-bit RGB PNG with the profile in its iCCP chunk.
bool writePngWithProfile(const QString& path, int width, int height, const QByteArray& icc)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(size_t(width) * 3);
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_iCCP(png, info, "test", PNG_COMPRESSION_TYPE_BASE, reinterpret_cast<png_const_bytep>(icc.constData()),
                     png_uint_32(icc.size()));
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = png_byte(i * 7 + size_t(y) * 31);
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

// A format no program reads, for the table's registration: a RIFF container (as WebP is) whose
// form type "TSTF" at bytes 8 to 11 marks it, then a width and a height byte and that many
// 8-bit RGB pixels.
class TestFormatReader : public WholeImageReader
{
public:
    bool sniff(const QByteArray& head) const override
    {
        return head.startsWith("RIFF") && head.mid(8, 4) == "TSTF";
    }

protected:
    bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) override
    {
        const QByteArray bytes = readFile(path);
        if (bytes.size() < 14 || !sniff(bytes))
            return fail(QStringLiteral("not a test format file"));
        const uint width = uchar(bytes.at(12)), height = uchar(bytes.at(13));
        if (width == 0 || height == 0 || quint64(bytes.size() - 14) != quint64(width) * height * 3)
            return fail(QStringLiteral("a test format file of another size"));
        header.kind = ImageKind::Rgb;
        pixels.allocate(width, height, 3, 8);
        if (pixels.getSampleType() == 0)
            return fail(QStringLiteral("no memory"));
        for (uint y = 0; y < height; ++y)
            std::memcpy(pixels.getRow8(y), bytes.constData() + 14 + y * width * 3, width * 3);
        return true;
    }
};

std::unique_ptr<ImageReader> makeTestFormatReader()
{
    return std::make_unique<TestFormatReader>();
}

// A file of the test format, 2 x 1 pixels.
QByteArray testFormatFile(const char* formType = "TSTF")
{
    QByteArray bytes("RIFF\x0e\0\0\0", 8);
    bytes += QByteArray(formType, 4);
    bytes += QByteArray("\x02\x01\x0a\x14\x1e\x28\x32\x3c", 8);
    return bytes;
}

const QStringList& registeredNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const RegisteredReader& reader : FileKinds::registeredReaders())
            list << QString::fromLatin1(reader.name);
        return list;
    }();
    return names;
}

} // namespace

void TestImageReaders::initTestCase()
{
    QVERIFY(_dir.isValid());
    _profile = srgbProfile();
    QVERIFY(!_profile.isEmpty());
    // Every format the program opens is registered once.
    QCOMPARE(registeredNames(), QStringList({"TIFF", "JPEG", "PNG", "picture", "hyperspectral", "PDF",
                                             "tagged spectral", "swatch", "camera raw"}));
}

QString TestImageReaders::fixture(const QString& reader)
{
    if (reader == QLatin1String("TIFF")) {
        TestTiff tiff;
        tiff.icc = _profile;
        tiff.width = 6;
        tiff.height = 5;
        const QString file = path(QStringLiteral("fixture.tif"));
        return tiff.write(file) ? file : QString();
    }
    if (reader == QLatin1String("JPEG")) {
        const QString file = path(QStringLiteral("fixture.jpg"));
        return writeFile(file, writeRgbJpeg(16, 8, busyPicture(16, 8), {}, _profile)) ? file : QString();
    }
    if (reader == QLatin1String("PNG")) {
        const QString file = path(QStringLiteral("fixture.png"));
        return writePngWithProfile(file, 7, 3, _profile) ? file : QString();
    }
    if (reader == QLatin1String("picture")) {
        QImage picture(5, 4, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        const QString file = path(QStringLiteral("fixture.bmp"));
        return picture.save(file, "BMP") ? file : QString();
    }
    if (reader == QLatin1String("hyperspectral"))
        return Envi().write(path(QStringLiteral("fixture")));
    if (reader == QLatin1String("PDF")) {
        const QString file = path(QStringLiteral("fixture.pdf"));
        return writeFile(file, pdfDocument(true)) ? file : QString();
    }
    if (reader == QLatin1String("tagged spectral")) {
        const QString file = path(QStringLiteral("fixture.aix"));
        return writeFile(file, Aix().bytes()) ? file : QString();
    }
    if (reader == QLatin1String("swatch")) {
        const QString file = path(QStringLiteral("fixture.ase"));
        return writeFile(file, aseFile(labSwatches(5))) ? file : QString();
    }
    if (reader == QLatin1String("camera raw")) {
        const QString file = path(QStringLiteral("fixture.dng"));
        return writeTestDng(file, 64, 48) ? file : QString();
    }
    return QString();
}

QString TestImageReaders::readerName(const ImageReader& reader)
{
    for (const RegisteredReader& registered : FileKinds::registeredReaders()) {
        const std::unique_ptr<ImageReader> made = registered.make();
        const ImageReader& one = *made;
        if (typeid(one) == typeid(reader))
            return QString::fromLatin1(registered.name);
    }
    return QString();
}

void TestImageReaders::sniffClaimsItsOwnFormatOnly_data()
{
    QTest::addColumn<QString>("format");
    // The readers whose sniff claims the fixture's first bytes.
    QTest::addColumn<QStringList>("claimedBy");
    QTest::newRow("TIFF") << "TIFF" << QStringList{"TIFF"};
    QTest::newRow("JPEG") << "JPEG" << QStringList{"JPEG"};
    QTest::newRow("PNG") << "PNG" << QStringList{"PNG"};
    QTest::newRow("BMP") << "picture" << QStringList{"picture"};
    QTest::newRow("hyperspectral") << "hyperspectral" << QStringList{"hyperspectral"};
    QTest::newRow("PDF") << "PDF" << QStringList{"PDF"};
    QTest::newRow("tagged spectral") << "tagged spectral" << QStringList{"tagged spectral"};
    QTest::newRow("swatch") << "swatch" << QStringList{"swatch"};
    // A DNG is a TIFF by its bytes; its name sends it to LibRaw, which claims no bytes.
    QTest::newRow("camera raw") << "camera raw" << QStringList{"TIFF"};
}

void TestImageReaders::sniffClaimsItsOwnFormatOnly()
{
    QFETCH(QString, format);
    QFETCH(QStringList, claimedBy);
    const QString file = fixture(format);
    QVERIFY2(!file.isEmpty(), "the fixture could not be written");
    const QByteArray head = FileKinds::headOf(file);
    QCOMPARE(head.size(), ImageReader::cHeadBytes);
    for (const RegisteredReader& registered : FileKinds::registeredReaders()) {
        const QString name = QString::fromLatin1(registered.name);
        QVERIFY2(registered.make()->sniff(head) == claimedBy.contains(name),
                 qPrintable(QStringLiteral("the %1 reader's sniff").arg(name)));
    }
}

void TestImageReaders::headerAgreesWithTheLoad_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("streams");
    QTest::addColumn<bool>("profile");
    QTest::newRow("TIFF") << "TIFF" << true << true;
    QTest::newRow("JPEG") << "JPEG" << true << true;
    QTest::newRow("PNG") << "PNG" << false << true;
    QTest::newRow("BMP") << "picture" << false << false;
    QTest::newRow("hyperspectral") << "hyperspectral" << false << false;
    QTest::newRow("PDF") << "PDF" << false << false;
    QTest::newRow("tagged spectral") << "tagged spectral" << false << false;
    QTest::newRow("swatch") << "swatch" << false << false;
    QTest::newRow("camera raw") << "camera raw" << false << false;
}

void TestImageReaders::headerAgreesWithTheLoad()
{
    QFETCH(QString, format);
    QFETCH(bool, streams);
    QFETCH(bool, profile);
    if (format == QLatin1String("PDF") && QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        QSKIP("Ghostscript (gs) is not on the PATH");
    const QString file = fixture(format);
    QVERIFY2(!file.isEmpty(), "the fixture could not be written");

    Image image;
    QCOMPARE(image.loadImage(file), int(Image::cLoadOk));
    const ImageHeader loaded = image.header();
    QVERIFY(loaded.width > 0 && loaded.height > 0 && loaded.channels > 0);
    QCOMPARE(loaded.iccProfile, profile ? _profile : QByteArray());

    const std::unique_ptr<ImageReader> reader = FileKinds::imageReader(file);
    QVERIFY(reader);
    QCOMPARE(readerName(*reader), format);
    ImageHeader header;
    QVERIFY2(reader->header(file, header), qPrintable(reader->why()));
    QVERIFY(reader->why().isEmpty());
    QCOMPARE(header.width, loaded.width);
    QCOMPARE(header.height, loaded.height);
    QCOMPARE(header.channels, loaded.channels);
    QCOMPARE(header.bitsPerSample, loaded.bitsPerSample);
    QCOMPARE(header.kind, loaded.kind);
    QCOMPARE(header.channelNames, loaded.channelNames);
    QCOMPARE(header.iccProfile, loaded.iccProfile);
    QVERIFY(header.declared == loaded.declared);
    QCOMPARE(header.placement.xResolution, loaded.placement.xResolution);
    QCOMPARE(header.placement.yResolution, loaded.placement.yResolution);
    QCOMPARE(header.placement.resolutionUnit, loaded.placement.resolutionUnit);
    QCOMPARE(header.placement.orientation, loaded.placement.orientation);
    QCOMPARE(header.transferFunction.count(), loaded.transferFunction.count());
    QCOMPARE(header.cameraRaw, loaded.cameraRaw);

    // A format that streams gives the same header with its rows, and rows of the loaded shape.
    ImageHeader withRows;
    const std::unique_ptr<ImageRows> rows = reader->rows(file, withRows);
    QCOMPARE(bool(rows), streams);
    if (!rows)
        return;
    QCOMPARE(rows->width(), loaded.width);
    QCOMPARE(rows->height(), loaded.height);
    QCOMPARE(rows->channels(), loaded.channels);
    QCOMPARE(rows->bitsPerSample(), loaded.bitsPerSample);
    QCOMPARE(withRows.kind, loaded.kind);
    QCOMPARE(withRows.iccProfile, loaded.iccProfile);
    QByteArray pixels(int(quint64(rows->width()) * quint64(rows->channels()) * quint64(rows->bitsPerSample() / 8) *
                          rows->height()),
                      '\0');
    QVERIFY(rows->read(rows->height(), reinterpret_cast<uchar*>(pixels.data())));
    QVERIFY(rows->readToEnd());
    QCOMPARE(pixels, QByteArray(reinterpret_cast<const char*>(image.pixels().getRow8(0)), pixels.size()));
}

void TestImageReaders::tableRoutesEachFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("reader");
    for (const QString& format : registeredNames())
        QTest::newRow(qPrintable(format)) << QString() << format << format;
    // The first bytes choose among the pictures, whatever their name says.
    QTest::newRow("JPEG named .tif") << "jpeg.tif" << "JPEG" << "JPEG";
    QTest::newRow("PNG without a suffix") << "png" << "PNG" << "PNG";
    QTest::newRow("TIFF named .bmp") << "tiff.bmp" << "TIFF" << "TIFF";
    // A TIFF under a camera raw name goes to LibRaw, as raw formats built on TIFF do.
    QTest::newRow("TIFF named .nef") << "tiff.nef" << "TIFF" << "camera raw";
    // Without a suffix, or with one no row names, every reader's sniff is asked.
    QTest::newRow("BMP without a suffix") << "bitmap" << "picture" << "picture";
    QTest::newRow("BMP named .dib") << "bitmap.dib" << "picture" << "picture";
    QTest::newRow("swatch without a suffix") << "swatches" << "swatch" << "swatch";
    QTest::newRow("tagged spectral without a suffix") << "spectral" << "tagged spectral" << "tagged spectral";
    QTest::newRow("TIFF named .dat") << "tiff.dat" << "TIFF" << "TIFF";
    // A DNG without its name is still a camera raw, not a TIFF picture.
    QTest::newRow("DNG without a suffix") << "photo" << "camera raw" << "camera raw";
    // Bytes no picture reader claims are left to Qt's plug-ins.
    QTest::newRow("swatch named .png") << "swatch.png" << "swatch" << "picture";
}

void TestImageReaders::tableRoutesEachFile()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, reader);
    if (format == QLatin1String("PDF") && QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        QSKIP("Ghostscript (gs) is not on the PATH");
    QString file = fixture(format);
    QVERIFY2(!file.isEmpty(), "the fixture could not be written");
    if (!name.isEmpty()) {
        const QString renamed = path(name);
        QFile::remove(renamed);
        QVERIFY(QFile::copy(file, renamed));
        file = renamed;
    }
    QString why;
    const std::unique_ptr<ImageReader> chosen = FileKinds::imageReader(file, &why);
    QVERIFY2(chosen, qPrintable(why));
    QCOMPARE(readerName(*chosen), reader);
    // A file its own reader is chosen for opens under that name.
    if (!name.isEmpty() && reader == format) {
        Image image;
        QVERIFY2(image.loadImage(file) == Image::cLoadOk, qPrintable(image.lastError()));
    }
}

void TestImageReaders::damagedHeaderGivesTheLoadsReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // A hyperspectral header's data file, where the row has one.
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("TIFF whose directory lies past its end")
        << "cut.tif" << QByteArray("II*\0\x40\0\0\0\0\0\0\0", 12) << QByteArray();
    QTest::newRow("PNG cut in its header") << "cut.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18) << QByteArray();
    QTest::newRow("JPEG of no known marker") << "bad.jpg" << QByteArray("\xff\xd8\xff\x01\0\0\0\0\0\0\0\0", 12) << QByteArray();
    // The header is read without the data, but the data file beside it is still checked.
    QTest::newRow("hyperspectral header without its data file") << "lone.hdr" << Envi().header() << QByteArray();
    Envi tall;
    tall.height = 1000;
    QTest::newRow("hyperspectral header over a short data file") << "short.hdr" << tall.header() << Envi().data();
}

void TestImageReaders::damagedHeaderGivesTheLoadsReason()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, data);
    const QString file = path(name);
    QVERIFY(writeFile(file, bytes));
    if (!data.isEmpty())
        QVERIFY(writeFile(QString(file).replace(QLatin1String(".hdr"), QLatin1String(".raw")), data));
    Image image;
    QCOMPARE(image.loadImage(file), int(Image::cLoadFailed));
    const std::unique_ptr<ImageReader> reader = FileKinds::imageReader(file);
    QVERIFY(reader);
    ImageHeader header;
    QVERIFY(!reader->header(file, header));
    QVERIFY(!reader->why().isEmpty());
    QCOMPARE(reader->why(), image.lastError());
    // Neither is the whole load through the reader reported as a success.
    ImageHeader againHeader;
    RawImage againPixels;
    QVERIFY(!reader->read(file, againHeader, againPixels));
    QCOMPARE(againPixels.getSampleType(), 0);
    QCOMPARE(reader->why(), image.lastError());
}

void TestImageReaders::registeredFormatIsRoutedByItsSniff()
{
    // A new format is its reader and one row: named by its suffix, or found by its mark, which
    // lies past the tenth byte, for a name without a suffix or with one no row names.
    FileKinds::registerFormat({{"test format", makeTestFormatReader}, "tstf", {FileReader::ByFirstBytes, false},
                               nullptr});
    QCOMPARE(int(FileKinds::registeredReaders().size()), registeredNames().size() + 1);
    QCOMPARE(FileKinds::registeredReaders().back().name, "test format");

    for (const char* name : {"sample", "sample.tstf", "sample.bin"}) {
        const QString file = path(QString::fromLatin1(name));
        QVERIFY(writeFile(file, testFormatFile()));
        const FileKind kind = FileKinds::of(file);
        QCOMPARE(kind.reader, FileReader::ByFirstBytes);
        QVERIFY2(!kind.rawGate && !kind.isCameraRaw(), name);
        const std::unique_ptr<ImageReader> chosen = FileKinds::imageReader(file);
        QVERIFY(chosen);
        QCOMPARE(readerName(*chosen), QStringLiteral("test format"));
        Image image;
        QCOMPARE(image.loadImage(file), int(Image::cLoadOk));
        QCOMPARE(image.header().width, 2u);
        QCOMPARE(image.header().height, 1u);
        QCOMPARE(image.pixels().getRow8(0)[5], uchar(0x3c));
    }

    // Another RIFF form is not the test format's: without a suffix, it is left to the raw decoder.
    const QString wave = path(QStringLiteral("sound"));
    QVERIFY(writeFile(wave, testFormatFile("WAVE")));
    QVERIFY(FileKinds::of(wave).isCameraRaw());
    // Named as the test format, it goes to the picture readers, none of which claims it.
    const QString named = path(QStringLiteral("sound.tstf"));
    QVERIFY(writeFile(named, testFormatFile("WAVE")));
    const std::unique_ptr<ImageReader> fallback = FileKinds::imageReader(named);
    QVERIFY(fallback);
    QCOMPARE(readerName(*fallback), QStringLiteral("picture"));
}

QTEST_GUILESS_MAIN(TestImageReaders)
#include "tst_imagereaders.moc"
