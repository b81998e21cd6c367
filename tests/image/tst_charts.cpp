#include "TestFiles.h"
#include "colour/maths/FourCC.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/files/MeasurementText.h"
#include "colour/maths/files/OpenedFile.h"
#include "colour/maths/records/CollectData.h"
#include "colour/spots/SpotExport.h"
#include "image/chart/QTX2Target.h"
#include "image/writing/ChartPicture.h"
#include "image/writing/TiffCurveCopy.h"
#include "image/core/Image.h"
#include "tests/support/LabApart.h"
#include "tests/support/TiffFixture.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <lcms2.h>
#include <memory>
#include <string>
#include <tiffio.h>

namespace {

// A measurement file: a header block, the column names and one line per patch.
QByteArray cgats(const QByteArray& header, const QByteArray& columns, const QVector<QByteArray>& lines)
{
    QByteArray text = "CGATS.17\nORIGINATOR \"tests\"\n" + header;
    text += "BEGIN_DATA_FORMAT\n" + columns + "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + QByteArray::number(lines.size()) +
            "\nBEGIN_DATA\n";
    for (const QByteArray& l : lines)
        text += l + "\n";
    return text + "END_DATA\n";
}

// n RGB patches: patch i is (i, 255, 0).
QByteArray rgbChart(int n, const QByteArray& header = QByteArray())
{
    QVector<QByteArray> lines;
    for (int i = 0; i < n; ++i)
        lines.append("P" + QByteArray::number(i) + " " + QByteArray::number(i) + " 255 0");
    return cgats(header, "SAMPLE_LOC RGB_R RGB_G RGB_B", lines);
}

QByteArray labChart(const QVector<QVector<double>>& labs)
{
    QVector<QByteArray> lines;
    for (int i = 0; i < labs.size(); ++i)
        lines.append("L" + QByteArray::number(i) + " " + QByteArray::number(labs[i][0]) + " " +
                     QByteArray::number(labs[i][1]) + " " + QByteArray::number(labs[i][2]));
    return cgats(QByteArray(), "SAMPLE_LOC LAB_L LAB_A LAB_B", lines);
}

// A written chart picture, read back whole.
struct Picture {
    uint32_t width = 0, height = 0;
    uint16_t channels = 0, bits = 0, photometric = 0, compression = 0;
    QByteArray make, model, unique;
    QVector<quint16> samples;

    bool read(const QString& path)
    {
        TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
        if (!tiff)
            return false;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &channels);
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
        char* text = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_MAKE, &text) == 1)
            make = text;
        if (TIFFGetField(tiff, TIFFTAG_MODEL, &text) == 1)
            model = text;
        if (TIFFGetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, &text) == 1)
            unique = text;
        samples.resize(int(width * height * channels));
        for (uint32_t y = 0; y < height; ++y)
            if (TIFFReadScanline(tiff, samples.data() + y * width * channels, y, 0) < 0) {
                TIFFClose(tiff);
                return false;
            }
        TIFFClose(tiff);
        return true;
    }
    quint16 at(uint32_t x, uint32_t y, int c) const { return samples[int((y * width + x) * channels + uint32_t(c))]; }
    // Centre of cell (column, row) with patch edge p.
    quint16 cell(int column, int row, int p, int c) const { return at(uint32_t(50 + column * p + p / 2), uint32_t(50 + row * p + p / 2), c); }
};

} // namespace

class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }
    void grid_data();
    void grid();
    void rgbScale_data();
    void rgbScale();
    void lab();
    void xyzAsLab_data();
    void xyzAsLab();
    void cmykAndNames();
    void spectral();
    void frameIsNeutral_data();
    void frameIsNeutral();
    void chart288();
    void columnOrder();
    void refused_data();
    void refused();
    void qtx();
    void qtxErrors();
    void qtxRefused_data();
    void qtxRefused();
    void qtxRecordsWholeOrRefused_data();
    void qtxRecordsWholeOrRefused();
    void qtxRecordsOnOneGrid_data();
    void qtxRecordsOnOneGrid();
    void qtxGridKeys_data();
    void qtxGridKeys();
    void qtxPointLimit_data();
    void qtxPointLimit();
    void qtxWavelengthsAsTheReaderTakesThem_data();
    void qtxWavelengthsAsTheReaderTakesThem();
    void ownFilesReadAsWritten_data();
    void ownFilesReadAsWritten();
    void deviceValues_data();
    void deviceValues();
    void deviceScale_data();
    void deviceScale();
    void labBeyondPicture_data();
    void labBeyondPicture();
    void tiffHelpers();

private:
    QString path(const QString& name) const { return _dir.filePath(name); }
    QByteArray local(const QString& name) const { return QFile::encodeName(path(name)); }
    // Draws a measurement file as the program does: read once, and its text drawn. False when
    // either fails; *why then says what the measurement reader refused.
    bool draw(const QString& chart, const QString& picture, int columns, int rows, int patch,
              CgatsRefusal* why = nullptr) const
    {
        std::string text;
        if (readMeasurementText(local(chart).constData(), &text) != 0)
            return false;
        return chartPicture(text, local(picture).constData(), columns, rows, patch, why);
    }
    QTemporaryDir _dir;
};

void TestCharts::grid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("patch");
    QTest::newRow("24 patches") << 24 << QByteArray() << 6 << 4 << 10;
    QTest::newRow("16 patches") << 16 << QByteArray() << 4 << 4 << 10;
    QTest::newRow("7 patches") << 7 << QByteArray() << 2 << 4 << 10;
    QTest::newRow("1 patch") << 1 << QByteArray() << 1 << 1 << 40;
    QTest::newRow("30 patches, comment 12") << 30 << QByteArray("BEGIN_COMMENT\n12\nEND_COMMENT\n") << 12 << 3 << 10;
    QTest::newRow("30 patches, comment without a number")
        << 30 << QByteArray("BEGIN_COMMENT\nchart\nEND_COMMENT\n") << 6 << 5 << 10;
    // Columns beyond the patches would only be empty: a comment asks for at most one a patch.
    QTest::newRow("2 patches, comment asks for two million columns")
        << 2 << QByteArray("BEGIN_COMMENT\n2000000\nEND_COMMENT\n") << 2 << 1 << 10;
    QTest::newRow("4 patches, comment asks for two thousand million columns")
        << 4 << QByteArray("BEGIN_COMMENT\n2000000000\nEND_COMMENT\n") << 4 << 1 << 10;
}

void TestCharts::grid()
{
    QFETCH(int, count);
    QFETCH(QByteArray, header);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, patch);
    QVERIFY(writeFile(path("grid.txt"), rgbChart(count, header)));
    QFile::remove(path("grid.tif"));
    QVERIFY(draw("grid.txt", "grid.tif", -1, -1, 10));
    Picture picture;
    QVERIFY(picture.read(path("grid.tif")));
    QCOMPARE(int(picture.width), columns * patch + 100);
    QCOMPARE(int(picture.height), rows * patch + 100);
    QCOMPARE(int(picture.channels), 3);
    QCOMPARE(int(picture.bits), 16);
    QCOMPARE(int(picture.photometric), PHOTOMETRIC_RGB);
    QCOMPARE(int(picture.compression), COMPRESSION_LZW);
    // Border, then the cells in line order; cells beyond the last patch repeat it.
    QCOMPARE(picture.at(0, 0, 0), quint16(0xA0A0));
    QCOMPARE(picture.at(picture.width - 1, picture.height - 1, 2), quint16(0xA0A0));
    for (int k = 0; k < columns * rows; ++k) {
        const int patchIndex = qMin(k, count - 1);
        QCOMPARE(int(picture.cell(k % columns, k / columns, patch, 0)), int(patchIndex * (65535.0 / 255.0)));
        QCOMPARE(int(picture.cell(k % columns, k / columns, patch, 1)), 65535);
    }
    // The picture loads like any other image.
    Image image;
    QCOMPARE(image.loadImage(path("grid.tif")), int(Image::cLoadOk));
    QCOMPARE(int(image.pixels().getWidth()), int(picture.width));
}

void TestCharts::rgbScale_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<double>("scale");
    QTest::newRow("default 255") << QByteArray() << 255.0;
    QTest::newRow("MaxValue 100 is the range") << QByteArray("MaxValue=100\n") << 100.0;
    QTest::newRow("MaxValue 1023") << QByteArray("MaxValue=1023\n") << 1023.0;
    QTest::newRow("DataRange 100") << QByteArray("DataRange=100\n") << 100.0;
    QTest::newRow("DataRange 0 is ignored") << QByteArray("DataRange=0\n") << 255.0;
}

void TestCharts::rgbScale()
{
    QFETCH(QByteArray, header);
    QFETCH(double, scale);
    QVERIFY(writeFile(path("scale.txt"), cgats(header, "SAMPLE_LOC RGB_R RGB_G RGB_B", {"A 50 100 300"})));
    QVERIFY(draw("scale.txt", "scale.tif", -1, -1, 4));
    Picture picture;
    QVERIFY(picture.read(path("scale.tif")));
    QCOMPARE(int(picture.cell(0, 0, 16, 0)), int(50 * (65535.0 / scale)));
    QCOMPARE(int(picture.cell(0, 0, 16, 1)), qMin(65535, int(100 * (65535.0 / scale))));
    // Beyond the full scale: limited, not wrapped.
    QCOMPARE(int(picture.cell(0, 0, 16, 2)), qMin(65535, int(300 * (65535.0 / scale))));
}

void TestCharts::lab()
{
    QVERIFY(writeFile(path("lab.txt"), labChart({{50, -20.5, 10}, {100, 127, -128}, {0, 200, -300}})));
    QVERIFY(draw("lab.txt", "lab.tif", -1, -1, 5));
    Picture picture;
    QVERIFY(picture.read(path("lab.tif")));
    QCOMPARE(int(picture.photometric), PHOTOMETRIC_CIELAB);
    QCOMPARE(int(picture.cell(0, 0, 5, 0)), 32767);
    QCOMPARE(int(qint16(picture.cell(0, 0, 5, 1))), -5248);
    QCOMPARE(int(qint16(picture.cell(0, 0, 5, 2))), 2560);
    // Three patches have no divisor grid: one column of three rows.
    QCOMPARE(int(picture.width), 5 + 100);
    QCOMPARE(int(picture.cell(0, 1, 5, 0)), 65535);
    QCOMPARE(int(qint16(picture.cell(0, 1, 5, 1))), 32512);
    QCOMPARE(int(qint16(picture.cell(0, 1, 5, 2))), -32768);
    // a* and b* beyond the 16-bit range are limited.
    QCOMPARE(int(qint16(picture.cell(0, 2, 5, 1))), 32767);
    QCOMPARE(int(qint16(picture.cell(0, 2, 5, 2))), -32768);
    Image image;
    QCOMPARE(image.loadImage(path("lab.tif")), int(Image::cLoadOk));
    QCOMPARE(image.header().kind, ImageKind::Lab);

}

namespace {

// The D50 of measurement files and of ICC's PCS (Little CMS's own constant rounds Z to 0.8249).
const cmsCIEXYZ cD50{0.96422, 1.0, 0.82521};

QByteArray xyzLine(const QByteArray& lead, const cmsCIEXYZ& xyz)
{
    return lead + " " + QByteArray::number(xyz.X, 'f', 6) + " " + QByteArray::number(xyz.Y, 'f', 6) + " " +
           QByteArray::number(xyz.Z, 'f', 6);
}

// The Lab Little CMS gives XYZ (0-100) against a white (0-100; D50 when none is given).
QVector<double> referenceLab(const cmsCIEXYZ& xyz, const cmsCIEXYZ* white = nullptr)
{
    const cmsCIEXYZ in{xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0};
    const cmsCIEXYZ w = white ? cmsCIEXYZ{white->X / 100.0, white->Y / 100.0, white->Z / 100.0} : cD50;
    cmsCIELab lab;
    cmsXYZ2Lab(&w, &lab, &in);
    return {lab.L, lab.a, lab.b};
}

// The Lab of each cell of a chart picture, in line order.
QVector<cmsCIELab> pictureLabs(const Picture& picture, int patch, int count)
{
    QVector<cmsCIELab> labs;
    const int columns = int(picture.width - 100) / patch;
    for (int k = 0; k < count; ++k) {
        const int c = k % columns, r = k / columns;
        labs.append({picture.cell(c, r, patch, 0) * 100.0 / 65535.0, qint16(picture.cell(c, r, patch, 1)) / 256.0,
                     qint16(picture.cell(c, r, patch, 2)) / 256.0});
    }
    return labs;
}

} // namespace

void TestCharts::xyzAsLab_data()
{
    // A chart in XYZ is drawn as the measurement reader reads XYZ: against D50 on the 0-100
    // scale, XYZ in absolute units against the brightest patch, whichever patch comes first.
    // Little CMS gives each patch's Lab; a chart and its Lab twin draw alike.
    QTest::addColumn<QByteArray>("chart");
    QTest::addColumn<QByteArray>("twin"); // the same chart in Lab, where there is one
    QTest::addColumn<QVector<QVector<double>>>("expected");

    const QVector<QVector<double>> labs{{20.5, 1.2, -3.4},  {95.1, -0.5, 2.1},      {50.0, 60.0, -40.0},
                                         {65.7, 18.1, 17.8}, {49.93, -4.88, -21.93}, {30.0, -20.0, 40.0}};
    QVector<QByteArray> xyzLines, labLines;
    for (int i = 0; i < labs.size(); ++i) {
        const cmsCIELab lab{labs[i][0], labs[i][1], labs[i][2]};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(&cD50, &xyz, &lab);
        xyzLines << xyzLine("P" + QByteArray::number(i), {xyz.X * 100.0, xyz.Y * 100.0, xyz.Z * 100.0});
        labLines << "P" + QByteArray::number(i) + " " + QByteArray::number(labs[i][0]) + " " +
                        QByteArray::number(labs[i][1]) + " " + QByteArray::number(labs[i][2]);
    }
    QTest::newRow("chart in XYZ, dark patch first")
        << cgats(QByteArray(), "SAMPLE_LOC XYZ_X XYZ_Y XYZ_Z", xyzLines)
        << cgats(QByteArray(), "SAMPLE_LOC LAB_L LAB_A LAB_B", labLines) << labs;

    // A display measured in cd/m2, black first: its white (the brightest patch) reads L* 100.
    const QVector<cmsCIEXYZ> display{{0.31, 0.33, 0.36}, {114.06, 120.0, 130.66}, {49.5, 25.5, 2.3}, {22.8, 24.0, 26.1}};
    const QVector<QByteArray> rgb{"0 0 0", "255 255 255", "255 0 0", "128 128 128"};
    auto displayChart = [&](const QByteArray& header, double scale) {
        QVector<QByteArray> lines;
        QVector<QVector<double>> expected;
        const cmsCIEXYZ white{display[1].X * scale, display[1].Y * scale, display[1].Z * scale};
        for (int i = 0; i < display.size(); ++i) {
            const cmsCIEXYZ xyz{display[i].X * scale, display[i].Y * scale, display[i].Z * scale};
            lines << xyzLine(QByteArray::number(i + 1) + " " + rgb[i], xyz);
            expected << referenceLab(xyz, &white);
        }
        return qMakePair(cgats(header, "SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z", lines), expected);
    };
    const QByteArray absolute = "NORMALIZED_TO_Y_100 \"NO\"\n";
    auto measured = displayChart(absolute, 1.0);
    QTest::newRow("display in cd/m2, black first") << measured.first << QByteArray() << measured.second;
    measured = displayChart(QByteArray(), 1.0);
    QTest::newRow("display in cd/m2, black first, not said absolute")
        << measured.first << QByteArray() << measured.second;
    measured = displayChart(absolute, 0.5);
    QTest::newRow("dim display, said absolute") << measured.first << QByteArray() << measured.second;

    // A reflective chart with one fluorescent yellow at Y 101: the file's keyword decides, and
    // without one a single patch a little above 100 does not make the chart absolute. On the
    // 0-100 scale the yellow lies beyond L* 100 and is drawn at the edge.
    const QVector<cmsCIEXYZ> printed{{2.9, 3.0, 2.6}, {93.5, 96.9, 82.0}, {77.0, 101.0, 9.0}, {18.1, 19.0, 16.2}};
    auto printedChart = [&](const QByteArray& header, bool relative) {
        QVector<QByteArray> lines;
        QVector<QVector<double>> expected;
        for (int i = 0; i < printed.size(); ++i) {
            lines << xyzLine("P" + QByteArray::number(i), printed[i]);
            expected << referenceLab(printed[i], relative ? &printed[2] : nullptr);
        }
        return qMakePair(cgats(header, "SAMPLE_LOC XYZ_X XYZ_Y XYZ_Z", lines), expected);
    };
    QVector<QByteArray> printedLabs;
    for (int i = 0; i < printed.size(); ++i) {
        const QVector<double> lab = referenceLab(printed[i]);
        printedLabs << "P" + QByteArray::number(i) + " " + QByteArray::number(lab[0], 'f', 4) + " " +
                           QByteArray::number(lab[1], 'f', 4) + " " + QByteArray::number(lab[2], 'f', 4);
    }
    const QByteArray printedTwin = cgats(QByteArray(), "SAMPLE_LOC LAB_L LAB_A LAB_B", printedLabs);
    measured = printedChart(QByteArray(), false);
    QTest::newRow("fluorescent yellow at Y 101, unsaid: on the 0-100 scale")
        << measured.first << printedTwin << measured.second;
    measured = printedChart("NORMALIZED_TO_Y_100 \"YES\"\n", false);
    QTest::newRow("fluorescent yellow at Y 101, said normalised") << measured.first << printedTwin << measured.second;
    measured = printedChart(absolute, true);
    QTest::newRow("fluorescent yellow at Y 101, said absolute: against it")
        << measured.first << QByteArray() << measured.second;
}

void TestCharts::xyzAsLab()
{
    QFETCH(QByteArray, chart);
    QFETCH(QByteArray, twin);
    QFETCH(QVector<QVector<double>>, expected);
    const int patch = 5;
    QVERIFY(writeFile(path("xyz.txt"), chart));
    QVERIFY(draw("xyz.txt", "xyz.tif", -1, -1, patch));
    Picture picture;
    QVERIFY(picture.read(path("xyz.tif")));
    QCOMPARE(int(picture.photometric), PHOTOMETRIC_CIELAB);
    const QVector<cmsCIELab> drawn = pictureLabs(picture, patch, expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // What lies beyond the picture's range is drawn at its edge.
        const cmsCIELab want{qBound(0.0, expected[i][0], 100.0), qBound(-128.0, expected[i][1], 32767.0 / 256.0),
                             qBound(-128.0, expected[i][2], 32767.0 / 256.0)};
        const double dE = cmsCIE2000DeltaE(&drawn[i], &want, 1, 1, 1);
        QVERIFY2(dE <= 0.05, qPrintable(QStringLiteral("patch %1 drawn %2 %3 %4, expected %5 %6 %7: %8 dE00")
                                            .arg(i).arg(drawn[i].L).arg(drawn[i].a).arg(drawn[i].b)
                                            .arg(want.L).arg(want.a).arg(want.b).arg(dE)));
    }
    if (twin.isEmpty())
        return;
    QVERIFY(writeFile(path("twin.txt"), twin));
    QVERIFY(draw("twin.txt", "twin.tif", -1, -1, patch));
    Picture twinPicture;
    QVERIFY(twinPicture.read(path("twin.tif")));
    QCOMPARE(twinPicture.width, picture.width);
    const QVector<cmsCIELab> twinDrawn = pictureLabs(twinPicture, patch, expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(cmsCIE2000DeltaE(&drawn[i], &twinDrawn[i], 1, 1, 1) <= 0.05, qPrintable(QString::number(i)));
}

void TestCharts::cmykAndNames()
{
    // The model's key is the tail of the unique model's key: only the key itself counts.
    const QByteArray header = "DataRange=100\nCameraMake=Maker\nUniqueCameraModel=Maker Cam One\n";
    QVERIFY(writeFile(path("cmyk.txt"), cgats(header, "SAMPLE_LOC CMYK_C CMYK_M CMYK_Y CMYK_K",
                                              {"A 100 50 0 25", "B 0 0 0 100"})));
    QVERIFY(draw("cmyk.txt", "cmyk.tif", -1, -1, 6));
    Picture picture;
    QVERIFY(picture.read(path("cmyk.tif")));
    QCOMPARE(int(picture.photometric), PHOTOMETRIC_SEPARATED);
    QCOMPARE(int(picture.channels), 4);
    QCOMPARE(int(picture.cell(0, 0, 6, 0)), 65535);
    QCOMPARE(int(picture.cell(0, 0, 6, 1)), 32767);
    QCOMPARE(int(picture.cell(0, 0, 6, 3)), 16383);
    QCOMPARE(picture.make, QByteArray("Maker"));
    QCOMPARE(picture.unique, QByteArray("Maker Cam One"));
    QCOMPARE(picture.model, QByteArray(""));
    QVERIFY(writeFile(path("cmyk.txt"), cgats(header + "CameraModel=Cam One\n", "SAMPLE_LOC CMYK_C CMYK_M CMYK_Y CMYK_K",
                                              {"A 100 50 0 25"})));
    QVERIFY(draw("cmyk.txt", "cmyk.tif", -1, -1, 6));
    QVERIFY(picture.read(path("cmyk.tif")));
    QCOMPARE(picture.model, QByteArray("Cam One"));
    Image image;
    QCOMPARE(image.loadImage(path("cmyk.tif")), int(Image::cLoadOk));
    QCOMPARE(int(image.pixels().getChannels()), 4);
}

void TestCharts::frameIsNeutral_data()
{
    // The border around the patches: one neutral grey in each picture's encoding. As signed
    // a* and b*, the grey's bits would be a saturated cyan-blue beside the patches.
    QTest::addColumn<QByteArray>("chart");
    QTest::addColumn<QVector<int>>("frame");
    const int grey = 0xA0A0;
    QByteArray spectral = "SAMPLE_LOC";
    QByteArray line = "S";
    for (int wl = 380; wl <= 730; wl += 10) {
        spectral += " SPECTRAL_NM" + QByteArray::number(wl);
        line += " 50";
    }
    QTest::newRow("RGB") << rgbChart(4) << QVector<int>{grey, grey, grey};
    QTest::newRow("Lab") << labChart({{50, 60, -70}}) << QVector<int>{grey, 0, 0};
    QTest::newRow("XYZ") << cgats(QByteArray(), "SAMPLE_LOC XYZ_X XYZ_Y XYZ_Z", {"W 80 90 70", "G 16 18 14"})
                         << QVector<int>{grey, 0, 0};
    // Device CMYK: black ink alone is neutral, at the lightness of the other kinds' grey.
    QTest::newRow("CMYK") << cgats("DataRange=100\n", "SAMPLE_LOC CMYK_C CMYK_M CMYK_Y CMYK_K", {"A 100 0 0 0"})
                          << QVector<int>{0, 0, 0, 0xFFFF - grey};
    QTest::newRow("spectral") << cgats(QByteArray(), spectral, {line}) << QVector<int>(31, grey);
}

void TestCharts::frameIsNeutral()
{
    QFETCH(QByteArray, chart);
    QFETCH(QVector<int>, frame);
    QVERIFY(writeFile(path("frame.txt"), chart));
    QFile::remove(path("frame.tif"));
    QVERIFY(draw("frame.txt", "frame.tif", -1, -1, 4));
    Picture picture;
    QVERIFY(picture.read(path("frame.tif")));
    QCOMPARE(int(picture.channels), frame.size());
    const uint32_t w = picture.width, h = picture.height;
    const QVector<QPoint> corners{{0, 0}, {int(w - 1), 0}, {0, int(h - 1)}, {int(w - 1), int(h - 1)}, {int(w / 2), 0}};
    for (const QPoint& p : corners) {
        QVector<int> pixel;
        for (int c = 0; c < frame.size(); ++c)
            pixel << picture.at(uint32_t(p.x()), uint32_t(p.y()), c);
        QCOMPARE(pixel, frame);
    }
}

void TestCharts::spectral()
{
    QByteArray columns = "SAMPLE_LOC";
    for (int wl = 380; wl <= 730; wl += 10)
        columns += " SPECTRAL_NM" + QByteArray::number(wl);
    QVector<QByteArray> lines;
    for (int p = 0; p < 2; ++p) {
        QByteArray line = "S" + QByteArray::number(p);
        for (int wl = 380; wl <= 730; wl += 10)
            line += " " + QByteArray::number(p == 0 ? (wl - 300) / 5.0 : 150.0);
        lines.append(line);
    }
    QVERIFY(writeFile(path("spectral.txt"), cgats(QByteArray(), columns, lines)));
    QVERIFY(draw("spectral.txt", "spectral.tif", -1, -1, 4));
    Picture picture;
    QVERIFY(picture.read(path("spectral.tif")));
    QCOMPARE(int(picture.channels), 31);
    QCOMPARE(int(picture.photometric), PHOTOMETRIC_RGB);
    // Band k is 400 + 10k nm: reflectance (100 + 10k) / 5 %, × 655.35; above 100 % limited.
    for (int k = 0; k < 31; ++k)
        QCOMPARE(int(picture.cell(0, 0, 4, k)), qMin(65535, int((100 + 10 * k) / 5.0 * 655.35)));
    QCOMPARE(int(picture.cell(0, 1, 4, 0)), 65535);
    Image image;
    QCOMPARE(image.loadImage(path("spectral.tif")), int(Image::cLoadOk));
    QCOMPARE(image.header().kind, ImageKind::Spectral);
}

void TestCharts::chart288()
{
    QVector<QVector<double>> labs;
    for (int i = 0; i < 288; ++i)
        labs.append({double(i % 100), double(i / 100), 1.0});
    QVERIFY(writeFile(path("c288.txt"), labChart(labs)));
    QVERIFY(draw("c288.txt", "c288.tif", -1, -1, 25));
    Picture picture;
    QVERIFY(picture.read(path("c288.tif")));
    QCOMPARE(int(picture.width), 700);
    QCOMPARE(int(picture.height), 500);
    auto isFiller = [&](int c, int r) {
        return picture.cell(c, r, 25, 0) == 32767 && picture.cell(c, r, 25, 1) == 0 && picture.cell(c, r, 25, 2) == 0;
    };
    for (int c = 0; c < 24; ++c) {
        QVERIFY(isFiller(c, 0));
        QVERIFY(isFiller(c, 13));
        QCOMPARE(picture.cell(c, 14, 25, 0), picture.cell(c, 15, 25, 0));
        QCOMPARE(int(picture.cell(c, 14, 25, 0)), int((264 + c) % 100 * 65535.0 / 100.0));
    }
    for (int r = 1; r <= 12; ++r) {
        QVERIFY(isFiller(0, r));
        QVERIFY(isFiller(23, r));
    }
    // Patch 1 sits in row 2, column 2; patch 23 opens row 3.
    QCOMPARE(int(picture.cell(1, 1, 25, 0)), 0);
    QCOMPARE(int(picture.cell(1, 2, 25, 0)), int(22 * 65535.0 / 100.0));
}

void TestCharts::columnOrder()
{
    // Six patches measured by columns of two rows come out in line order.
    QVERIFY(writeFile(path("columns.txt"), rgbChart(6, "LGOROWLENGTH 3\nTOP_LEFT BY_COLUMNS\n")));
    QVERIFY(draw("columns.txt", "columns.tif", 3, 2, 4));
    Picture picture;
    QVERIFY(picture.read(path("columns.tif")));
    const int expected[6] = {0, 2, 4, 1, 3, 5};
    for (int k = 0; k < 6; ++k)
        QCOMPARE(int(picture.cell(k % 3, k / 3, 4, 0)), int(expected[k] * (65535.0 / 255.0)));
    // Without the two texts the order stays.
    QVERIFY(writeFile(path("lines.txt"), rgbChart(6)));
    QVERIFY(draw("lines.txt", "lines.tif", 3, 2, 4));
    QVERIFY(picture.read(path("lines.tif")));
    QCOMPARE(int(picture.cell(1, 0, 4, 0)), int(1 * (65535.0 / 255.0)));
    // A row count of at least the patch count cannot be a column layout: no reordering.
    QVERIFY(writeFile(path("many.txt"), rgbChart(3, "TOP_LEFT BY_COLUMNS\n")));
    QVERIFY(draw("many.txt", "many.tif", 3, 5, 4));
    QVERIFY(picture.read(path("many.tif")));
    QCOMPARE(int(picture.cell(2, 0, 4, 0)), int(2 * (65535.0 / 255.0)));
}

void TestCharts::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("patchSize");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("fault"); // what the measurement reader refused, if it did
    const int none = int(CgatsFault::None);
    QTest::newRow("no patches") << cgats(QByteArray(), "SAMPLE_LOC RGB_R RGB_G RGB_B", {}) << 10 << "r.tif" << none;
    QTest::newRow("not a measurement file") << QByteArray("\x01\x02 binary") << 10 << "r.tif" << none;
    QTest::newRow("patch size 0") << rgbChart(4) << 0 << "r.tif" << none;
    QTest::newRow("huge patches") << rgbChart(4) << 1000000 << "r.tif" << none;
    QTest::newRow("no such folder") << rgbChart(4) << 10 << "missing/r.tif" << none;
    QTest::newRow("a row of one value more")
        << cgats(QByteArray(), "SAMPLE_LOC RGB_R RGB_G RGB_B", {"A 1 2 3", "B 4 5 6 7"}) << 10 << "r.tif"
        << int(CgatsFault::LongLine);
}

void TestCharts::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, patchSize);
    QFETCH(QString, out);
    QFETCH(int, fault);
    QVERIFY(writeFile(path("refused.txt"), text));
    QFile::remove(path(out));
    CgatsRefusal why;
    why.fault = CgatsFault::BadFormat;
    QVERIFY(!draw("refused.txt", out, -1, -1, patchSize, &why));
    QCOMPARE(int(why.fault), fault);
    QVERIFY(!QFile::exists(path(out)));
    QCOMPARE(QDir(_dir.path()).entryList({QStringLiteral(".chart-*")}, QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(!draw("missing.txt", out, -1, -1, 10));
    QVERIFY(!QFile::exists(path(out)));
}

void TestCharts::qtx()
{
    QByteArray text = "[Header]\r\nSTD_NAME=Paper white\r\nSTD_REFLPOINTS=36\r\nSTD_REFLINTERVAL=10\r\nSTD_REFLLOW=380\r\n";
    text += "  STD_R=";
    for (int i = 0; i < 36; ++i)
        text += QByteArray::number(80 + i * 0.5) + (i % 2 ? "," : " ");
    text += "\r\nBAT_NAME=Batch_one_with_a_long_name_of_more_than_31_chars\nBAT_R=";
    for (int i = 0; i < 36; ++i)
        text += QByteArray::number(10.25) + "=";
    text += "\n";
    QVERIFY(writeFile(path("in.qtx"), text));
    QCOMPARE(QTX2Target(local("in.qtx").constData(), local("out.txt").constData()), 0);

    CollectData set;
    CollectData* raw = &set;
    QCOMPARE(CollectTheData(local("out.txt").constData(), &raw), short(0));
    QCOMPARE(set.count, 2);
    QVERIFY(set.hasSpectra);
    QCOMPARE(QByteArray(set.patches[0].name), QByteArray("Paper"));
    QCOMPARE(QByteArray(set.patches[1].name), QByteArray("Batch_one_with_a_long_name_of_m"));
    QCOMPARE(set.patches[0].spectrum.start, 380);
    QCOMPARE(set.patches[0].spectrum.end, 730);
    QCOMPARE(set.patches[0].spectrum.values[0], 80.0);
    QCOMPARE(set.patches[0].spectrum.values[35], 97.5);
    QCOMPARE(set.patches[1].spectrum.values[20], 10.25);

    // The converted file draws as a spectral chart.
    QVERIFY(draw("out.txt", "out.tif", -1, -1, 4));
    Picture picture;
    QVERIFY(picture.read(path("out.tif")));
    QCOMPARE(int(picture.channels), 31);
    QCOMPARE(int(picture.cell(0, 0, 4, 0)), int(81.0 * 655.35));
}

void TestCharts::qtxErrors()
{
    QCOMPARE(QTX2Target(local("none.qtx").constData(), local("none.txt").constData()), -1);
    // Records without a grid, or no records at all: an empty set, which the writer refuses.
    QVERIFY(writeFile(path("empty.qtx"), "STD_NAME=X\nSTD_R=1 2 3\n"));
    QCOMPARE(QTX2Target(local("empty.qtx").constData(), local("empty.txt").constData()), -32761);
    QVERIFY(!QFile::exists(path("empty.txt")));
    // A count above what a spectrum holds is refused, not cut to the first 120 values.
    QVERIFY(writeFile(path("big.qtx"), "STD_REFLPOINTS=5000\nSTD_REFLINTERVAL=5\nSTD_REFLLOW=300\nSTD_R=1 2 3\n"));
    QCOMPARE(QTX2Target(local("big.qtx").constData(), local("big.txt").constData()), -32756);
    QVERIFY(!QFile::exists(path("big.txt")));
    QVERIFY(QTX2Target(local("empty.qtx").constData(), nullptr) != 0);
}

void TestCharts::qtxRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("status");
    // (points - 1) x interval + low: beyond every int, which the sanitizer build stops on.
    QTest::newRow("interval of two thousand million, 3 points")
        << QByteArray("STD_NAME=X\nSTD_REFLPOINTS=3\nSTD_REFLINTERVAL=2000000000\nSTD_REFLLOW=380\nSTD_R=1 2 3\n")
        << -32756;
    QTest::newRow("low at the largest int, 2 points")
        << QByteArray("STD_NAME=X\nSTD_REFLPOINTS=2\nSTD_REFLINTERVAL=1\nSTD_REFLLOW=2147483647\nSTD_R=1 2\n") << -32756;
    QTest::newRow("last wavelength one past the largest int")
        << QByteArray("STD_NAME=X\nSTD_REFLPOINTS=120\nSTD_REFLINTERVAL=18046080\nSTD_REFLLOW=128\nSTD_R=1\n")
        << -32756;
    QByteArray many = "STD_REFLPOINTS=2\nSTD_REFLINTERVAL=10\nSTD_REFLLOW=400\n";
    for (int i = 0; i <= kMaxMeasurementPatches; ++i)
        many += "STD_R=1 1\n";
    QTest::newRow("one record beyond the patch limit") << many << -108;
}

void TestCharts::qtxRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, status);
    QVERIFY(writeFile(path("refused.qtx"), text));
    QFile::remove(path("refused-qtx.txt"));
    QCOMPARE(QTX2Target(local("refused.qtx").constData(), local("refused-qtx.txt").constData()), status);
    QVERIFY(!QFile::exists(path("refused-qtx.txt")));
}

// A record is taken whole or the file is refused, naming the record and why: a flat 80 % grey
// of 36 points cut to 20 values would read its missing bands as black (a cyan of L* 77), one
// holding "x80" as a black. Separators after the last value are no value.
void TestCharts::qtxRecordsWholeOrRefused_data()
{
    QTest::addColumn<QByteArray>("record"); // the values after STD_R= of the second record, "grey"
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("values");
    QTest::addColumn<QByteArray>("value");
    auto grey = [](int count, const char* separator, const char* tail = "") {
        QByteArray values;
        for (int i = 0; i < count; ++i)
            values += QByteArray(i ? separator : "") + "80";
        return values + tail;
    };
    using F = QtxRefusal::Fault;
    QTest::newRow("whole") << grey(36, ",") << int(F::None) << 0 << QByteArray();
    QTest::newRow("whole, blanks and a closing comma") << grey(36, " ", ",") << int(F::None) << 0 << QByteArray();
    QTest::newRow("20 of 36 values") << grey(20, ",") << int(F::TooFewValues) << 20 << QByteArray();
    QTest::newRow("35 values and a closing comma") << grey(35, ",", ",") << int(F::TooFewValues) << 35 << QByteArray();
    QTest::newRow("a separator only") << QByteArray(",") << int(F::TooFewValues) << 0 << QByteArray();
    QTest::newRow("nothing") << QByteArray() << int(F::TooFewValues) << 0 << QByteArray();
    QTest::newRow("37 values") << grey(37, ",") << int(F::TooManyValues) << 37 << QByteArray();
    QTest::newRow("a word first") << "x80," + grey(35, ",") << int(F::NotANumber) << 1 << QByteArray("x80");
    QTest::newRow("a number run into a word") << grey(9, ",") + ",80x," + grey(26, ",") << int(F::NotANumber) << 10
                                              << QByteArray("80x");
    QTest::newRow("a decimal comma") << grey(35, " ") + " 80,5" << int(F::TooManyValues) << 37 << QByteArray();
    QTest::newRow("not a number") << grey(35, ",") + ",nan" << int(F::NotANumber) << 36 << QByteArray("nan");
    QTest::newRow("beyond a double") << grey(35, ",") + ",1e999" << int(F::NotANumber) << 36 << QByteArray("1e999");
}

void TestCharts::qtxRecordsWholeOrRefused()
{
    QFETCH(QByteArray, record);
    QFETCH(int, fault);
    QFETCH(int, values);
    QFETCH(QByteArray, value);
    QByteArray text = "[Header]\r\nSTD_REFLPOINTS=36\r\nSTD_REFLINTERVAL=10\r\nSTD_REFLLOW=380\r\n";
    text += "STD_NAME=white\r\nSTD_R=";
    for (int i = 0; i < 36; ++i)
        text += "90,";
    text += "\r\nBAT_NAME=grey\r\nBAT_R=" + record + "\r\nBAT_NAME=black\r\nBAT_R=";
    for (int i = 0; i < 36; ++i)
        text += "2 ";
    text += "\r\n";
    QVERIFY(writeFile(path("record.qtx"), text));
    QFile::remove(path("record.txt"));
    OpenedFile file(local("record.qtx").constData());
    QtxRefusal why;
    why.fault = QtxRefusal::Fault::BeyondSpectrum;
    const int status = QTX2Target(file, local("record.txt").constData(), &why);
    QCOMPARE(int(why.fault), fault);
    if (fault != int(QtxRefusal::Fault::None)) {
        QCOMPARE(status, -32756);
        QVERIFY(!QFile::exists(path("record.txt")));
        QCOMPARE(why.record, 2);
        QCOMPARE(QByteArray::fromStdString(why.name), QByteArray("grey"));
        QCOMPARE(why.points, 36);
        QCOMPARE(why.values, values);
        QCOMPARE(QByteArray::fromStdString(why.value), value);
        return;
    }
    QCOMPARE(status, 0);
    CollectData set;
    CollectData* raw = &set;
    QCOMPARE(CollectTheData(local("record.txt").constData(), &raw), short(0));
    QCOMPARE(set.count, 3);
    QCOMPARE(QByteArray(set.patches[1].name), QByteArray("grey"));
    // Flat 80 % reflectance reads as 80 % of D50's white (Little CMS), a neutral grey.
    const cmsCIEXYZ xyz{cmsD50_XYZ()->X * 0.8, cmsD50_XYZ()->Y * 0.8, cmsD50_XYZ()->Z * 0.8};
    cmsCIELab reference;
    cmsXYZ2Lab(cmsD50_XYZ(), &reference, &xyz);
    const LABCol& lab = set.patches[1].lab;
    QVERIFY2(std::abs(lab.L - reference.L) < 0.02 && std::abs(lab.a) < 0.05 && std::abs(lab.b) < 0.05,
             qPrintable(QStringLiteral("grey: Lab %1 %2 %3, expected L* %4").arg(lab.L).arg(lab.a).arg(lab.b).arg(reference.L)));
    QCOMPARE(set.patches[1].spectrum.values[35], 80.0);
}

namespace {

// A red reflectance rising from 5 % to 85 % around 600 nm, flat at both ends.
double red(int nm)
{
    return 5.0 + 80.0 / (1.0 + std::exp(-(nm - 600) / 12.0));
}

// A record of the red on its own grid (low, interval, points), its keys before it.
QByteArray redRecord(const char* prefix, const char* name, const QVector<int>& grid)
{
    const QByteArray p(prefix);
    QByteArray text = p + "_REFLLOW=" + QByteArray::number(grid[0]) + "\r\n" + p + "_REFLINTERVAL=" +
                      QByteArray::number(grid[1]) + "\r\n" + p + "_REFLPOINTS=" + QByteArray::number(grid[2]) + "\r\n" +
                      p + "_NAME=" + name + "\r\n" + p + "_R=";
    for (int k = 0; k < grid[2]; ++k)
        text += QByteArray::number(red(grid[0] + k * grid[1]), 'f', 4) + (k + 1 < grid[2] ? "," : "\r\n");
    return text;
}

} // namespace

// Records measured on different grids (a standard from a 400-700 nm library, batches at
// 380-730 or 360-750 nm) are written on the first record's wavelengths, each resampled onto
// them: one red reads as one red, whichever comes first. The reference is Argyll's spec2cie
// (D50, 2°) for this red at 380-730 nm, XYZ 35.6333 20.8538 4.14459, in Lab by Little CMS (the
// CIE's 5 nm tables over the red itself give the same within 0.003); the program's weighting of
// a 10 nm spectrum this steep lies 0.12 from it, the same for either record.
void TestCharts::qtxRecordsOnOneGrid_data()
{
    QTest::addColumn<QVector<int>>("first"); // low, interval, points
    QTest::addColumn<QVector<int>>("second");
    QTest::addColumn<double>("apart"); // the most the two may lie apart, in dE00
    const QVector<int> library{400, 10, 31}, measured{380, 10, 36}, wide{360, 10, 40}, fine{380, 5, 71};
    QTest::newRow("standard at 400-700, batch at 380-730") << library << measured << 0.01;
    QTest::newRow("batch at 380-730, standard at 400-700") << measured << library << 0.01;
    QTest::newRow("380-730 and 360-750") << measured << wide << 0.01;
    QTest::newRow("360-750 and 400-700") << wide << library << 0.01;
    QTest::newRow("400-700 at 10 nm and 380-730 at 5 nm") << library << fine << 0.01;
    // A 10 nm record holds less of a steep red than a 5 nm one: resampled onto 5 nm it reads as
    // the program reads it alone, 0.12 from the 5 nm record.
    QTest::newRow("380-730 at 5 nm and 400-700 at 10 nm") << fine << library << 0.15;
}

void TestCharts::qtxRecordsOnOneGrid()
{
    QFETCH(QVector<int>, first);
    QFETCH(QVector<int>, second);
    QFETCH(double, apart);
    const QByteArray text = "[STANDARD DATA 1]\r\n" + redRecord("STD", "standard", first) + "[BATCH DATA 1]\r\n" +
                            redRecord("BAT", "batch", second);
    QVERIFY(writeFile(path("grids.qtx"), text));
    QCOMPARE(QTX2Target(local("grids.qtx").constData(), local("grids.txt").constData()), 0);
    CollectData set;
    CollectData* raw = &set;
    QCOMPARE(CollectTheData(local("grids.txt").constData(), &raw), short(0));
    QCOMPARE(set.count, 2);
    const cmsCIEXYZ xyz{0.356333, 0.208538, 0.0414459};
    cmsCIELab reference;
    cmsXYZ2Lab(cmsD50_XYZ(), &reference, &xyz);
    cmsCIELab read[2];
    for (int i = 0; i < 2; ++i) {
        const SPECTRUM& s = set.patches[i].spectrum;
        QCOMPARE(QVector<int>({s.start, s.step, (s.end - s.start) / s.step + 1}), first);
        const LABCol& lab = set.patches[i].lab;
        read[i] = cmsCIELab{lab.L, lab.a, lab.b};
        const double dE = cmsCIE2000DeltaE(&read[i], &reference, 1, 1, 1);
        QVERIFY2(dE < 0.15, qPrintable(QStringLiteral("%1: Lab %2 %3 %4, %5 dE00 from %6 %7 %8")
                                           .arg(QString::fromLatin1(set.patches[i].name))
                                           .arg(lab.L).arg(lab.a).arg(lab.b).arg(dE)
                                           .arg(reference.L).arg(reference.a).arg(reference.b)));
    }
    const double between = cmsCIE2000DeltaE(&read[0], &read[1], 1, 1, 1);
    QVERIFY2(between < apart, qPrintable(QStringLiteral("the two records lie %1 dE00 apart").arg(between)));
}

// A record's wavelengths are those its section's keys give before it; a section without keys
// goes on with those in force. A record met before its section's keys, and a key that is no
// whole number from 1 up, refuse the file, naming the record (and the keys it lacks or the key
// that came after it), or the key, its line and its value.
void TestCharts::qtxGridKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("record");   // NoGrid: the record refused; None: the patches read
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("line");
    using F = QtxRefusal::Fault;
    const QByteArray keys = "STD_REFLPOINTS=3\nSTD_REFLLOW=400\nSTD_REFLINTERVAL=10\n";
    const QByteArray grey = "STD_NAME=grey\nSTD_R=50 50 50\n";
    QTest::newRow("a record before every key")
        << "STD_NAME=early\nSTD_R=50 50 50\n" + keys + grey << int(F::NoGrid) << 1 << QByteArray("early")
        << QByteArray("REFLPOINTS, REFLLOW, REFLINTERVAL") << QByteArray() << 0;
    QTest::newRow("a record before its interval")
        << QByteArray("STD_REFLPOINTS=3\nSTD_REFLLOW=400\nSTD_NAME=early\nSTD_R=50 50 50\nSTD_REFLINTERVAL=10\n") + grey
        << int(F::NoGrid) << 1 << QByteArray("early") << QByteArray("REFLINTERVAL") << QByteArray() << 0;
    QTest::newRow("a record before its section's keys")
        << "[STANDARD DATA 1]\n" + keys + grey +
               "[BATCH DATA 1]\nBAT_NAME=batch\nBAT_R=40 40 40 40\nBAT_REFLPOINTS=4\nBAT_REFLLOW=380\nBAT_REFLINTERVAL=10\n"
        << int(F::NoGrid) << 2 << QByteArray("batch") << QByteArray("BAT_REFLPOINTS") << QByteArray() << 0;
    QTest::newRow("a fractional interval") << "STD_REFLINTERVAL=10.5\n" + keys + grey << int(F::BadGridKey) << 0
                                           << QByteArray() << QByteArray("STD_REFLINTERVAL") << QByteArray("10.5") << 1;
    QTest::newRow("a fractional low, later")
        << keys + grey + "[BATCH DATA 1]\nBAT_REFLLOW=400.9\n" << int(F::BadGridKey) << 0 << QByteArray()
        << QByteArray("BAT_REFLLOW") << QByteArray("400.9") << 7;
    QTest::newRow("a word for a later low")
        << keys + grey + "\n\nSTD_REFLLOW=abc\n" + grey << int(F::BadGridKey) << 0 << QByteArray()
        << QByteArray("STD_REFLLOW") << QByteArray("abc") << 8;
    QTest::newRow("no points") << "STD_REFLPOINTS=\n" + grey << int(F::BadGridKey) << 0 << QByteArray()
                               << QByteArray("STD_REFLPOINTS") << QByteArray() << 1;
    QTest::newRow("a fractional low") << "STD_REFLLOW=400.5\n" + grey << int(F::BadGridKey) << 0 << QByteArray()
                                      << QByteArray("STD_REFLLOW") << QByteArray("400.5") << 1;
    QTest::newRow("an exponent that leaves a fraction")
        << "STD_REFLLOW=4.005e2\n" + grey << int(F::BadGridKey) << 0 << QByteArray() << QByteArray("STD_REFLLOW")
        << QByteArray("4.005e2") << 1;
    // A whole number outside 1 up to the largest int is named as one.
    QTest::newRow("an interval of 0") << "STD_REFLINTERVAL=0\n" + grey << int(F::GridKeyOutOfRange) << 0
                                      << QByteArray() << QByteArray("STD_REFLINTERVAL") << QByteArray("0") << 1;
    QTest::newRow("an interval of 0.0") << "STD_REFLINTERVAL=0.0\n" + grey << int(F::GridKeyOutOfRange) << 0
                                        << QByteArray() << QByteArray("STD_REFLINTERVAL") << QByteArray("0.0") << 1;
    QTest::newRow("a low below 0") << "STD_REFLLOW=-400\n" + grey << int(F::GridKeyOutOfRange) << 0 << QByteArray()
                                   << QByteArray("STD_REFLLOW") << QByteArray("-400") << 1;
    QTest::newRow("a low beyond an int") << "STD_REFLLOW=4000000000\n" + grey << int(F::GridKeyOutOfRange) << 0
                                         << QByteArray() << QByteArray("STD_REFLLOW") << QByteArray("4000000000") << 1;
    QTest::newRow("a low beyond an int, with a fraction")
        << "STD_REFLLOW=4.0e9\n" + grey << int(F::GridKeyOutOfRange) << 0 << QByteArray() << QByteArray("STD_REFLLOW")
        << QByteArray("4.0e9") << 1;
    QTest::newRow("a key's line after a byte-order mark and blank lines")
        << "\xEF\xBB\xBF\r\n\r\n" + keys + "STD_REFLINTERVAL=1O\n" << int(F::BadGridKey) << 0 << QByteArray()
        << QByteArray("STD_REFLINTERVAL") << QByteArray("1O") << 6;
    // Read: keys in force over a section that gives none, blanks around a key's number, a
    // byte-order mark before the first key.
    QTest::newRow("a section without keys")
        << "[STANDARD DATA 1]\n" + keys + grey + "[BATCH DATA 1]\nBAT_NAME=batch\nBAT_R=40 40 40\n" << int(F::None) << 2
        << QByteArray() << QByteArray() << QByteArray() << 0;
    QTest::newRow("blanks around a key's number")
        << QByteArray("STD_REFLPOINTS= 3 \t\nSTD_REFLLOW=\t+400\nSTD_REFLINTERVAL=10 \r\n") + grey << int(F::None) << 1
        << QByteArray() << QByteArray() << QByteArray() << 0;
    QTest::newRow("a byte-order mark before the first key")
        << "\xEF\xBB\xBF" + keys + grey << int(F::None) << 1 << QByteArray() << QByteArray() << QByteArray() << 0;
    // A number whose fraction is zero is the whole number it names.
    QTest::newRow("a low of 400.0")
        << QByteArray("STD_REFLPOINTS=3\nSTD_REFLLOW=400.0\nSTD_REFLINTERVAL=10\n") + grey << int(F::None) << 1
        << QByteArray() << QByteArray() << QByteArray() << 0;
    QTest::newRow("an interval of 10.00")
        << QByteArray("STD_REFLPOINTS=3\nSTD_REFLLOW=+400\nSTD_REFLINTERVAL=10.00 \n") + grey << int(F::None) << 1
        << QByteArray() << QByteArray() << QByteArray() << 0;
    QTest::newRow("31.0 points")
        << "STD_REFLPOINTS=31.0\nSTD_REFLLOW=400\nSTD_REFLINTERVAL=10\nSTD_NAME=grey\nSTD_R=" +
               QByteArray("50 ").repeated(31) + "\n"
        << int(F::None) << 1 << QByteArray() << QByteArray() << QByteArray() << 0;
    QTest::newRow("a low of 4.0e2")
        << QByteArray("STD_REFLPOINTS=3\nSTD_REFLLOW=4.0e2\nSTD_REFLINTERVAL=1E1\n") + grey << int(F::None) << 1
        << QByteArray() << QByteArray() << QByteArray() << 0;
}

void TestCharts::qtxGridKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(int, fault);
    QFETCH(int, record);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(int, line);
    QVERIFY(writeFile(path("keys.qtx"), text));
    QFile::remove(path("keys.txt"));
    OpenedFile file(local("keys.qtx").constData());
    QtxRefusal why;
    why.fault = QtxRefusal::Fault::BeyondSpectrum;
    const int status = QTX2Target(file, local("keys.txt").constData(), &why);
    QCOMPARE(int(why.fault), fault);
    if (fault == int(QtxRefusal::Fault::None)) {
        QCOMPARE(status, 0);
        CollectData set;
        CollectData* raw = &set;
        QCOMPARE(CollectTheData(local("keys.txt").constData(), &raw), short(0));
        QCOMPARE(set.count, record);
        QCOMPARE(set.patches[0].spectrum.start, 400);
        QCOMPARE(set.patches[0].spectrum.values[2], 50.0);
        return;
    }
    QCOMPARE(status, -32756);
    QVERIFY(!QFile::exists(path("keys.txt")));
    QCOMPARE(why.record, record);
    QCOMPARE(QByteArray::fromStdString(why.name), name);
    QCOMPARE(QByteArray::fromStdString(why.key), key);
    QCOMPARE(QByteArray::fromStdString(why.value), value);
    QCOMPARE(why.line, line);
}

// One limit for a record's points, the one its converted file is read back with: a name column
// and a column per point, within the columns a measurement file may name.
void TestCharts::qtxPointLimit_data()
{
    QTest::addColumn<int>("points");
    QTest::newRow("the widest kept whole") << kMaxWholeSpectrumSamples;
    QTest::newRow("the limit") << kMaxMeasurementColumns - 1;
    QTest::newRow("one above") << kMaxMeasurementColumns;
    QTest::newRow("what a spectrum holds") << kSpectrumSamples;
}

void TestCharts::qtxPointLimit()
{
    QFETCH(int, points);
    QCOMPARE(kMaxChartDescriptionPoints, 118); // the README's number
    QByteArray text = "STD_REFLPOINTS=" + QByteArray::number(points) + "\nSTD_REFLINTERVAL=5\nSTD_REFLLOW=380\n";
    for (const char* name : {"paper", "ink"}) {
        text += QByteArray("STD_NAME=") + name + "\nSTD_R=";
        for (int k = 0; k < points; ++k)
            text += name[0] == 'p' ? "90 " : "20 ";
        text += "\n";
    }
    QVERIFY(writeFile(path("limit.qtx"), text));
    QFile::remove(path("limit.txt"));
    OpenedFile file(local("limit.qtx").constData());
    QtxRefusal why;
    const int status = QTX2Target(file, local("limit.txt").constData(), &why);
    if (points > kMaxChartDescriptionPoints) {
        QCOMPARE(status, -32756);
        QCOMPARE(int(why.fault), int(QtxRefusal::Fault::TooManyPoints));
        QCOMPARE(why.record, 1);
        QCOMPARE(QByteArray::fromStdString(why.name), QByteArray("paper"));
        QCOMPARE(why.points, points);
        QVERIFY(!QFile::exists(path("limit.txt")));
        return;
    }
    QCOMPARE(status, 0);
    CollectData set;
    CollectData* raw = &set;
    CgatsRefusal refused;
    QCOMPARE(CollectTheData(local("limit.txt").constData(), &raw, &refused), short(0));
    QCOMPARE(set.count, 2);
    // Read whole where a spectrum of that many samples is kept whole, else cut to the
    // wavelengths colour is weighed over (D50 and 2°: up to 780 nm).
    const int kept = points <= kMaxWholeSpectrumSamples ? points : (780 - 380) / 5 + 1;
    QCOMPARE(set.patches[1].spectrum.end, 380 + (kept - 1) * 5);
    QCOMPARE(set.patches[1].spectrum.values[kept - 1], 20.0);
}

// A chart description is converted on wavelengths the measurement reader takes, by the one rule
// of both: a record reaching past what is weighed (D50 and 2°: 360-780 nm) converts, and reads
// back as the colour of the same record cut at 780 nm; one the reader would refuse is refused by
// the converter, naming the record and why, and nothing is written.
void TestCharts::qtxWavelengthsAsTheReaderTakesThem_data()
{
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("format"); // SpectrumRefused: the reader's reason
    using F = QtxRefusal::Fault;
    const int none = int(CgatsFormatFault::None);
    QTest::newRow("63 points at 10 nm, 380-1000 nm") << 380 << 10 << 63 << int(F::None) << none;
    QTest::newRow("118 points at 10 nm") << 380 << 10 << 118 << int(F::None) << none;
    QTest::newRow("61 points at 20 nm") << 380 << 20 << 61 << int(F::None) << none;
    QTest::newRow("118 points at 20 nm") << 380 << 20 << 118 << int(F::None) << none;
    QTest::newRow("infrared alone") << 800 << 10 << 21 << int(F::SpectrumRefused)
                                    << int(CgatsFormatFault::OutsideWeighed);
    QTest::newRow("600 nm apart") << 100 << 600 << 3 << int(F::SpectrumRefused) << int(CgatsFormatFault::Unweighable);
    QTest::newRow("a single point") << 500 << 10 << 1 << int(F::SpectrumRefused)
                                    << int(CgatsFormatFault::SingleWavelength);
    QTest::newRow("beyond 10000 nm") << 9000 << 100 << 30 << int(F::BeyondSpectrum) << none;
}

void TestCharts::qtxWavelengthsAsTheReaderTakesThem()
{
    QFETCH(int, low);
    QFETCH(int, interval);
    QFETCH(int, points);
    QFETCH(int, fault);
    QFETCH(int, format);
    // A reflectance that varies within the weighed range, and wild values beyond it.
    const auto reflectance = [](int patch, int wl) {
        if (wl > 780)
            return (wl / 10) % 2 ? 0.0 : 150.0;
        const double x = (wl - 380) / 400.0;
        return patch == 0 ? 20.0 + 60.0 * x * x : 70.0 - 40.0 * std::sin(3.0 * x);
    };
    const auto convert = [&](int count, const QString& name, QtxRefusal* why) {
        QByteArray text = "STD_REFLPOINTS=" + QByteArray::number(count) + "\nSTD_REFLINTERVAL=" +
                          QByteArray::number(interval) + "\nSTD_REFLLOW=" + QByteArray::number(low) + "\n";
        for (int patch = 0; patch < 2; ++patch) {
            text += "STD_NAME=p" + QByteArray::number(patch + 1) + "\nSTD_R=";
            for (int k = 0; k < count; ++k)
                text += QByteArray::number(reflectance(patch, low + k * interval), 'f', 4) + " ";
            text += "\n";
        }
        if (!writeFile(path(name + ".qtx"), text))
            return -5;
        QFile::remove(path(name + ".txt"));
        OpenedFile file(local(name + ".qtx").constData());
        return QTX2Target(file, local(name + ".txt").constData(), why);
    };
    QtxRefusal why;
    const int status = convert(points, QStringLiteral("weighed"), &why);
    QCOMPARE(int(why.fault), fault);
    if (fault != int(QtxRefusal::Fault::None)) {
        QCOMPARE(status, -32756);
        QCOMPARE(why.record, 1);
        QCOMPARE(QByteArray::fromStdString(why.name), QByteArray("p1"));
        QCOMPARE(int(why.spectrum.format), format);
        QVERIFY(!QFile::exists(path("weighed.txt")));
        return;
    }
    QCOMPARE(status, 0);
    QCOMPARE(convert((780 - low) / interval + 1, QStringLiteral("cut"), &why), 0);
    CollectData whole, cut;
    CollectData* raw = &whole;
    CgatsRefusal refused;
    QCOMPARE(CollectTheData(local("weighed.txt").constData(), &raw, &refused), short(0));
    raw = &cut;
    QCOMPARE(CollectTheData(local("cut.txt").constData(), &raw, &refused), short(0));
    QCOMPARE(whole.count, 2);
    for (int i = 0; i < 2; ++i) {
        const LABCol& a = whole.patches[i].lab;
        const LABCol& b = cut.patches[i].lab;
        const QString apart = labApart(i + 1, a, b, QStringLiteral("cut at 780 nm"));
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
    }
}

// The program's own files of spectra, from each of its writers: patches of flat 1, 0.6 and 2 %
// reflectance (a dark chart: no value lies above 2) read back as those reflectances, as the
// file says now and as its files written before said nothing (in percent all the same), and
// are drawn so. The Lab of a flat reflectance r is that of r % of D50's white, which Little CMS
// gives.
enum class OwnWriter { ChartDescription, SpotExport, ReferenceWriter };

void TestCharts::ownFilesReadAsWritten_data()
{
    QTest::addColumn<int>("writer");
    QTest::newRow("chart description") << int(OwnWriter::ChartDescription);
    QTest::newRow("spot export") << int(OwnWriter::SpotExport);
    QTest::newRow("reference writer") << int(OwnWriter::ReferenceWriter);
}

void TestCharts::ownFilesReadAsWritten()
{
    QFETCH(int, writer);
    const double flats[3] = {1.0, 0.6, 2.0};
    const QByteArray out = local("own.txt");
    if (OwnWriter(writer) == OwnWriter::ChartDescription) {
        QByteArray qtx = "STD_REFLPOINTS=36\r\nSTD_REFLINTERVAL=10\r\nSTD_REFLLOW=380\r\n";
        for (int i = 0; i < 3; ++i) {
            qtx += "BAT_NAME=dark" + QByteArray::number(i + 1) + "\r\nBAT_R=";
            for (int k = 0; k < 36; ++k)
                qtx += QByteArray::number(flats[i]) + ",";
            qtx += "\r\n";
        }
        QVERIFY(writeFile(path("own.qtx"), qtx));
        QCOMPARE(QTX2Target(local("own.qtx").constData(), out.constData()), 0);
    } else {
        CollectData set;
        QCOMPARE(set.mAllocate(3), short(0));
        set.hasSpectra = true;
        for (int i = 0; i < 3; ++i) {
            G_COLOR& p = set.patches[i];
            std::snprintf(p.name, sizeof p.name, "dark%d", i + 1);
            p.spectrum.start = 380;
            p.spectrum.end = 730;
            p.spectrum.step = 10;
            for (int k = 0; k < 36; ++k)
                p.spectrum.values[k] = flats[i];
        }
        const short saved = OwnWriter(writer) == OwnWriter::SpotExport ? SaveMixParams(&set, out.constData())
                                                                        : set.mSave(out.constData(), true);
        QCOMPARE(saved, short(0));
    }

    std::string written;
    QCOMPARE(readMeasurementText(out.constData(), &written), short(0));
    const std::string keyword = "KEYWORD\tSPECTRAL_NORM\nSPECTRAL_NORM\t\"100\"\n";
    const std::size_t at = written.find(keyword);
    QVERIFY(at != std::string::npos);
    // Little CMS takes the scale as written (the rest of these files it does not read: they
    // give no NUMBER_OF_FIELDS).
    const std::string lcmsText = "CGATS.17\n" + keyword +
                                 "NUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID R_380\nEND_DATA_FORMAT\n"
                                 "NUMBER_OF_SETS 1\nBEGIN_DATA\n1 1.0\nEND_DATA\n";
    cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, lcmsText.data(), cmsUInt32Number(lcmsText.size()));
    QVERIFY(it8);
    const char* norm = cmsIT8GetProperty(it8, "SPECTRAL_NORM");
    const QByteArray said = norm ? QByteArray(norm) : QByteArray("<none>");
    cmsIT8Free(it8);
    QCOMPARE(said, QByteArray("100"));

    // The same file as the writers put it down before they said the scale.
    std::string before = written;
    before.erase(at, keyword.size());
    const struct {
        const char* name;
        std::string text;
        SpectralScale scale;
    } versions[] = {{"as written", written, SpectralScale::Stated},
                    {"as written before", before, SpectralScale::Percent},
                    // A copy an editor saved with a byte-order mark, or with a blank line first.
                    {"as written, after a byte-order mark", "\xEF\xBB\xBF" + written, SpectralScale::Stated},
                    {"as written before, after a byte-order mark", "\xEF\xBB\xBF" + before, SpectralScale::Percent},
                    {"as written before, after a blank line", "\r\n" + before, SpectralScale::Percent},
                    {"as written before, after blanks and blank lines", " \n\t\n" + before, SpectralScale::Percent}};
    for (const auto& version : versions) {
        const QString where = QString::fromLatin1(version.name);
        std::string text = version.text;
        CollectData set;
        CollectData* raw = &set;
        SpectralScale scale = SpectralScale::None;
        QCOMPARE(CollectTheDataText(text, &raw, nullptr, &scale), short(0));
        QCOMPARE(int(scale), int(version.scale));
        QCOMPARE(set.count, 3);
        for (int i = 0; i < 3; ++i) {
            const double r = flats[i] / 100.0;
            const cmsCIEXYZ xyz{cmsD50_XYZ()->X * r, cmsD50_XYZ()->Y * r, cmsD50_XYZ()->Z * r};
            cmsCIELab reference;
            cmsXYZ2Lab(cmsD50_XYZ(), &reference, &xyz);
            const LABCol& lab = set.patches[i].lab;
            QVERIFY2(std::abs(lab.L - reference.L) < 0.02 && std::abs(lab.a) < 0.05 && std::abs(lab.b) < 0.05,
                     qPrintable(QStringLiteral("%1, patch %2: Lab %3 %4 %5, expected L* %6")
                                    .arg(where)
                                    .arg(i + 1)
                                    .arg(lab.L)
                                    .arg(lab.a)
                                    .arg(lab.b)
                                    .arg(reference.L)));
        }
        // Drawn at their reflectance, with nothing said of a guess or a clip.
        ChartClipping clipped;
        text = version.text;
        QVERIFY(chartPicture(text, local("own.tif").constData(), -1, -1, 4, nullptr, &clipped));
        QCOMPARE(int(clipped.spectralScale), int(version.scale));
        QCOMPARE(clipped.patches, 0);
        Picture picture;
        QVERIFY(picture.read(path("own.tif")));
        QCOMPARE(int(picture.channels), 31);
        QCOMPARE(int(picture.cell(0, 0, 4, 0)), int(std::lround(655.35 * flats[0])));
    }
}

void TestCharts::deviceValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("photometric");
    QTest::addColumn<QSize>("grid");
    QTest::addColumn<QVector<int>>("first"); // samples of the first cell
    QTest::addColumn<QVector<int>>("beyond"); // samples of the last cell (after the last patch)
    // A comment of 2 makes 2 columns; without DataRange, CMYK is in percent and RGB runs to 255.
    const QByteArray comment = "BEGIN_COMMENT\n2\nEND_COMMENT\n";
    QTest::newRow("CMYK")
        << cgats(comment, "SAMPLE_LOC CMYK_C CMYK_M CMYK_Y CMYK_K", {"A 10 50 100 0.2", "B 0 0 0 0", "C 1 1 1 1"})
        << int(PHOTOMETRIC_SEPARATED) << QSize(2, 2) << QVector<int>{6553, 32767, 65535, 131}
        << QVector<int>{655, 655, 655, 655};
    QTest::newRow("RGB without a comment")
        << cgats(QByteArray(), "SAMPLE_LOC RGB_R RGB_G RGB_B", {"A 10.5 300 -3"}) << int(PHOTOMETRIC_RGB)
        << QSize(1, 1) << QVector<int>{2698, 65535, 0} << QVector<int>{2698, 65535, 0};
    QTest::newRow("Lab") << cgats(comment, "SAMPLE_LOC LAB_L LAB_A LAB_B", {"A 50 -20.5 10.9", "B 0 0 0", "C 1 1 1"})
                         << int(PHOTOMETRIC_CIELAB) << QSize(2, 2) << QVector<int>{32767, -5248, 2790}
                         << QVector<int>{655, 256, 256};
    // Columns beyond the patches would only be empty: the comment asks for at most one a patch.
    QTest::newRow("comment asks for two million columns")
        << cgats("BEGIN_COMMENT\n2000000\nEND_COMMENT\n", "SAMPLE_LOC RGB_R RGB_G RGB_B", {"A 10.5 300 -3", "B 1 2 3"})
        << int(PHOTOMETRIC_RGB) << QSize(2, 1) << QVector<int>{2698, 65535, 0} << QVector<int>{257, 514, 771};
}

void TestCharts::deviceValues()
{
    QFETCH(QByteArray, text);
    QFETCH(int, photometric);
    QFETCH(QSize, grid);
    QFETCH(QVector<int>, first);
    QFETCH(QVector<int>, beyond);
    QVERIFY(writeFile(path("device.txt"), text));
    QFile::remove(path("device.tif"));
    const int patch = 4;
    QVERIFY(draw("device.txt", "device.tif", -1, -1, patch));
    Picture picture;
    QVERIFY(picture.read(path("device.tif")));
    QCOMPARE(int(picture.photometric), photometric);
    QCOMPARE(int(picture.channels), first.size());
    // One patch alone is drawn four times as large.
    const int edge = grid == QSize(1, 1) ? 4 * patch : patch;
    QCOMPARE(QSize(int(picture.width - 100) / edge, int(picture.height - 100) / edge), grid);
    auto sample = [&](int column, int row, int c) {
        const quint16 v = picture.cell(column, row, edge, c);
        return photometric == PHOTOMETRIC_CIELAB && c > 0 ? int(qint16(v)) : int(v);
    };
    for (int c = 0; c < first.size(); ++c) {
        QCOMPARE(sample(0, 0, c), first[c]);
        QCOMPARE(sample(grid.width() - 1, grid.height() - 1, c), beyond[c]);
    }
    TIFF* tiff = TIFF_Init_Read(local("device.tif").constData());
    QVERIFY(tiff);
    unsigned int space = 0;
    QCOMPARE(TIFF_Check(tiff, &space), photometric == PHOTOMETRIC_CIELAB ? -32765 : 0);
    QCOMPARE(space, photometric == PHOTOMETRIC_RGB        ? fourcc("RGB ")
                    : photometric == PHOTOMETRIC_SEPARATED ? fourcc("CMYK")
                                                           : fourcc("????"));
    TIFF_DeInit(tiff);
}

void TestCharts::deviceScale_data()
{
    // Measurement files write CMYK and CMY in percent, RGB to 255; a file that gives its range is
    // read at it. A CMY chart is drawn as the RGB it prints, and draws as its RGB twin
    // (255 - 2.55 × value) does.
    QTest::addColumn<QByteArray>("chart");
    QTest::addColumn<QByteArray>("twin"); // a chart that must draw alike, where there is one
    QTest::addColumn<int>("photometric");
    QTest::addColumn<QVector<int>>("samples"); // of the first patch
    const QByteArray cmyk = "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K";
    const QVector<QByteArray> inks{"1 100 50 0 25", "2 0 0 0 100"};
    const QVector<int> percent{65535, 32767, 0, 16383};
    QTest::newRow("CMYK without a range") << cgats(QByteArray(), cmyk, inks) << QByteArray()
                                          << int(PHOTOMETRIC_SEPARATED) << percent;
    QTest::newRow("CMYK, DataRange=100") << cgats("DataRange=100\n", cmyk, inks) << QByteArray()
                                         << int(PHOTOMETRIC_SEPARATED) << percent;
    QTest::newRow("CMYK, DataRange=255") << cgats("DataRange=255\n", cmyk, inks) << QByteArray()
                                         << int(PHOTOMETRIC_SEPARATED) << QVector<int>{25700, 12850, 0, 6425};
    QTest::newRow("CMYK, MaxValue=100") << cgats("MaxValue=100\n", cmyk, inks) << QByteArray()
                                        << int(PHOTOMETRIC_SEPARATED) << percent;
    QTest::newRow("CMYK, MaxValue=255") << cgats("MaxValue=255\n", cmyk, inks) << QByteArray()
                                        << int(PHOTOMETRIC_SEPARATED) << QVector<int>{25700, 12850, 0, 6425};
    const QByteArray cmy = "SAMPLE_ID CMY_C CMY_M CMY_Y";
    const QByteArray rgb = "SAMPLE_ID RGB_R RGB_G RGB_B";
    const QVector<QByteArray> cmyInks{"1 100 0 0", "2 0 0 0", "3 100 100 100", "4 40 70 20"};
    const QVector<QByteArray> rgbTwin{"1 0 255 255", "2 255 255 255", "3 0 0 0", "4 153 76.5 204"};
    QTest::newRow("CMY without a range: full cyan prints as 0/255/255")
        << cgats(QByteArray(), cmy, cmyInks) << cgats(QByteArray(), rgb, rgbTwin) << int(PHOTOMETRIC_RGB)
        << QVector<int>{0, 65535, 65535};
    QTest::newRow("CMY, DataRange=100") << cgats("DataRange=100\n", cmy, cmyInks) << cgats(QByteArray(), rgb, rgbTwin)
                                        << int(PHOTOMETRIC_RGB) << QVector<int>{0, 65535, 65535};
    QTest::newRow("CMY, DataRange=255: ink to 255")
        << cgats("DataRange=255\n", cmy, {"1 255 0 51"}) << cgats(QByteArray(), rgb, {"1 0 255 204"})
        << int(PHOTOMETRIC_RGB) << QVector<int>{0, 65535, 52428};
    QTest::newRow("CMY, MaxValue=100") << cgats("MaxValue=100\n", cmy, cmyInks) << cgats(QByteArray(), rgb, rgbTwin)
                                       << int(PHOTOMETRIC_RGB) << QVector<int>{0, 65535, 65535};
    QTest::newRow("RGB, as before") << cgats(QByteArray(), rgb, {"1 0 255 255"}) << QByteArray() << int(PHOTOMETRIC_RGB)
                                    << QVector<int>{0, 65535, 65535};
    // Argyll's targets write every device value in percent, RGB too (as its ccxx.ti1 does).
    auto argyll = [](const QByteArray& word, const QByteArray& header, const QByteArray& columns,
                     const QVector<QByteArray>& lines) {
        const QByteArray text = cgats(header, columns, lines);
        return word + "\n" + text.mid(text.indexOf('\n') + 1);
    };
    const QVector<QByteArray> rgbPercent{"1 100.00 50.00 0.0000", "2 0 0 0"};
    const QByteArray rgbHalf = cgats(QByteArray(), rgb, {"1 255 127.5 0", "2 0 0 0"});
    QTest::newRow("CTI1 RGB in percent") << argyll("CTI1   ", QByteArray(), rgb, rgbPercent) << rgbHalf
                                         << int(PHOTOMETRIC_RGB) << QVector<int>{65535, 32767, 0};
    QTest::newRow("CTI2 RGB in percent") << argyll("CTI2", QByteArray(), rgb, rgbPercent) << rgbHalf
                                         << int(PHOTOMETRIC_RGB) << QVector<int>{65535, 32767, 0};
    QTest::newRow("CTI3 CMY in percent") << argyll("CTI3\t", QByteArray(), cmy, cmyInks)
                                         << cgats(QByteArray(), rgb, rgbTwin) << int(PHOTOMETRIC_RGB)
                                         << QVector<int>{0, 65535, 65535};
    QTest::newRow("CTI1 stating DataRange=255") << argyll("CTI1", "DataRange=255\n", rgb, {"1 255 127.5 0", "2 0 0 0"})
                                                << rgbHalf << int(PHOTOMETRIC_RGB) << QVector<int>{65535, 32767, 0};
    QTest::newRow("CTI4 is no Argyll target") << argyll("CTI4", QByteArray(), rgb, {"1 255 127.5 0", "2 0 0 0"}) << rgbHalf
                                              << int(PHOTOMETRIC_RGB) << QVector<int>{65535, 32767, 0};
    QTest::newRow("CTI10 is no Argyll target") << argyll("CTI10", QByteArray(), rgb, {"1 255 127.5 0", "2 0 0 0"}) << rgbHalf
                                               << int(PHOTOMETRIC_RGB) << QVector<int>{65535, 32767, 0};
}

void TestCharts::deviceScale()
{
    QFETCH(QByteArray, chart);
    QFETCH(QByteArray, twin);
    QFETCH(int, photometric);
    QFETCH(QVector<int>, samples);
    const int patch = 4;
    auto drawn = [&](const QByteArray& text, const QString& name, Picture* picture) {
        QFile::remove(path(name + ".tif"));
        return writeFile(path(name + ".txt"), text) && draw(name + ".txt", name + ".tif", -1, -1, patch) &&
               picture->read(path(name + ".tif"));
    };
    Picture picture;
    QVERIFY(drawn(chart, "scaled", &picture));
    QCOMPARE(int(picture.photometric), photometric);
    QCOMPARE(int(picture.channels), samples.size());
    const int edge = picture.width == uint32_t(4 * patch + 100) ? 4 * patch : patch;
    QVector<int> first;
    for (int c = 0; c < samples.size(); ++c)
        first << picture.cell(0, 0, edge, c);
    QCOMPARE(first, samples);
    if (twin.isEmpty())
        return;
    Picture twinPicture;
    QVERIFY(drawn(twin, "scaled-twin", &twinPicture));
    QCOMPARE(QSize(int(twinPicture.width), int(twinPicture.height)), QSize(int(picture.width), int(picture.height)));
    for (int i = 0; i < picture.samples.size(); ++i)
        QVERIFY2(qAbs(int(picture.samples[i]) - int(twinPicture.samples[i])) <= 1,
                 qPrintable(QStringLiteral("sample %1: %2 where the RGB twin has %3")
                                .arg(i)
                                .arg(picture.samples[i])
                                .arg(twinPicture.samples[i])));
}

void TestCharts::labBeyondPicture_data()
{
    // The picture's CIELab holds L* 0 to 100 and a*, b* -128 to 127.996: a patch beyond is drawn
    // at the edge, and the drawing says which were.
    QTest::addColumn<QByteArray>("chart");
    QTest::addColumn<int>("patches");
    QTest::addColumn<QStringList>("firstIds");
    QTest::addColumn<QString>("furthest"); // id, channel and value
    const QByteArray lab = "SAMPLE_ID LAB_L LAB_A LAB_B";
    // A measured red beyond a* 128 among patches within the range.
    QTest::newRow("a red of a* 208.9") << cgats(QByteArray(), lab, {"1 95.1 -0.5 2.1", "2 54.3 208.9 102.4", "3 50 127.9 -128"})
                                       << 1 << QStringList{"2"} << "2 a 208.9";
    QTest::newRow("every patch within") << cgats(QByteArray(), lab, {"1 100 127.99 -128", "2 0 -128 127.99"}) << 0
                                        << QStringList() << "";
    // A value is judged as the note shows it, to a tenth: beyond by less, it is held; a black at
    // XYZ 0, whose L* arithmetic leaves a hair below 0, is no clip. The furthest is the one
    // furthest beyond as measured (b* 128.06 lies 0.064 past 127.996, L* -0.06 0.06 past 0).
    QTest::newRow("a hair beyond each edge") << cgats(QByteArray(), lab, {"1 -0.04 0 0", "2 100.04 -128.04 128.04"}) << 0
                                             << QStringList() << "";
    QTest::newRow("beyond by a tenth as shown") << cgats(QByteArray(), lab, {"1 -0.06 0 0", "2 50 0 128.06"}) << 2
                                                << QStringList{"1", "2"} << "2 b 128.1";
    QTest::newRow("a black at XYZ 0")
        << cgats(QByteArray(), "SAMPLE_ID XYZ_X XYZ_Y XYZ_Z", {xyzLine("1", {0.0, 0.0, 0.0}), xyzLine("2", {96.42, 100.0, 82.49})})
        << 0 << QStringList() << "";
    QTest::newRow("L* above 100 and b* below -128, the furthest last")
        << cgats(QByteArray(), lab, {"A1 101.5 0 0", "A2 50 0 0", "A3 40 10 -131", "A4 30 -150 0"}) << 3
        << QStringList{"A1", "A3", "A4"} << "A4 a -150";
    // Without ids, patches are counted from 1; only the first twelve are named.
    QByteArray xyz = "CGATS.17\nBEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    QStringList twelve;
    for (int i = 1; i <= 14; ++i) {
        xyz += "50 " + QByteArray::number(130 + i) + " 0\n";
        if (i <= 12)
            twelve << QString::number(i);
    }
    QTest::newRow("fourteen beyond, without ids") << xyz + "END_DATA\n" << 14 << twelve << "14 a 144";
    // A chart in XYZ is judged by the Lab the XYZ give, not by a Lab limited before: a display
    // measured in cd/m2 (its red and blue beyond a* 128 and b* -128 against its white), and a
    // printed chart whose fluorescent yellow lies above L* 100. Little CMS says how far.
    const QVector<cmsCIEXYZ> display{{0.25, 0.30, 0.36}, {38.0, 42.0, 55.0}, {22.0, 3.3, 4.0},
                                     {14.0, 30.0, 14.0}, {1.3, 10.5, 40.0}};
    QVector<QByteArray> displayLines;
    const QByteArray displayRgb[5] = {"0 0 0", "100 100 100", "100 0 0", "0 100 0", "0 0 100"};
    int displayBeyond = 0;
    QStringList displayIds;
    QString displayFurthest;
    double displayPast = 0.0;
    for (int i = 0; i < display.size(); ++i) {
        displayLines << xyzLine(QByteArray::number(i + 1) + " " + displayRgb[i], display[i]);
        const QVector<double> lab = referenceLab(display[i], &display[1]);
        const char channels[2] = {'a', 'b'};
        bool beyond = false;
        for (int c = 0; c < 2; ++c) {
            // Beyond as the note shows it, to a tenth (the edge 127.996 shows as 128.0).
            const double v = lab[c + 1], shown = std::round(v * 10.0) / 10.0;
            const double past = shown >= -128.0 && shown <= 128.0 ? 0.0
                                : v < -128.0                      ? -128.0 - v
                                                                  : v - 32767.0 / 256.0;
            if (past <= 0.0)
                continue;
            beyond = true;
            if (past > displayPast) {
                displayPast = past;
                displayFurthest = QStringLiteral("%1 %2 %3").arg(i + 1).arg(QLatin1Char(channels[c])).arg(v, 0, 'g', 4);
            }
        }
        if (beyond) {
            ++displayBeyond;
            displayIds << QString::number(i + 1);
        }
    }
    QVERIFY(displayBeyond >= 2);
    QTest::newRow("display in XYZ, said absolute")
        << QByteArray("CTI3\n" + cgats("NORMALIZED_TO_Y_100 \"NO\"\n", "SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z",
                                       displayLines).mid(9))
        << displayBeyond << displayIds << displayFurthest;
    const cmsCIEXYZ yellow{77.0, 101.0, 9.0};
    const QString yellowL = QString::number(referenceLab(yellow)[0], 'g', 4);
    for (const QByteArray& header : {QByteArray(), QByteArray("NORMALIZED_TO_Y_100 \"YES\"\n")})
        QTest::newRow(header.isEmpty() ? "fluorescent yellow at Y 101" : "fluorescent yellow at Y 101, said normalised")
            << cgats(header, "SAMPLE_ID XYZ_X XYZ_Y XYZ_Z",
                     {xyzLine("1", {93.5, 96.9, 82.0}), xyzLine("2", yellow), xyzLine("3", {18.1, 19.0, 16.2})})
            << 1 << QStringList{"2"} << "2 L " + yellowL;
    // A spectral chart's picture holds reflectance up to 100 %: a paper brightened to 105 % from
    // 440 to 500 nm is drawn at the edge there, and said; one within is not.
    QByteArray bands = "SAMPLE_ID";
    for (int wl = 400; wl <= 700; wl += 10)
        bands += " SPEC_" + QByteArray::number(wl);
    QByteArray brightened = "paper", ink = "ink";
    for (int wl = 400; wl <= 700; wl += 10) {
        brightened += wl >= 440 && wl <= 500 ? " 105.0" : " 92.0";
        ink += " 20.0";
    }
    QTest::newRow("spectra: a brightened paper") << cgats(QByteArray(), bands, {ink, brightened}) << 1
                                                 << QStringList{"paper"} << "paper R 105";
    QTest::newRow("spectra within 100 %") << cgats(QByteArray(), bands, {ink}) << 0 << QStringList() << "";
    // Read as 100.05, a reflectance is held a hair below and shows as 100.0 %: within.
    QByteArray hair = "paper";
    for (int wl = 400; wl <= 700; wl += 10)
        hair += wl >= 440 && wl <= 500 ? " 100.05" : " 92.0";
    QTest::newRow("spectra: a paper shown at 100.0 %") << cgats(QByteArray(), bands, {ink, hair}) << 0
                                                       << QStringList() << "";
    // Device values beyond their range are no Lab the picture clips.
    QTest::newRow("RGB chart") << cgats(QByteArray(), "SAMPLE_ID RGB_R RGB_G RGB_B", {"1 300 -20 0"}) << 0
                               << QStringList() << "";
}

void TestCharts::labBeyondPicture()
{
    QFETCH(QByteArray, chart);
    QFETCH(int, patches);
    QFETCH(QStringList, firstIds);
    QFETCH(QString, furthest);
    QVERIFY(writeFile(path("beyond.txt"), chart));
    std::string text;
    QCOMPARE(readMeasurementText(local("beyond.txt").constData(), &text), short(0));
    ChartClipping clipped;
    clipped.patches = -1;
    QVERIFY(chartPicture(text, local("beyond.tif").constData(), -1, -1, 4, nullptr, &clipped));
    QCOMPARE(clipped.patches, patches);
    QStringList ids;
    for (const std::string& id : clipped.firstIds)
        ids << QString::fromStdString(id);
    QCOMPARE(ids, firstIds);
    const QString said = patches == 0 ? QString()
                                      : QStringLiteral("%1 %2 %3")
                                            .arg(QString::fromStdString(clipped.furthestId))
                                            .arg(QLatin1Char(clipped.furthestChannel))
                                            .arg(clipped.furthestValue, 0, 'g', 4);
    QCOMPARE(said, furthest);
}

void TestCharts::tiffHelpers()
{
    // Curves through an 8-bit RGB picture of 2 x 2 pixels, pixel i (i, 255, 0): channel 0
    // inverted, channel 1 without a curve, channel 2 through a short curve that leaves the values
    // beyond it alone.
    TIFF* rgb = createRgbTiff(path("rgb1.tif"), 2, 2, 8, 1);
    QVERIFY(rgb);
    for (uint32_t y = 0; y < 2; ++y) {
        uchar line[6] = {uchar(2 * y), 255, 0, uchar(2 * y + 1), 255, 0};
        QVERIFY(TIFFWriteScanline(rgb, line, y, 0) >= 0);
    }
    TIFF_DeInit(rgb);
    short err = 0;
    Curves invert(256, &err), shortCurve(2, &err);
    for (int v = 0; v < 256; ++v)
        invert.table16[v] = quint16(0x1200 | (255 - v));
    shortCurve.table16[0] = 7;
    shortCurve.table16[1] = 8;
    Curves* curves[3] = {&invert, nullptr, &shortCurve};
    TIFF* in = TIFF_Init_Read(local("rgb1.tif").constData());
    TIFF* out = TIFF_Init_Write(local("curved.tif").constData());
    QVERIFY(in && out);
    QCOMPARE(TIFF_CopyWithCurves(in, out, curves), 0);
    TIFF_DeInit(in);
    TIFF_DeInit(out);
    TIFF* check = TIFF_Init_Read(local("curved.tif").constData());
    QVERIFY(check);
    uint16_t compression = 0;
    float xRes = 0;
    TIFFGetField(check, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(check, TIFFTAG_XRESOLUTION, &xRes);
    QCOMPARE(int(compression), COMPRESSION_LZW);
    QCOMPARE(xRes, 72.0f);
    QByteArray row(6, '\0');
    QVERIFY(TIFFReadScanline(check, row.data(), 0, 0) >= 0);
    // Pixel 1 is (1, 255, 0).
    QCOMPARE(int(uchar(row[3])), 254);
    QCOMPARE(int(uchar(row[4])), 255);
    QCOMPARE(int(uchar(row[5])), 7);
    QCOMPARE(int(uchar(row[1])), 255);
    TIFF_DeInit(check);

    // A Lab chart picture (and any 16-bit one) is not copied.
    QVERIFY(writeFile(path("lab1.txt"), labChart({{50, 0, 0}})));
    QVERIFY(draw("lab1.txt", "lab1.tif", -1, -1, 4));
    in = TIFF_Init_Read(local("lab1.tif").constData());
    out = TIFF_Init_Write(local("lab2.tif").constData());
    QCOMPARE(TIFF_CopyWithCurves(in, out, curves), -32765);
    TIFF_DeInit(in);
    TIFF_DeInit(out);
    QVERIFY(!TIFF_Init_Read(local("absent.tif").constData()));
}

QTEST_GUILESS_MAIN(TestCharts)
#include "tst_charts.moc"
