// Exporting the converted image: the file and its name, its pixels and what the tab says of it.

#include "../dialogs/ProfileFixtures.h"
#include "ImageTabFixtures.h"
#include "tests/support/SpoiltFile.h"

#include <sys/stat.h>

static FreshHome freshHome;

class TestImageTabExport : public ImageTabTest
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(writeCommonFiles()); }
    void cleanup() { checkModalAnswers(); }
    void exportWritesTheConvertedImage();
    void exportKeepsTheSourcesResolution();
    void exportLineGoesWithItsImage_data();
    void exportLineGoesWithItsImage();
    void exportThatWritesNothingSaysWhy();
    void exportWithASetUpProfileGoneWritesNothing_data();
    void exportWithASetUpProfileGoneWritesNothing();
    void exportNeedsAnImage();
    void exportDialogNames_data();
    void exportDialogNames();
    void exportAsksAboutTheFileItWrites_data();
    void exportAsksAboutTheFileItWrites();
    void exportDialogSaysWhenItWritesLab_data();
    void exportDialogSaysWhenItWritesLab();
    void exportKeepsItsPixelsWhileTheTabShowsAnother();
    void labReadoutAgreesWithExport_data();
    void labReadoutAgreesWithExport();
};

void TestImageTabExport::exportWritesTheConvertedImage()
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
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export still runs");
    QVERIFY(QFileInfo::exists(target));
    // The end is said, with where the file went.
    QVERIFY(tab->findChild<QPushButton*>("pbnExport")->isEnabled());
    QCOMPARE(tab->findChild<Qv_Tarvik_ElidedLabel*>("stxExported")->fullText(), "Exported to " + target);
    Image written;
    QCOMPARE(written.loadImage(target), int(Image::cLoadOk));
    QCOMPARE(written.pixels().getWidth(), 20u);
    // Had the second request started a worker, it would have written its file by its end.
    TARVIK_TRY_COMPARE(Qv_Tarvik_WorkerThreads::count(), 0);
    QVERIFY(!QFileInfo::exists(path("second.tif")));
}

void TestImageTabExport::exportKeepsTheSourcesResolution()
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
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export still runs");
    const resolutionfiles::Resolution r = resolutionfiles::ofTiff(target);
    QVERIFY2(qAbs(r.x - 120.0f) < 0.01f && qAbs(r.y - 60.0f) < 0.01f,
             qPrintable(QStringLiteral("%1 x %2 written").arg(r.x).arg(r.y)));
    QCOMPARE(r.unit, int(RESUNIT_CENTIMETER));
}

void TestImageTabExport::exportLineGoesWithItsImage_data()
{
    QTest::addColumn<QString>("next");   // the file the tab is given after the export
    QTest::addColumn<bool>("shown");     // whether the tab then shows that file
    QTest::newRow("another image") << "rgb.png" << true;
    // Refused: the exported image stays, and so does its line.
    QTest::newRow("a file that cannot be read") << "text.tif" << false;
}

void TestImageTabExport::exportLineGoesWithItsImage()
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
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export still runs");
    auto* line = tab->findChild<Qv_Tarvik_ElidedLabel*>("stxExported");
    QCOMPARE(line->fullText(), "Exported to " + target);
    QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    QSignalSpy failed(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoadFailed);
    tab->setImagePath(path(next), true);
    TARVIK_TRY_VERIFY(loaded.count() + failed.count() == 1,
                      QStringLiteral("%1 loaded, %2 failed").arg(loaded.count()).arg(failed.count()));
    QCOMPARE(tab->shownImagePath(), shown ? path(next) : path("other.png"));
    QCOMPARE(line->fullText(), shown ? QString() : "Exported to " + target);
    QCOMPARE(line->toolTip(), shown ? QString() : "Exported to " + target);
}

void TestImageTabExport::exportKeepsItsPixelsWhileTheTabShowsAnother()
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
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the first export did not finish");

    const QString racing = path("gradient racing.tif");
    tab->startExportWorker(racing);
    QVERIFY(tab->isExporting());
    QSignalSpy loaded(tab.get(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab->setImagePath(path("flat.png"), true);
    QVERIFY2(loaded.wait(workdeadline::ms()) || !loaded.isEmpty(), "the second image was not loaded");
    QCOMPARE(tab->shownImageSize(), QSize(30, 20));
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the second export did not finish");

    const QByteArray expected = writtenPixels(alone);
    QVERIFY(!expected.isEmpty());
    QVERIFY(writtenPixels(racing) == expected);
}

void TestImageTabExport::exportNeedsAnImage()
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

void TestImageTabExport::exportDialogNames_data()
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
    QTest::newRow("typed with another kind's suffix")
        << "other.png" << "picture.jpg" << false << "other.tif" << "picture.jpg.tif";
    QTest::newRow("the source itself") << "source.tif" << "source.tif" << true << "source_1.tif" << "";
}

void TestImageTabExport::exportDialogNames()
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
    QByteArray sourceBytes;
    {
        QFile file(path(source));
        QVERIFY(file.open(QIODevice::ReadOnly));
        sourceBytes = file.readAll();
    }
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
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export did not finish");
    if (written.isEmpty()) {
        QVERIFY(shownWarning());
        QCOMPARE(shownWarning()->text(), QStringLiteral("Cannot overwrite source image file!"));
        QFile untouched(path(source));
        QVERIFY(untouched.open(QIODevice::ReadOnly));
        QCOMPARE(untouched.readAll(), sourceBytes);
        return;
    }
    QVERIFY2(QFileInfo::exists(path(written)), qPrintable(path(written)));
    if (!typed.isEmpty() && typed != written)
        QVERIFY(!QFileInfo::exists(path(typed)));
    Image exported;
    QCOMPARE(exported.loadImage(path(written)), int(Image::cLoadOk));
}

void TestImageTabExport::exportAsksAboutTheFileItWrites_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("there");  // the file there before, which the name typed leads to
    QTest::addColumn<int>("answer");
    const int yes = int(QMessageBox::Yes);
    const int no = int(QMessageBox::No);
    QTest::newRow("folder named with a dot, kept") << "2024.06 Wedding" << "raw_export" << "raw_export.tif" << no;
    QTest::newRow("folder named with a dot, replaced") << "2024.06 Wedding" << "raw_export" << "raw_export.tif" << yes;
    QTest::newRow("hidden folder, kept") << ".local/exports" << "raw_export" << "raw_export.tif" << no;
    QTest::newRow("trailing dot, kept") << "plain" << "x." << "x.tif" << no;
    QTest::newRow("suffix in capitals, replaced") << "plain" << "Scan.TIF" << "Scan.TIF" << yes;
}

// Export... over a file that is there asks about that file, whatever the folder is called and
// whatever of the suffix was typed; told no, the file is kept and nothing else is written.
void TestImageTabExport::exportAsksAboutTheFileItWrites()
{
    QFETCH(QString, folder);
    QFETCH(QString, typed);
    QFETCH(QString, there);
    QFETCH(int, answer);
    const QString inFolder = path(folder);
    QVERIFY(QDir().mkpath(inFolder));
    const auto cleanUp = qScopeGuard([&] { QDir(path(folder.section(QLatin1Char('/'), 0, 0))).removeRecursively(); });
    const QByteArray kept("kept");
    {
        QFile old(inFolder + QLatin1Char('/') + there);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(kept);
    }
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    tab->setImageParameter(srgbImageParameter(), false);
    answerFileDialogOnce(inFolder + QLatin1Char('/') + typed);
    QString question;
    answerMessageBox(QMessageBox::StandardButton(answer), &question);
    tab->findChild<QPushButton*>("pbnExport")->click();
    QCOMPARE(question, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(there));
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export did not finish");
    QCOMPARE(QDir(inFolder).entryList(QDir::Files), QStringList{there});
    QFile file(inFolder + QLatin1Char('/') + there);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (answer == int(QMessageBox::No)) {
        QCOMPARE(file.readAll(), kept);
        return;
    }
    file.close();
    Image exported;
    QCOMPARE(exported.loadImage(file.fileName()), int(Image::cLoadOk));
}

void TestImageTabExport::exportDialogSaysWhenItWritesLab_data()
{
    QTest::addColumn<bool>("useOutput");
    QTest::addColumn<bool>("useWork");
    QTest::addColumn<bool>("workGone"); // the working space's file is removed after it was chosen
    QTest::addColumn<bool>("noted");
    QTest::newRow("output profile chosen, not active") << false << false << false << true;
    QTest::newRow("RGB working space") << false << true << false << false;
    QTest::newRow("output profile active") << true << false << false << false;
    // Nothing is written then: no file is said to hold CIELab.
    QTest::newRow("working space gone") << false << true << true << false;
}

void TestImageTabExport::exportDialogSaysWhenItWritesLab()
{
    // Before anything is written, the save dialog says that the file will be CIELab without a
    // profile, where no output profile is active and no RGB working space is used.
    QFETCH(bool, useOutput);
    QFETCH(bool, useWork);
    QFETCH(bool, workGone);
    QFETCH(bool, noted);
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    P parameter = srgbImageParameter();
    parameter.setOutputProfilePath(path("srgb.icc"));
    parameter.setOutputType(P::outputTypeMonitor);
    parameter.setUseOutputProfile(useOutput);
    parameter.setUseWorkProfile(useWork);
    const QString work = workGone ? path("work to go.icc") : path("srgb.icc");
    QVERIFY(QFile::exists(work) || QFile::copy(path("srgb.icc"), work));
    parameter.setWorkProfilePath(work);
    tab->setImageParameter(parameter, false);
    if (workGone)
        QVERIFY(QFile::remove(work));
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

void TestImageTabExport::exportThatWritesNothingSaysWhy()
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
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export still runs");
    auto warning = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                if (box->isVisible())
                    return box->text();
        return QString();
    };
    TARVIK_TRY_VERIFY(warning().contains(QStringLiteral("working space")),
                      "no warning about the working space");
    QVERIFY(!QFileInfo::exists(target));
}

void TestImageTabExport::exportWithASetUpProfileGoneWritesNothing_data()
{
    QTest::addColumn<bool>("output"); // the output profile goes, else the working space
    QTest::addColumn<bool>("intoOutput"); // an output profile is active besides the working space
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("why"); // after "<file> cannot be used: "
    const QString unread = QStringLiteral("the profile file cannot be read");
    const QString gone = unread + ": no such file";
    const QString damaged =
        QStringLiteral("the profile is damaged: its header or tag table does not fit its size");
    QTest::newRow("working space removed, into the output") << false << true << "remove" << gone;
    QTest::newRow("working space removed") << false << false << "remove" << gone;
    QTest::newRow("working space a FIFO") << false << false << "fifo" << unread + ": it is not a regular file";
    QTest::newRow("working space cut short, into the output") << false << true << "cut" << damaged;
    QTest::newRow("output removed") << true << true << "remove" << gone;
    QTest::newRow("output cut short") << true << true << "cut" << damaged;
}

// A working-space or output profile the set-up names goes from disk after it was chosen: the
// export converts neither without it nor through another, writes nothing and names the file and
// why, as the tab does; with the file back it is written.
void TestImageTabExport::exportWithASetUpProfileGoneWritesNothing()
{
    QFETCH(bool, output);
    QFETCH(bool, intoOutput);
    QFETCH(QString, change);
    QFETCH(QString, why);
    const auto closing = qScopeGuard([] { closeWarnings(); });
    const QString name = output ? QStringLiteral("gone printer.icc") : QStringLiteral("gone work.icc");
    const QString file = path(name);
    const cmsProfileClassSignature cls = output ? cmsSigOutputClass : cmsSigColorSpaceClass;
    QVERIFY(fixtures::writeRGB(file, QStringLiteral("Set-up Profile"), cls));
    const auto cleanUp = qScopeGuard([&] { QFile::remove(file); });
    auto tab = loadedTab(path("other.png"));
    QVERIFY(tab);
    P parameter = srgbImageParameter();
    if (!output) {
        parameter.setUseWorkProfile(true);
        parameter.setWorkProfilePath(file);
    }
    if (intoOutput) {
        parameter.setUseOutputProfile(true);
        parameter.setOutputType(P::outputTypeRGBPrinter);
        parameter.setOutputProfilePath(output ? file : path("srgb.icc"));
    }
    tab->setImageParameter(parameter, false);

    QVERIFY(spoilFile(file, change));
    const QString target = path(QStringLiteral("gone %1.tif").arg(QTest::currentDataTag()));
    tab->startExportWorker(target);
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export still runs");
    QVERIFY2(!QFileInfo::exists(target), "a file was written without the set-up's profile");
    QCOMPARE(tab->findChild<Qv_Tarvik_ElidedLabel*>("stxExported")->fullText(),
             "Export failed; " + target + " was not written.");
    TARVIK_TRY_COMPARE(warningText(), name + QStringLiteral(" cannot be used: ") + why);
    closeWarnings();

    QFile::remove(file);
    QVERIFY(fixtures::writeRGB(file, QStringLiteral("Set-up Profile"), cls));
    tab->startExportWorker(target);
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export still runs");
    QVERIFY2(QFileInfo::exists(target), qPrintable(warningText()));
}

void TestImageTabExport::labReadoutAgreesWithExport_data()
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

void TestImageTabExport::labReadoutAgreesWithExport()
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
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export did not finish");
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

QTEST_MAIN(TestImageTabExport)
#include "tst_imagetab_export.moc"
