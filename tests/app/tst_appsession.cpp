// One run of the program from a first start: the start-up state, then the menu commands.
#include "QvFramework/libQvFramework/QvrSOAPRequest.h"
#include "app/Qv_Tarvik_Application.h"
#include "app/Qv_Tarvik_RenameDialog.h"
#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/batch/Qv_Tarvik_HotfolderListWidget.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/core/Qv_Tarvik_CollectionXml.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/dialogs/Qv_Tarvik_ScreenFit.h"
#include "app/gamutview/Qv_Tarvik_ProfileViewWindow.h"
#include "colour/profiles/spectral/Qv_SpectralCMMIF.h"
#include "image/cache/Qv_Tarvik_RawConvCache.h"
#include "tests/support/WorkDeadline.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "FreshHome.h"
#include "tests/support/ModalAnswer.h"

// Built at static initialisation, so its constructor runs before main and before the application
// object exists; the tests after it assume the state of a first start, which firstStart checks.
static FreshHome freshHome;


// A new collection window's cascaded place, moved only as far as keeps it on the screen (the
// offscreen test screen is smaller than the window), with the frame it is placed with before it is shown.
QPoint cascadePlace(const QWidget* window, int x)
{
    // Cascaded places lie on the diagonal. The tests expect 70 for the first window and 20 more
    // for each window after it: 90, 110 and then 130 for the fourth, because numbering and places
    // never restart.
    const QPoint wanted(x, x);
    // The result is compared directly against pos(), so it must come from the same placement
    // inputs the program uses. On a screen large enough for the window, nothing is moved and the
    // result is just (x, x).
    return fittedGeometry(availableGeometryAt(wanted), window->size(), wanted, windowFrameMargins(nullptr)).topLeft();
}

using P = Qv_Tarvik_ImageParameter;
using Win = Qv_Tarvik_CollectionWindow;

// One QObject whose private slots QTest runs in the order they are declared. The application and
// the scratch folder are shared by every slot, so each test starts from what the tests before it
// left.
class TestAppSession : public QObject
{
    Q_OBJECT

public:
    // Keeps a pointer to the application that main creates; that application outlives this object.
    explicit TestAppSession(Qv_Tarvik_Application* app) : app(app)
    {
        // QSignalSpy stores signal arguments as QVariant. Without this registration, the modifiers
        // argument of keyPress could not be recorded or read back with
        // value<Qt::KeyboardModifiers>().
        qRegisterMetaType<Qt::KeyboardModifiers>();
    }

private slots:
    // Order matters here. Collection numbers keep rising from test to test.
    // addingAHotFolderShowsTheList creates the Incoming folder that
    // aFolderAlreadyHotIsAnsweredBeforeTheChooser reuses. The two hot folders added there are the
    // ones the quit tests expect to be stored.
    void firstStart();
    void spectralCmmBuildsFromTheShippedFolder();
    void everyWindowHasItsOwnMenuBar();
    void newCollectionsCascadeAndNumbersOnlyGrow();
    void keyRelayOncePerEvent();
    void shortcutsWorkInEveryWindow_data();
    void shortcutsWorkInEveryWindow();
    void gamutWarningInEveryWindow();
    void closingAToolWindowUnchecksItsEntries();
    void addingAHotFolderShowsTheList();
    void aFolderAlreadyHotIsAnsweredBeforeTheChooser();
    void rename_data();
    void rename();
    void save_data();
    void save();
    void failedSaveKeepsTheTitle();
    void saveAsksBeforeReplacing();
    void closeQuestion();
    void openKeepsParametersWithTheirImages();
    void openNamesFieldsNotTakenAsWritten();
    void openingAnOpenCollectionBringsItForward();
    void openingADamagedCollectionSaysWhy();
    void panels_data();
    void panels();
    void minimizeTakesTheActiveCollection();
    void quitsWhenNoWindowIsLeft();
    void quitStoresAndAsksNothing();
    // QTest calls cleanup after every test function and after every data row, so the modal-answer
    // check runs once per row.
    void cleanup() { checkModalAnswers(); }

private:
    static QMenuBar* barOf(QWidget* w);
    static QAction* entry(QWidget* owner, const QString& menu, const QString& text);
    Win* newWindow();
    void flush();
    static QMessageBox* loadWarning();

    // Not owned: the application is created in main before this object and is destroyed after it.
    Qv_Tarvik_Application* app;
    // Lives for the whole run and holds the hot folders the tests create. QTemporaryDir removes
    // it, by default, when the test object is destroyed.
    QTemporaryDir scratch;
};

// Returns the bar a window carries: a main window's own menu bar, or the bar set on a tool
// window's layout. Returns null when the window has neither.
QMenuBar* TestAppSession::barOf(QWidget* w)
{
    if (auto* main = qobject_cast<QMainWindow*>(w))
        return main->menuBar();
    // A window without a layout, or whose layout has no menu bar, yields null.
    return w->layout() ? qobject_cast<QMenuBar*>(w->layout()->menuBar()) : nullptr;
}

// Finds a menu item by exact texts, ampersands included, which is why callers write "&Minimize
// Window". Null means that the bar, the menu or the item is absent, and QVERIFY(entry(...)) treats
// that as a failure.
QAction* TestAppSession::entry(QWidget* owner, const QString& menu, const QString& text)
{
    QMenuBar* bar = barOf(owner);
    if (!bar)
        return nullptr;
    for (QAction* m : bar->actions()) {
        // Actions on the bar that carry no menu are skipped, even when their text matches.
        if (m->text() == menu && m->menu()) {
            for (QAction* a : m->menu()->actions()) {
                if (a->text() == text)
                    return a;
            }
        }
    }
    return nullptr;
}

// Calls the New handler directly rather than through a shortcut. The tests rely on the new window
// being appended as the last collection.
Win* TestAppSession::newWindow()
{
    app->catchActionNew();
    return app->collections().last();
}

// The window in which the tabs say which images could not be opened.
QMessageBox* TestAppSession::loadWarning()
{
    // Looks through every top-level widget. Requiring a non-modal box excludes the modal "Cannot
    // open collection ..." message that a damaged file raises, which starts with the same words.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && !box->isModal() && box->text().startsWith(QStringLiteral("Cannot open")))
            return box;
    }
    return nullptr;
}

// Collection windows are deleted on close through deferred deletion, which a plain processEvents
// call does not deliver. Sending those deletions first lets closed windows leave collections()
// before the next check. Other posted events are then handled.
void TestAppSession::flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void TestAppSession::firstStart()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    QCOMPARE(s->language(), QStringLiteral("en"));
    QCOMPARE(s->spotListName(), QStringLiteral("Spots.CIE"));
    // The spot list named in the settings must exist as a file in the program's spot-list folder.
    QVERIFY(QFileInfo::exists(Qv_Tarvik_ApplicationPaths::spotListDirPath() + "/Spots.CIE"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quorvel"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tarvik"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.1.0"));
    // The program does not quit by Qt's rule but by its own, which quitsWhenNoWindowIsLeft checks:
    // it quits once its tool windows have gone too.
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    // The program hands the image library the folder of its raw-conversion cache.
    QVERIFY(Qv_Tarvik_RawConvCache::instance());
    QCOMPARE(Qv_Tarvik_RawConvCache::instance()->dirPath(), Qv_Tarvik_ApplicationPaths::rawConvCacheDirPath());

    // A first start opens exactly one collection, placed at the start of the cascade.
    QCOMPARE(app->collections().size(), 1);
    Win* first = app->collections().first();
    QCOMPARE(first->windowTitle(), QStringLiteral("Collection 1"));
    QCOMPARE(first->windowMenuAction()->text(), QStringLiteral("Collection 1"));
    QCOMPARE(first->pos(), cascadePlace(first, 70));
    QVERIFY(first->isVisible());
    // Closing therefore deletes the window, which is why the tests call flush after closing one.
    QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));

    // Both tool windows are open from the start, with the same minimum size and the tool window
    // type.
    for (QWidget* tool : {static_cast<QWidget*>(app->hotFolderListWidget()), static_cast<QWidget*>(app->profileView())}) {
        QVERIFY(tool);
        QVERIFY(tool->isVisible());
        QCOMPARE(tool->minimumSize(), QSize(500, 300));
        QCOMPARE(tool->windowType(), Qt::Tool);
    }
    QCOMPARE(app->hotFolderListWidget()->windowTitle(), QStringLiteral("Hot Folders"));
    QCOMPARE(app->profileView()->windowTitle(), QStringLiteral("Profiles"));
    // No hot folder exists at first start. Keys start from 1 once folders are added.
    QCOMPARE(app->hotFolderList()->const_map().size(), 0);
}

void TestAppSession::spectralCmmBuildsFromTheShippedFolder()
{
    using C = Qv_ColorimetryIF;
    // The empty string leaves the CMM to find its data itself. Its folder is the spectral copy
    // that main makes from the shipped resources.
    std::unique_ptr<Qv_SpectralCMMIF> cmm(Qv_SpectralCMMIF::createSpectralCMM(
        C::CIE_1931_2deg, QString(), C::illuminantD50, Qv_ColorWorldIF::absoluteColorimetric));
    QVERIFY(cmm && cmm->isValid());
    // One reflectance of 1.0 per sample from 400 to 700 nm in 10 nm steps: (700 − 400) / 10 + 1 =
    // 31 samples.
    const QVector<double> white(31, 1.0);
    C::LabColor lab{};
    // Converts exactly one colour, the perfect reflector, into lab.
    QVERIFY(cmm->matchColors(&white, &lab, 1));
    // The perfect reflector under D50: white, within what weighting 400..700 nm leaves.
    QVERIFY2(std::fabs(lab.L - 100.0) < 0.01 && std::fabs(lab.a) < 0.3 && std::fabs(lab.b) < 0.3,
             qPrintable(QString("%1 %2 %3").arg(lab.L).arg(lab.a).arg(lab.b)));
}

void TestAppSession::everyWindowHasItsOwnMenuBar()
{
    const QList<QWidget*> owners{app->collections().first(), app->hotFolderListWidget(), app->profileView()};
    // A set of pointers: three distinct bars show that no two windows share one bar.
    QSet<QMenuBar*> bars;
    for (QWidget* owner : owners) {
        QMenuBar* bar = barOf(owner);
        QVERIFY(bar);
        bars.insert(bar);
        QStringList menus;
        for (QAction* m : bar->actions())
            menus << m->text();
        QCOMPARE(menus, QStringList({"Collection", "View", "Window", "Help"}));
        QStringList collection;
        for (QAction* a : bar->actions().at(0)->menu()->actions())
            collection << a->text() + "=" + a->shortcut().toString(QKeySequence::PortableText);
        QCOMPARE(collection, QStringList({"Preferences...=Ctrl+,", "&New=Ctrl+N", "&Open...=Ctrl+O", "&Rename...=Ctrl+R",
                                          "&Save...=Ctrl+S", "Close=Ctrl+W", "&Quit=Ctrl+Q"}));
        QVERIFY(entry(owner, "View", "Gamut Warning")->isCheckable());
        QCOMPARE(entry(owner, "View", "Hot Folders")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
        // Checked because the Profiles window is visible after first start.
        QVERIFY(entry(owner, "View", "Profiles")->isChecked());
        QCOMPARE(entry(owner, "Window", "&Minimize Window")->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
        // At this point only the first collection exists, and every Window menu already lists it.
        QVERIFY(entry(owner, "Window", "Collection 1"));
        QVERIFY(entry(owner, "Help", "About Quorvel Tarvik"));
    }
    QCOMPARE(bars.size(), 3);
}

void TestAppSession::newCollectionsCascadeAndNumbersOnlyGrow()
{
    // The numbers continue from the first collection, and each window is placed 20 further along
    // both axes than the one before.
    Win* second = newWindow();
    Win* third = newWindow();
    QCOMPARE(second->windowTitle(), QStringLiteral("Collection 2"));
    QCOMPARE(second->pos(), cascadePlace(second, 90));
    QCOMPARE(third->windowTitle(), QStringLiteral("Collection 3"));
    QCOMPARE(third->pos(), cascadePlace(third, 110));
    // Every Window menu, also those of windows made earlier and of the tool windows, lists all three.
    for (QWidget* owner : {static_cast<QWidget*>(app->collections().first()), static_cast<QWidget*>(third),
                           static_cast<QWidget*>(app->profileView())}) {
        for (const char* title : {"Collection 1", "Collection 2", "Collection 3"})
            QVERIFY2(entry(owner, "Window", title), title);
    }

    // The Profiles window shows what the last collection sent until no collection is left.
    std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createSRGBProfile());
    QVERIFY(srgb);
    // One original colour and one mapped colour, which the counts of the view's clouds reflect.
    app->catchViewClouds({Qv_ColorimetryIF::LabColor{50, 0, 0}}, {Qv_ColorimetryIF::LabColor{50, 1, 1}});
    // Read as profile and intent pairs for four hulls, as hullIntent(1) returning 2 shows. The
    // third hull has no profile.
    app->catchViewProfiles(srgb.get(), 0, srgb.get(), 2, nullptr, 3, srgb.get(), 0);
    srgb.reset(); // the window keeps its own copies
    QVERIFY(app->profileView()->hullProfile(0));
    QCOMPARE(app->profileView()->hullIntent(1), 2);
    QCOMPARE(app->profileView()->originalCloudSize(), 1);

    // A copy, because windows leave the application's list as they close and are deleted.
    const QList<Win*> all = app->collections();
    for (Win* w : all)
        QVERIFY(w->close());
    // Without delivering the deferred deletions, the closed windows would still be counted in
    // collections().
    flush();
    QVERIFY(app->collections().isEmpty());
    // With the last collection gone, the view drops both clouds, and every hull falls back to no
    // profile with intent 1.
    QCOMPARE(app->profileView()->originalCloudSize(), 0);
    QCOMPARE(app->profileView()->mappedCloudSize(), 0);
    for (int hull = 0; hull < 4; ++hull) {
        QVERIFY(!app->profileView()->hullProfile(hull));
        QCOMPARE(app->profileView()->hullIntent(hull), 1);
    }
    // The tool windows are still there, with their menus: the program goes on.
    QVERIFY(!app->isQuitting());
    QVERIFY(entry(app->profileView(), "Window", "Bring All To Front"));
    // Closed collections are removed from the Window menus that remain.
    QVERIFY(!entry(app->profileView(), "Window", "Collection 1"));

    // The number is 4, not 1: numbers only grow even after every collection has closed, and the
    // place continues the cascade at 130.
    Win* fourth = newWindow();
    QCOMPARE(fourth->windowTitle(), QStringLiteral("Collection 4"));
    QCOMPARE(fourth->pos(), cascadePlace(fourth, 130));
}

void TestAppSession::keyRelayOncePerEvent()
{
    // The last collection is the fourth, created by the previous test.
    Win* win = app->collections().last();
    auto* edit = new QLineEdit(win->centralWidget());
    // Added to the central widget's layout so that the line edit is shown and can take focus.
    win->centralWidget()->layout()->addWidget(edit);
    edit->setFocus();
    // The application relays each key event as one keyPress and one keyRelease. The spies count
    // the relays across the whole test.
    QSignalSpy presses(app, &Qv_Tarvik_Application::keyPress);
    QSignalSpy releases(app, &Qv_Tarvik_Application::keyRelease);

    // A key the line edit ignores travels on to its parents: still one relay.
    QTest::keyClick(edit, Qt::Key_F5);
    QCOMPARE(presses.count(), 1);
    QCOMPARE(releases.count(), 1);
    QCOMPARE(presses.at(0).at(0).toInt(), int(Qt::Key_F5));

    // With a modifier: the Shift key itself, then F5 carrying the modifier.
    QTest::keyClick(edit, Qt::Key_F5, Qt::ShiftModifier);
    // keyClick with Shift sends the Shift press, the F5 press and both releases, so one relay
    // becomes three: 1 + 2 = 3 presses and 3 releases.
    QCOMPARE(presses.count(), 3);
    QCOMPARE(releases.count(), 3);
    // Index 2 is the F5 press, after F5 alone at 0 and Shift at 1.
    QCOMPARE(presses.at(2).at(0).toInt(), int(Qt::Key_F5));
    QCOMPARE(presses.at(2).at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));

    // A key the focused widget takes still reaches it.
    QTest::keyClick(edit, Qt::Key_A);
    QCOMPARE(edit->text(), QStringLiteral("a"));
    // The typed letter is both inserted and relayed once: 3 + 1 = 4 presses.
    QCOMPARE(presses.count(), 4);

    // Through the window system's path: the window first, then the focus widget.
    win->activateWindow();
    QApplication::setActiveWindow(win);
    QVERIFY(QTest::qWaitForWindowActive(win, workdeadline::windowMs()));
    edit->setFocus();
    // Sent to the window handle instead of the widget, so the event comes through the window
    // system's route. It is still counted once (5) and still reaches the edit.
    QTest::keyClick(win->windowHandle(), Qt::Key_B);
    QCOMPARE(edit->text(), QStringLiteral("ab"));
    QCOMPARE(presses.count(), 5);
    QCOMPARE(releases.count(), 5);
    // Deleted here so that later tests do not find an extra widget in this window.
    delete edit;
}

void TestAppSession::shortcutsWorkInEveryWindow_data()
{
    QTest::addColumn<int>("window"); // 0 a collection window, 1 Hot Folders, 2 Profiles
    QTest::newRow("collection window") << 0;
    QTest::newRow("Hot Folders window") << 1;
    QTest::newRow("Profiles window") << 2;
}

void TestAppSession::shortcutsWorkInEveryWindow()
{
    QFETCH(int, window);
    // Row 0 uses the newest collection. The tool windows are the single instances the application
    // holds.
    QWidget* target = window == 0 ? static_cast<QWidget*>(app->collections().last())
                    : window == 1 ? static_cast<QWidget*>(app->hotFolderListWidget())
                                  : static_cast<QWidget*>(app->profileView());
    // Shown before activating: a hidden window cannot become the active one.
    target->show();
    target->activateWindow();
    QApplication::setActiveWindow(target);
    QVERIFY(QTest::qWaitForWindowActive(target, workdeadline::windowMs()));
    const int before = app->collections().size();
    // Every window's bar carries the same Collection menu, so Ctrl+N must open a collection from a
    // tool window too.
    QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(app->collections().size(), before + 1);

    // The window just created becomes active, so the Ctrl+G clicks go to a collection.
    QWidget* active = app->collections().last();
    active->activateWindow();
    QApplication::setActiveWindow(active);
    const bool gamut = Qv_Tarvik_Settings::instance()->showGamutWarning();
    QTest::keyClick(active, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(Qv_Tarvik_Settings::instance()->showGamutWarning(), !gamut);
    // Toggled twice so that the setting ends where it began; gamutWarningInEveryWindow expects it
    // off.
    QTest::keyClick(active, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(Qv_Tarvik_Settings::instance()->showGamutWarning(), gamut);
}

void TestAppSession::gamutWarningInEveryWindow()
{
    // Needs at least two collections, so that a change made in the first window must reach another
    // one.
    QVERIFY(app->collections().size() >= 2);
    QAction* action = entry(app->collections().first(), "View", "Gamut Warning");
    QVERIFY(action);
    QVERIFY(!action->isChecked());
    // Triggered from one window's menu, the setting reaches every collection and the menus of
    // every window, the tool windows included.
    action->trigger();
    QVERIFY(Qv_Tarvik_Settings::instance()->showGamutWarning());
    for (Win* w : app->collections()) {
        QVERIFY(w->showGamutWarning());
        QVERIFY(entry(w, "View", "Gamut Warning")->isChecked());
    }
    QVERIFY(entry(app->hotFolderListWidget(), "View", "Gamut Warning")->isChecked());
    // Toggling through the application instead of a menu reaches every window as well.
    app->toggleGamutWarning();
    QVERIFY(!Qv_Tarvik_Settings::instance()->showGamutWarning());
    for (Win* w : app->collections())
        QVERIFY(!w->showGamutWarning());
}

void TestAppSession::closingAToolWindowUnchecksItsEntries()
{
    // Closing a tool window clears its setting and unchecks its entry in every window's View menu.
    QVERIFY(app->profileView()->close());
    QVERIFY(!app->profileView()->isVisible());
    QVERIFY(!Qv_Tarvik_Settings::instance()->viewProfiles());
    for (Win* w : app->collections())
        QVERIFY(!entry(w, "View", "Profiles")->isChecked());
    QVERIFY(!entry(app->hotFolderListWidget(), "View", "Profiles")->isChecked());

    // Triggering the entry from any one window shows the window again and checks the entry
    // everywhere.
    entry(app->collections().first(), "View", "Profiles")->trigger();
    QVERIFY(app->profileView()->isVisible());
    QVERIFY(Qv_Tarvik_Settings::instance()->viewProfiles());
    QVERIFY(entry(app->collections().last(), "View", "Profiles")->isChecked());
}

void TestAppSession::addingAHotFolderShowsTheList()
{
    // Hot Folders is open at this point, so triggering the entry hides it.
    entry(app->collections().first(), "View", "Hot Folders")->trigger();
    QVERIFY(!app->hotFolderListWidget()->isVisible());
    QVERIFY(!Qv_Tarvik_Settings::instance()->viewHotfolders());

    const QString chosen = scratch.filePath(QStringLiteral("Incoming"));
    QVERIFY(QDir().mkpath(chosen));
    P p;
    p.setImageType(4);
    // Three adds: one folder with image type 4, the same folder again with defaults, and an empty
    // path.
    app->catchAddHotfolder(chosen, p);
    app->catchAddHotfolder(chosen, P());
    app->catchAddHotfolder(QString(), P());

    const auto& items = app->hotFolderList()->const_map();
    // Only two keys: the empty path adds nothing, and the second add of Incoming gets a new
    // sibling folder named "Incoming 2".
    QCOMPARE(items.keys(), QList<int>({1, 2}));
    const Qv_Tarvik_HotfolderItem* one = items.value(1);
    QCOMPARE(one->name(), QStringLiteral("Incoming"));
    QCOMPARE(one->inputFolderPath(), QDir::cleanPath(chosen));
    QVERIFY(one->imageParameter() == p);
    QCOMPARE(items.value(2)->name(), QStringLiteral("Incoming 2"));
    // The empty suffix checks the input folder itself. Each hot folder also gets its processed,
    // done and error subfolders.
    for (const char* sub : {"", "/processed", "/done", "/error"}) {
        QVERIFY(QFileInfo(one->inputFolderPath() + sub).isDir());
        QVERIFY(QFileInfo(items.value(2)->inputFolderPath() + sub).isDir());
    }
    QCOMPARE(items.value(2)->doneFolderPath(), QDir::cleanPath(scratch.filePath("Incoming 2/done")));
    // The parent of the chosen folder is remembered, cleaned, for the next chooser.
    QCOMPARE(Qv_Tarvik_Settings::instance()->lastHotFolderParent(), QDir::cleanPath(scratch.path()));
    // Adding a hot folder shows the list again although it was hidden, and both the setting and
    // every menu follow.
    QVERIFY(app->hotFolderListWidget()->isVisible());
    QCOMPARE(app->hotFolderListWidget()->panelCount(), 2);
    QVERIFY(Qv_Tarvik_Settings::instance()->viewHotfolders());
    for (Win* w : app->collections())
        QVERIFY(entry(w, "View", "Hot Folders")->isChecked());
}

void TestAppSession::aFolderAlreadyHotIsAnsweredBeforeTheChooser()
{
    // Incoming is a hot folder already (addingAHotFolderShowsTheList): the warning comes on top,
    // modal to the window, once the chooser has gone, and the chooser opens again after it.
    Win* win = app->collections().first();
    // Two folders, from addingAHotFolderShowsTheList.
    const int before = app->hotFolderList()->const_map().size();
    // Makes the chooser open in the scratch folder that holds Incoming.
    Qv_Tarvik_Settings::instance()->setLastHotFolderParent(scratch.path());
    bool chooserGone = false;
    QString warned;
    // Answers the first chooser by picking Incoming, which is already a hot folder.
    answerModal<QFileDialog>([this](QFileDialog* dialog) {
        dialog->selectFile(scratch.filePath(QStringLiteral("Incoming")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    answerModal<QMessageBox>([&](QMessageBox* box) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        // True only when no file dialog is visible while the warning is up.
        chooserGone = std::none_of(windows.cbegin(), windows.cend(),
                                   [](QWidget* w) { return qobject_cast<QFileDialog*>(w) && w->isVisible(); });
        // The warning's window has this collection window as its parent, so it is modal to that
        // window rather than to the chooser.
        QCOMPARE(box->window()->parentWidget(), win);
        QVERIFY(box->isModal());
        warned = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // The chooser opens again after the warning and is cancelled here, so the click ends without
    // adding anything.
    answerFileDialog(QString());
    win->catchClickedAddHotfolder();
    QVERIFY2(chooserGone, "the warning came up while the folder chooser was still open");
    QCOMPARE(warned, QStringLiteral("Hot Folder 'Incoming' already exists!"));
    QCOMPARE(app->hotFolderList()->const_map().size(), before);
}

// The rows run in order on the same window. The second row types the name the first row set.
// Cancel keeps "Prints". An accepted empty name leaves an empty title.
void TestAppSession::rename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("title");
    QTest::newRow("OK with a new name") << "Prints" << true << "Prints";
    QTest::newRow("OK unchanged") << "Prints" << true << "Prints";
    QTest::newRow("Cancel") << "Other" << false << "Prints";
    QTest::newRow("OK with an empty name") << "" << true << "";
}

void TestAppSession::rename()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, title);
    Win* win = app->collections().first();
    QString shownTitle;
    QString shownName;
    answerModal<Qv_Tarvik_RenameDialog>([&](Qv_Tarvik_RenameDialog* dialog) {
        shownTitle = dialog->windowTitle();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("ledName"));
        shownName = edit->text();
        edit->setText(typed);
        // Accepting or rejecting decides whether the typed name is taken.
        accept ? dialog->accept() : dialog->reject();
    });
    const QString before = win->windowTitle();
    app->renameCollection(win);
    QCOMPARE(shownTitle, QStringLiteral("Rename Collection"));
    // The dialog comes up showing the current title as the name.
    QCOMPARE(shownName, before);
    QCOMPARE(win->windowTitle(), title);
    // The Window-menu entry follows the title, empty included.
    QCOMPARE(win->windowMenuAction()->text(), title);
}

// Suggestion rules, traced per row: a title beginning with "Collection" suggests no name. An own
// title is suggested. "Shoot.XML" keeps its capital suffix. "a.b" still gets ".xml", giving
// "a.b.xml". An empty typed name cancels, and the title stays.
void TestAppSession::save_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("newTitle");
    QTest::newRow("default title suggests only the folder") << "Collection 7" << "Shoot" << "" << "Shoot.xml" << "Shoot";
    QTest::newRow("title with the default prefix") << "Collection of prints" << "Prints" << "" << "Prints.xml" << "Prints";
    QTest::newRow("own title is suggested") << "Holiday" << "Holiday" << "Holiday" << "Holiday.xml" << "Holiday";
    QTest::newRow("suffix in capitals is kept") << "Collection 2" << "Shoot.XML" << "" << "Shoot.XML" << "Shoot";
    QTest::newRow("a dot in the name") << "Collection 2" << "a.b" << "" << "a.b.xml" << "a.b";
    QTest::newRow("cancelled") << "Kept" << "" << "Kept" << "" << "Kept";
}

void TestAppSession::save()
{
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(QString, suggested);
    QFETCH(QString, file);
    QFETCH(QString, newTitle);
    Win* win = app->collections().first();
    // Each row sets its own title first, so the rows do not depend on the rename rows.
    win->setWindowTitle(title);
    // One image, so the saved file has a list to compare.
    win->setImagePathList({"/pictures/one.tif"});
    const QString folder = Qv_Tarvik_ApplicationPaths::collectionDirPath();
    QString shownFolder;
    QString shownName;
    answerModal<QFileDialog>([&](QFileDialog* dialog) {
        // What the dialog suggested, as it first came up: its folder and the name in its name
        // field (its selected files already carry the suffix it adds to a name without one).
        if (shownFolder.isNull()) {
            shownFolder = dialog->directory().absolutePath();
            const auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            shownName = field ? field->text() : QStringLiteral("(no name field)");
        }
        // An empty row passes a null path, and for that row saveCollection is expected to return
        // false.
        typeIntoFileDialog(dialog, typed.isEmpty() ? QString() : folder + "/" + typed);
    });
    const bool saved = app->saveCollection(win);
    QCOMPARE(saved, !file.isEmpty());
    // The dialog opens in the program's collection folder.
    QCOMPARE(QDir::cleanPath(shownFolder), folder);
    QCOMPARE(shownName, suggested);
    // After a save, the title becomes the file name without its suffix. After a cancel, it is
    // unchanged.
    QCOMPARE(win->windowTitle(), newTitle);
    if (!file.isEmpty()) {
        QVERIFY(QFileInfo::exists(folder + "/" + file));
        QCOMPARE(Qv_Tarvik_CollectionXml(folder + "/" + file).imageList(), win->imagePathList());
        // Removed so that no later row or test finds a file to replace.
        QFile::remove(folder + "/" + file);
    }
}

// A collection typed without its suffix over one that is there is asked about under its whole
// name; told no, nothing is written.
void TestAppSession::saveAsksBeforeReplacing()
{
    Win* win = app->collections().first();
    win->setWindowTitle(QStringLiteral("Unsaved"));
    const QString folder = Qv_Tarvik_ApplicationPaths::collectionDirPath();
    // Created in case no save has made the folder yet.
    QVERIFY(QDir().mkpath(folder));
    const QString there = folder + QStringLiteral("/Kept.xml");
    {
        QFile old(there);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Known content, so the check after a refusal can prove the file was left untouched.
        old.write("kept");
    }
    // Typed without a suffix. The question must still name the whole file, Kept.xml.
    answerFileDialogOnce(folder + QStringLiteral("/Kept"));
    QString question;
    answerMessageBox(QMessageBox::No, &question);
    QVERIFY(!app->saveCollection(win));
    QCOMPARE(question, QStringLiteral("Kept.xml already exists.\nDo you want to replace it?"));
    QFile old(there);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("kept"));
    // A refused replace neither writes nor renames.
    QCOMPARE(win->windowTitle(), QStringLiteral("Unsaved"));
    QVERIFY(QFile::remove(there));
}

void TestAppSession::failedSaveKeepsTheTitle()
{
    Win* win = app->collections().first();
    win->setWindowTitle(QStringLiteral("Unsaved"));
    const QString folder = Qv_Tarvik_ApplicationPaths::collectionDirPath();
    QVERIFY(QDir().mkpath(folder));
    // The folder of the file to be written is a file.
    {
        // An empty file takes the name the save path needs as a folder, so the write below it must
        // fail.
        QFile blocking(folder + "/Blocking");
        QVERIFY(blocking.open(QIODevice::WriteOnly));
    }
    answerFileDialog(folder + "/Blocking/Blocked");
    QString message;
    answerMessageBox(QMessageBox::Ok, &message);
    QVERIFY(!app->saveCollection(win));
    QVERIFY(message.contains(QStringLiteral("could not be saved")));
    // A failed save leaves the title, unlike a successful one.
    QCOMPARE(win->windowTitle(), QStringLiteral("Unsaved"));
}

void TestAppSession::closeQuestion()
{
    // A collection without images closes without any question.
    Win* empty = newWindow();
    QVERIFY(empty->close()); // no images: no question
    flush();
    QVERIFY(!app->collections().contains(empty));

    Win* win = newWindow();
    win->setWindowTitle(QStringLiteral("Trip"));
    win->setImagePathList({"/pictures/a.tif", "/pictures/b.tif"});

    QString text;
    // Cancel refuses the close, and the window stays open and listed.
    answerMessageBox(QMessageBox::Cancel, &text);
    QVERIFY(!win->close());
    QCOMPARE(text, QStringLiteral("Do you want to save the Collection 'Trip'?"));
    flush();
    QVERIFY(app->collections().contains(win));
    QVERIFY(win->isVisible());

    // Yes, then the save dialog is cancelled: nothing saved, the collection stays open.
    answerMessageBox(QMessageBox::Yes);
    answerFileDialog(QString());
    QVERIFY(!win->close());
    flush();
    QVERIFY(app->collections().contains(win));

    // Yes and a name: saved, then closed.
    answerMessageBox(QMessageBox::Yes);
    const QString path = Qv_Tarvik_ApplicationPaths::collectionDirPath() + "/Trip";
    // Typed without a suffix: the file written is Trip.xml, and only after the save does the
    // window close.
    answerFileDialog(path);
    QVERIFY(win->close());
    flush();
    QVERIFY(!app->collections().contains(win));
    QCOMPARE(Qv_Tarvik_CollectionXml(path + ".xml").imageList(), QStringList({"/pictures/a.tif", "/pictures/b.tif"}));

    Win* other = newWindow();
    other->setImagePathList({"/pictures/c.tif"});
    // Answering No closes without saving.
    answerMessageBox(QMessageBox::No);
    QVERIFY(other->close());
    flush();
    QVERIFY(!app->collections().contains(other));
}

void TestAppSession::openKeepsParametersWithTheirImages()
{
    P a;
    a.setImageType(1);
    P b;
    b.setImageType(2);
    P c;
    c.setImageType(3);
    P shared;
    shared.setOutputType(0);
    const QString path = Qv_Tarvik_ApplicationPaths::collectionDirPath() + "/Gaps.xml";
    // A hand-edited file whose second image path is empty.
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(2, {"/p/a.tif", "", "/p/c.tif"}, {a, b, c}, shared,
                                                {{QPointF(1, 1)}, {QPointF(2, 2)}, {QPointF(3, 3)}}, false));
    answerFileDialog(path);
    // The empty path is no image: the window says that the list holds fewer than its count.
    QString shown;
    // The message of the fields not taken is captured to check its text.
    answerMessageBox(QMessageBox::Ok, &shown);
    app->catchActionOpen();
    QCOMPARE(shown, QStringLiteral("Collection Gaps.xml was opened, but these fields were not taken as written "
                                   "and keep their defaults:\n"
                                   "the collection: the image count reads 3, but the list holds 2"));
    Win* win = app->collections().last();
    QCOMPARE(win->windowTitle(), QStringLiteral("Gaps"));
    QCOMPARE(win->imagePathList(), QStringList({"/p/a.tif", "/p/c.tif"}));
    const QList<P> params = win->imageParameterList();
    QCOMPARE(params.at(0).imageType(), 1);
    QCOMPARE(params.at(1).imageType(), 3);
    QCOMPARE(win->fixedDensiPtsList(), QList<QList<QPointF> >({{QPointF(1, 1)}, {QPointF(3, 3)}}));
    QCOMPARE(win->imageIndex(), 1);
    // Making a tab current makes its record the collection's.
    QVERIFY(win->imageParameter() == params.at(1));
    // An opened collection takes the current gamut-warning setting.
    QCOMPARE(win->showGamutWarning(), Qv_Tarvik_Settings::instance()->showGamutWarning());

    const int before = app->collections().size();
    // A cancelled open creates no window.
    answerFileDialog(QString());
    app->catchActionOpen();
    QCOMPARE(app->collections().size(), before);
}

// A hand-edited collection opens with what can be taken, and one message names every field that
// was not taken as written.
void TestAppSession::openNamesFieldsNotTakenAsWritten()
{
    P a;
    // Clearing both profile paths and giving each image intent 1 while the collection has intent 0
    // makes the collection's intent the only 0 in the file, as the count check confirms.
    a.setWorkProfilePath(QString());
    a.setOutputProfilePath(QString());
    a.setOutputRenderIntent(1);
    a.setImageType(1);
    P b = a;
    b.setImageType(2);
    P shared = a;
    shared.setOutputRenderIntent(0);
    const QString path = Qv_Tarvik_ApplicationPaths::collectionDirPath() + "/Edited.xml";
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, {"/p/a.tif", "/p/b.tif"}, {a, b}, shared, {{}, {}}, false));
    QByteArray text;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        text = file.readAll();
    }
    // The collection's own intent reads "banana", and the list claims five images.
    QCOMPARE(text.count("<outputRenderIntent>0</outputRenderIntent>"), 1);
    text.replace("<outputRenderIntent>0</outputRenderIntent>", "<outputRenderIntent>banana</outputRenderIntent>");
    // Non-greedy, with dots matching newlines: it finds the first <size> after <imageList>, which
    // holds 2.
    const QRegularExpression count(QStringLiteral("(<imageList>.*?<size>)2(</size>)"),
                                   QRegularExpression::DotMatchesEverythingOption);
    QString edited = QString::fromUtf8(text);
    const QRegularExpressionMatch claimed = count.match(edited);
    QVERIFY(claimed.hasMatch());
    // The replacement rebuilds the match around a 5, turning "<size>2</size>" into
    // "<size>5</size>" and leaving the rest untouched.
    edited.replace(claimed.capturedStart(0), claimed.capturedLength(0),
                   claimed.captured(1) + QLatin1Char('5') + claimed.captured(2));
    text = edited.toUtf8();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The whole edited text must be written back before the open reads it.
        QCOMPARE(file.write(text), qint64(text.size()));
    }

    QString shown;
    answerFileDialog(path);
    answerMessageBox(QMessageBox::Ok, &shown);
    app->catchActionOpen();
    // Both fields are named, one per line, in a single message.
    QCOMPARE(shown, QStringLiteral("Collection Edited.xml was opened, but these fields were not taken as written "
                                   "and keep their defaults:\n"
                                   "the collection: the rendering intent of the output reads 'banana'\n"
                                   "the collection: the image count reads 5, but the list holds 2"));
    Win* win = app->collections().last();
    QCOMPARE(win->windowTitle(), QStringLiteral("Edited"));
    QCOMPARE(win->imagePathList(), QStringList({"/p/a.tif", "/p/b.tif"}));
    // The images and their own records are still taken, although two fields of the collection were
    // not.
    QCOMPARE(win->imageParameterList().at(1).imageType(), 2);
}

void TestAppSession::openingAnOpenCollectionBringsItForward()
{
    // Opened again while another window is in front: no second window on the same file (the
    // two would overwrite each other's saves), the open one comes forward.
    const QString path = Qv_Tarvik_ApplicationPaths::collectionDirPath() + "/Twice.xml";
    // Its one image does not exist, so the load fails in the background.
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, {"/p/a.tif"}, {P()}, P(), {{}}, false));
    answerFileDialog(path);
    app->catchActionOpen();
    Win* win = app->collections().last();
    QCOMPARE(win->windowTitle(), QStringLiteral("Twice"));
    // Its image is missing: the load fails in the background and the one warning window of all
    // tabs comes up whenever that is (or is already up, for an earlier test's image), deferred
    // while a dialog runs. It is shown without activating, which the offscreen test platform
    // ignores: there every window shown takes the activation, and one coming up after the request
    // below would hold it. Once up, a further failure only changes its text.
    TARVIK_TRY_VERIFY(loadWarning(), "the missing image's warning did not come up");
    app->catchActionNew();
    Win* other = app->collections().last();
    // The new window must be exposed before it can take the activation.
    QVERIFY(QTest::qWaitForWindowExposed(other, workdeadline::windowMs()));
    // A window shown a moment ago may still be handed the activation after this request: the
    // request is made again until the new window holds it.
    TARVIK_TRY_VERIFY((other->activateWindow(), QApplication::activeWindow() == other),
                      "the new collection window did not become active");
    const int before = app->collections().size();
    answerFileDialog(path);
    app->catchActionOpen();
    // The second open of the same file makes no new window.
    QCOMPARE(app->collections().size(), before);
    TARVIK_TRY_VERIFY(QApplication::activeWindow() == win,
                      qPrintable(QStringLiteral("the open collection did not come forward; active: %1")
                                     .arg(modal_answer::describe(QApplication::activeWindow()))));
    // The collection brought forward is the checked entry in the Window menu.
    QVERIFY(win->windowMenuAction()->isChecked());
}

void TestAppSession::openingADamagedCollectionSaysWhy()
{
    const QString path = Qv_Tarvik_ApplicationPaths::collectionDirPath() + "/Damaged.xml";
    QVERIFY(
        Qv_Tarvik_CollectionXml(path).write(0, {"/p/a.tif", "/p/b.tif"}, {P(), P()}, P(), {{}, {}}, false));
    {
        QFile f(path);
        // Cutting the file to two thirds of its length leaves XML that cannot be read.
        QVERIFY(f.resize(f.size() * 2 / 3));
    }
    const int before = app->collections().size();
    answerFileDialog(path);
    QString message;
    answerMessageBox(QMessageBox::Ok, &message);
    app->catchActionOpen();
    // No window that would pass for a collection without images.
    QCOMPARE(app->collections().size(), before);
    QCOMPARE(message, QStringLiteral("Cannot open collection Damaged.xml:\nnot a readable collection file."));
    // Removed so that the damaged file is not left among the collections.
    QFile::remove(path);
}

// Each row gives a menu, an item, the object name of the panel it opens and a text its labels or
// message should contain. An empty text is contained in anything, so those rows check only the
// panel.
void TestAppSession::panels_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("shows");
    QTest::newRow("preferences") << "Collection" << "Preferences..." << "Qv_Tarvik_PreferencesDialog" << "";
    QTest::newRow("about") << "Help" << "About Quorvel Tarvik" << "AboutDialog" << "2.1.0";
    QTest::newRow("support") << "Help" << "Support..." << "SupportDialog" << "Profiler version: 2.0.0";
    QTest::newRow("update") << "Help" << "Check for Updates..." << "UpdateDialog" << "";
}

void TestAppSession::panels()
{
    QFETCH(QString, menu);
    QFETCH(QString, text);
    QFETCH(QString, panel);
    QFETCH(QString, shows);
    QString name;
    QString content;
    // Takes whichever modal widget comes up. It collects the message text and every label's text,
    // then closes the widget so that trigger returns.
    answerModal<QWidget>([&](QWidget* w) {
        name = w->objectName();
        if (auto* box = qobject_cast<QMessageBox*>(w))
            content = box->text();
        for (QLabel* label : w->findChildren<QLabel*>())
            content += label->text();
        w->close();
    });
    QAction* action = entry(app->collections().first(), menu, text);
    QVERIFY(action);
    // The update row's panel asks the endpoint set in main, where nothing listens.
    action->trigger();
    QCOMPARE(name, panel);
    QVERIFY(content.contains(shows));
}

void TestAppSession::minimizeTakesTheActiveCollection()
{
    Win* win = app->collections().first();
    // Shown normally first, so that the minimize below starts from a window that is not minimized.
    win->showNormal();
    win->activateWindow();
    QApplication::setActiveWindow(win);
    QVERIFY(QTest::qWaitForWindowActive(win, workdeadline::windowMs()));
    // Minimize acts on the active window, which is why the window is activated first.
    entry(win, "Window", "&Minimize Window")->trigger();
    QVERIFY(win->isMinimized());
    // Its Window-menu entry brings it back.
    win->windowMenuAction()->trigger();
    QVERIFY(!win->isMinimized());
    // Bring All To Front leaves the window visible.
    app->catchActionBringAllToFront();
    QVERIFY(win->isVisible());
}

// Every window carries its own menus: when the last one goes, the program quits as Quit does.
void TestAppSession::quitsWhenNoWindowIsLeft()
{
    const QList<Win*> windows = app->collections();
    for (Win* w : windows) {
        // Only a collection with images asks about saving, so the No answer is set up only for
        // those.
        if (!w->imagePathList().isEmpty())
            answerMessageBox(QMessageBox::No);
        QVERIFY(w->close());
        // Flushed after each close, so that each window leaves the list before the next close.
        flush();
    }
    QVERIFY(app->collections().isEmpty());
    QVERIFY(app->profileView()->close());
    // The program asks whether to quit once the close is handled, by a call it posts: a call
    // posted after it comes after its answer.
    bool answered = false;
    // A queued call runs after the events already posted, so once it has run, the program's posted
    // question has been answered.
    QMetaObject::invokeMethod(app, [&answered] { answered = true; }, Qt::QueuedConnection);
    TARVIK_TRY_VERIFY(answered, "the question was not answered");
    // The program does not quit while a tool window is still open.
    QVERIFY(!app->isQuitting()); // the Hot Folders window is still there
    QVERIFY(app->hotFolderListWidget()->isVisible());
    QVERIFY(app->hotFolderListWidget()->close());
    TARVIK_TRY_VERIFY(app->isQuitting(), "the program does not quit");
    // Nothing is open when the program quits, so the stored collection count is 0. The two hot
    // folders added earlier are stored.
    QCOMPARE(Qv_Tarvik_Settings::instance()->collectionCount(), 0);
    QCOMPARE(Qv_Tarvik_Settings::instance()->hotfolderCount(), 2);
}

void TestAppSession::quitStoresAndAsksNothing()
{
    Win* win = newWindow();
    // With an image, a normal close would ask about saving.
    win->setImagePathList({"/pictures/last.tif"});
    const int open = app->collections().size();
    app->catchActionQuit();
    QVERIFY(app->isQuitting());
    // Quit stores the count of collections open at that moment.
    QCOMPARE(Qv_Tarvik_Settings::instance()->collectionCount(), open);
    QCOMPARE(Qv_Tarvik_Settings::instance()->hotfolderCount(), 2);
    // Closing after Quit asks nothing (a question would block here).
    QVERIFY(win->close());
    flush();
}

int main(int argc, char** argv)
{
    // Lives until main returns, so the copied resources outlast the application.
    QTemporaryDir resources;
    QFile spots(resources.filePath(QStringLiteral("Spots.CIE")));
    // Any failure to set up the resources ends the run with 1 before any test runs.
    if (!spots.open(QIODevice::WriteOnly) || spots.write("CGATS.17\n") < 0)
        return 1;
    spots.close();
    // The product description the framework reads when a Help panel opens.
    const QString shipped = qEnvironmentVariable("TARVIK_RESOURCES") + QStringLiteral("/style.xml");
    if (!QFile::copy(shipped, resources.filePath(QStringLiteral("style.xml"))))
        return 1;
    // The spectral CMM's folder as the program ships it.
    const QString spectral = qEnvironmentVariable("TARVIK_RESOURCES") + QStringLiteral("/spectral/");
    // The CMM's folder is recreated under the copy, with the two files it needs.
    if (!QDir(resources.path()).mkdir(QStringLiteral("spectral")))
        return 1;
    for (const char* name : {"Spec400_10_700-D50-Abs_2deg.icc", "Lab-D50_2deg.icc"})
        if (!QFile::copy(spectral + name, resources.filePath(QStringLiteral("spectral/")) + name))
            return 1;
    // Set before the application is constructed, so that the program reads its resources from the
    // copy.
    qputenv("TARVIK_RESOURCES", resources.path().toUtf8());
    // The update check asks a port on this machine that nothing listens on.
    QvrSOAPRequest::setEndpoint(QUrl(QStringLiteral("http://127.0.0.1:1/ProductData.asmx")));

    int status = 0;
    {
        Qv_Tarvik_Application app(argc, argv);
        // Qt then assumes a 96 DPI screen.
        app.setAttribute(Qt::AA_Use96Dpi, true);
        TestAppSession test(&app);
        // Runs the slots in declaration order. The status reports the tests that failed.
        status = QTest::qExec(&test, argc, argv);
    }
    // The teardown took the settings with it and does not bring them back.
    if (Qv_Tarvik_Settings::hasInstance())
        return 2;
    return status;
}

#include "tst_appsession.moc"
