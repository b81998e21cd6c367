// A shown image: its zoom, the readouts of its pixels, its fixed points and the tabs of its window.

#include "ImageTabFixtures.h"

#include <QLocale>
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
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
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
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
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

QTEST_MAIN(TestImageTabView)
#include "tst_imagetab_view.moc"
