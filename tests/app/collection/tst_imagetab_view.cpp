// A shown image: its zoom, the readouts of its pixels, its fixed points and the tabs of its window.

#include "ImageTabFixtures.h"

#include "app/collection/Qv_Tarvik_ImageViewer.h"
#include "app/densitometer/Qv_Tarvik_DensitometerWidget.h"
#include "tests/support/UserLocale.h"

#include <QScopeGuard>

static FreshHome freshHome;

class TestImageTabView : public ImageTabTest
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(writeCommonFiles()); }
    void cleanup() { checkModalAnswers(); }
    void zoomClampsAndFormats_data();
    void zoomClampsAndFormats();
    void zoomSteps_data();
    void zoomSteps();
    void percentFieldInput_data();
    void percentFieldInput();
    void readoutAveragesAroundThePixel();
    void windowTabsAndButtons();
    void fixedPointsKeepModelsAndListWindow();
    void cursorReadoutReportsImagePixels();
    void readoutReadsThePixelUnderThePointer_data();
    void readoutReadsThePixelUnderThePointer();
    void pointKeepsItsPixel_data();
    void pointKeepsItsPixel();
};

void TestImageTabView::zoomClampsAndFormats_data()
{
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale"); // the user's
    QTest::newRow("below the range") << 0.0 << 0.01 << "1.000 %" << "C";
    QTest::newRow("above the range") << 20.0 << 8.0 << "800 %" << "C";
    QTest::newRow("100") << 1.0 << 1.0 << "100.0 %" << "C";
    QTest::newRow("150") << 1.5 << 1.5 << "150 %" << "C";
    QTest::newRow("12.5") << 0.125 << 0.125 << "12.5 %" << "C";
    QTest::newRow("10") << 0.1 << 0.1 << "10.00 %" << "C";
    QTest::newRow("6.25") << 0.0625 << 0.0625 << "6.25 %" << "C";
    // The user's decimal separator: a German "3.748 %" would read as three thousand.
    QTest::newRow("3.748, German") << 0.03748 << 0.03748 << "3,748 %" << "de";
    QTest::newRow("12.5, German") << 0.125 << 0.125 << "12,5 %" << "de";
    QTest::newRow("below the range, German") << 0.0 << 0.01 << "1,000 %" << "de";
    QTest::newRow("above the range, German") << 20.0 << 8.0 << "800 %" << "de";
    QTest::newRow("12.5, English") << 0.125 << 0.125 << "12.5 %" << "en";
    QTest::newRow("5") << 0.05 << 0.05 << "5.000 %" << "C";
}

void TestImageTabView::zoomClampsAndFormats()
{
    QFETCH(double, asked);
    QFETCH(double, zoom);
    QFETCH(QString, text);
    QFETCH(QString, locale);
    const UserLocale user(locale);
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

void TestImageTabView::zoomSteps_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("1") << 1.0 << 2.0 << 0.5;
    QTest::newRow("0.7") << 0.7 << 1.0 << 0.5;
    QTest::newRow("3") << 3.0 << 4.0 << 2.0;
    QTest::newRow("0.3") << 0.3 << 0.5 << 0.25;
}

void TestImageTabView::zoomSteps()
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

void TestImageTabView::percentFieldInput_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("zoom");   // 2: the text is not taken
    QTest::addColumn<QString>("locale"); // the user's
    QTest::newRow("with blank and sign") << "50 %" << 0.5 << "C";
    QTest::newRow("with sign") << "50%" << 0.5 << "C";
    QTest::newRow("number") << "50" << 0.5 << "C";
    QTest::newRow("letters") << "abc" << 2.0 << "C";
    QTest::newRow("decimal point") << "50.5 %" << 0.505 << "C";
    QTest::newRow("decimal comma, German") << "50,5 %" << 0.505 << "de";
    QTest::newRow("decimal point, German") << "50.5" << 0.505 << "de";
    QTest::newRow("as shown, German") << "3,748 %" << 0.03748 << "de";
    QTest::newRow("group separator, German") << "1.000,5" << 2.0 << "de";
    QTest::newRow("decimal comma, English") << "50,5" << 2.0 << "en";
}

void TestImageTabView::percentFieldInput()
{
    QFETCH(QString, typed);
    QFETCH(double, zoom);
    QFETCH(QString, locale);
    const UserLocale user(locale);
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    tab->setZoomFactor(2.0);
    tab->catchClickedZoomFull();
    const bool fit = tab->isZoomFullSize();
    const double fitted = tab->zoomFactor();
    tab->findChild<QLineEdit*>("ledZoomPercent")->setText(typed);
    tab->catchEditedZoomPercent();
    QCOMPARE(tab->zoomFactor(), zoom != 2.0 ? zoom : fitted);
    QCOMPARE(tab->isZoomFullSize(), fit);
}

void TestImageTabView::readoutAveragesAroundThePixel()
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

void TestImageTabView::windowTabsAndButtons()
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

void TestImageTabView::fixedPointsKeepModelsAndListWindow()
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

void TestImageTabView::cursorReadoutReportsImagePixels()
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

namespace {

// A picture in which every pixel differs from its neighbours in every direction: red by column,
// green by row and blue by the block of eight, each a step of 32 apart and none the grey of the
// window around it.
QRgb patternColour(int x, int y)
{
    return qRgb(8 + 32 * (x % 8), 8 + 32 * (y % 8), 8 + 32 * ((x / 8 + y / 8) % 8));
}

bool writePattern(const QString& path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, patternColour(x, y));
    return image.save(path, "PNG");
}

bool sameColour(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The mouse moved to a place of the viewer. QTest's own move goes by the cursor, which sends
// nothing where it already is and leaves out the buttons held.
void moveOver(QWidget* viewer, const QPoint& at, Qt::MouseButtons held)
{
    QMouseEvent move(QEvent::MouseMove, at, viewer->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(viewer, &move);
}

QString colourText(QRgb c)
{
    return QStringLiteral("%1/%2/%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

void TestImageTabView::readoutReadsThePixelUnderThePointer_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("action"); // what the user does after the picture first shows
    QTest::newRow("2 x 2, first view") << QSize(2, 2) << QString();
    QTest::newRow("2 x 2, zoomed out") << QSize(2, 2) << "out";
    QTest::newRow("11 x 10, first view") << QSize(11, 10) << QString();
    QTest::newRow("11 x 10, zoomed out") << QSize(11, 10) << "out";
    QTest::newRow("11 x 10, 100 %") << QSize(11, 10) << "100";
    QTest::newRow("800 x 600, first view") << QSize(800, 600) << QString();
    QTest::newRow("800 x 600, 100 %") << QSize(800, 600) << "100";
    QTest::newRow("800 x 600, 800 % typed") << QSize(800, 600) << "800";
    QTest::newRow("800 x 600, 100 % and dragged") << QSize(800, 600) << "drag";
}

// Where the picture is drawn is taken from what the viewer shows (its grab), not from the
// tab's own idea of it; the colour drawn under the pointer is what the readout must read.
void TestImageTabView::readoutReadsThePixelUnderThePointer()
{
    QFETCH(QSize, size);
    QFETCH(QString, action);
    const QString file = path(QStringLiteral("pattern-%1x%2.png").arg(size.width()).arg(size.height()));
    QVERIFY(writePattern(file, size.width(), size.height()));
    // Drawn in the colours of the file: an untagged picture is taken as sRGB, as a screen
    // without a profile is. The first view, straight after the load, is the one looked at.
    std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createSRGBProfile());
    QVERIFY(srgb && srgb->save(path("assumed-srgb.icc")));
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    const QString assumed = settings->defaultImgRGBProfilePath();
    settings->setDefaultImgRGBProfilePath(path("assumed-srgb.icc"));
    const auto restore = qScopeGuard([&] { settings->setDefaultImgRGBProfilePath(assumed); });
    auto tab = loadedTab(file);
    QVERIFY(tab);
    auto* viewer = tab->findChild<Qv_Tarvik_ImageViewer*>("lblImage");
    QVERIFY(viewer);
    TARVIK_TRY_VERIFY(!viewer->image().isNull(), "no picture was shown");
    QVERIFY2(viewer->devicePixelRatio() == 1.0, "the grab is read in logical pixels");
    QSignalSpy results(tab.get(), &Qv_Tarvik_ImageMatcher::resultChanged);
    const double fitted = tab->zoomFactor();
    if (action == QLatin1String("out")) {
        QTest::mouseClick(tab->findChild<QPushButton*>("pbnZoomOut"), Qt::LeftButton);
    } else if (action == QLatin1String("100") || action == QLatin1String("drag")) {
        QTest::mouseClick(tab->findChild<QPushButton*>("pbnZoom100"), Qt::LeftButton);
    } else if (action == QLatin1String("800")) {
        auto* percent = tab->findChild<QLineEdit*>("ledZoomPercent");
        percent->clear();
        QTest::keyClicks(percent, QStringLiteral("800"));
        QTest::keyClick(percent, Qt::Key_Return);
    }
    if (!action.isEmpty()) {
        QVERIFY2(tab->zoomFactor() != fitted, "the action left the zoom as it was");
        TARVIK_TRY_VERIFY(!results.isEmpty(), "no picture after the zoom");
    }
    if (action == QLatin1String("drag")) {
        results.clear();
        const QPoint from(viewer->width() / 2, viewer->height() / 2);
        QTest::mousePress(viewer, Qt::LeftButton, Qt::NoModifier, from);
        moveOver(viewer, from + QPoint(-70, -40), Qt::LeftButton);
        QTest::mouseRelease(viewer, Qt::LeftButton, Qt::NoModifier, from + QPoint(-70, -40));
        TARVIK_TRY_VERIFY(!results.isEmpty(), "no picture after the drag");
    }
    QApplication::processEvents();

    // The drawn picture: every pixel of the viewer that is not its background.
    const QImage shot = viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = viewer->palette().color(viewer->backgroundRole()).rgb();
    QRect drawn;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!sameColour(shot.pixel(x, y), background, 3))
                drawn |= QRect(x, y, 1, 1);
    QVERIFY2(!drawn.isEmpty(), "nothing drawn");
    const QVector<QPoint> spots = {drawn.topLeft() + QPoint(1, 1), drawn.topRight() + QPoint(-1, 1),
                                   drawn.bottomLeft() + QPoint(1, -1), drawn.bottomRight() - QPoint(1, 1),
                                   drawn.center(), drawn.topLeft() + QPoint(drawn.width() / 3, drawn.height() / 4)};
    QSignalSpy pixels(tab.get(), &Qv_Tarvik_ImageMatcher::imagePixel);
    for (const QPoint& spot : spots) {
        const QRgb under = shot.pixel(spot);
        pixels.clear();
        moveOver(viewer, spot, Qt::NoButton);
        QCOMPARE(pixels.count(), 1);
        const QPoint pos = pixels.at(0).at(0).toPoint();
        const QVector<double> read = pixels.at(0).at(2).value<QVector<double>>();
        QVERIFY2(read.size() == 3,
                 qPrintable(QStringLiteral("at %1, %2 of the viewer, drawn %3: no pixel read (position %4, %5)")
                                .arg(spot.x()).arg(spot.y()).arg(colourText(under))
                                .arg(pos.x()).arg(pos.y())));
        const QRgb readColour = qRgb(qRound(read[0] * 255), qRound(read[1] * 255), qRound(read[2] * 255));
        QVERIFY2(sameColour(readColour, under, 3),
                 qPrintable(QStringLiteral("at %1, %2 of the viewer drawn %3, read %4 at position %5, %6")
                                .arg(spot.x()).arg(spot.y()).arg(colourText(under), colourText(readColour))
                                .arg(pos.x()).arg(pos.y())));
    }

    // A measuring point set with Shift and a click lands on the pixel drawn where it was set.
    const QPoint spot = spots.last();
    QTest::mouseClick(viewer, Qt::LeftButton, Qt::ShiftModifier, spot);
    QCOMPARE(tab->fixedDensiPts().size(), 1);
    const QPointF rel = tab->fixedDensiPts().first();
    const QPoint set(qRound(rel.x() * size.width()), qRound(rel.y() * size.height()));
    QVERIFY2(sameColour(patternColour(set.x(), set.y()), shot.pixel(spot), 3),
             qPrintable(QStringLiteral("the point set on %1 lies on %2 (%3, %4)")
                            .arg(colourText(shot.pixel(spot)), colourText(patternColour(set.x(), set.y())))
                            .arg(set.x()).arg(set.y())));
    tab->setFixedDensiPts({});
}

void TestImageTabView::pointKeepsItsPixel_data()
{
    QTest::addColumn<QSize>("placedOn"); // the picture the point was set on
    QTest::addColumn<QPoint>("placed");  // its pixel there
    QTest::addColumn<QSize>("shownAs");  // the picture it is shown on afterwards
    QTest::addColumn<QPoint>("pixel");   // the pixel it reads there
    // replaced: the tab's file replaced by one of another size; stored: a kept point given to a
    // tab before its picture has loaded (a collection opened again); added: a kept point added
    // to the picture shown.
    QTest::addColumn<QString>("how");
    QTest::newRow("last column, half size") << QSize(300, 200) << QPoint(299, 100) << QSize(150, 100)
                                            << QPoint(149, 50) << "replaced";
    QTest::newRow("last row, half size") << QSize(300, 200) << QPoint(150, 199) << QSize(150, 100)
                                         << QPoint(75, 99) << "replaced";
    QTest::newRow("last corner, half size, stored") << QSize(300, 200) << QPoint(299, 199) << QSize(150, 100)
                                                    << QPoint(149, 99) << "stored";
    QTest::newRow("last corner, half size, added") << QSize(300, 200) << QPoint(299, 199) << QSize(150, 100)
                                                   << QPoint(149, 99) << "added";
    QTest::newRow("odd size, last corner, half size") << QSize(301, 201) << QPoint(300, 200) << QSize(150, 100)
                                                      << QPoint(149, 99) << "replaced";
    QTest::newRow("last corner, double size") << QSize(150, 100) << QPoint(149, 99) << QSize(300, 200)
                                              << QPoint(298, 198) << "replaced";
    QTest::newRow("first corner, half size") << QSize(300, 200) << QPoint(0, 0) << QSize(150, 100) << QPoint(0, 0)
                                             << "replaced";
    // Rows where the pixel that covers the point and the nearest one differ: at half size an odd
    // pixel lies in the left or upper half of the pixel that covers it (1 of 300 is in 0 of 150,
    // which covers 0 to 2), which rounding would take for its right or lower neighbour.
    QTest::newRow("odd pixel, half size")
        << QSize(300, 200) << QPoint(1, 1) << QSize(150, 100) << QPoint(0, 0) << "replaced";
    QTest::newRow("odd pixel inside, half size")
        << QSize(300, 200) << QPoint(151, 99) << QSize(150, 100) << QPoint(75, 49) << "replaced";
    QTest::newRow("odd pixel, half size, stored")
        << QSize(300, 200) << QPoint(3, 5) << QSize(150, 100) << QPoint(1, 2) << "stored";
    QTest::newRow("odd pixel, half size, added")
        << QSize(300, 200) << QPoint(297, 197) << QSize(150, 100) << QPoint(148, 98) << "added";
    // 2 of 301 is at 0.997 of the 150 pixels, inside pixel 0; 2 of 201 at 0.995 of 100.
    QTest::newRow("odd size, near the next pixel, half size")
        << QSize(301, 201) << QPoint(2, 2) << QSize(150, 100) << QPoint(0, 0) << "replaced";
    // Places whose product with the new size comes out a hair below the whole pixel it is
    // (110 / 300 × 150 is 54.99999999999999, 58 / 200 × 100 is 28.999999999999996, and so at
    // double size 55 / 150 × 300 and 29 / 100 × 200): they stay on that pixel.
    QTest::newRow("even pixel a hair short, half size")
        << QSize(300, 200) << QPoint(110, 58) << QSize(150, 100) << QPoint(55, 29) << "replaced";
    QTest::newRow("pixel a hair short, double size")
        << QSize(150, 100) << QPoint(55, 29) << QSize(300, 200) << QPoint(110, 58) << "replaced";
}

// A point is kept relative to its picture's size; on a picture of another size it reads the
// pixel that covers its place, in its panel of the list, and its marker is drawn there.
void TestImageTabView::pointKeepsItsPixel()
{
    QFETCH(QSize, placedOn);
    QFETCH(QPoint, placed);
    QFETCH(QSize, shownAs);
    QFETCH(QPoint, pixel);
    QFETCH(QString, how);
    Qv_Tarvik_Settings::instance()->setPickerRadius(0);
    auto file = [&](const QSize& size) {
        return path(QStringLiteral("keep-%1x%2.png").arg(size.width()).arg(size.height()));
    };
    QVERIFY(writePattern(file(placedOn), placedOn.width(), placedOn.height()));
    QVERIFY(writePattern(file(shownAs), shownAs.width(), shownAs.height()));
    // Kept as a click keeps it.
    const QPointF kept(double(placed.x()) / placedOn.width(), double(placed.y()) / placedOn.height());
    std::unique_ptr<Qv_Tarvik_ImageMatcher> tab;
    if (how == QLatin1String("added")) {
        tab = loadedTab(file(shownAs));
        QVERIFY(tab);
        tab->addFixedDensiPt(kept);
    } else {
        if (how == QLatin1String("replaced")) {
            tab = loadedTab(file(placedOn));
            QVERIFY(tab);
            tab->addFixedDensiPt(kept);
        } else {
            tab.reset(new Qv_Tarvik_ImageMatcher(nullptr));
            tab->resize(420, 360);
            tab->show();
            tab->setFixedDensiPts({kept});
        }
        QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
        tab->setImagePath(file(shownAs), true);
        TARVIK_TRY_VERIFY(!loaded.isEmpty(), "the second picture did not load");
    }
    QCOMPARE(tab->shownImageSize(), shownAs);

    // The list's panel reads the pixel.
    QVERIFY(tab->fixedDensiListWidget());
    const QList<Qv_Tarvik_DensitometerWidget*> panels =
        tab->fixedDensiListWidget()->findChildren<Qv_Tarvik_DensitometerWidget*>();
    QCOMPARE(panels.size(), 1);
    auto shown = [&](const char* name) { return panels.first()->findChild<QLabel*>(QLatin1String(name))->text(); };
    const QString position = QStringLiteral("%1,%2").arg(pixel.x()).arg(pixel.y());
    TARVIK_TRY_COMPARE(shown("stxPosX") + QLatin1Char(',') + shown("stxPosY"), position);
    const QRgb colour = patternColour(pixel.x(), pixel.y());
    TARVIK_TRY_COMPARE(QStringList({shown("stxOrg01"), shown("stxOrg02"), shown("stxOrg03")}),
                       QStringList({QString::number(qRed(colour), 'f', 1), QString::number(qGreen(colour), 'f', 1),
                                    QString::number(qBlue(colour), 'f', 1)}));

    // The marker: what the point adds to the drawn picture lies around where that pixel is drawn.
    auto* viewer = tab->findChild<Qv_Tarvik_ImageViewer*>("lblImage");
    QVERIFY(viewer);
    TARVIK_TRY_VERIFY(!tab->isLoading() && !tab->isComputing() && !tab->resultImage().isNull(),
                      "no picture was drawn");
    QApplication::processEvents();
    const QImage marked = viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    tab->setFixedDensiPts({});
    QApplication::processEvents();
    const QImage bare = viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(marked.size(), bare.size());
    const QRgb background = viewer->palette().color(viewer->backgroundRole()).rgb();
    QRect drawn;
    QRect changed;
    for (int y = 0; y < bare.height(); ++y)
        for (int x = 0; x < bare.width(); ++x) {
            if (!sameColour(bare.pixel(x, y), background, 3))
                drawn |= QRect(x, y, 1, 1);
            if (marked.pixel(x, y) != bare.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    QVERIFY2(!drawn.isEmpty(), "nothing drawn");
    QVERIFY2(!changed.isEmpty(), "no marker drawn");
    const QPointF centre(drawn.left() + (pixel.x() + 0.5) * drawn.width() / shownAs.width(),
                         drawn.top() + (pixel.y() + 0.5) * drawn.height() / shownAs.height());
    // The marker is 16 pixels square around its point.
    const QRectF around(centre - QPointF(10, 10), QSizeF(20, 20));
    QVERIFY2(around.contains(QRectF(changed)),
             qPrintable(QStringLiteral("the marker covers %1, %2 to %3, %4; the pixel is drawn at %5, %6")
                            .arg(changed.left()).arg(changed.top()).arg(changed.right()).arg(changed.bottom())
                            .arg(centre.x()).arg(centre.y())));
}

QTEST_MAIN(TestImageTabView)
#include "tst_imagetab_view.moc"
