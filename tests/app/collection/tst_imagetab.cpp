#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_FixedDensiListWidget.h"

#include "../../image/TestDng.h"
#include "../../image/TestFiles.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/dialogs/Qv_Tarvik_ImageProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_MonitorProfileDialog.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "tests/colour/profiles/dcp/DcpFixtures.h"
#include "tests/support/DeclaredColourFiles.h"
#include "tests/support/LcmsProfiles.h"
#include "tests/support/MarkupCheck.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ResolutionFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/TiffLabPixel.h"

#include <tiffio.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;
using Space = Qv_ColorProfileIF::eColorSpace;

namespace {

bool writePng(const QString& path, int w, int h, QImage::Format format, QRgb colour)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image.save(path, "PNG");
}

bool writeGreyTiff(const QString& path, int w, int h, uint8_t value)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    std::vector<uint8_t> row(size_t(w), value);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
        ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
    TIFFClose(tiff);
    return ok;
}

// A CIELab TIFF (L* over the full scale, a* and b* signed) of one colour, 8 or 16 bits.
bool writeLabTiff(const QString& path, int bits, double L, double a, double b)
{
    TestTiff t;
    t.width = 4;
    t.height = 2;
    t.rowsPerStrip = 2;
    t.bps = quint16(bits);
    t.photometric = PHOTOMETRIC_CIELAB;
    QByteArray pixel;
    if (bits == 8) {
        for (const uint8_t v : {uint8_t(std::lround(L * 2.55)), uint8_t(int8_t(std::lround(a))),
                                uint8_t(int8_t(std::lround(b)))})
            pixel.append(char(v));
    } else {
        const uint16_t v[3] = {uint16_t(std::lround(L * 655.35)), uint16_t(int16_t(std::lround(a * 256))),
                               uint16_t(int16_t(std::lround(b * 256)))};
        pixel = QByteArray(reinterpret_cast<const char*>(v), sizeof v);
    }
    t.pixels = pixel.repeated(int(t.width * t.height));
    return t.write(path);
}


// An RGB TIFF whose embedded profile carries the given description.
bool writeTiffWithProfile(const QString& path, const QString& description)
{
    cmsHPROFILE h = lcmsprofiles::rgbGamma22(4.3);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description.toLatin1().constData());
    cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    TestTiff t;
    t.icc = lcmsprofiles::toBytes(h);
    return !t.icc.isEmpty() && t.write(path);
}

// The warning window when one is up, else null; closeWarnings() closes it.
QMessageBox* shownWarning()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            if (box->isVisible())
                return box;
    return nullptr;
}

// The text of the warning window the tabs share; empty while none is shown.
QString warningText()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            if (box->isVisible() && !box->isModal())
                return box->text();
    return QString();
}

// Closes the shared warning window, so that the next warning starts a list of its own.
void closeWarnings()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            w->close();
}

// A TIFF cut short (its directory lies behind the pixels, so it is lost), a 16-bit grey PNG and
// a text file named like a TIFF: three files that cannot be loaded.
bool writeRefusedFiles(const QString& folder)
{
    const QString cut = folder + QStringLiteral("/cut.tif");
    if (!writeGreyTiff(cut, 64, 64, 10) || !QFile::resize(cut, 2000))
        return false;
    QImage indexed(8, 8, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(200, 10, 10)});
    indexed.fill(1);
    if (!indexed.save(folder + QStringLiteral("/palette.bmp"), "BMP"))
        return false;
    QFile text(folder + QStringLiteral("/text.tif"));
    return text.open(QIODevice::WriteOnly) && text.write("This is a text file and no picture.\n") > 0;
}

// A camera profile named "Own Camera", made for the camera of writeTestDng's raws.
bool writeOwnCameraProfile(const QString& path)
{
    DcpTestFile dcp;
    dcp.text(50708, "Tarvik Test Camera");
    dcp.matrix(50721, DcpFixture::colorMatrix1);
    dcp.shortValue(50778, 17);
    dcp.text(50936, "Own Camera");
    return QDir().mkpath(QFileInfo(path).absolutePath()) && writeFile(path, dcp.bytes());
}

// A shown tab of its own that has loaded an image.
std::unique_ptr<Qv_Tarvik_ImageMatcher> loadedTab(const QString& path, Qv_Tarvik_CollectionWindow* window = nullptr)
{
    std::unique_ptr<Qv_Tarvik_ImageMatcher> tab(new Qv_Tarvik_ImageMatcher(window));
    tab->resize(420, 360);
    tab->show();
    QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab->setImagePath(path, true);
    if (!loaded.wait(5000) && loaded.isEmpty())
        return nullptr;
    return tab;
}

} // namespace

class TestImageTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { checkModalAnswers(); }
    void settingThePath();
    void loadAcceptsAndConvertsTheVisibleRegion();
    void visibleRegionSamplesTheImageWhereItLies_data();
    void visibleRegionSamplesTheImageWhereItLies();
    void burstOfPathsLoadsOnce();
    void slotOfImageLoadedMayAskTheTab();
    void missingFileKeepsTheImage();
    void failedLoadKeepsTheShownImageAndItsPath();
    void refusedFilesSayWhy_data();
    void refusedFilesSayWhy();
    void droppedFailuresAreListedInOneMessage();
    void manyFailuresListAScreenful();
    void channelsAndColourSpace_data();
    void channelsAndColourSpace();
    void zoomClampsAndFormats_data();
    void zoomClampsAndFormats();
    void zoomSteps_data();
    void zoomSteps();
    void percentFieldInput_data();
    void percentFieldInput();
    void readoutAveragesAroundThePixel();
    void collectionFixesChannelsAndRefusesOthers();
    void requestImageType_data();
    void requestImageType();
    void refusalSaysWhatDiffers_data();
    void refusalSaysWhatDiffers();
    void panelsNameTheProfileInUse_data();
    void panelsNameTheProfileInUse();
    void rawOpensThroughItsCameraProfile_data();
    void rawOpensThroughItsCameraProfile();
    void firstPictureOfARawIsItsSettledPicture();
    void rawsAndPicturesKeepTheirOwnKindOfProfile_data();
    void rawsAndPicturesKeepTheirOwnKindOfProfile();
    void windowTabsAndButtons();
    void fixedPointsKeepModelsAndListWindow();
    void exportWritesTheConvertedImage();
    void exportKeepsTheSourcesResolution();
    void exportLineGoesWithItsImage_data();
    void exportLineGoesWithItsImage();
    void exportThatWritesNothingSaysWhy();
    void exportNeedsAnImage();
    void exportDialogNames_data();
    void exportDialogNames();
    void exportDialogSaysWhenItWritesLab_data();
    void exportDialogSaysWhenItWritesLab();
    void refusedEmbeddedProfileSaysWhy();
    void textsFromFilesShowAsWritten();
    void exportKeepsItsPixelsWhileTheTabShowsAnother();
    void deletingATabStopsItsWorkers();
    void cancelledSetUpShowsNoLateResult();
    void cursorReadoutReportsImagePixels();
    void droppedLinksTakeLocalFilesOnly_data();
    void droppedLinksTakeLocalFilesOnly();
    void labReadoutAgreesWithExport_data();
    void labReadoutAgreesWithExport();

private:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // An RGB-space set-up with an sRGB image profile saved beside the test files.
    P srgbImageParameter() const
    {
        std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createSRGBProfile());
        if (!srgb || !srgb->save(path("srgb.icc")))
            return P();
        P parameter;
        parameter.setImageType(P::imageTypeRGBSpace);
        parameter.setImageProfilePath(path("srgb.icc"));
        return parameter;
    }
};

void TestImageTab::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(writePng(path("rgb.png"), 40, 30, QImage::Format_RGB888, qRgb(200, 100, 50)));
    QVERIFY(writePng(path("other.png"), 20, 10, QImage::Format_RGB888, qRgb(10, 20, 30)));
    QVERIFY(writeGreyTiff(path("grey.tif"), 16, 8, 77));
    QVERIFY(writeRefusedFiles(dir.path()));
    QImage grey16(8, 8, QImage::Format_Grayscale16);
    grey16.fill(Qt::gray);
    QVERIFY(grey16.save(path("grey16.png"), "PNG"));
    QImage grey8(16, 8, QImage::Format_Grayscale8);
    grey8.fill(90);
    QVERIFY(grey8.save(path("grey.jpg"), "JPG"));
}

void TestImageTab::slotOfImageLoadedMayAskTheTab()
{
    // A slot of imageLoaded that asks whether the tab still loads gets its answer. It asks from
    // another thread, so that a tab that emitted with the load's lock held fails this test
    // within the deadline instead of hanging it; the question is kept past the slot for the
    // same reason.
    Qv_Tarvik_ImageMatcher tab(nullptr);
    tab.resize(420, 360);
    tab.show();
    std::future<bool> asked;
    bool answeredInTime = false;
    connect(&tab, &Qv_Tarvik_ImageMatcher::imageLoaded, this, [&] {
        asked = std::async(std::launch::async, [&tab] { return tab.isLoading(); });
        answeredInTime = asked.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    });
    QSignalSpy loaded(&tab, &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab.setImagePath(path("rgb.png"), true);
    QVERIFY2(loaded.wait(5000) || !loaded.isEmpty(), "the image did not load");
    QVERIFY2(answeredInTime, "isLoading() did not return while imageLoaded was handled");
    asked.get();
    // Once the load's thread has ended, the tab says it loads no more.
    QTRY_VERIFY_WITH_TIMEOUT(!tab.isLoading(), 5000);
}

void TestImageTab::settingThePath()
{
    Qv_Tarvik_ImageMatcher tab(nullptr);
    auto* create = tab.findChild<QPushButton*>("pbnCreateProfile");
    auto* field = tab.findChild<QLineEdit*>("ledImagePath");
    QVERIFY(create && field);
    QVERIFY(!create->isEnabled());
    QVERIFY(!tab.setImagePath(QString(), true));
    QVERIFY(tab.isNewImage());
    QVERIFY(tab.setImagePath(path("missing.png"), false));
    QCOMPARE(field->text(), path("missing.png"));
    QVERIFY(create->isEnabled());
    QVERIFY(!tab.isNewImage());
    // The same path again loads nothing but still takes the flag.
    QVERIFY(!tab.setImagePath(path("missing.png"), true));
    QVERIFY(tab.isNewImage());
}

void TestImageTab::loadAcceptsAndConvertsTheVisibleRegion()
{
    auto tab = loadedTab(path("rgb.png"));
    QVERIFY(tab);
    QCOMPARE(tab->imageChannels(), 3);
    QCOMPARE(tab->imageColorSpace(), Qv_ColorProfileIF::csRGB);
    QVERIFY(tab->isZoomFullSize());
    QVERIFY(tab->zoomFactor() > 0.0);
    QCOMPARE(tab->zoomCenter(), QPointF(0.5, 0.5));
    // Fitted: the whole image is visible, scaled for the frame.
    const QRectF visible = tab->visibleRect();
    QVERIFY(qAbs(visible.width() - 40) < 0.5 && qAbs(visible.height() - 30) < 0.5);
    QTRY_VERIFY(!tab->resultImage().isNull());
    QCOMPARE(tab->resultImage().size(), tab->scaledImageSize());
    // 8-bit images keep neutral white-balance factors; the clouds were sampled.
    QCOMPARE(tab->whiteBalance(), QVector<double>({1.0, 1.0, 1.0}));
    QTRY_VERIFY(!tab->isComputing());
}

void TestImageTab::visibleRegionSamplesTheImageWhereItLies_data()
{
    QTest::addColumn<double>("zoom"); // 0: fitted to the frame
    QTest::newRow("fitted") << 0.0;
    QTest::newRow("at full size, the middle of the image") << 1.0;
    QTest::newRow("enlarged") << 3.0;
}

// A frame large enough for the visible region to be scaled in several bands: every shown pixel
// has the colour of the quadrant of the image it comes from (pixels next to the quadrants'
// edges aside), so no band takes the rows or columns of another place.
void TestImageTab::visibleRegionSamplesTheImageWhereItLies()
{
    QFETCH(double, zoom);
    const int width = 1200, height = 900;
    QImage quadrants(width, height, QImage::Format_RGB888);
    const QRgb colours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(40, 50, 210), qRgb(230, 220, 60)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            quadrants.setPixel(x, y, colours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)]);
    QVERIFY(quadrants.save(path("quadrants.png"), "PNG"));
    std::unique_ptr<Qv_Tarvik_ImageMatcher> tab(new Qv_Tarvik_ImageMatcher(nullptr));
    tab->resize(1100, 900);
    tab->show();
    QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab->setImagePath(path("quadrants.png"), true);
    QVERIFY(loaded.wait(5000) || !loaded.isEmpty());
    if (zoom > 0.0)
        QVERIFY(tab->setZoomFactor(zoom));
    // The picture of the region asked for, once its conversion ran.
    QTRY_COMPARE(tab->resultImage().size(), tab->scaledImageSize());
    QTRY_VERIFY(!tab->isComputing());
    const QImage shown = tab->resultImage();
    QCOMPARE(shown.size(), tab->scaledImageSize());
    // The scaled region is the frame's size, at least 2 * 65536 pixels, so it comes in bands.
    QVERIFY(qint64(shown.width()) * shown.height() >= 2 * 65536);
    const double z = tab->zoomFactor();
    const QRectF visible = tab->visibleRect();
    // The colour each quadrant is shown in, taken where the region's middle lies in it.
    QRgb shownColour[4] = {0, 0, 0, 0};
    bool seen[4] = {false, false, false, false};
    int checked = 0, wrong = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const double sx = visible.x() + x / z, sy = visible.y() + y / z;
                if (std::abs(sx - width / 2) < 2.0 || std::abs(sy - height / 2) < 2.0)
                    continue;
                const int q = (sy >= height / 2 ? 2 : 0) + (sx >= width / 2 ? 1 : 0);
                const QRgb c = shown.pixel(x, y);
                if (pass == 0) {
                    if (!seen[q])
                        shownColour[q] = c;
                    seen[q] = true;
                    continue;
                }
                ++checked;
                if (c != shownColour[q])
                    ++wrong;
            }
    QVERIFY(checked > 0);
    QCOMPARE(wrong, 0);
    // Distinct quadrants stay distinct in the shown colours.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            QVERIFY(!seen[a] || !seen[b] || shownColour[a] != shownColour[b]);
}

void TestImageTab::burstOfPathsLoadsOnce()
{
    Qv_Tarvik_ImageMatcher tab(nullptr);
    tab.resize(300, 300);
    tab.show();
    QSignalSpy loaded(&tab, &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab.setImagePath(path("grey.tif"), true);
    tab.setImagePath(path("other.png"), true);
    tab.setImagePath(path("rgb.png"), true);
    QTRY_COMPARE(loaded.count(), 1);
    // No load runs or waits to start any more: nothing else can come.
    QTRY_VERIFY(!tab.isLoading());
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(tab.shownImageSize(), QSize(40, 30));
}

void TestImageTab::missingFileKeepsTheImage()
{
    const auto closing = qScopeGuard([] { closeWarnings(); });
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    QSignalSpy failed(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoadFailed);
    tab->setImagePath(path("gone.png"), true);
    QVERIFY2(failed.wait(5000), "the missing file was not reported within 5 s");
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral("the file does not exist"));
    QCOMPARE(loaded.count(), 0);
    QVERIFY(!tab->isLoading());
    QCOMPARE(tab->shownImageSize(), QSize(20, 10));
    // The tab names the picture it shows, not the file it could not find.
    QCOMPARE(tab->imagePath(), path("other.png"));
}

void TestImageTab::failedLoadKeepsTheShownImageAndItsPath()
{
    const auto closing = qScopeGuard([] { closeWarnings(); });
    closeWarnings();
    const QString good = path("good.png");
    QVERIFY(writePng(good, 20, 10, QImage::Format_RGB888, qRgb(10, 20, 30)));
    auto tab = loadedTab(good);
    QVERIFY(tab);
    auto* field = tab->findChild<QLineEdit*>("ledImagePath");
    QVERIFY(field);
    QSignalSpy failed(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoadFailed);

    // The path typed in and confirmed, as a user does.
    field->setText(path("cut.tif"));
    QMetaObject::invokeMethod(field, "editingFinished");
    QVERIFY2(failed.wait(10000), "the cut TIFF was not reported within 10 s");
    QCOMPARE(failed.first().at(0).toString(), path("cut.tif"));
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral("the file ends before its image data"));
    QCOMPARE(warningText(),
             QStringLiteral("Cannot open image cut.tif:\nthe file ends before its image data."));
    QCOMPARE(tab->shownImageSize(), QSize(20, 10));
    QCOMPARE(field->text(), good);
    QCOMPARE(tab->imagePath(), good);
    QCOMPARE(tab->shownImagePath(), good);

    // Export onto the file of the shown pixels is refused, and the file stays as it was.
    const QByteArray before = readFile(good);
    answerFileDialog(good);
    answerMessageBox(QMessageBox::Yes); // the dialog's own question about replacing a file
    tab->catchClickedExport();
    QTRY_COMPARE_WITH_TIMEOUT(warningText(), QStringLiteral("Cannot overwrite source image file!"), 5000);
    QVERIFY(!tab->isExporting());
    QCOMPARE(readFile(good), before);
}

void TestImageTab::refusedFilesSayWhy_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // empty: the file loads
    QTest::newRow("BMP with a colour table")
        << "palette.bmp"
        << "Cannot open image palette.bmp:\nimages with a colour palette are not supported.";
    QTest::newRow("TIFF cut short") << "cut.tif"
                                    << "Cannot open image cut.tif:\nthe file ends before its image data.";
    QTest::newRow("text named tif") << "text.tif"
                                    << "Cannot open image text.tif:\nnot a TIFF file.";
    QTest::newRow("missing file") << "gone.tif"
                                  << "Cannot open image gone.tif:\nthe file does not exist.";
    QTest::newRow("measurement file of another tool") << "chart.ti3"
                                                      << "";
}

void TestImageTab::refusedFilesSayWhy()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    const auto closing = qScopeGuard([] { closeWarnings(); });
    closeWarnings();
    QVERIFY(writeFile(path("chart.ti3"),
                      "CTI3\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\n"
                      "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 100 0 0\n2 0 0 100\nEND_DATA\n"));
    Qv_Tarvik_ImageMatcher tab(nullptr);
    tab.resize(300, 300);
    tab.show();
    QSignalSpy loaded(&tab, &Qv_Tarvik_ImageMatcher::imageLoaded);
    QSignalSpy failed(&tab, &Qv_Tarvik_ImageMatcher::imageLoadFailed);
    tab.setImagePath(path(file), true);
    QTRY_VERIFY2_WITH_TIMEOUT(loaded.count() + failed.count() == 1,
                              "the load neither ended nor failed within 10 s", 10000);
    if (message.isEmpty()) {
        // Drawn as a chart: two patches of an RGB picture.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(tab.imageChannels(), 3);
        QCOMPARE(tab.shownImagePath(), path(file));
        QVERIFY(warningText().isEmpty());
    } else {
        QCOMPARE(warningText(), message);
        // Nothing shown: the tab keeps the file it was given, with nothing to export.
        QVERIFY(tab.shownImageSize().isEmpty());
        QVERIFY(tab.shownImagePath().isEmpty());
        QCOMPARE(tab.imagePath(), path(file));
    }
    QTRY_VERIFY(!tab.isLoading());
}

void TestImageTab::droppedFailuresAreListedInOneMessage()
{
    const auto closing = qScopeGuard([] { closeWarnings(); });
    closeWarnings();
    Qv_Tarvik_CollectionWindow window;
    window.catchImagesDropped({QUrl::fromLocalFile(path("palette.bmp")), QUrl::fromLocalFile(path("cut.tif")),
                               QUrl::fromLocalFile(path("text.tif"))});
    QCOMPARE(window.tabWidget()->count(), 3);
    const QStringList lines{"palette.bmp: images with a colour palette are not supported.",
                            "cut.tif: the file ends before its image data.", "text.tif: not a TIFF file."};
    // The loads end in any order; the one window lists every failure, each with its reason.
    auto listed = [] {
        QStringList shown = warningText().split('\n');
        shown.sort();
        return shown;
    };
    QStringList expected = lines + QStringList{"", "Cannot open 3 image files:"};
    expected.sort();
    QTRY_COMPARE_WITH_TIMEOUT(listed(), expected, 10000);
    QVERIFY(warningText().startsWith(QStringLiteral("Cannot open 3 image files:\n\n")));
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += qobject_cast<QMessageBox*>(w) && w->isVisible() ? 1 : 0;
    QCOMPARE(boxes, 1);
    // Files that cannot be shown leave no tabs.
    QTRY_COMPARE(window.tabWidget()->count(), 0);

    // Once the window is closed, the next failure starts a list of its own.
    closeWarnings();
    window.catchImagesDropped({QUrl::fromLocalFile(path("text.tif"))});
    QTRY_COMPARE_WITH_TIMEOUT(warningText(), QStringLiteral("Cannot open image text.tif:\nnot a TIFF file."),
                              10000);
    QTRY_COMPARE(window.tabWidget()->count(), 0);
}

void TestImageTab::manyFailuresListAScreenful()
{
    // The first few names are listed and the rest counted, whatever the order the loads end in;
    // the details list every one.
    const auto closing = qScopeGuard([] { closeWarnings(); });
    closeWarnings();
    Qv_Tarvik_CollectionWindow window;
    QList<QUrl> gone;
    for (int i = 0; i < 23; ++i)
        gone << QUrl::fromLocalFile(path(QStringLiteral("gone%1.tif").arg(i)));
    window.catchImagesDropped(gone);
    QCOMPARE(window.tabWidget()->count(), 23);
    QTRY_VERIFY_WITH_TIMEOUT(warningText().startsWith(QStringLiteral("Cannot open 23 image files:\n\n")), 10000);
    const QStringList lines = warningText().split('\n');
    const int listed = lines.size() - 3;
    QVERIFY2(listed >= 3 && listed <= 8, qPrintable(warningText()));
    for (int i = 2; i < 2 + listed; ++i)
        QVERIFY2(lines.at(i).endsWith(QStringLiteral(".tif: the file does not exist.")), qPrintable(lines.at(i)));
    QCOMPARE(lines.last(), QStringLiteral("... and %1 more, listed in the details.").arg(23 - listed));
    QString details;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            details = box->detailedText();
    QStringList named = details.split('\n');
    QCOMPARE(named.size(), 23);
    for (int i = 0; i < 23; ++i)
        QVERIFY2(named.contains(QStringLiteral("gone%1.tif: the file does not exist.").arg(i)), qPrintable(details));
    for (int i = 0; i < window.tabWidget()->count(); ++i)
        QTRY_VERIFY(!qobject_cast<Qv_Tarvik_ImageMatcher*>(window.tabWidget()->widget(i))->isLoading());
}

void TestImageTab::channelsAndColourSpace_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channels");
    QTest::addColumn<uint>("space");
    QTest::newRow("grey tiff") << "grey.tif" << 1 << uint(Qv_ColorProfileIF::csGRAY);
    QTest::newRow("rgb png") << "rgb.png" << 3 << uint(Qv_ColorProfileIF::csRGB);
    QTest::newRow("16-bit grey png") << "grey16.png" << 1 << uint(Qv_ColorProfileIF::csGRAY);
    QTest::newRow("grey jpeg") << "grey.jpg" << 1 << uint(Qv_ColorProfileIF::csGRAY);
}

void TestImageTab::channelsAndColourSpace()
{
    QFETCH(QString, file);
    QFETCH(int, channels);
    QFETCH(uint, space);
    auto tab = loadedTab(path(file));
    QVERIFY(tab);
    QCOMPARE(tab->imageChannels(), channels);
    QCOMPARE(uint(tab->imageColorSpace()), space);
}

void TestImageTab::zoomClampsAndFormats_data()
{
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("text");
    QTest::newRow("below the range") << 0.0 << 0.01 << "1.000 %";
    QTest::newRow("above the range") << 20.0 << 8.0 << "800 %";
    QTest::newRow("100") << 1.0 << 1.0 << "100.0 %";
    QTest::newRow("150") << 1.5 << 1.5 << "150 %";
    QTest::newRow("12.5") << 0.125 << 0.125 << "12.5 %";
    QTest::newRow("10") << 0.1 << 0.1 << "10.00 %";
    QTest::newRow("6.25") << 0.0625 << 0.0625 << "6.25 %";
    QTest::newRow("5") << 0.05 << 0.05 << "5.000 %";
}

void TestImageTab::zoomClampsAndFormats()
{
    QFETCH(double, asked);
    QFETCH(double, zoom);
    QFETCH(QString, text);
    static std::unique_ptr<Qv_Tarvik_ImageMatcher> tab;
    if (!tab)
        tab = loadedTab(path("rgb.png"));
    QVERIFY(tab);
    tab->setZoomFactor(asked);
    QCOMPARE(tab->zoomFactor(), zoom);
    QCOMPARE(tab->findChild<QLineEdit*>("ledZoomPercent")->text(), text);
    QVERIFY(!tab->setZoomFactor(asked));
    QCOMPARE(tab->findChild<QPushButton*>("pbnZoomIn")->isEnabled(), zoom < 8.0);
    QCOMPARE(tab->findChild<QPushButton*>("pbnZoomOut")->isEnabled(), zoom > 0.01);
    if (QString(QTest::currentDataTag()) == QLatin1String("5"))
        tab.reset();
}

void TestImageTab::zoomSteps_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("1") << 1.0 << 2.0 << 0.5;
    QTest::newRow("0.7") << 0.7 << 1.0 << 0.5;
    QTest::newRow("3") << 3.0 << 4.0 << 2.0;
    QTest::newRow("0.3") << 0.3 << 0.5 << 0.25;
}

void TestImageTab::zoomSteps()
{
    QFETCH(double, from);
    QFETCH(double, in);
    QFETCH(double, out);
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    tab->setZoomFactor(from);
    tab->catchClickedZoomIn();
    QCOMPARE(tab->zoomFactor(), in);
    QVERIFY(!tab->isZoomFullSize());
    tab->setZoomFactor(from);
    tab->catchClickedZoomOut();
    QCOMPARE(tab->zoomFactor(), out);
    tab->catchClickedZoomFull();
    QVERIFY(tab->isZoomFullSize());
}

void TestImageTab::percentFieldInput_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("zoom");
    QTest::newRow("with blank and sign") << "50 %" << 0.5;
    QTest::newRow("with sign") << "50%" << 0.5;
    QTest::newRow("number") << "50" << 0.5;
    QTest::newRow("letters") << "abc" << 2.0;
}

void TestImageTab::percentFieldInput()
{
    QFETCH(QString, typed);
    QFETCH(double, zoom);
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    tab->setZoomFactor(2.0);
    tab->catchClickedZoomFull();
    const bool fit = tab->isZoomFullSize();
    tab->findChild<QLineEdit*>("ledZoomPercent")->setText(typed);
    tab->catchEditedZoomPercent();
    if (zoom != 2.0)
        QCOMPARE(tab->zoomFactor(), zoom);
    QCOMPARE(tab->isZoomFullSize(), fit);
}

void TestImageTab::readoutAveragesAroundThePixel()
{
    // Left half black, right half white, 8 bits: a radius reaches over the border.
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(Qt::black);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    QVERIFY(image.save(path("halves.png")));
    auto tab = loadedTab(path("halves.png"));
    QVERIFY(tab);
    Qv_Tarvik_Settings::instance()->setPickerRadius(0);
    QCOMPARE(tab->rawPixelAtImagePos(QPoint(4, 0)), QVector<double>({1.0, 1.0, 1.0}));
    QVERIFY(tab->rawPixelAtImagePos(QPoint(8, 0)).isEmpty());
    QVERIFY(tab->rawPixelAtImagePos(QPoint(-1, 3)).isEmpty());
    Qv_Tarvik_Settings::instance()->setPickerRadius(2);
    // Columns 2..6 at the corner row: 2 of 5 columns are white.
    const QVector<double> averaged = tab->rawPixelAtImagePos(QPoint(4, 0));
    QCOMPARE(averaged.size(), 3);
    QVERIFY(qAbs(averaged[0] - 3.0 / 5.0) < 1e-9);
    Qv_Tarvik_Settings::instance()->setPickerRadius(0);
}

void TestImageTab::collectionFixesChannelsAndRefusesOthers()
{
    Qv_Tarvik_CollectionWindow window;
    window.resize(900, 700);
    window.show();
    window.catchAddTab(path("rgb.png"), true);
    auto* first = window.imageTab(0);
    QVERIFY(first);
    QSignalSpy loaded(first, &Qv_Tarvik_ImageMatcher::imageLoaded);
    QTRY_COMPARE(loaded.count(), 1);
    QCOMPARE(window.collectionChannels(), 3);
    QCOMPARE(window.collectionColorSpace(), Qv_ColorProfileIF::csRGB);
    // A new image took the collection's parameter, including the type chosen for it.
    QCOMPARE(first->imageParameter().imageType(), int(P::imageTypeRGBSpace));
    QVERIFY(!first->isNewImage());

    // A grey image does not fit: the tab keeps showing the first image.
    const auto closing = qScopeGuard([] { closeWarnings(); });
    QSignalSpy failed(first, &Qv_Tarvik_ImageMatcher::imageLoadFailed);
    first->setImagePath(path("grey.tif"), true);
    QVERIFY2(failed.wait(10000), "the grey image was not refused within 10 s");
    QCOMPARE(failed.first().at(0).toString(), path("grey.tif"));
    QCOMPARE(failed.first().at(1).toString(),
             QStringLiteral("it is a greyscale image; this collection holds RGB images; to view it, open it in a "
                            "new collection (Collection > New)"));
    QTRY_VERIFY(!first->isLoading());
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(first->shownImageSize(), QSize(40, 30));
    QCOMPARE(first->imagePath(), path("rgb.png"));
    QCOMPARE(window.collectionColorSpace(), Qv_ColorProfileIF::csRGB);
    // The refusal says how the image can be seen after all.
    QTRY_COMPARE(warningText(), QStringLiteral("Cannot open image grey.tif:\nit is a greyscale image; this "
                                               "collection holds RGB images; to view it, open it in a new "
                                               "collection (Collection > New)."));
}

void TestImageTab::requestImageType_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<uint>("space");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("type");
    QTest::newRow("rgb without profile") << 3 << uint(Qv_ColorProfileIF::csRGB) << false << false << true
                                         << int(P::imageTypeRGBSpace);
    QTest::newRow("rgb with profile") << 3 << uint(Qv_ColorProfileIF::csRGB) << true << false << true
                                      << int(P::imageTypeDefault);
    QTest::newRow("raw rgb") << 3 << uint(Qv_ColorProfileIF::csRGB) << false << true << true << int(P::imageTypeDCP);
    QTest::newRow("lab with profile") << 3 << uint(Qv_ColorProfileIF::csLab) << true << false << true
                                      << int(P::imageTypeLabSpace);
    QTest::newRow("spectral") << 31 << uint(Qv_ColorProfileIF::csNAME) << false << false << true
                              << int(P::imageTypeSpectral);
    QTest::newRow("cmyk") << 4 << uint(Qv_ColorProfileIF::csCMYK) << false << false << true << int(P::imageTypeCMYK);
    QTest::newRow("raw grey") << 1 << uint(Qv_ColorProfileIF::cs1CLR) << false << true << true
                              << int(P::imageTypeDCPMono);
    QTest::newRow("two channels") << 2 << uint(Qv_ColorProfileIF::csNone) << false << false << false
                                  << int(P::imageTypeDefault);
    QTest::newRow("six channels") << 6 << uint(Qv_ColorProfileIF::cs6CLR) << false << false << true
                                  << int(P::imageTypeMultiCh);
}

void TestImageTab::requestImageType()
{
    QFETCH(int, channels);
    QFETCH(uint, space);
    QFETCH(bool, embedded);
    QFETCH(bool, raw);
    QFETCH(bool, accepted);
    QFETCH(int, type);
    Qv_Tarvik_CollectionWindow window;
    QCOMPARE(window.requestImageType(channels, Space(space), embedded, raw), accepted);
    QCOMPARE(window.imageParameter().imageType(), type);
    if (!accepted) {
        // The collection stays open: an RGB image fixes it next.
        QCOMPARE(window.collectionChannels(), 0);
        QVERIFY(window.requestImageType(3, Qv_ColorProfileIF::csRGB, true, false));
    }
    // Fixed: only the same channels and colour space come in, and nothing changes then.
    const P before = window.imageParameter();
    QVERIFY(!window.requestImageType(window.collectionChannels() + 1, window.collectionColorSpace(), false, false));
    QVERIFY(!window.requestImageType(window.collectionChannels(), Qv_ColorProfileIF::csXYZ, false, false));
    QVERIFY(window.requestImageType(window.collectionChannels(), window.collectionColorSpace(), false, raw));
    QVERIFY(window.imageParameter() == before);
}

void TestImageTab::refusalSaysWhatDiffers_data()
{
    QTest::addColumn<int>("firstChannels"); // 0: the image comes first
    QTest::addColumn<uint>("firstSpace");
    QTest::addColumn<bool>("firstRaw");
    QTest::addColumn<int>("channels");
    QTest::addColumn<uint>("space");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("refusal");
    const uint grey = Qv_ColorProfileIF::csGRAY, rgb = Qv_ColorProfileIF::csRGB, cmyk = Qv_ColorProfileIF::csCMYK,
               spectral = Qv_ColorProfileIF::csNAME, mono = Qv_ColorProfileIF::cs1CLR;
    const QString tail = QStringLiteral("; to view it, open it in a new collection (Collection > New)");
    QTest::newRow("grey, RGB collection") << 3 << rgb << false << 1 << grey << false
                                          << "it is a greyscale image; this collection holds RGB images" + tail;
    QTest::newRow("RGB, grey collection") << 1 << grey << false << 3 << rgb << false
                                          << "it is an RGB image; this collection holds greyscale images" + tail;
    QTest::newRow("CMYK, RGB collection") << 3 << rgb << false << 4 << cmyk << false
                                          << "it is a CMYK image; this collection holds RGB images" + tail;
    QTest::newRow("raw, RGB pictures")
        << 3 << rgb << false << 3 << rgb << true
        << "it is a camera raw file, read through a camera profile; this collection holds RGB images" + tail;
    QTest::newRow("RGB picture, raws")
        << 3 << rgb << true << 3 << rgb << false
        << "it is an RGB image; this collection holds camera raw files, read through a camera profile" + tail;
    QTest::newRow("one-channel raw, grey pictures")
        << 1 << grey << false << 1 << mono << true
        << "it is a camera raw file of one channel; this collection holds greyscale images" + tail;
    QTest::newRow("bands counted") << 31 << spectral << false << 36 << spectral << false
                                   << "it is a spectral image of 36 bands; this collection holds spectral images "
                                      "of 31 bands" + tail;
    QTest::newRow("channels counted")
        << 5 << uint(Qv_ColorProfileIF::cs5CLR) << false << 6 << uint(Qv_ColorProfileIF::cs6CLR) << false
        << "it is an image of 6 colour channels; this collection holds images of 5 colour channels" + tail;
    QTest::newRow("no collection shows it") << 0 << 0u << false << 2 << uint(Qv_ColorProfileIF::csNone) << false
                                            << "it holds 2 channels in no colour space that a collection can show";
}

// A refused image is told apart from what the collection holds, in words.
void TestImageTab::refusalSaysWhatDiffers()
{
    QFETCH(int, firstChannels);
    QFETCH(uint, firstSpace);
    QFETCH(bool, firstRaw);
    QFETCH(int, channels);
    QFETCH(uint, space);
    QFETCH(bool, raw);
    QFETCH(QString, refusal);
    Qv_Tarvik_CollectionWindow window;
    if (firstChannels > 0)
        QVERIFY(window.requestImageType(firstChannels, Space(firstSpace), false, firstRaw));
    QString said;
    QVERIFY(!window.requestImageType(channels, Space(space), false, raw, QString(), &said));
    QCOMPARE(said, refusal);
}

void TestImageTab::panelsNameTheProfileInUse_data()
{
    // The files added one after the other; the last one is shown. "first.tif" carries an
    // embedded profile, as does "embedded.tif".
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("rgbSpace"); // the collection is set up with an RGB image profile first
    QTest::addColumn<QString>("panel"); // %A: Adobe RGB (1998), %E: the embedded profile, %S: the set-up's
    QTest::addColumn<QString>("tab");
    const QString assumed = QStringLiteral("%A (assumed: the file names no colour space)");
    QTest::newRow("plain PNG") << QStringList{"plain.png"} << false << assumed << assumed;
    // The collection stays with each file's own profile: the next one that names none is drawn
    // through the default all the same.
    QTest::newRow("plain PNG after one with a profile")
        << QStringList{"first.tif", "plain.png"} << false << assumed << assumed;
    QTest::newRow("declared sRGB") << QStringList{"declared.png"} << false << "sRGB (declared by the file)"
                                   << "sRGB (declared by the file)";
    QTest::newRow("embedded profile") << QStringList{"embedded.tif"} << false << "Embedded: %E" << "%E";
    QTest::newRow("embedded profile, collection's profile in its place")
        << QStringList{"embedded.tif"} << true << "%S"
        << "%S (the collection's image profile, in place of the file's own)";
    QTest::newRow("camera raw") << QStringList{"camera.dng"} << false << "Own Camera" << "Own Camera";
}

// The image panel and the tab name the profile an image is drawn through, and say why where the
// file did not choose it.
void TestImageTab::panelsNameTheProfileInUse()
{
    QFETCH(QStringList, files);
    QFETCH(bool, rgbSpace);
    QFETCH(QString, panel);
    QFETCH(QString, tab);
    const QString user = QDir::cleanPath(Qv_ColorProfileDCPIF::dcpProfileBasePath());
    const auto cleanUp = qScopeGuard([&] { QDir(user).removeRecursively(); });
    QVERIFY(writeOwnCameraProfile(user + "/own.dcp"));
    QVERIFY(writeTestDng(path("camera.dng"), 64, 48));
    QVERIFY(writePng(path("plain.png"), 40, 30, QImage::Format_RGB888, qRgb(200, 100, 50)));
    QVERIFY(writeFile(path("declared.png"), DeclaredColourFiles::png(QByteArray("\xC8\x96\x78", 3), false,
                                                                     {DeclaredColourFiles::srgbChunk()})));
    QVERIFY(writeTiffWithProfile(path("first.tif"), QStringLiteral("First Own")));
    QVERIFY(writeTiffWithProfile(path("embedded.tif"), QStringLiteral("Embedded Own")));
    const std::unique_ptr<Qv_ColorProfileIF> adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    const std::unique_ptr<Qv_ColorProfileIF> p3(Qv_ColorProfileIF::createDCIP3Profile());
    QVERIFY(adobe && p3 && p3->save(path("p3.icc")));
    auto expand = [&](QString text) {
        return text.replace("%A", adobe->description()).replace("%E", "Embedded Own").replace("%S", p3->description());
    };

    Qv_Tarvik_CollectionWindow window;
    window.resize(900, 700);
    window.show();
    if (rgbSpace) {
        P p = window.imageParameter();
        p.setImageType(P::imageTypeRGBSpace);
        p.setImageProfilePath(path("p3.icc"));
        window.setImageParameter(p);
    }
    for (const QString& file : files) {
        window.catchAddTab(path(file), true);
        Qv_Tarvik_ImageMatcher* added = window.imageTab(window.tabWidget()->currentIndex());
        QVERIFY(added);
        QTRY_VERIFY_WITH_TIMEOUT(!added->shownImagePath().isEmpty(), 60000);
    }
    Qv_Tarvik_ImageMatcher* shown = window.imageTab(window.tabWidget()->currentIndex());
    QTRY_COMPARE(window.findChild<Qv_Tarvik_ElidedLabel*>("lblImageProfile")->fullText(), expand(panel));
    QTRY_COMPARE(shown->findChild<Qv_Tarvik_ElidedLabel*>("stxEmbeddedProfile")->fullText(), expand(tab));
}

void TestImageTab::rawOpensThroughItsCameraProfile_data()
{
    QTest::addColumn<QString>("userCamera");       // camera of a profile in the user's folder; empty: none
    QTest::addColumn<QString>("systemCamera");     // the same for the system's folder
    QTest::addColumn<bool>("storedDefault");       // the user chose a default camera profile
    QTest::addColumn<bool>("collectionNamesGone"); // the collection names a profile since removed
    QTest::addColumn<bool>("knownCamera");         // LibRaw holds a colour matrix for the raw's camera
    QTest::addColumn<QString>("chosen");           // user, system, default, matrix, none or gone
    const QString own = QStringLiteral("Tarvik Test Camera"); // what the raw's maker and model give
    const QString known = QStringLiteral("Canon EOS 30D");
    QTest::newRow("the system's profile of the camera")
        << ""
        << "TARVIK test  camera" << true << false << false << "system";
    QTest::newRow("the user's copy first") << own << own << true << false << false << "user";
    QTest::newRow("another camera's profile is not taken")
        << "Other Camera"
        << "Tarvik Test Camera II" << true << false << false << "default";
    QTest::newRow("no match and no default") << "Other Camera"
                                             << "" << false << false << false << "none";
    // The collection's own choice stays; it is no missing camera profile.
    QTest::newRow("the collection's profile is gone") << "" << own << true << true << false << "gone";
    // A camera whose matrix is known: drawn through it where nothing else is chosen.
    QTest::newRow("no match, the camera's matrix") << "Other Camera"
                                                   << "" << false << false << true << "matrix";
    QTest::newRow("the camera's profile before its matrix")
        << "" << known << false << false << true << "system";
    QTest::newRow("the user's default before the matrix") << ""
                                                          << "" << true << false << true << "default";
    QTest::newRow("the collection's profile before the matrix") << ""
                                                                << "" << false << true << true << "gone";
}

// A raw opens through the profile made for its camera, else the user's default; without either
// the image panel names the camera and says where camera profiles are looked for.
void TestImageTab::rawOpensThroughItsCameraProfile()
{
    QFETCH(QString, userCamera);
    QFETCH(QString, systemCamera);
    QFETCH(bool, storedDefault);
    QFETCH(bool, collectionNamesGone);
    QFETCH(bool, knownCamera);
    QFETCH(QString, chosen);
    const QString rawCamera =
        knownCamera ? QStringLiteral("Canon EOS 30D") : QStringLiteral("Tarvik Test Camera");
    const QString user = QDir::cleanPath(Qv_ColorProfileDCPIF::dcpProfileBasePath());
    // FreshHome's one data folder stands for the system's.
    const QString system = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS")) + "/rawtherapee/dcpprofiles";
    const QString fallback = path("default camera.dcp");
    const auto camera = [](const QString& model, const QByteArray& name) {
        DcpTestFile f;
        f.text(50708, model.toLatin1());
        f.matrix(50721, DcpFixture::colorMatrix1);
        f.shortValue(50778, 17);
        f.text(50936, name);
        return f.bytes();
    };
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const auto cleanUp = qScopeGuard([&] {
        QDir(user).removeRecursively();
        QDir(system).removeRecursively();
        Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(QString());
    });
    if (!userCamera.isEmpty())
        QVERIFY(write(user + "/mine.dcp", camera(userCamera, "Mine")));
    if (!systemCamera.isEmpty())
        QVERIFY(write(system + "/installed.dcp", camera(systemCamera, "Installed")));
    QVERIFY(write(fallback, camera("Some Camera", "Chosen Default")));
    Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(storedDefault ? fallback : QString());
    QVERIFY(writeTestDng(path("camera.dng"), 64, 48, false, 16,
                         knownCamera ? knownDngCamera() : testDngCamera()));

    Qv_Tarvik_CollectionWindow window;
    if (collectionNamesGone) {
        QVERIFY(write(path("gone.dcp"), camera("Some Camera", "Gone")));
        P named = window.imageParameter();
        named.setImageType(P::imageTypeDCP);
        named.setImageProfilePath(path("gone.dcp"));
        window.setImageParameter(named);
        QVERIFY(QFile::remove(path("gone.dcp")));
    }
    window.resize(900, 700);
    window.show();
    window.catchAddTab(path("camera.dng"), true);
    auto* tab = window.imageTab(0);
    QVERIFY(tab);
    QSignalSpy loaded(tab, &Qv_Tarvik_ImageMatcher::imageLoaded);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 60000);
    QCOMPARE(window.imageParameter().imageType(), int(P::imageTypeDCP));

    const QString expected = chosen == "user"      ? user + "/mine.dcp"
                             : chosen == "system"  ? system + "/installed.dcp"
                             : chosen == "default" ? fallback
                             : chosen == "gone"    ? path("gone.dcp")
                                                   : QString();
    QCOMPARE(window.imageParameter().imageProfilePath(), expected);
    // The tab holds the profile made from its camera's matrix where that is known, whether
    // the set-up reads through it or not.
    QCOMPARE(tab->cameraMatrixProfile() != nullptr, knownCamera);
    if (knownCamera)
        QCOMPARE(tab->cameraMatrixProfile()->uniqueCameraModel(), rawCamera);
    const QString shown = window.findChild<Qv_Tarvik_ElidedLabel*>("lblImageProfile")->fullText();
    auto* note = window.findChild<QLabel*>("lblCameraProfileNote");
    QVERIFY(note);
    if (chosen == "none" || chosen == "matrix") {
        QCOMPARE(
            shown,
            chosen == "none"
                ? QStringLiteral("Tarvik Test Camera: no camera profile matches")
                : QStringLiteral(
                      "Canon EOS 30D: no camera profile found; drawn through the camera's standard matrix"));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), "Camera profiles (.dcp) are looked for in: " + user + ", " + system);
    } else {
        QCOMPARE(shown, QString::fromLatin1(chosen == "user"     ? "Mine"
                                            : chosen == "system" ? "Installed"
                                            : chosen == "gone"   ? "Image Profile is empty"
                                                                 : "Chosen Default"));
        // The default was made for another camera: the panel says so.
        if (chosen == "default") {
            QVERIFY(note->isVisible());
            QCOMPARE(note->text(), "Made for Some Camera, used for a " + rawCamera + " raw");
        } else {
            QVERIFY(note->isHidden());
        }
    }

    // The image profile dialog offers the same choice; without one it applies none, not the
    // first profile listed. (A collection's profile that is gone is no choice it can offer.)
    if (chosen != "gone") {
        QString offered = QStringLiteral("not asked");
        QString applied;
        answerModal<Qv_Tarvik_ImageProfileDialog>([&](Qv_Tarvik_ImageProfileDialog* dialog) {
            dialog->catchInitEmptyProfile();
            offered = dialog->imageProfilePath();
            applied = window.imageParameter().imageProfilePath();
            dialog->reject();
        });
        window.catchChooseImageProfile();
        QCOMPARE(offered, expected);
        QCOMPARE(applied, expected);
    }
}

// A raw's first picture comes as soon as its set-up is complete, without the pause that gathers
// a burst of changes: it is already the picture through the camera profile, the one the tab
// settles on, not one of the set-up the collection had before the raw came.
void TestImageTab::firstPictureOfARawIsItsSettledPicture()
{
    DcpFixture fx;
    fx.forward = true;
    fx.hue = 18, fx.saturation = 6, fx.value = 8, fx.srgbEncoding = true;
    const QString camera = path("first picture.dcp");
    {
        QFile f(camera);
        const QByteArray bytes = fx.bytes();
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(camera);
    const auto cleanUp = qScopeGuard([] { Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(QString()); });
    QVERIFY(writeTestDng(path("first picture.dng"), 96, 64));

    Qv_Tarvik_CollectionWindow window;
    window.resize(900, 700);
    window.show();
    window.catchAddTab(path("first picture.dng"), true);
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    QVERIFY(tab);
    QList<QImage> pictures;
    connect(tab, &Qv_Tarvik_ImageMatcher::resultChanged, this, [&] {
        if (!tab->resultImage().isNull())
            pictures.append(tab->resultImage().copy());
    });
    QTRY_VERIFY_WITH_TIMEOUT(!pictures.isEmpty() && !tab->isComputing(), 60000);
    QCOMPARE(window.imageParameter().imageType(), int(P::imageTypeDCP));
    QCOMPARE(tab->imageParameter().imageProfilePath(), camera);
    QCOMPARE(pictures.first().size(), tab->scaledImageSize());
    for (const QImage& later : pictures)
        QVERIFY(later == pictures.first());
    QVERIFY(tab->resultImage() == pictures.first());
}

void TestImageTab::rawsAndPicturesKeepTheirOwnKindOfProfile_data()
{
    QTest::addColumn<QString>("first");   // "raw" or "png"
    QTest::addColumn<bool>("removed");    // the first one's tab is removed before the second comes
    QTest::addColumn<QString>("refusal"); // the second's refusal; empty: it is shown
    const QString picture = QStringLiteral(
        "it is an RGB image; this collection holds camera raw files, read through a camera profile; to view it, "
        "open it in a new collection (Collection > New)");
    const QString raw = QStringLiteral(
        "it is a camera raw file, read through a camera profile; this collection holds RGB images; to view it, "
        "open it in a new collection (Collection > New)");
    QTest::newRow("raw, then PNG") << "raw" << false << picture;
    QTest::newRow("PNG, then raw") << "png" << false << raw;
    QTest::newRow("raw removed, then PNG") << "raw" << true << "";
    QTest::newRow("PNG removed, then raw") << "png" << true << "";
}

// A camera raw is read through a camera profile, a picture through an ICC profile: one is never
// drawn through the other's, whichever comes first; a collection whose last image has gone takes
// the other kind afresh.
void TestImageTab::rawsAndPicturesKeepTheirOwnKindOfProfile()
{
    QFETCH(QString, first);
    QFETCH(bool, removed);
    QFETCH(QString, refusal);
    const QString user = QDir::cleanPath(Qv_ColorProfileDCPIF::dcpProfileBasePath());
    const auto cleanUp = qScopeGuard([&] {
        QDir(user).removeRecursively();
        closeWarnings();
    });
    QVERIFY(writeOwnCameraProfile(user + "/own.dcp"));
    QVERIFY(writeTestDng(path("kind.dng"), 64, 48));
    QVERIFY(writePng(path("grey128.png"), 40, 30, QImage::Format_RGB888, qRgb(128, 128, 128)));
    const QString rawPath = path("kind.dng"), pngPath = path("grey128.png");
    const QString second = first == "raw" ? pngPath : rawPath;

    Qv_Tarvik_CollectionWindow window;
    window.resize(900, 700);
    window.show();
    window.catchAddTab(first == "raw" ? rawPath : pngPath, true);
    QTRY_VERIFY_WITH_TIMEOUT(window.imageTab(0) && !window.imageTab(0)->shownImagePath().isEmpty(), 60000);
    if (removed) {
        window.catchClickedDelete();
        QCOMPARE(window.tabWidget()->count(), 0);
    }
    window.catchAddTab(second, true);
    QPointer<Qv_Tarvik_ImageMatcher> tab = window.imageTab(window.tabWidget()->currentIndex());
    QVERIFY(tab);
    QSignalSpy failed(tab.data(), &Qv_Tarvik_ImageMatcher::imageLoadFailed);
    QSignalSpy loaded(tab.data(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() + loaded.count() == 1, 60000);
    if (!refusal.isEmpty()) {
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(1).toString(), refusal);
        // The refused file leaves no tab; the image the collection holds stays.
        QTRY_VERIFY_WITH_TIMEOUT(!tab, 10000);
        QCOMPARE(window.tabWidget()->count(), 1);
    } else {
        QCOMPARE(loaded.count(), 1);
    }

    // The image the collection holds is read through its own kind of profile.
    const bool holdsRaw = removed ? second == rawPath : first == "raw";
    if (holdsRaw) {
        QCOMPARE(window.imageParameter().imageType(), int(P::imageTypeDCP));
        QCOMPARE(window.imageParameter().imageProfilePath(), user + "/own.dcp");
    } else {
        QCOMPARE(window.imageParameter().imageType(), int(P::imageTypeRGBSpace));
        QVERIFY(!window.imageParameter().imageProfilePath().endsWith(QLatin1String(".dcp")));
        // Mid grey stays mid grey (through a camera profile it came out near white).
        Qv_Tarvik_ImageMatcher* shown = removed ? tab.data() : window.imageTab(0);
        window.setImageIndex(window.tabWidget()->indexOf(shown));
        QTRY_VERIFY_WITH_TIMEOUT(!shown->resultImage().isNull(), 20000);
        const QImage result = shown->resultImage();
        const QRgb centre = result.pixel(result.width() / 2, result.height() / 2);
        QVERIFY2(std::abs(qRed(centre) - 128) <= 12 && std::abs(qGreen(centre) - 128) <= 12 &&
                     std::abs(qBlue(centre) - 128) <= 12,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(qRed(centre)).arg(qGreen(centre)).arg(qBlue(centre))));
    }
}

void TestImageTab::windowTabsAndButtons()
{
    Qv_Tarvik_CollectionWindow window;
    auto* del = window.findChild<QPushButton*>("pbnDelete");
    auto* next = window.findChild<QPushButton*>("pbnNext");
    auto* left = window.findChild<QPushButton*>("pbnMoveLeft");
    QVERIFY(del && next && left);
    QVERIFY(!del->isEnabled() && !next->isEnabled());
    window.catchAddTab(QString(), true);
    QCOMPARE(window.tabWidget()->count(), 0);
    window.setImagePathList({path("a.png"), path("b.png"), path("c.png")});
    window.setImageIndex(1);
    window.catchAddTab(path("d.png"), true);
    window.catchAddTab(path("e.png"), true);
    QStringList titles;
    for (int i = 0; i < window.tabWidget()->count(); ++i)
        titles << window.tabWidget()->tabText(i);
    QCOMPARE(titles, QStringList({"1", "2", "4", "5", "3"}));
    QCOMPARE(window.imageIndex(), 3);
    QVERIFY(del->isEnabled() && next->isEnabled() && left->isEnabled());
    window.catchNextTab();
    window.catchNextTab();
    QCOMPARE(window.imageIndex(), 0);
    QVERIFY(!left->isEnabled());
    window.catchPrevTab();
    QCOMPARE(window.imageIndex(), 4);
    window.catchClickedDelete();
    QCOMPARE(window.tabWidget()->count(), 4);
    window.catchAddTab(path("f.png"), true);
    QCOMPARE(window.tabWidget()->tabText(window.imageIndex()), QStringLiteral("6"));
    QCOMPARE(window.imagePathList().size(), 5);
}

void TestImageTab::fixedPointsKeepModelsAndListWindow()
{
    auto tab = loadedTab(path("rgb.png"));
    QVERIFY(tab);
    QVERIFY(!tab->fixedDensiListWidget());
    tab->removeFixedDensiPt(-1);
    tab->removeFixedDensiPt(0);
    tab->setFixedDensiPts({QPointF(0.1, 0.1), QPointF(0.5, 0.5), QPointF(0.9, 0.9)});
    QCOMPARE(tab->fixedDensiPts().size(), 3);
    QWidget* list = tab->fixedDensiListWidget();
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), QStringLiteral("Infos: rgb.png"));
    QVERIFY(list->isVisible());
    tab->removeFixedDensiPt(3);
    QCOMPARE(tab->fixedDensiPts().size(), 3);
    tab->removeFixedDensiPt(1);
    QCOMPARE(tab->fixedDensiPts(), QList<QPointF>({QPointF(0.1, 0.1), QPointF(0.9, 0.9)}));
    tab->setFixedDensiPts({});
    QVERIFY(tab->fixedDensiPts().isEmpty());
    QVERIFY(!list->isVisible());

    // Shift-click on the picture adds a point there; Shift-click on its marker removes it.
    const QPointF centre = tab->pixmapPosFromRelPos(QPointF(0.5, 0.5));
    tab->catchPressedImageViewer(centre.toPoint(), Qt::ShiftModifier);
    QCOMPARE(tab->fixedDensiPts().size(), 1);
    tab->catchPressedImageViewer(centre.toPoint() + QPoint(2, 1), Qt::ShiftModifier);
    QVERIFY(tab->fixedDensiPts().isEmpty());
}

void TestImageTab::exportWritesTheConvertedImage()
{
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    const P parameter = srgbImageParameter();
    QCOMPARE(parameter.imageProfilePath(), path("srgb.icc"));
    tab->setImageParameter(parameter, false);
    const QString target = path("exported.tif");
    tab->startExportWorker(target);
    // A second request while the export runs is dropped, and Export... is not offered meanwhile.
    QVERIFY(tab->isExporting());
    QVERIFY(!tab->findChild<QPushButton*>("pbnExport")->isEnabled());
    tab->startExportWorker(path("second.tif"));
    QTRY_VERIFY_WITH_TIMEOUT(!tab->isExporting(), 10000);
    QVERIFY(QFileInfo::exists(target));
    // The end is said, with where the file went.
    QVERIFY(tab->findChild<QPushButton*>("pbnExport")->isEnabled());
    QCOMPARE(tab->findChild<Qv_Tarvik_ElidedLabel*>("stxExported")->fullText(), "Exported to " + target);
    Image written;
    QCOMPARE(written.loadImage(target), int(Image::cLoadOk));
    QCOMPARE(written.pixels().getWidth(), 20u);
    // Had the second request started a worker, it would have written its file by its end.
    QTRY_COMPARE_WITH_TIMEOUT(Qv_Tarvik_WorkerThreads::count(), 0, 10000);
    QVERIFY(!QFileInfo::exists(path("second.tif")));
}

void TestImageTab::exportKeepsTheSourcesResolution()
{
    // The tab hands the export its file's print resolution along with the pixels, so that a
    // layout program places the result at the size the source had.
    const QString source = path("resolution-source.tif");
    QVERIFY(resolutionfiles::writeSource(source, QStringLiteral("tiff-cm")));
    auto tab = loadedTab(source);
    QVERIFY(tab);
    tab->setImageParameter(srgbImageParameter(), false);
    const QString target = path("resolution-exported.tif");
    tab->startExportWorker(target);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->isExporting(), 10000);
    const resolutionfiles::Resolution r = resolutionfiles::ofTiff(target);
    QVERIFY2(qAbs(r.x - 120.0f) < 0.01f && qAbs(r.y - 60.0f) < 0.01f,
             qPrintable(QStringLiteral("%1 x %2 written").arg(r.x).arg(r.y)));
    QCOMPARE(r.unit, int(RESUNIT_CENTIMETER));
}

void TestImageTab::exportLineGoesWithItsImage_data()
{
    QTest::addColumn<QString>("next");   // the file the tab is given after the export
    QTest::addColumn<bool>("shown");     // whether the tab then shows that file
    QTest::newRow("another image") << "rgb.png" << true;
    // Refused: the exported image stays, and so does its line.
    QTest::newRow("a file that cannot be read") << "text.tif" << false;
}

void TestImageTab::exportLineGoesWithItsImage()
{
    // "Exported to ..." speaks of the image shown when it was said: it goes when the tab shows
    // another image.
    QFETCH(QString, next);
    QFETCH(bool, shown);
    const auto closing = qScopeGuard([] { closeWarnings(); });
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    tab->setImageParameter(srgbImageParameter(), false);
    const QString target = path(QStringLiteral("line-%1.tif").arg(QTest::currentDataTag()).replace(' ', '-'));
    tab->startExportWorker(target);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->isExporting(), 10000);
    auto* line = tab->findChild<Qv_Tarvik_ElidedLabel*>("stxExported");
    QCOMPARE(line->fullText(), "Exported to " + target);
    QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    QSignalSpy failed(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoadFailed);
    tab->setImagePath(path(next), true);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() + failed.count() == 1, 10000);
    QCOMPARE(tab->shownImagePath(), shown ? path(next) : path("other.png"));
    QCOMPARE(line->fullText(), shown ? QString() : "Exported to " + target);
    QCOMPARE(line->toolTip(), shown ? QString() : "Exported to " + target);
}

// The pixels of a written image as bytes, row after row; empty when it cannot be read.
QByteArray writtenPixels(const QString& path)
{
    Image written;
    if (written.loadImage(path) != Image::cLoadOk)
        return QByteArray();
    const RawImage& raw = written.pixels();
    return QByteArray(reinterpret_cast<const char*>(raw.getRow8(0)),
                      int(raw.getBytesPerRow() * raw.getHeight()));
}

void TestImageTab::exportKeepsItsPixelsWhileTheTabShowsAnother()
{
    // The export shares the tab's pixels: the tab loading another image while it runs neither
    // changes what it writes nor frees what it reads (the sanitizers see either).
    QImage gradient(600, 400, QImage::Format_RGB888);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x * 255 / 599, y * 255 / 399, (x + y) % 256));
    QVERIFY(gradient.save(path("gradient.png"), "PNG"));
    QVERIFY(writePng(path("flat.png"), 30, 20, QImage::Format_RGB888, qRgb(250, 5, 5)));
    auto tab = loadedTab(path("gradient.png"));
    QVERIFY(tab);
    tab->setImageParameter(srgbImageParameter(), false);
    const QString alone = path("gradient alone.tif");
    tab->startExportWorker(alone);
    QTRY_VERIFY2_WITH_TIMEOUT(!tab->isExporting(), "the first export did not finish within 20 s", 20000);

    const QString racing = path("gradient racing.tif");
    tab->startExportWorker(racing);
    QVERIFY(tab->isExporting());
    QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab->setImagePath(path("flat.png"), true);
    QVERIFY2(loaded.wait(5000) || !loaded.isEmpty(), "the second image was not loaded within 5 s");
    QCOMPARE(tab->shownImageSize(), QSize(30, 20));
    QTRY_VERIFY2_WITH_TIMEOUT(!tab->isExporting(), "the second export did not finish within 20 s", 20000);

    const QByteArray expected = writtenPixels(alone);
    QVERIFY(!expected.isEmpty());
    QVERIFY(writtenPixels(racing) == expected);
}

void TestImageTab::exportNeedsAnImage()
{
    Qv_Tarvik_ImageMatcher empty(nullptr);
    QVERIFY(!empty.findChild<QPushButton*>("pbnExport")->isEnabled());
    // A path alone, without pixels, has nothing to export either.
    empty.setImagePath(path("missing.png"), false);
    QVERIFY(!empty.findChild<QPushButton*>("pbnExport")->isEnabled());
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    QVERIFY(tab->findChild<QPushButton*>("pbnExport")->isEnabled());
}

void TestImageTab::exportDialogNames_data()
{
    // The source image, the name typed into the dialog (empty: the offered name is taken),
    // whether the dialog asks to replace an existing file, the name offered, and the file
    // written (empty: refused with a warning).
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("replaces");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("written");
    QTest::newRow("TIFF name beside the source") << "other.png" << "" << false << "other.tif" << "other.tif";
    QTest::newRow("a TIFF source is not offered itself")
        << "source.tif" << "" << false << "source_1.tif" << "source_1.tif";
    QTest::newRow("typed without a suffix") << "other.png" << "plain" << false << "other.tif" << "plain.tif";
    QTest::newRow("typed with a trailing dot") << "other.png" << "dotted." << false << "other.tif" << "dotted.tif";
    QTest::newRow("typed with another suffix") << "other.png" << "kept.tiff" << false << "other.tif" << "kept.tiff";
    QTest::newRow("folder with a dot, name without a suffix")
        << "other.png" << "sub.d/inner" << false << "other.tif" << "sub.d/inner.tif";
    QTest::newRow("the source itself") << "other.png" << "other.png" << true << "other.tif" << "";
}

void TestImageTab::exportDialogNames()
{
    QFETCH(QString, source);
    QFETCH(QString, typed);
    QFETCH(bool, replaces);
    QFETCH(QString, offered);
    QFETCH(QString, written);
    const auto cleanUp = qScopeGuard([] { closeWarnings(); });
    QVERIFY(QDir().mkpath(path("sub.d")));
    if (!QFileInfo::exists(path(source))) {
        TestTiff t;
        QVERIFY(t.write(path(source)));
    }
    if (!written.isEmpty())
        QFile::remove(path(written));
    auto tab = loadedTab(path(source));
    QVERIFY(tab);
    tab->setImageParameter(srgbImageParameter(), false);

    QString offeredPath;
    answerModal<QFileDialog>([&offeredPath, typed, this](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        offeredPath = name ? dialog->directory().filePath(name->text()) : QString();
        if (typed.isEmpty())
            QMetaObject::invokeMethod(dialog, "accept");
        else
            typeIntoFileDialog(dialog, path(typed));
    });
    if (replaces)
        answerMessageBox(QMessageBox::Yes);
    tab->findChild<QPushButton*>("pbnExport")->click();
    QCOMPARE(offeredPath, path(offered));
    QTRY_VERIFY2_WITH_TIMEOUT(!tab->isExporting(), "the export did not finish within 10 s", 10000);
    if (written.isEmpty()) {
        QVERIFY(shownWarning());
        QCOMPARE(shownWarning()->text(), QStringLiteral("Cannot overwrite source image file!"));
        Image untouched;
        QCOMPARE(untouched.loadImage(path(source)), int(Image::cLoadOk));
        QCOMPARE(untouched.pixels().getWidth(), 20u);
        return;
    }
    QVERIFY2(QFileInfo::exists(path(written)), qPrintable(path(written)));
    if (!typed.isEmpty() && typed != written)
        QVERIFY(!QFileInfo::exists(path(typed)));
    Image exported;
    QCOMPARE(exported.loadImage(path(written)), int(Image::cLoadOk));
}

void TestImageTab::exportDialogSaysWhenItWritesLab_data()
{
    QTest::addColumn<bool>("useOutput");
    QTest::addColumn<bool>("useWork");
    QTest::addColumn<bool>("noted");
    QTest::newRow("output profile chosen, not active") << false << false << true;
    QTest::newRow("RGB working space") << false << true << false;
    QTest::newRow("output profile active") << true << false << false;
}

void TestImageTab::exportDialogSaysWhenItWritesLab()
{
    // Before anything is written, the save dialog says that the file will be CIELab without a
    // profile, where no output profile is active and no RGB working space is used.
    QFETCH(bool, useOutput);
    QFETCH(bool, useWork);
    QFETCH(bool, noted);
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    P parameter = srgbImageParameter();
    parameter.setOutputProfilePath(path("srgb.icc"));
    parameter.setOutputType(P::outputTypeMonitor);
    parameter.setUseOutputProfile(useOutput);
    parameter.setUseWorkProfile(useWork);
    parameter.setWorkProfilePath(path("srgb.icc"));
    tab->setImageParameter(parameter, false);
    QString note = QStringLiteral("-");
    answerModal<QFileDialog>([&note](QFileDialog* dialog) {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("lblExportNote"));
        note = label && label->isVisibleTo(dialog) ? label->text() : QString();
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    tab->findChild<QPushButton*>("pbnExport")->click();
    QCOMPARE(note.contains(QStringLiteral("16-bit CIELab")), noted);
    QVERIFY(!tab->isExporting());
}

// An embedded profile that does not open leaves the image untagged, and the tab says why where
// the profile's name would be.
void TestImageTab::refusedEmbeddedProfileSaysWhy()
{
    cmsHPROFILE h = lcmsprofiles::rgbGamma22(4.3);
    TestTiff t;
    t.icc = lcmsprofiles::toBytes(h);
    QVERIFY(!t.icc.isEmpty());
    t.icc.replace(36, 4, "xxxx"); // no ICC profile signature
    QVERIFY(t.write(path("badprofile.tif")));
    auto tab = loadedTab(path("badprofile.tif"));
    QVERIFY(tab);
    QVERIFY(!tab->embeddedProfile());
    auto* shown = tab->findChild<Qv_Tarvik_ElidedLabel*>(QStringLiteral("stxEmbeddedProfile"));
    QVERIFY(shown);
    QCOMPARE(shown->fullText(),
             QStringLiteral("<not used: Little CMS cannot read the profile: not an ICC profile, invalid signature>"));
    // The next image, with no profile, names the default it is drawn through.
    tab->setImagePath(path("rgb.png"), true);
    const std::unique_ptr<Qv_ColorProfileIF> adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    QVERIFY(adobe);
    QTRY_COMPARE(shown->fullText(), adobe->description() + QStringLiteral(" (assumed: the file names no colour space)"));
}

void TestImageTab::textsFromFilesShowAsWritten()
{
    const QString description = QStringLiteral("<img src=x width=9000><table><tr><td>A</td></tr></table>");
    QVERIFY(writeTiffWithProfile(path("described.tif"), description));
    auto tab = loadedTab(path("described.tif"));
    QVERIFY(tab);
    QVERIFY(tab->embeddedProfile());
    QCOMPARE(tab->embeddedProfile()->description(), description);
    const MarkupCheck check = markupCheck(tab.get(), QStringLiteral("<img"));
    QVERIFY(check.shown > 0);
    QVERIFY2(check.asMarkup.isEmpty(), qPrintable(check.asMarkup.join(QLatin1Char(' '))));

    // A file name that looks like markup, in a warning.
    const auto cleanUp = qScopeGuard([] { closeWarnings(); });
    tab->setImagePath(path("<img src=x width=9000>.png"), true);
    QTRY_VERIFY2_WITH_TIMEOUT(shownWarning(), "no warning about the missing file within 5 s", 5000);
    QVERIFY(shownWarning()->text().contains(QStringLiteral("<img src=x width=9000>.png")));
    QCOMPARE(shownWarning()->textFormat(), Qt::PlainText);
}

void TestImageTab::exportThatWritesNothingSaysWhy()
{
    // A CMYK working space cannot be written as an RGB or Lab file: no file, and a warning says
    // why.
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    // The warning is not modal: it goes however the test ends, so that it meets no later test.
    const auto closeWarnings = qScopeGuard([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible())
                w->close();
    });
    P parameter = srgbImageParameter();
    QCOMPARE(parameter.imageProfilePath(), path("srgb.icc"));
    parameter.setUseWorkProfile(true);
    parameter.setWorkProfilePath(lcmsprofiles::ghostscriptCmykPath());
    tab->setImageParameter(parameter, false);
    const QString target = path("cmyk working space.tif");
    tab->startExportWorker(target);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->isExporting(), 10000);
    auto warning = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                if (box->isVisible())
                    return box->text();
        return QString();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(warning().contains(QStringLiteral("working space")),
                              "no warning about the working space within 10 s", 10000);
    QVERIFY(!QFileInfo::exists(target));
}

void TestImageTab::deletingATabStopsItsWorkers()
{
    // A tab deleted while its workers run waits for them: nothing writes into it afterwards,
    // and nothing is left behind (the sanitizer run checks for leaks).
    auto tab = loadedTab(path("rgb.png"));
    QVERIFY(tab);
    tab->setImagePath(path("other.png"), true);
    tab->startImageLoading();
    QVERIFY(tab->isLoading());
    tab->setZoomFactor(1.0);
    tab->startResultWorker();
    QVERIFY(tab->isComputing());
    tab.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestImageTab::cancelledSetUpShowsNoLateResult()
{
    // A result the dialog's live preview started arrives after the Cancel: the tab keeps
    // showing what it showed before the dialog.
    Qv_Tarvik_CollectionWindow window;
    window.setImagePathList({path("rgb.png")});
    window.show();
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    QVERIFY(tab);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->resultImage().isNull() && !tab->isComputing(), 10000);
    QImage before(tab->resultImage().size(), QImage::Format_RGB32);
    before.fill(qRgb(1, 2, 3));
    tab->setResultImage(before, QImage());
    const int intent = window.imageParameter().monitorRenderIntent();
    bool started = false, finished = false;
    answerModal<Qv_Tarvik_MonitorProfileDialog>([&](Qv_Tarvik_MonitorProfileDialog* dialog) {
        auto* combo = dialog->findChild<QComboBox*>();
        if (!combo) {
            dialog->reject();
            return;
        }
        combo->setCurrentIndex(combo->findData(intent == 2 ? 0 : 2));
        // Run the preview until its worker starts, then let it finish without handling its
        // result: the result waits in the queue while the user presses Cancel. A small image's
        // worker can start and end within one pass of the event loop, so its start is told by
        // the count of workers ever started, not by the ones running.
        const int before = Qv_Tarvik_WorkerThreads::trackedSoFar();
        QElapsedTimer clock;
        clock.start();
        while (Qv_Tarvik_WorkerThreads::trackedSoFar() == before && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        started = Qv_Tarvik_WorkerThreads::trackedSoFar() > before;
        while (Qv_Tarvik_WorkerThreads::count() > 0 && clock.elapsed() < 20000)
            QThread::msleep(5);
        finished = Qv_Tarvik_WorkerThreads::count() == 0;
        dialog->reject();
    });
    window.catchChooseMonitorProfile();
    QVERIFY2(started, "the preview's result worker did not start within 10 s");
    QVERIFY2(finished, "the preview's result worker did not finish within 20 s");
    // The worker has ended, so its result is queued by now: hand it to the tab.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(window.imageParameter().monitorRenderIntent(), intent);
    QCOMPARE(tab->resultImage(), before);
}

void TestImageTab::cursorReadoutReportsImagePixels()
{
    auto tab = loadedTab(path("rgb.png"));
    QVERIFY(tab);
    tab->setZoomFactor(1.0);
    QCOMPARE(tab->visibleRect(), QRectF(0, 0, 40, 30));
    QSignalSpy pixels(tab.get(), &Qv_Tarvik_ImageMatcher::imagePixel);
    tab->catchMousePosImageViewer(QPoint(10, 5));
    tab->catchMousePosImageViewer(QPoint(45, 5));
    QCOMPARE(pixels.count(), 2);
    QCOMPARE(pixels.at(0).at(0).toPoint(), QPoint(10, 5));
    QCOMPARE(pixels.at(0).at(1).toInt(), int(Qv_ColorProfileIF::csRGB));
    const QVector<double> inside = pixels.at(0).at(2).value<QVector<double>>();
    QCOMPARE(inside.size(), 3);
    QVERIFY(qAbs(inside[0] - 200.0 / 255.0) < 1e-9);
    // Beyond the image: no measurement.
    QVERIFY(pixels.at(1).at(2).value<QVector<double>>().isEmpty());
}

void TestImageTab::droppedLinksTakeLocalFilesOnly_data()
{
    QTest::addColumn<QStringList>("links");     // "@name" stands for a file of the test folder
    QTest::addColumn<QString>("path");          // the tab's path after the drop, "@name" as above
    QTest::addColumn<QStringList>("forwarded");  // the links handed on to the window
    QTest::addColumn<bool>("accepted");
    const QString web = QStringLiteral("https://example.org/rgb.png");
    QTest::newRow("one local file") << QStringList{"@rgb.png"} << "@rgb.png" << QStringList() << true;
    QTest::newRow("one web link") << QStringList{web} << "@other.png" << QStringList() << false;
    QTest::newRow("a link of another scheme") << QStringList{"ftp://example.org/rgb.png"} << "@other.png"
                                              << QStringList() << false;
    QTest::newRow("web link and one local file") << QStringList{web, "@rgb.png"} << "@rgb.png" << QStringList() << true;
    QTest::newRow("two local files and a web link")
        << QStringList{"@rgb.png", web, "@grey.tif"} << "@other.png" << QStringList{"@rgb.png", "@grey.tif"} << true;
}

void TestImageTab::droppedLinksTakeLocalFilesOnly()
{
    QFETCH(QStringList, links);
    QFETCH(QString, path);
    QFETCH(QStringList, forwarded);
    QFETCH(bool, accepted);
    const auto url = [this](const QString& link) {
        return link.startsWith('@') ? QUrl::fromLocalFile(this->path(link.mid(1))) : QUrl(link);
    };
    QList<QUrl> urls, forwardedUrls;
    for (const QString& link : links)
        urls << url(link);
    for (const QString& link : forwarded)
        forwardedUrls << url(link);

    Qv_Tarvik_ImageMatcher tab(nullptr);
    tab.resize(300, 300);
    tab.show();
    QVERIFY(tab.setImagePath(this->path("other.png"), false));
    QSignalSpy dropped(&tab, &Qv_Tarvik_ImageMatcher::dropped);
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tab, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tab, &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    QCOMPARE(tab.imagePath(), this->path(path.mid(1)));
    if (forwardedUrls.isEmpty()) {
        QCOMPARE(dropped.count(), 0);
    } else {
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.first().at(0).value<QList<QUrl>>(), forwardedUrls);
    }
    QTRY_VERIFY(!tab.isLoading());
}

void TestImageTab::labReadoutAgreesWithExport_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::newRow("8-bit neutral") << 8 << 50.2 << 0.0 << 0.0;
    QTest::newRow("8-bit white") << 8 << 100.0 << 0.0 << 0.0;
    QTest::newRow("8-bit colour") << 8 << 60.0 << -100.0 << 90.0;
    QTest::newRow("16-bit white") << 16 << 100.0 << 0.0 << 0.0;
    QTest::newRow("16-bit neutral") << 16 << 50.0 << 0.0 << 0.0;
    QTest::newRow("16-bit colour") << 16 << 35.5 << 62.25 << -70.5;
}

void TestImageTab::labReadoutAgreesWithExport()
{
    // A CIELab image read through a tab into the readout shows the Lab its export writes
    // (and its file holds), at either depth.
    QFETCH(int, bits);
    QFETCH(double, L);
    QFETCH(double, a);
    QFETCH(double, b);
    const QString source = path(QString("lab%1.tif").arg(bits));
    QVERIFY(writeLabTiff(source, bits, L, a, b));
    const Qv_ColorimetryIF::LabColor stored = tifflab::pixel(source);
    auto tab = loadedTab(source);
    QVERIFY(tab);
    QCOMPARE(tab->imageColorSpace(), Space(Qv_ColorProfileIF::csLab));
    std::unique_ptr<Qv_ColorProfileIF> lab(Qv_ColorProfileIF::createLabProfile());
    QVERIFY(lab && lab->save(path("lab.icc")));
    P parameter;
    parameter.setImageType(P::imageTypeLabSpace);
    parameter.setImageProfilePath(path("lab.icc"));
    tab->setImageParameter(parameter, false);

    Qv_Tarvik_Densitometer model;
    model.setImageParameter(parameter);
    QSignalSpy readouts(&model, &Qv_Tarvik_Densitometer::imagePixel);
    model.setImagePixel(QPoint(1, 1), int(tab->imageColorSpace()), tab->rawPixelAtImagePos(QPoint(1, 1)),
                        {1, 1, 1});
    QCOMPARE(readouts.count(), 1);
    const auto shown = readouts.at(0).at(3).value<Qv_ColorimetryIF::LabColor>();

    const QString target = path(QString("lab%1-exported.tif").arg(bits));
    tab->startExportWorker(target);
    QTRY_VERIFY2_WITH_TIMEOUT(!tab->isExporting(), "the export did not finish within 10 s", 10000);
    const Qv_ColorimetryIF::LabColor exported = tifflab::pixel(target);
    QVERIFY2(exported.L >= 0, "the export wrote no CIELab TIFF");
    const double tolerance = 0.002; // the 16-bit round trip of L* through the ICC encoding
    for (const auto& expected : {stored, exported})
        QVERIFY2(std::fabs(shown.L - expected.L) <= tolerance &&
                     std::fabs(shown.a - expected.a) <= tolerance &&
                     std::fabs(shown.b - expected.b) <= tolerance,
                 qPrintable(QString("shown %1 %2 %3, expected %4 %5 %6")
                                .arg(shown.L)
                                .arg(shown.a)
                                .arg(shown.b)
                                .arg(expected.L)
                                .arg(expected.a)
                                .arg(expected.b)));
}

QTEST_MAIN(TestImageTab)
#include "tst_imagetab.moc"
