// The export and the hot folder convert a file's pixels from what it declares.

#include "FileProfileFixtures.h"

// Checks that two paths convert a file's pixels from the colour space it declares: the tab's
// export into CIELab, and the hot folder into an Adobe RGB output profile. Each data function
// builds rows of a file name, the file's bytes and the profile bytes the file should be read
// through. An empty reference marks a file that declares nothing. Each test writes the file, runs
// the conversion and compares the first written pixel with the source colour converted through the
// reference. Rows use m_adobe and m_srgb, so setUpProfiles runs in initTestCase, before any data
// function.
static FreshHome freshHome;

class TestFileProfileConverted : public FileProfileTest
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpProfiles(); }
    void exportConvertsThroughIt_data();
    void exportConvertsThroughIt();
    void hotFolderConvertsThroughIt_data();
    void hotFolderConvertsThroughIt();
};

void TestFileProfileConverted::exportConvertsThroughIt_data()
{
    // The same call adds the name, bytes and reference columns fetched by the test and returns the
    // plain RGB and grey JPEGs used as row bases.
    const BlockJpegs jpegs = addConversionColumns();
    const QByteArray& jpeg = jpegs.rgb;
    const QByteArray& greyJpeg = jpegs.grey;
    QTest::newRow("grey PNG with an sRGB chunk")
        << "grey.png" << D::png(cSamples, true, {D::srgbChunk()}) << srgbGreyReference();
    QTest::newRow("grey JPEG with Exif ColorSpace 1")
        << "grey.jpg" << D::withApp1(greyJpeg, D::exifColorSpaceBlock(1)) << srgbGreyReference();
    // An uncalibrated Exif colour space with InteropIndex R03 is expected to read as Adobe RGB.
    QTest::newRow("JPEG uncalibrated with InteropIndex R03")
        << "camera.jpg" << D::withApp1(jpeg, D::exifBlock(0xFFFF, "R03")) << m_adobe;
    // gAMA stores the value times 100000, so 100000 is the gamma 1.0 given to rgbReference.
    QTest::newRow("PNG gamma 1.0 with chromaticities")
        << "linear.png" << D::png(cSamples, false, {D::gamaChunk(100000), D::chrmChunk(cWideXy)})
        << rgbReference(1.0, cWideXy);
    // An empty reference is the row for a file that declares nothing.
    QTest::newRow("untagged PNG") << "plain.png" << D::png(cSamples, false, {}) << QByteArray();
}

// The tab's export (into CIELab, with neither working space nor output profile) reads the file's
// pixels as it declares them.
void TestFileProfileConverted::exportConvertsThroughIt()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, reference);
    QVERIFY(writeFile(path(name), bytes));
    Qv_Tarvik_CollectionWindow window;
    QVERIFY(shownInTab(window, path(name)));
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    const QString target = path("exported " + name + ".tif");
    tab->startExportWorker(target);
    // Waits until the export worker ends before anything reads the target file.
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export still runs");
    QCOMPARE(tab->findChild<Qv_Tarvik_ElidedLabel*>("stxExported")->fullText(), "Exported to " + target);
    const Qv_ColorimetryIF::LabColor got = tifflab::pixel(target);
    // The pixel as the file holds it (a JPEG's may be off by a step).
    Image source;
    QCOMPARE(source.loadImage(path(name)), int(Image::cLoadOk));
    unsigned char pixel[3] = {0, 0, 0};
    // Copies getChannels() bytes of the first pixel, so a grey file fills only pixel[0] and the
    // rest stay zero.
    std::copy_n(source.pixels().getRow8(0), source.pixels().getChannels(), pixel);
    const Qv_ColorimetryIF::LabColor expected = labUnder(readThrough(reference), pixel);
    // outside returns an empty string when every Lab component lies within 0.3, and otherwise text
    // for the failure message.
    const QString off = outside(lab(got), lab(expected), 0.3);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

void TestFileProfileConverted::hotFolderConvertsThroughIt_data()
{
    const BlockJpegs jpegs = addConversionColumns();
    const QByteArray& jpeg = jpegs.rgb;
    const QByteArray& greyJpeg = jpegs.grey;
    QTest::newRow("JPEG with Exif ColorSpace 1")
        << "phone.jpg" << D::withApp1(jpeg, D::exifColorSpaceBlock(1)) << m_srgb;
    QTest::newRow("JPEG without a suffix")
        << "phone" << D::withApp1(jpeg, D::exifColorSpaceBlock(1)) << m_srgb;
    QTest::newRow("PNG with an sRGB chunk")
        << "web.png" << D::png(cSamples, false, {D::srgbChunk()}) << m_srgb;
    QTest::newRow("JPEG uncalibrated with InteropIndex R03")
        << "camera.jpg" << D::withApp1(jpeg, D::exifBlock(0xFFFF, "R03")) << m_adobe;
    QTest::newRow("TIFF uncalibrated with InteropIndex R03")
        << "camera.tif" << D::tiffWithExif(cSamples, false, 0xFFFF, "R03") << m_adobe;
    QTest::newRow("PNG gamma 1.0 with chromaticities")
        << "linear.png" << D::png(cSamples, false, {D::gamaChunk(100000), D::chrmChunk(cWideXy)})
        << rgbReference(1.0, cWideXy);
    // The iCCP chunk fails its checksum, so the sRGB chunk after it decides the profile.
    QTest::newRow("PNG with an iCCP of a bad checksum, then sRGB")
        << "crc.png" << D::png(cSamples, false, {D::damagedChunk(D::iccpChunk(m_p3)), D::srgbChunk()})
        << m_srgb;
    QTest::newRow("grey PNG with an sRGB chunk")
        << "grey.png" << D::png(cSamples, true, {D::srgbChunk()}) << srgbGreyReference();
    QTest::newRow("grey JPEG with Exif ColorSpace 1")
        << "grey.jpg" << D::withApp1(greyJpeg, D::exifColorSpaceBlock(1)) << srgbGreyReference();
    QTest::newRow("grey PNG gamma 1.0")
        << "greylinear.png" << D::png(cSamples, true, {D::gamaChunk(100000)}) << greyReference(1.0);
    // An uncalibrated ColorSpace with no InteropIndex names no space, so this row has no
    // reference.
    QTest::newRow("JPEG with Exif ColorSpace uncalibrated")
        << "wide.jpg" << D::withApp1(jpeg, D::exifColorSpaceBlock(0xFFFF)) << QByteArray();
    QTest::newRow("untagged PNG") << "plain.png" << D::png(cSamples, false, {}) << QByteArray();
}

// Into Adobe RGB: each file is converted from what it declares (the default, sRGB here, where it
// says nothing), as Little CMS converts it.
void TestFileProfileConverted::hotFolderConvertsThroughIt()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, reference);
    QTemporaryDir folder;
    const QString input = folder.filePath("in"), processed = folder.filePath("in/processed"),
                  done = folder.filePath("in/done"), error = folder.filePath("in/error");
    // The worker is given all four folders, so each is created before it runs.
    for (const QString& f : {input, processed, done, error})
        QVERIFY(QDir().mkpath(f));
    const QString outputPath = folder.filePath("adobe.icc");
    QVERIFY(writeFile(outputPath, m_adobe));
    QVERIFY(writeFile(input + "/" + name, bytes));
    Qv_Tarvik_ImageParameter p;
    // Default image type with no working space, and the Adobe RGB file as an active output
    // profile, so the only conversion runs from the declared space into Adobe RGB.
    p.setImageType(Qv_Tarvik_ImageParameter::imageTypeDefault);
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(true);
    p.setOutputType(Qv_Tarvik_ImageParameter::outputTypeRGBPrinter);
    p.setOutputProfilePath(outputPath);
    p.setOutputRenderIntent(1);
    Qv_Tarvik_HotfolderWorker worker(p, input, processed, done, error);
    const QString output = processed + "/result.tif";
    // On failure, the worker's own reason is shown.
    QVERIFY2(worker.processImage(input + "/" + name, output), qPrintable(worker.lastReason()));

    // The expected colour is this fixed sample converted by Little CMS from the reference into
    // Adobe RGB. It is compared with the output's first pixel, so the file's first sample must
    // hold these values.
    const unsigned char skin[3] = {200, 150, 120};
    unsigned char expected[3] = {0, 0, 0};
    convertByLcms(readThrough(reference), m_adobe, skin, expected);
    const QVector<double> got = firstPixel(output);
    // Each channel may differ by up to 1.5 from the Little CMS result.
    const QString off = outside(got, {double(expected[0]), double(expected[1]), double(expected[2])}, 1.5);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

QTEST_MAIN(TestFileProfileConverted)
#include "tst_fileprofile_converted.moc"
