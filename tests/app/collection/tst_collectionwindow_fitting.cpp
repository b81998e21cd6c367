// A picture fitted to its tab's frame, as tabs come into view and the window changes size.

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

// The zoom that fits a picture of size into the tab's frame, as the tab's frame is now.
double fitOf(const Qv_Tarvik_ImageMatcher* tab, const QSize& size)
{
    const auto* frame = tab->findChild<QFrame*>(QStringLiteral("frmImage"));
    const QRect room = frame->contentsRect();
    // Works in device pixels: the frame's contents rectangle is scaled by the device pixel ratio,
    // then divided by the picture's size. The smaller of the two ratios wins, so both sides fit.
    // For example, a 800 x 500 room at ratio 1 gives min(1.333, 1.25) = 1.25 for 600 x 400, so the
    // height limits.
    const double dpr = frame->devicePixelRatio();
    return std::min(room.width() * dpr / size.width(), room.height() * dpr / size.height());
}

// Four 600 x 400 RGB TIFFs in folder.
QStringList fourPictures(const QTemporaryDir& folder)
{
    // Holds only the paths whose write succeeded, so a caller checks the count before using them.
    QStringList paths;
    TestTiff picture;
    picture.width = 600;
    picture.height = 400;
    // One strip of 400 rows holds the whole 400-row image.
    picture.rowsPerStrip = 400;
    for (const char* name : {"one.tif", "two.tif", "three.tif", "four.tif"})
        if (picture.write(folder.filePath(QLatin1String(name))))
            paths << folder.filePath(QLatin1String(name));
    return paths;
}

} // namespace

class TestCollectionWindowFitting : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function, including each data row.
    void cleanup() { checkModalAnswers(); }
    void picturesFitTheirFramesWhenShown();
    void fittedPictureFollowsTheWindow_data();
    void fittedPictureFollowsTheWindow();
};

void TestCollectionWindowFitting::picturesFitTheirFramesWhenShown()
{
    // Files added at once load while all but the last tab are out of view, their frames
    // without a size: each picture fits its frame as its tab comes into view.
    QTemporaryDir files;
    const QStringList paths = fourPictures(files);
    QCOMPARE(paths.size(), 4);
    Qv_Tarvik_CollectionWindow window;
    // Size and show the window before dropping files, so the current tab's frame has a real size
    // when it loads.
    window.resize(1100, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    // Dropping four files opens four tabs at once; only the last one is in view.
    window.catchImagesDropped(urls);
    QCOMPARE(window.tabWidget()->count(), 4);
    for (int i = 0; i < 4; ++i)
        TARVIK_TRY_VERIFY(!window.imageTab(i)->shownImagePath().isEmpty(),
                          QStringLiteral("tab %1 shows no image").arg(i));
    // Tab 3 is already in view; tabs 0, 1 and 2 each come into view here for the first time.
    for (int i : {3, 0, 1, 2}) {
        window.setImageIndex(i);
        Qv_Tarvik_ImageMatcher* tab = window.imageTab(i);
        const QSize size(600, 400);
        TARVIK_TRY_VERIFY(qAbs(tab->zoomFactor() - fitOf(tab, size)) < 1e-9,
                          qPrintable(QStringLiteral("tab %1 shows %2, its frame fits %3")
                                         .arg(i)
                                         .arg(tab->zoomFactor())
                                         .arg(fitOf(tab, size))));
        // A zoom above 0.5 means the frame offered more than 300 x 200 device pixels, so the fit
        // was not taken from a frame without a size.
        QVERIFY(tab->zoomFactor() > 0.5);
        QVERIFY(tab->isZoomFullSize());
        // The picture shown is the whole image at that zoom.
        TARVIK_TRY_VERIFY(!tab->resultImage().isNull() && !tab->isComputing(),
                          QStringLiteral("picture: %1, computing: %2")
                              .arg(!tab->resultImage().isNull())
                              .arg(tab->isComputing()));
        // The scaled picture is the image times the zoom, rounded: a zoom of 1.25 gives 750 x 500.
        QCOMPARE(tab->scaledImageSize(), QSize(qRound(600 * tab->zoomFactor()), qRound(400 * tab->zoomFactor())));
    }
}

void TestCollectionWindowFitting::fittedPictureFollowsTheWindow_data()
{
    QTest::addColumn<bool>("fitted");  // "Full" rather than "100 %"
    QTest::newRow("fitted") << true;
    QTest::newRow("at 100 %") << false;
}

void TestCollectionWindowFitting::fittedPictureFollowsTheWindow()
{
    // A fitted picture fits its frame again when the window is made smaller or larger; a chosen
    // zoom stays, and the frame shows what it has room for.
    QFETCH(bool, fitted);
    QTemporaryDir files;
    const QStringList paths = fourPictures(files);
    QVERIFY(!paths.isEmpty());
    Qv_Tarvik_CollectionWindow window;
    window.resize(1300, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
    window.catchImagesDropped({QUrl::fromLocalFile(paths.first())});
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    TARVIK_TRY_VERIFY(!tab->shownImagePath().isEmpty(), "the tab shows no image: " + tab->imagePath());
    // The button clicked chooses the mode for the whole loop: fitted to the frame, or held at 100
    // %.
    tab->findChild<QPushButton*>(fitted ? "pbnZoomFull" : "pbnZoom100")->click();
    const QSize size(600, 400);
    // The first size is the window's minimum, raised to at least 900 x 520, so the frame shrinks.
    // The second size restores 1300 x 760, so the frame grows again.
    for (const QSize& windowSize : {window.minimumSize().expandedTo(QSize(900, 520)), QSize(1300, 760)}) {
        window.resize(windowSize);
        const auto* frame = tab->findChild<QFrame*>(QStringLiteral("frmImage"));
        // The fit is recomputed from the frame as it is after the resize; at 100 % the zoom must
        // stay 1.0 whatever the size.
        const double wanted = fitted ? fitOf(tab, size) : 1.0;
        TARVIK_TRY_VERIFY(qAbs(tab->zoomFactor() - wanted) < 1e-9,
                          qPrintable(QStringLiteral("at %1 x %2 the tab shows %3, wanted %4")
                                         .arg(windowSize.width())
                                         .arg(windowSize.height())
                                         .arg(tab->zoomFactor())
                                         .arg(wanted)));
        QCOMPARE(tab->isZoomFullSize(), fitted);
        // What is converted is what the frame has room for, never more.
        const QRect room = frame->contentsRect();
        TARVIK_TRY_VERIFY(!tab->isComputing() && !tab->resultImage().isNull(),
                          QStringLiteral("computing: %1, picture: %2")
                              .arg(tab->isComputing())
                              .arg(!tab->resultImage().isNull()));
        const QSize scaled = tab->scaledImageSize();
        // Whatever the zoom, the converted picture never exceeds the frame's contents rectangle.
        QVERIFY2(scaled.width() <= room.width() && scaled.height() <= room.height(),
                 qPrintable(QStringLiteral("%1 x %2 in a frame of %3 x %4")
                                .arg(scaled.width())
                                .arg(scaled.height())
                                .arg(room.width())
                                .arg(room.height())));
        if (fitted)
            QCOMPARE(scaled, QSize(qRound(600 * wanted), qRound(400 * wanted)));
        else
            QCOMPARE(scaled, QSize(std::min(600, room.width()), std::min(400, room.height())));
    }
}

// QTEST_MAIN creates the application object and runs every private slot above in order.
QTEST_MAIN(TestCollectionWindowFitting)
#include "tst_collectionwindow_fitting.moc"
