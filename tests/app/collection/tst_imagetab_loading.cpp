// Loading an image into a tab: what it shows, what it refuses and why, and what it does with dropped files.

#include "ImageTabFixtures.h"

static FreshHome freshHome;

class TestImageTabLoading : public ImageTabTest
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(writeCommonFiles()); }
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
    void textsFromFilesShowAsWritten();
    void chartPictureSaysWhatItClips_data();
    void chartPictureSaysWhatItClips();
    void deletingATabStopsItsWorkers();
    void droppedLinksTakeLocalFilesOnly_data();
    void droppedLinksTakeLocalFilesOnly();
};

void TestImageTabLoading::slotOfImageLoadedMayAskTheTab()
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
        answeredInTime =
            asked.wait_for(std::chrono::milliseconds(workdeadline::ms())) == std::future_status::ready;
    });
    QSignalSpy loaded(&tab, &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab.setImagePath(path("rgb.png"), true);
    QVERIFY2(loaded.wait(workdeadline::ms()) || !loaded.isEmpty(), "the image did not load");
    QVERIFY2(answeredInTime, "isLoading() did not return while imageLoaded was handled");
    asked.get();
    // Once the load's thread has ended, the tab says it loads no more.
    TARVIK_TRY_VERIFY(!tab.isLoading(), "the tab still loads");
}

void TestImageTabLoading::settingThePath()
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

void TestImageTabLoading::loadAcceptsAndConvertsTheVisibleRegion()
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
    TARVIK_TRY_VERIFY(!tab->resultImage().isNull(), "no picture");
    QCOMPARE(tab->resultImage().size(), tab->scaledImageSize());
    // 8-bit images keep neutral white-balance factors; the clouds were sampled.
    QCOMPARE(tab->whiteBalance(), QVector<double>({1.0, 1.0, 1.0}));
    TARVIK_TRY_VERIFY(!tab->isComputing(), "the conversion still runs");
}

void TestImageTabLoading::visibleRegionSamplesTheImageWhereItLies_data()
{
    QTest::addColumn<double>("zoom"); // 0: fitted to the frame
    QTest::newRow("fitted") << 0.0;
    QTest::newRow("at full size, the middle of the image") << 1.0;
    QTest::newRow("enlarged") << 3.0;
}

// A frame large enough for the visible region to be scaled in several bands: every shown pixel
// has the colour of the quadrant of the image it comes from (pixels next to the quadrants'
// edges aside), so no band takes the rows or columns of another place.
void TestImageTabLoading::visibleRegionSamplesTheImageWhereItLies()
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
    QVERIFY2(loaded.wait(workdeadline::ms()) || !loaded.isEmpty(), "the quadrants did not load");
    if (zoom > 0.0)
        QVERIFY(tab->setZoomFactor(zoom));
    // The picture of the region asked for, once its conversion ran.
    TARVIK_TRY_COMPARE(tab->resultImage().size(), tab->scaledImageSize());
    TARVIK_TRY_VERIFY(!tab->isComputing(), "the conversion still runs");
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

void TestImageTabLoading::burstOfPathsLoadsOnce()
{
    Qv_Tarvik_ImageMatcher tab(nullptr);
    tab.resize(300, 300);
    tab.show();
    QSignalSpy loaded(&tab, &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab.setImagePath(path("grey.tif"), true);
    tab.setImagePath(path("other.png"), true);
    tab.setImagePath(path("rgb.png"), true);
    TARVIK_TRY_COMPARE(loaded.count(), 1);
    // No load runs or waits to start any more: nothing else can come.
    TARVIK_TRY_VERIFY(!tab.isLoading(), "the tab still loads");
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(tab.shownImageSize(), QSize(40, 30));
}

void TestImageTabLoading::missingFileKeepsTheImage()
{
    const auto closing = qScopeGuard([] { closeWarnings(); });
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    QSignalSpy failed(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoadFailed);
    tab->setImagePath(path("gone.png"), true);
    QVERIFY2(failed.wait(workdeadline::ms()), "the missing file was not reported");
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral("the file does not exist"));
    QCOMPARE(loaded.count(), 0);
    QVERIFY(!tab->isLoading());
    QCOMPARE(tab->shownImageSize(), QSize(20, 10));
    // The tab names the picture it shows, not the file it could not find.
    QCOMPARE(tab->imagePath(), path("other.png"));
}

void TestImageTabLoading::failedLoadKeepsTheShownImageAndItsPath()
{
    const auto closing = qScopeGuard([] { closeWarnings(); });
    closeWarnings();
    // A TIFF: the export dialog completes any other name with a TIFF suffix.
    const QString good = path("good.tif");
    TestTiff tiff;
    tiff.width = 20;
    tiff.height = 10;
    QVERIFY(tiff.write(good));
    auto tab = loadedTab(good);
    QVERIFY(tab);
    auto* field = tab->findChild<QLineEdit*>("ledImagePath");
    QVERIFY(field);
    QSignalSpy failed(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoadFailed);

    // The path typed in and confirmed, as a user does.
    field->setText(path("cut.tif"));
    QMetaObject::invokeMethod(field, "editingFinished");
    QVERIFY2(failed.wait(workdeadline::ms()), "the cut TIFF was not reported");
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
    TARVIK_TRY_COMPARE(warningText(), QStringLiteral("Cannot overwrite source image file!"));
    QVERIFY(!tab->isExporting());
    QCOMPARE(readFile(good), before);
}

void TestImageTabLoading::refusedFilesSayWhy_data()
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

void TestImageTabLoading::refusedFilesSayWhy()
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
    TARVIK_TRY_VERIFY(loaded.count() + failed.count() == 1, "the load neither ended nor failed");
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
    TARVIK_TRY_VERIFY(!tab.isLoading(), "the tab still loads");
}

void TestImageTabLoading::droppedFailuresAreListedInOneMessage()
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
    TARVIK_TRY_COMPARE(listed(), expected);
    QVERIFY(warningText().startsWith(QStringLiteral("Cannot open 3 image files:\n\n")));
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += qobject_cast<QMessageBox*>(w) && w->isVisible() ? 1 : 0;
    QCOMPARE(boxes, 1);
    // Files that cannot be shown leave no tabs.
    TARVIK_TRY_COMPARE(window.tabWidget()->count(), 0);

    // Once the window is closed, the next failure starts a list of its own.
    closeWarnings();
    window.catchImagesDropped({QUrl::fromLocalFile(path("text.tif"))});
    TARVIK_TRY_COMPARE(warningText(), QStringLiteral("Cannot open image text.tif:\nnot a TIFF file."));
    TARVIK_TRY_COMPARE(window.tabWidget()->count(), 0);
}

void TestImageTabLoading::manyFailuresListAScreenful()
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
    TARVIK_TRY_VERIFY(warningText().startsWith(QStringLiteral("Cannot open 23 image files:\n\n")),
                      warningText());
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
        TARVIK_TRY_VERIFY(!qobject_cast<Qv_Tarvik_ImageMatcher*>(window.tabWidget()->widget(i))->isLoading(),
                          QStringLiteral("tab %1 still loads").arg(i));
}

void TestImageTabLoading::channelsAndColourSpace_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channels");
    QTest::addColumn<uint>("space");
    QTest::newRow("grey tiff") << "grey.tif" << 1 << uint(Qv_ColorProfileIF::csGRAY);
    QTest::newRow("rgb png") << "rgb.png" << 3 << uint(Qv_ColorProfileIF::csRGB);
    QTest::newRow("16-bit grey png") << "grey16.png" << 1 << uint(Qv_ColorProfileIF::csGRAY);
    QTest::newRow("grey jpeg") << "grey.jpg" << 1 << uint(Qv_ColorProfileIF::csGRAY);
}

void TestImageTabLoading::channelsAndColourSpace()
{
    QFETCH(QString, file);
    QFETCH(int, channels);
    QFETCH(uint, space);
    auto tab = loadedTab(path(file));
    QVERIFY(tab);
    QCOMPARE(tab->imageChannels(), channels);
    QCOMPARE(uint(tab->imageColorSpace()), space);
}

void TestImageTabLoading::textsFromFilesShowAsWritten()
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
    TARVIK_TRY_VERIFY(shownWarning(), "no warning about the missing file");
    QVERIFY(shownWarning()->text().contains(QStringLiteral("<img src=x width=9000>.png")));
    QCOMPARE(shownWarning()->textFormat(), Qt::PlainText);
}

// A chart whose Lab its picture cannot hold: the tab says which patches it draws at the edge,
// the whole of it on hover, and the next picture takes the line away. A chart in XYZ is judged
// by the Lab its XYZ give, as a chart in Lab.
void TestImageTabLoading::chartPictureSaysWhatItClips_data()
{
    QTest::addColumn<QByteArray>("chart");
    QTest::addColumn<QString>("said");
    QTest::newRow("Lab") << QByteArray("CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                                       "BEGIN_DATA\nwhite 95.1 -0.5 2.1\nred 54.3 208.9 102.4\nEND_DATA\n")
                         << QStringLiteral("Picture clips Lab in 1 of 2 patches: red; furthest red, a* 208.9");
    // A display in cd/m2: against its white (38.02, 40, 43.56), the red's
    // a* = 500 ((21.3 / 38.02)^(1/3) - (3 / 40)^(1/3)) = 201.3.
    QTest::newRow("XYZ in cd/m2")
        << QByteArray("CTI3\nNORMALIZED_TO_Y_100 \"NO\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\n"
                      "END_DATA_FORMAT\nBEGIN_DATA\nwhite 38.02 40 43.56\nred 21.3 3 3.7\nEND_DATA\n")
        << QStringLiteral("Picture clips Lab in 1 of 2 patches: red; furthest red, a* 201.3");
    // A fluorescent yellow at Y 101 on the 0-100 scale: L* 116 (1.01)^(1/3) - 16 = 100.4.
    QTest::newRow("fluorescent yellow in XYZ")
        << QByteArray("CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n"
                      "white 93.5 96.9 82.0\nyellow 77.0 101.0 9.0\ngrey 18.1 19.0 16.2\nEND_DATA\n")
        << QStringLiteral("Picture clips Lab in 1 of 3 patches: yellow; furthest yellow, L* 100.4");
}

void TestImageTabLoading::chartPictureSaysWhatItClips()
{
    QFETCH(QByteArray, chart);
    QFETCH(QString, said);
    QFile file(path("clipped-chart.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(chart) == chart.size());
    file.close();
    auto tab = loadedTab(path("clipped-chart.txt"));
    QVERIFY(tab);
    auto* note = tab->findChild<Qv_Tarvik_ElidedLabel*>("stxPictureNote");
    QVERIFY(note);
    QVERIFY(!note->isHidden());
    QCOMPARE(note->fullText(), said);
    QCOMPARE(note->toolTip(), said);
    QCOMPARE(note->textFormat(), Qt::PlainText);

    QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab->setImagePath(path("rgb.png"), true);
    QVERIFY2(loaded.wait(workdeadline::ms()), "the picture did not load");
    QVERIFY(note->isHidden());
    QCOMPARE(note->fullText(), QString());
}

void TestImageTabLoading::deletingATabStopsItsWorkers()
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

void TestImageTabLoading::droppedLinksTakeLocalFilesOnly_data()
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

void TestImageTabLoading::droppedLinksTakeLocalFilesOnly()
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
    TARVIK_TRY_VERIFY(!tab.isLoading(), "the tab still loads");
}

QTEST_MAIN(TestImageTabLoading)
#include "tst_imagetab_loading.moc"
