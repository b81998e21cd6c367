// Adding images to a collection: the Add dialog, the files it opens, and the images a collection refuses.

#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"

#include "../../colour/spots/SpotFixtures.h"
#include "../FreshHome.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_CollectionXml.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/dialogs/Qv_Tarvik_MonitorProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_WorkProfileDialog.h"
#include "tests/image/TestTiff.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/NoisePicture.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

namespace {

// Files of every sort the Add dialog meets, in folder: a TIFF, a JPEG with its suffix in
// capitals, a PNG without a suffix, a camera profile and a script.
bool writeAddFixtures(const QTemporaryDir& folder)
{
    TestTiff tiff;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(qRgb(200, 120, 40));
    QFile profile(folder.filePath(QStringLiteral("c.dcp")));
    QFile script(folder.filePath(QStringLiteral("mkpng.py")));
    return tiff.write(folder.filePath(QStringLiteral("a.tif"))) &&
           picture.save(folder.filePath(QStringLiteral("b.JPG")), "JPG") &&
           picture.save(folder.filePath(QStringLiteral("pngnoname")), "PNG") && profile.open(QIODevice::WriteOnly) &&
           profile.write(QByteArray("IIRC\x08\0\0\0", 8) + QByteArray(64, '\0')) == 72 &&
           script.open(QIODevice::WriteOnly) && script.write("print('png')\n") > 0;
}

// The names a file dialog lists in its folder now.
QStringList listedNames(QFileDialog* dialog)
{
    QStringList names;
    if (auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"))) {
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
    }
    names.sort();
    return names;
}

} // namespace

class TestCollectionWindowAdding : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { checkModalAnswers(); }
    void collectionHoldsTheMostImages();
    void refusedImagesAreNotKept_data();
    void refusedImagesAreNotKept();
    void addDialogStartsInAFolderThatExists_data();
    void addDialogStartsInAFolderThatExists();
    void addDialogListsWhatIsRead_data();
    void addDialogListsWhatIsRead();
    void chosenFilesAreOpenedWhateverTheirNames_data();
    void chosenFilesAreOpenedWhateverTheirNames();
    void manyRefusalsFitTheScreen();
    void firstChosenFixesTheKind_data();
    void firstChosenFixesTheKind();
};

// Images beyond the most a collection holds are not added, and the user is told how many.
void TestCollectionWindowAdding::collectionHoldsTheMostImages()
{
    const int most = Qv_Tarvik_CollectionXml::kMaxImages;
    QStringList paths;
    for (int i = 0; i < most + 3; ++i)
        paths << QStringLiteral("/nowhere/%1.tif").arg(i);
    const QString told = QStringLiteral("A collection holds at most %1 images: %2 of the images were not added.");
    Qv_Tarvik_CollectionWindow window;
    QString text;
    answerMessageBox(QMessageBox::Ok, &text);
    window.setImagePathList(paths);
    QCOMPARE(window.imagePathList(), paths.mid(0, most));
    QCOMPARE(text, told.arg(most).arg(3));

    // Full: a dropped image or one added alone is refused the same way.
    answerMessageBox(QMessageBox::Ok, &text);
    window.catchImagesDropped({QUrl::fromLocalFile("/nowhere/x.tif"), QUrl::fromLocalFile("/nowhere/y.tif")});
    QCOMPARE(text, told.arg(most).arg(2));
    answerMessageBox(QMessageBox::Ok, &text);
    window.catchAddTab(QStringLiteral("/nowhere/z.tif"), true);
    QCOMPARE(text, told.arg(most).arg(1));
    QCOMPARE(window.imagePathList().size(), most);

    // With room again, an image is added without a word.
    window.catchClickedDelete();
    window.catchAddTab(QStringLiteral("/nowhere/z.tif"), true);
    QCOMPARE(window.imagePathList().size(), most);
    QVERIFY(window.imagePathList().contains(QStringLiteral("/nowhere/z.tif")));
}

void TestCollectionWindowAdding::refusedImagesAreNotKept_data()
{
    QTest::addColumn<QString>("file");    // the file added between two RGB images
    QTest::addColumn<bool>("keepsTab");   // whether it keeps a tab (and its place in the collection)
    // Refused by the collection: it differs from the RGB images before it.
    QTest::newRow("CMYK image in an RGB collection") << "cmyk.tif" << false;
    QTest::newRow("grey PNG in an RGB collection") << "grey8.png" << false;
    // Files that cannot be read.
    QTest::newRow("cut JPEG") << "cut.jpg" << false;
    QTest::newRow("damaged raw") << "damaged.cr2" << false;
    QTest::newRow("text named like a TIFF") << "text.tif" << false;
    // A file that is not there may come back (a drive not mounted): it keeps its tab and place.
    QTest::newRow("missing file") << "gone.tif" << true;
}

void TestCollectionWindowAdding::refusedImagesAreNotKept()
{
    // A file that cannot be shown leaves no tab to step through, and the collection stores
    // what the window shows, with the other tabs' lists and current image in step; the bar
    // and Cancel say that nothing runs.
    QFETCH(QString, file);
    QFETCH(bool, keepsTab);
    const auto closeWarnings = qScopeGuard([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible())
                w->close();
    });
    QTemporaryDir files;
    TestTiff rgb;
    QVERIFY(rgb.write(files.filePath("rgb.tif")) && rgb.write(files.filePath("rgb2.tif")));
    TestTiff cmyk;
    cmyk.spp = 4;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    QVERIFY(cmyk.write(files.filePath("cmyk.tif")));
    QImage grey(8, 6, QImage::Format_Grayscale8);
    grey.fill(120);
    QVERIFY(grey.save(files.filePath("grey8.png"), "PNG"));
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(qRgb(200, 120, 40));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPG", 90));
    auto write = [&files](const char* name, const QByteArray& bytes) {
        QFile f(files.filePath(QLatin1String(name)));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(write("cut.jpg", jpeg.left(jpeg.size() / 2)));
    QVERIFY(write("damaged.cr2", QByteArray("II*\0\x10\0\0\0CR\x02\0") + QByteArray(4000, '\x5a')));
    QVERIFY(write("text.tif", "This is a text file and no picture.\n"));

    const QString added = files.filePath(file);
    const QStringList kept{files.filePath("rgb.tif"), files.filePath("rgb2.tif")};
    Qv_Tarvik_CollectionWindow window;
    window.setImagePathList({kept[0]});
    TARVIK_TRY_VERIFY(!window.imageTab(0)->shownImagePath().isEmpty(),
                      "the first tab shows no image: " + window.imageTab(0)->imagePath());
    // Added after it: the collection is RGB by then.
    window.setImagePathList({added, kept[1]});
    QCOMPARE(window.tabWidget()->count(), 3);
    auto shownOrFailed = [&window] {
        for (int i = 0; i < window.tabWidget()->count(); ++i)
            if (window.imageTab(i)->isLoading())
                return false;
        return true;
    };
    TARVIK_TRY_VERIFY(
        shownOrFailed() && window.tabWidget()->count() == (keepsTab ? 3 : 2),
        QStringLiteral("%1 tabs, settled: %2").arg(window.tabWidget()->count()).arg(shownOrFailed()));
    // Every tab left shows its image, or waits for a file that is not there.
    QStringList tabs;
    for (int i = 0; i < window.tabWidget()->count(); ++i) {
        Qv_Tarvik_ImageMatcher* tab = window.imageTab(i);
        QVERIFY(!tab->isRefused());
        QCOMPARE(tab->shownImagePath().isEmpty(), tab->imagePath() == added);
        tabs << tab->imagePath();
    }
    const QStringList stored = keepsTab ? QStringList{kept[0], added, kept[1]} : kept;
    QCOMPARE(tabs, stored);
    QCOMPARE(window.imagePathList(), stored);
    QCOMPARE(window.imageParameterList().size(), stored.size());
    QCOMPARE(window.fixedDensiPtsList().size(), stored.size());
    window.setImageIndex(stored.size() - 1);
    QCOMPARE(window.imageIndex(), stored.size() - 1);
    // The arrows step through the images only.
    window.findChild<QPushButton*>("pbnNext")->click();
    QCOMPARE(window.tabWidget()->currentIndex(), 0);
    // The first image's picture may still be worked out after its load.
    TARVIK_TRY_COMPARE(window.imageTab(0)->progressPercent(), 0);
    window.setImageIndex(0);
    QCOMPARE(window.findChild<QProgressBar*>("prbProgress")->value(), 0);
    // Idle, the bar says nothing rather than "0%".
    QVERIFY(!window.findChild<QProgressBar*>("prbProgress")->isTextVisible());
    QVERIFY(!window.findChild<QPushButton*>("pbnCancel")->isEnabled());
}

void TestCollectionWindowAdding::addDialogStartsInAFolderThatExists_data()
{
    QTest::addColumn<QString>("last");   // the folder images were last added from: none, "gone" or "kept"
    QTest::addColumn<bool>("pictures");  // whether the pictures folder exists
    QTest::addColumn<QString>("start");  // where the dialog opens: "home", "pictures" or "kept"
    QTest::newRow("no folder yet, no pictures folder") << QString() << false << "home";
    QTest::newRow("the pictures folder") << QString() << true << "pictures";
    QTest::newRow("the last folder, since removed") << "gone" << true << "pictures";
    QTest::newRow("the last folder, since removed, no pictures folder") << "gone" << false << "home";
    QTest::newRow("the last folder") << "kept" << true << "kept";
}

void TestCollectionWindowAdding::addDialogStartsInAFolderThatExists()
{
    QFETCH(QString, last);
    QFETCH(bool, pictures);
    QFETCH(QString, start);
    const QString picturesPath = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The pictures folder is made and removed here: only ever in the test's own home.
    QVERIFY2(QDir::homePath().startsWith(QDir::tempPath()) && picturesPath.startsWith(QDir::homePath() + '/'),
             qPrintable(picturesPath));
    QTemporaryDir lastParent;
    QVERIFY(lastParent.isValid());
    const QString kept = lastParent.path() + QStringLiteral("/kept");
    QVERIFY(QDir().mkpath(kept));
    const auto cleanUp = qScopeGuard([&picturesPath] {
        QDir(picturesPath).removeRecursively();
        Qv_Tarvik_Settings::instance()->setLastImageParent(QString());
    });
    if (pictures)
        QVERIFY(QDir().mkpath(picturesPath));
    else
        QVERIFY(!QFileInfo::exists(picturesPath) || QDir(picturesPath).removeRecursively());
    Qv_Tarvik_Settings::instance()->setLastImageParent(last.isEmpty() ? QString() : lastParent.path() + '/' + last);

    Qv_Tarvik_CollectionWindow window;
    QString folder, name = QStringLiteral("(not shown)");
    answerModal<QFileDialog>([&folder, &name](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        folder = dialog->directory().absolutePath();
        name = edit ? edit->text() : QStringLiteral("(no file-name field)");
        QMetaObject::invokeMethod(dialog, "reject");
    });
    window.findChild<QPushButton*>("pbnAdd")->click();
    const QString wanted = start == "home" ? QDir::homePath() : start == "pictures" ? picturesPath : kept;
    QCOMPARE(QDir::cleanPath(folder), QDir::cleanPath(wanted));
    QCOMPARE(name, QString());
}

void TestCollectionWindowAdding::addDialogListsWhatIsRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asImage");  // listed under the image files
    QTest::newRow("TIFF") << "a.tif" << true;
    QTest::newRow("JPEG, suffix in capitals") << "b.JPG" << true;
    // Read by its first bytes, so found among all files.
    QTest::newRow("PNG without a suffix") << "pngnoname" << false;
    QTest::newRow("camera profile") << "c.dcp" << false;
    QTest::newRow("script") << "mkpng.py" << false;
}

void TestCollectionWindowAdding::addDialogListsWhatIsRead()
{
    QFETCH(QString, name);
    QFETCH(bool, asImage);
    QTemporaryDir files;
    QVERIFY(writeAddFixtures(files));
    Qv_Tarvik_Settings::instance()->setLastImageParent(files.path());
    const auto forget = qScopeGuard([] { Qv_Tarvik_Settings::instance()->setLastImageParent(QString()); });
    QStringList filters, underImages, underAll;
    answerModal<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        // The folder is read in the background: a.tif under the one filter and all five under
        // the other say that it has been.
        dialog->selectNameFilter(filters.value(0));
        TARVIK_TRY_VERIFY(listedNames(dialog).contains(QStringLiteral("a.tif")),
                          listedNames(dialog).join(", "));
        underImages = listedNames(dialog);
        dialog->selectNameFilter(filters.value(1));
        TARVIK_TRY_COMPARE(listedNames(dialog).size(), 5);
        underAll = listedNames(dialog);
        dialog->reject();
    });
    Qv_Tarvik_CollectionWindow window;
    window.findChild<QPushButton*>("pbnAdd")->click();
    QCOMPARE(filters.size(), 2);
    QVERIFY2(filters.first().startsWith(QStringLiteral("Image files (*.tif *.tiff *.jpg *.jpeg *.png ")) &&
                 filters.first().contains(QStringLiteral(" *.cr2 ")) && !filters.first().contains(QStringLiteral("*.dcp")),
             qPrintable(filters.first()));
    QCOMPARE(filters.last(), QStringLiteral("All files (*)"));
    QCOMPARE(underImages.contains(name), asImage);
    QVERIFY(underAll.contains(name));
    QCOMPARE(window.tabWidget()->count(), 0);
}

void TestCollectionWindowAdding::chosenFilesAreOpenedWhateverTheirNames_data()
{
    QTest::addColumn<int>("filter");        // the dialog's filter: 0 image files, 1 all files
    QTest::addColumn<QString>("typed");     // the name field, as typed
    QTest::addColumn<QStringList>("shown"); // the files shown in tabs
    QTest::newRow("a name without a suffix") << 0 << "pngnoname" << QStringList{"pngnoname"};
    // The image filter hides the one name: it is opened all the same.
    QTest::newRow("several typed, one hidden") << 0 << "\"a.tif\" \"pngnoname\" \"b.JPG\""
                                               << QStringList{"a.tif", "b.JPG", "pngnoname"};
    QTest::newRow("several among all files") << 1 << "\"pngnoname\" \"a.tif\""
                                             << QStringList{"a.tif", "pngnoname"};
}

void TestCollectionWindowAdding::chosenFilesAreOpenedWhateverTheirNames()
{
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QTemporaryDir files;
    QVERIFY(writeAddFixtures(files));
    Qv_Tarvik_Settings::instance()->setLastImageParent(files.path());
    const auto forget = qScopeGuard([] { Qv_Tarvik_Settings::instance()->setLastImageParent(QString()); });
    answerModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectNameFilter(dialog->nameFilters().value(filter));
        TARVIK_TRY_VERIFY(listedNames(dialog).contains(QStringLiteral("a.tif")),
                          listedNames(dialog).join(", "));
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        // The field selects the names it holds that the list shows, and takes the selection's
        // names when it has no focus: typed, it has.
        QApplication::setActiveWindow(dialog);
        field->setFocus();
        TARVIK_TRY_VERIFY(field->hasFocus(), "the name field has no focus");
        field->setText(typed);
        QCOMPARE(field->text(), typed);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Qv_Tarvik_CollectionWindow window;
    window.findChild<QPushButton*>("pbnAdd")->click();
    QCOMPARE(window.tabWidget()->count(), shown.size());
    QStringList opened;
    for (int i = 0; i < window.tabWidget()->count(); ++i) {
        Qv_Tarvik_ImageMatcher* tab = window.imageTab(i);
        TARVIK_TRY_VERIFY(!tab->isLoading(), "the tab still loads " + tab->imagePath());
        QVERIFY2(!tab->shownImagePath().isEmpty(), qPrintable(tab->imagePath()));
        opened << QFileInfo(tab->shownImagePath()).fileName();
    }
    // In the order the dialog gives them.
    opened.sort();
    shown.sort();
    QCOMPARE(opened, shown);
}

void TestCollectionWindowAdding::manyRefusalsFitTheScreen()
{
    // Forty files refused at once: the warning names a few and lists all in its details, and
    // stays within the screen with its button in reach, the details shown or not.
    const auto closeWarnings = qScopeGuard([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible())
                w->close();
    });
    // The one warning window lists the failures since it opened: none before these. Loads of
    // earlier tests that a busy machine finishes only now report theirs first.
    TARVIK_TRY_COMPARE(Qv_Tarvik_WorkerThreads::count(), 0);
    QCoreApplication::sendPostedEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            w->close();
    QTemporaryDir files;
    TestTiff rgb;
    QVERIFY(rgb.write(files.filePath("rgb.tif")));
    QImage grey(8, 6, QImage::Format_Grayscale8);
    grey.fill(120);
    QList<QUrl> refused;
    for (int i = 0; i < 40; ++i) {
        // Long names, as cameras and scanners give them.
        const QString path = files.filePath(QStringLiteral("scan of the archive box %1, page %2 (grey).png")
                                                .arg(i / 10)
                                                .arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(grey.save(path, "PNG"));
        refused << QUrl::fromLocalFile(path);
    }
    Qv_Tarvik_CollectionWindow window;
    window.setImagePathList({files.filePath("rgb.tif")});
    TARVIK_TRY_VERIFY(!window.imageTab(0)->shownImagePath().isEmpty(),
                      "the first tab shows no image: " + window.imageTab(0)->imagePath());
    window.catchImagesDropped(refused);
    TARVIK_TRY_COMPARE(window.tabWidget()->count(), 1);
    // The one warning window lists every failure since it opened. Under load a late failure of
    // an earlier test may reach it too: the window is the one that lists all forty, and its count
    // is the number of files it lists.
    auto listsAll = [&refused](const QMessageBox* found) {
        for (const QUrl& url : refused)
            if (!found->detailedText().contains(url.fileName()))
                return false;
        return true;
    };
    QMessageBox* box = nullptr;
    auto refusalBox = [&]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QMessageBox*>(w); found && found->isVisible() && listsAll(found))
                box = found;
        return box != nullptr;
    };
    // What the warning windows say when none lists them all.
    auto shown = [&window]() {
        QString said = QStringLiteral("%1 tabs;").arg(window.tabWidget()->count());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QMessageBox*>(w); found && found->isVisible())
                said += QLatin1Char(' ') + found->text().section(QLatin1Char('\n'), 0, 0);
        return said;
    };
    TARVIK_TRY_VERIFY(refusalBox(), qPrintable(shown()));
    const int listed = int(box->detailedText().split(QLatin1Char('\n')).size());
    QVERIFY(listed >= 40);
    QVERIFY2(box->text().startsWith(QStringLiteral("Cannot open %1 image files:").arg(listed)),
             qPrintable(box->text()));
    QVERIFY2(box->text().count(QLatin1Char('\n')) < 10, qPrintable(box->text()));
    // As on a 1366 x 768 screen, or the test's screen where that is smaller.
    QRect screen = box->screen()->availableGeometry();
    screen.setSize(screen.size().boundedTo(QSize(1366, 768)));
    QAbstractButton* details = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::ActionRole)
            details = b;
    QVERIFY(details);
    for (bool detailsShown : {false, true}) {
        if (detailsShown)
            details->click();
        QApplication::processEvents();
        const QSize size = box->frameGeometry().size();
        QVERIFY2(size.height() <= screen.height() && size.width() <= screen.width(),
                 qPrintable(QStringLiteral("%1 x %2 on a screen of %3 x %4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QVERIFY(ok);
        QVERIFY(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));
    }
}

void TestCollectionWindowAdding::firstChosenFixesTheKind_data()
{
    QTest::addColumn<QStringList>("chosen"); // in the order chosen in one Add
    QTest::addColumn<QString>("shown");      // the one file the collection takes
    QTest::addColumn<int>("channels");
    // The large RGB picture takes far longer to load than the small grey one, which is loaded
    // first whichever is chosen first.
    QTest::newRow("large RGB, then small grey") << QStringList{"large.png", "grey.png"} << "large.png" << 3;
    QTest::newRow("small grey, then large RGB") << QStringList{"grey.png", "large.png"} << "grey.png" << 1;
    // A file that cannot be shown fixes nothing: the next one chosen does.
    QTest::newRow("damaged, large RGB, small grey")
        << QStringList{"damaged.png", "large.png", "grey.png"} << "large.png" << 3;
}

// When several files are added at once, the first one chosen that can be shown fixes the
// collection's kind, whatever order their loads end in; the others are refused for it.
void TestCollectionWindowAdding::firstChosenFixesTheKind()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, shown);
    QFETCH(int, channels);
    const auto closeWarnings = qScopeGuard([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible())
                w->close();
    });
    QTemporaryDir files;
    QVERIFY(files.isValid());
    const QImage large = noisePicture(3000, 2000, QImage::Format_RGB888);
    QVERIFY(large.save(files.filePath("large.png"), "PNG", 0));
    QImage grey(8, 6, QImage::Format_Grayscale8);
    grey.fill(120);
    QVERIFY(grey.save(files.filePath("grey.png"), "PNG"));
    {
        QFile damaged(files.filePath("damaged.png"));
        QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("\x89PNG\r\n\x1a\n and nothing else") > 0);
    }

    Qv_Tarvik_CollectionWindow window;
    window.resize(900, 700);
    window.show();
    answerModal<QFileDialog>([&files, &chosen](QFileDialog* dialog) {
        dialog->setDirectory(files.path());
        typeIntoFileDialog(dialog, QLatin1Char('"') + chosen.join(QStringLiteral("\" \"")) + QLatin1Char('"'));
    });
    window.findChild<QPushButton*>("pbnAdd")->click();
    QCOMPARE(window.tabWidget()->count(), chosen.size());
    auto settled = [&window] {
        for (int i = 0; i < window.tabWidget()->count(); ++i)
            if (window.imageTab(i)->isLoading())
                return false;
        return true;
    };
    TARVIK_TRY_VERIFY_WITHIN(
        settled() && window.tabWidget()->count() == 1,
        QStringLiteral("%1 tabs, settled: %2").arg(window.tabWidget()->count()).arg(settled()), 60000);
    QCOMPARE(window.imageTab(0)->shownImagePath(), files.filePath(shown));
    QCOMPARE(window.collectionChannels(), channels);
    QCOMPARE(window.collectionColorSpace(), channels == 1 ? Qv_ColorProfileIF::csGRAY : Qv_ColorProfileIF::csRGB);
    QCOMPARE(window.imagePathList(), QStringList{files.filePath(shown)});
}

QTEST_MAIN(TestCollectionWindowAdding)
#include "tst_collectionwindow_adding.moc"
