/*
 * Builds the menu bar that each window carries and answers its commands: collections are created,
 * opened, renamed, saved and closed here, and the two tool windows are shown or hidden. Every View
 * and Window entry is registered under the widget that owns its menu bar, so a change made from
 * one bar is copied to the check marks of all the others, and the entries leave with their owner.
 * collectionWindows and collectionObjects are kept at the same indexes, appended together in
 * catchActionNew and removed together in catchCollectionDestroyed. When the last collection goes
 * and no tool window is visible, the program quits on the next turn of the event loop.
 */
#include "app/Qv_Tarvik_Application.h"

#include "QvFramework/libQvFramework/QvFrameworkEntry.h"
#include "app/core/Qv_Tarvik_CollectionXml.h"
#include "app/Qv_Tarvik_RenameDialog.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/batch/Qv_Tarvik_HotfolderListWidget.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/dialogs/Qv_Tarvik_PreferencesDialog.h"
#include "app/dialogs/Qv_Tarvik_SaveFileDialog.h"
#include "app/dialogs/Qv_Tarvik_ScreenFit.h"
#include "app/gamutview/Qv_Tarvik_ProfileViewWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace {

// Creates an action owned by the menu, so it goes with the menu. The shortcut is read in the
// portable form, so "Ctrl+N" is parsed the same in every language; an empty string leaves the
// entry without a shortcut.
QAction* addEntry(QMenu* menu, const QString& text, const QString& shortcut)
{
    auto* action = new QAction(text, menu);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
    menu->addAction(action);
    return action;
}

} // namespace

// Menus appear in the order they are added: Collection, View, Window, Help. The owner is the map
// key under which the View and Window entries are found again; a bar built with a null owner keeps
// its entries under the null key, since no destroyed signal removes them.
QMenuBar* Qv_Tarvik_Application::createMenuBar(QWidget* owner)
{
    auto* bar = new QMenuBar(owner);
    QMenu* collectionMenu = bar->addMenu(tr("Collection", "Title in Menu Bar"));
    QMenu* viewMenu = bar->addMenu(tr("View", "Title in Menu Bar"));
    QMenu* windowMenu = bar->addMenu(tr("Window", "Title in Menu Bar"));
    // The group is owned by the Window menu and receives the same window entries that the menu
    // lists.
    auto* group = new QActionGroup(windowMenu);

    // The menu role lets Qt move the entry to the platform's application menu where one exists;
    // the same holds for About and Quit below.
    QAction* preferences = addEntry(collectionMenu, tr("Preferences...", "Menu entry"), QStringLiteral("Ctrl+,"));
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, &Qv_Tarvik_Application::catchActionPreferences);

    QMenu* helpMenu = bar->addMenu(tr("Help", "Title in Menu Bar"));
    connect(addEntry(helpMenu, tr("Check for Updates...", "Menu entry"), QString()), &QAction::triggered, this,
            &Qv_Tarvik_Application::catchActionUpdate);
    connect(addEntry(helpMenu, tr("Support...", "Menu entry"), QString()), &QAction::triggered, this,
            &Qv_Tarvik_Application::catchActionSupport);
    QAction* about = addEntry(helpMenu, tr("About Quorvel Tarvik", "Menu entry"), QString());
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &Qv_Tarvik_Application::catchActionAbout);

    connect(addEntry(collectionMenu, tr("&New", "Menu entry"), QStringLiteral("Ctrl+N")), &QAction::triggered, this,
            &Qv_Tarvik_Application::catchActionNew);
    connect(addEntry(collectionMenu, tr("&Open...", "Menu entry"), QStringLiteral("Ctrl+O")), &QAction::triggered,
            this, &Qv_Tarvik_Application::catchActionOpen);
    connect(addEntry(collectionMenu, tr("&Rename...", "Menu entry"), QStringLiteral("Ctrl+R")), &QAction::triggered,
            this, &Qv_Tarvik_Application::catchActionRename);
    connect(addEntry(collectionMenu, tr("&Save...", "Menu entry"), QStringLiteral("Ctrl+S")), &QAction::triggered,
            this, &Qv_Tarvik_Application::catchActionSave);
    connect(addEntry(collectionMenu, tr("Close", "Menu entry"), QStringLiteral("Ctrl+W")), &QAction::triggered, this,
            &Qv_Tarvik_Application::catchActionClose);
    QAction* quitAction = addEntry(collectionMenu, tr("&Quit", "Menu entry"), QStringLiteral("Ctrl+Q"));
    quitAction->setMenuRole(QAction::QuitRole);
    connect(quitAction, &QAction::triggered, this, &Qv_Tarvik_Application::catchActionQuit);

    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    QAction* gamutWarning = addEntry(viewMenu, tr("Gamut Warning", "Menu entry"), QStringLiteral("Ctrl+G"));
    gamutWarning->setCheckable(true);
    // Each checkable View entry starts from the stored setting and is registered for its owner, so
    // updateShowGamutWarningActions and its two siblings can set the check mark in every bar at
    // once.
    gamutWarning->setChecked(settings->showGamutWarning());
    connect(gamutWarning, &QAction::triggered, this, &Qv_Tarvik_Application::catchActionShowGamutWarning);
    gamutWarningActions.insert(owner, gamutWarning);

    QAction* hotfolders = addEntry(viewMenu, tr("Hot Folders", "Menu entry"), QStringLiteral("Ctrl+F"));
    hotfolders->setCheckable(true);
    hotfolders->setChecked(settings->viewHotfolders());
    connect(hotfolders, &QAction::triggered, this, &Qv_Tarvik_Application::catchActionViewHotfolders);
    viewHotfoldersActions.insert(owner, hotfolders);

    QAction* profiles = addEntry(viewMenu, tr("Profiles", "Menu entry"), QString());
    profiles->setCheckable(true);
    profiles->setChecked(settings->viewProfiles());
    connect(profiles, &QAction::triggered, this, &Qv_Tarvik_Application::catchActionViewProfiles);
    viewProfilesActions.insert(owner, profiles);

    connect(addEntry(windowMenu, tr("&Minimize Window", "Menu entry"), QStringLiteral("Ctrl+M")), &QAction::triggered,
            this, &Qv_Tarvik_Application::catchActionMinimizeWindow);
    connect(addEntry(windowMenu, tr("Bring All To Front", "Menu entry"), QString()), &QAction::triggered, this,
            &Qv_Tarvik_Application::catchActionBringAllToFront);
    windowMenu->addSeparator();

    // A later menu bar lists the collection windows that already exist.
    for (Qv_Tarvik_CollectionWindow* win : qAsConst(collectionWindows)) {
        // catchActionNew appends a window before building its bar, so a new window's own entry is
        // already listed here; addToWindowMenu then skips this menu for it.
        windowMenu->addAction(win->windowMenuAction());
        group->addAction(win->windowMenuAction());
    }
    windowMenus.insert(owner, windowMenu);
    windowActionGroups.insert(owner, group);

    if (owner) {
        // The entries of a destroyed owner leave the maps with it.
        connect(owner, &QObject::destroyed, this, &Qv_Tarvik_Application::forgetMenuBarOwner);
    }
    return bar;
}

// Also called from catchCollectionDestroyed for a collection window; removing a key that is no
// longer present changes nothing, so a second call is harmless.
void Qv_Tarvik_Application::forgetMenuBarOwner(QObject* owner)
{
    // The owner is being destroyed: only its address is compared, never its type.
    gamutWarningActions.remove(owner);
    viewHotfoldersActions.remove(owner);
    viewProfilesActions.remove(owner);
    windowMenus.remove(owner);
    windowActionGroups.remove(owner);
}

// Puts a new window's entry into every registered Window menu and group. Menus that already list
// it are skipped, so no menu shows the same window twice; a menu or group whose QPointer has gone
// null is passed over.
void Qv_Tarvik_Application::addToWindowMenu(QAction* windowAction)
{
    if (!windowAction)
        return;
    for (const QPointer<QMenu>& menu : qAsConst(windowMenus)) {
        if (menu && !menu->actions().contains(windowAction))
            menu->addAction(windowAction);
    }
    for (const QPointer<QActionGroup>& group : qAsConst(windowActionGroups)) {
        if (group)
            group->addAction(windowAction);
    }
}

// Matches the application's active window against the collection windows; when a tool window or a
// dialog is active the result is null, and Rename, Save and Minimize then do nothing.
Qv_Tarvik_CollectionWindow* Qv_Tarvik_Application::activeCollection() const
{
    QWidget* active = activeWindow();
    for (Qv_Tarvik_CollectionWindow* win : collectionWindows) {
        if (win == active)
            return win;
    }
    return nullptr;
}

void Qv_Tarvik_Application::catchActionNew()
{
    // The window has no parent, so it is a top-level window of its own.
    auto* win = new Qv_Tarvik_CollectionWindow(nullptr, Qt::WindowFlags());
    // Appended to both lists before the menu bar is built, so that createMenuBar lists the new
    // window in its own Window menu; the QObject pointer is taken now, while the window is whole.
    collectionWindows.append(win);
    collectionObjects.append(win);
    // Closing deletes the window, and its destroyed signal reaches catchCollectionDestroyed, which
    // removes it from both lists.
    win->setAttribute(Qt::WA_DeleteOnClose);

    connect(win, &QObject::destroyed, this, &Qv_Tarvik_Application::catchCollectionDestroyed);
    connect(win, &Qv_Tarvik_CollectionWindow::addHotfolder, this, &Qv_Tarvik_Application::catchAddHotfolder);
    connect(win, &Qv_Tarvik_CollectionWindow::activeFixedDensiParent, this,
            &Qv_Tarvik_Application::catchActiveFixedDensiParent);
    connect(win, &Qv_Tarvik_CollectionWindow::isClosing, this, &Qv_Tarvik_Application::catchCollectionIsClosing);
    // Any change of setup schedules a session write instead of writing at once.
    connect(win, &Qv_Tarvik_CollectionWindow::setupChanged, this, &Qv_Tarvik_Application::writeSessionSoon);
    connect(win, &Qv_Tarvik_CollectionWindow::viewClouds, this, &Qv_Tarvik_Application::catchViewClouds);
    connect(win, &Qv_Tarvik_CollectionWindow::viewProfiles, this, &Qv_Tarvik_Application::catchViewProfiles);

    // The counter only rises, so titles do not repeat after windows close and each window is
    // placed further down and right: the first (n = 0) hands 70,70 to fitToScreen with the title
    // Collection 1, the third (n = 2) hands 110,110 with Collection 3.
    const int n = collectionCounter++;
    fitToScreen(win, win->size(), QPoint(70 + 20 * n, 70 + 20 * n));
    win->setWindowTitle(tr("Collection %1", "Window title").arg(n + 1));
    win->setMenuBar(createMenuBar(win));
    win->show();
    // The other windows' menus gain the entry here; the window's own menu already has it.
    addToWindowMenu(win->windowMenuAction());
}

void Qv_Tarvik_Application::catchActionOpen()
{
    // The folder is created first so that the dialog can open in it.
    QDir().mkpath(collectionDirPath());
    const QString path = QFileDialog::getOpenFileName(nullptr, tr("Open Collection", "Dialog caption"),
                                                      collectionDirPath(), tr("XML files (*.xml)", "File dialog filter"));
    if (path.isEmpty())
        return;
    // A collection already open is brought forward: a second window on the same file would
    // let the two overwrite each other's saves.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (Qv_Tarvik_CollectionWindow* open : qAsConst(collectionWindows)) {
        // An empty canonical path, from a file that cannot be resolved, is never compared, because
        // a window with no file path would also give an empty one and match it.
        if (!canonical.isEmpty() && QFileInfo(open->collectionFilePath()).canonicalFilePath() == canonical) {
            // Once the file dialog has gone, which hands the focus back to the window before it.
            QTimer::singleShot(0, open, &Qv_Tarvik_CollectionWindow::bringToFront);
            return;
        }
    }
    // A file that holds no readable collection opens nothing: an empty window would look like
    // a collection that lost its images.
    Qv_Tarvik_CollectionXml xml(path);
    const QString failure = xml.failure();
    if (!failure.isEmpty()) {
        QMessageBox::warning(nullptr, tr("Open Collection", "Dialog caption"),
                             tr("Cannot open collection %1:\n%2.", "Error message dialog text")
                                 .arg(QFileInfo(path).fileName(), failure));
        return;
    }
    // catchActionNew appends the new window, so last() is the one just made, already shown with
    // its menu bar.
    catchActionNew();
    Qv_Tarvik_CollectionWindow* win = collectionWindows.last();
    // The title is the file name without its last suffix: Proof.v2.xml gives Proof.v2.
    win->setWindowTitle(QFileInfo(path).completeBaseName());
    // Recording the path lets a later Open of the same file find this window and bring it forward.
    win->setCollectionFilePath(path);

    const bool wantSync = xml.wantSyncParameter();
    const Qv_Tarvik_ImageParameter parameter = xml.imageParameter();
    const QStringList paths = xml.imageList();
    const QList<Qv_Tarvik_ImageParameter> parameters = xml.imageParameterList();
    const QList<QList<QPointF> > points = xml.fixedDensiPtsList();
    const int index = xml.imageIndex();
    int dropped = 0;
    // The code counts dropped among the further fields that the list does not name.
    QStringList unread = xml.unreadFields(&dropped);
    // The collection is applied before any message, so the box appears over a window that already
    // holds the images.
    applyCollection(win, wantSync, parameter, paths, parameters, points, index);
    // A screenful at most: a file edited wholesale would give a box taller than the screen.
    const int shownLines = 25;
    if (unread.size() > shownLines || dropped > 0) {
        // Example: 30 unread names and 2 dropped give more = 5 + 2 = 7, shown as the first 25
        // names and one line counting 7; 10 names and 3 dropped keep all 10 and add a line
        // counting 3.
        const int more = std::max(0, unread.size() - shownLines) + dropped;
        unread = unread.mid(0, shownLines);
        unread << tr("further fields not taken as written: %1", "Error message dialog text").arg(more);
    }
    // The rest opened as it stands; one message names every field that was not taken as
    // written, so that no default passes for what the file says.
    if (!unread.isEmpty()) {
        // Parented to the new window so it opens over it; plain text keeps file and field names
        // from being read as markup.
        QMessageBox box(QMessageBox::Warning, tr("Open Collection", "Dialog caption"),
                        tr("Collection %1 was opened, but these fields were not taken as written and keep their "
                           "defaults:\n%2",
                           "Error message dialog text")
                            .arg(QFileInfo(path).fileName(), unread.join(QLatin1Char('\n'))),
                        QMessageBox::Ok, win);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void Qv_Tarvik_Application::catchActionRename()
{
    renameCollection(activeCollection());
}

void Qv_Tarvik_Application::renameCollection(Qv_Tarvik_CollectionWindow* win)
{
    if (!win)
        return;
    // The dialog starts from the current title; the title changes only when the dialog is
    // accepted.
    Qv_Tarvik_RenameDialog dialog(tr("Rename Collection", "window title"), win->windowTitle(), nullptr);
    if (dialog.exec() == QDialog::Accepted)
        win->setWindowTitle(dialog.name());
}

void Qv_Tarvik_Application::catchActionSave()
{
    saveCollection(activeCollection());
}

// Returns true only after the file was written; the window then takes the file's base name as
// title and remembers the path, as Open does.
bool Qv_Tarvik_Application::saveCollection(Qv_Tarvik_CollectionWindow* win) const
{
    if (!win)
        return false;
    const QString folder = collectionDirPath();
    QDir().mkpath(folder);
    // The suggestion lies in the collection folder under the name storedName gives for the window.
    const QString suggested = folder + QLatin1Char('/') + storedName(win);
    const QString path = Qv_Tarvik_SaveFileDialog::choosePath(
        nullptr, tr("Save Collection", "Dialog caption"), suggested, QString(), QStringList{QStringLiteral("xml")});
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return false;

    Qv_Tarvik_CollectionXml xml(path);
    if (!xml.write(win->imageIndex(), win->imagePathList(), win->imageParameterList(), win->imageParameter(),
                   win->fixedDensiPtsList(), win->wantSyncParameter())) {
        // Plain text: a name is shown as typed, never as markup.
        QMessageBox box(QMessageBox::Warning, tr("Save Collection", "Dialog caption"),
                        tr("The collection could not be saved as '%1'.", "Messagebox when saving collection")
                            .arg(QDir::toNativeSeparators(path)));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return false;
    }
    win->setWindowTitle(QFileInfo(path).completeBaseName());
    win->setCollectionFilePath(path);
    return true;
}

void Qv_Tarvik_Application::catchActionClose()
{
    // Closes whichever top-level window is active, a tool window as well as a collection; with
    // none active nothing happens.
    if (QWidget* active = activeWindow())
        active->close();
}

void Qv_Tarvik_Application::catchCollectionIsClosing(Qv_Tarvik_CollectionWindow* win)
{
    // No question is asked while quitting or tearing down, nor for a collection without images,
    // which then closes without saving.
    if (!win || quitting || tearingDown || win->imagePathList().isEmpty())
        return;
    QMessageBox box(QMessageBox::Question, tr("Closing Collection", "Messagebox when closing collection"),
                    tr("Do you want to save the Collection '%1'?", "Messagebox when closing collection")
                        .arg(win->windowTitle()),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText); // the title is a file name
    const int answer = box.exec();
    // No lets the window close unsaved.
    if (answer == QMessageBox::No)
        return;
    // Cancel, a cancelled save dialog or a failed save keep the collection open.
    if (answer != QMessageBox::Yes || !saveCollection(win))
        win->keepOpen();
}

void Qv_Tarvik_Application::catchCollectionDestroyed(QObject* obj)
{
    if (!obj)
        return;
    // The window is found by its address in collectionObjects, and the same index is removed from
    // collectionWindows, so the two lists stay aligned.
    const int index = collectionObjects.indexOf(obj);
    if (index >= 0) {
        collectionObjects.removeAt(index);
        collectionWindows.removeAt(index);
    }
    forgetMenuBarOwner(obj);
    // With the last collection gone, the profile view is cleared of clouds and profiles, so it
    // shows nothing left over from a closed window.
    if (collectionWindows.isEmpty() && profileViewWindow) {
        profileViewWindow->setLabClouds({}, {});
        profileViewWindow->setICCProfile(nullptr, 1);
        profileViewWindow->setICCProfileW(nullptr, 1);
        profileViewWindow->setICCProfile2(nullptr, 1);
        profileViewWindow->setICCMonitor(nullptr, 1);
    }
    if (collectionWindows.isEmpty())
        quitWhenNoWindowIsLeft();
}

void Qv_Tarvik_Application::quitWhenNoWindowIsLeft()
{
    // Every window carries its own menu bar: with no window left the program could not be
    // reached any more, so it quits as the Quit command does.
    QTimer::singleShot(0, this, [this] {
        // The conditions are checked again when the call runs, since a window may have been opened
        // or a tool window shown in between.
        if (quitting || tearingDown || !collectionWindows.isEmpty())
            return;
        // A visible tool window keeps the program running; hiding it later calls this again
        // through catchActionViewHotfolders, catchActionViewProfiles or the IsClosing slots.
        if ((hotfolderListWidget && hotfolderListWidget->isVisible())
            || (profileViewWindow && profileViewWindow->isVisible()))
            return;
        catchActionQuit();
    });
}

void Qv_Tarvik_Application::catchActionMinimizeWindow()
{
    if (Qv_Tarvik_CollectionWindow* win = activeCollection())
        win->showMinimized();
}

void Qv_Tarvik_Application::catchActionBringAllToFront()
{
    // Every visible top-level window is raised, tool windows included; hidden ones stay hidden.
    const QWidgetList windows = topLevelWidgets();
    for (QWidget* w : windows) {
        if (!w->isHidden())
            w->raise();
    }
}

void Qv_Tarvik_Application::catchActionShowGamutWarning(bool checked)
{
    // The setting is changed first, because the update methods read the check state from it; then
    // every bar's entry and every window follow.
    Qv_Tarvik_Settings::instance()->setShowGamutWarning(checked);
    updateShowGamutWarningActions();
    for (Qv_Tarvik_CollectionWindow* win : qAsConst(collectionWindows))
        win->setShowGamutWarning(checked);
}

void Qv_Tarvik_Application::catchActionViewHotfolders(bool checked)
{
    Qv_Tarvik_Settings::instance()->setViewHotfolders(checked);
    updateViewHotfoldersActions();
    if (hotfolderListWidget)
        hotfolderListWidget->setVisible(checked);
    // Hiding the last visible window while no collection is open may end the program.
    if (!checked && collectionWindows.isEmpty())
        quitWhenNoWindowIsLeft();
}

void Qv_Tarvik_Application::catchActionViewProfiles(bool checked)
{
    Qv_Tarvik_Settings::instance()->setViewProfiles(checked);
    updateViewProfilesActions();
    if (profileViewWindow)
        profileViewWindow->setVisible(checked);
    if (!checked && collectionWindows.isEmpty())
        quitWhenNoWindowIsLeft();
}

void Qv_Tarvik_Application::updateShowGamutWarningActions()
{
    const bool on = Qv_Tarvik_Settings::instance()->showGamutWarning();
    for (const QPointer<QAction>& action : qAsConst(gamutWarningActions)) {
        if (action)
            action->setChecked(on);
    }
}

void Qv_Tarvik_Application::updateViewHotfoldersActions()
{
    const bool on = Qv_Tarvik_Settings::instance()->viewHotfolders();
    for (const QPointer<QAction>& action : qAsConst(viewHotfoldersActions)) {
        if (action)
            action->setChecked(on);
    }
}

void Qv_Tarvik_Application::updateViewProfilesActions()
{
    const bool on = Qv_Tarvik_Settings::instance()->viewProfiles();
    for (const QPointer<QAction>& action : qAsConst(viewProfilesActions)) {
        if (action)
            action->setChecked(on);
    }
}

void Qv_Tarvik_Application::catchHotfolderListIsClosing()
{
    // The user closed the list's own window: the setting and every check mark follow, as if the
    // menu entry had been unchecked.
    Qv_Tarvik_Settings::instance()->setViewHotfolders(false);
    updateViewHotfoldersActions();
    if (collectionWindows.isEmpty())
        quitWhenNoWindowIsLeft();
}

void Qv_Tarvik_Application::catchProfileViewIsClosing()
{
    Qv_Tarvik_Settings::instance()->setViewProfiles(false);
    updateViewProfilesActions();
    if (collectionWindows.isEmpty())
        quitWhenNoWindowIsLeft();
}

void Qv_Tarvik_Application::toggleGamutWarning()
{
    // Flips the stored value and goes the same way as the menu entry, so check marks and windows
    // stay in step.
    catchActionShowGamutWarning(!Qv_Tarvik_Settings::instance()->showGamutWarning());
}

void Qv_Tarvik_Application::catchActionPreferences()
{
    // Runs modally; the loop below runs only after the dialog is closed.
    Qv_Tarvik_PreferencesDialog dialog(nullptr, Qt::WindowFlags());
    dialog.exec();
    // The defaults for files that name no colour space reach every open picture together with
    // its readout.
    for (Qv_Tarvik_CollectionWindow* window : qAsConst(collectionWindows))
        window->followAssumedProfiles();
    // The dialog puts each choice into the settings as it is made (Cancel takes none back);
    // they are written as the dialog is left.
    writeSettings(true);
}

void Qv_Tarvik_Application::catchActionUpdate()
{
    fc_updatePanel();
}

void Qv_Tarvik_Application::catchActionSupport()
{
    fc_supportPanel("2.0.0");
}

void Qv_Tarvik_Application::catchActionAbout()
{
    fc_aboutPanel("");
}

void Qv_Tarvik_Application::catchAddHotfolder(QString path, Qv_Tarvik_ImageParameter imageParameter)
{
    if (!hotfolderList || path.isEmpty())
        return;
    // cleanPath drops a trailing slash, so /x/Scans/ still gives the name Scans under /x.
    const QFileInfo chosen(QDir::cleanPath(path));
    const QString parent = chosen.absolutePath();
    const QString base = chosen.fileName();
    QString name = base;
    QString folder = parent + QLatin1Char('/') + name;
    // A folder already in the list gets a number: with /x/Scans and /x/Scans 2 present, the new
    // one becomes /x/Scans 3. Only the list is checked, not the disk.
    for (int k = 2; hotfolderList->findItemByPath(folder); ++k) {
        name = base + QLatin1Char(' ') + QString::number(k);
        folder = parent + QLatin1Char('/') + name;
    }
    // The input folder and its processed, done and error subfolders are created before the list
    // learns of them; mkpath on a folder that exists succeeds.
    QDir dir;
    dir.mkpath(folder);
    dir.mkpath(folder + QStringLiteral("/processed"));
    dir.mkpath(folder + QStringLiteral("/done"));
    dir.mkpath(folder + QStringLiteral("/error"));
    hotfolderList->append(imageParameter, folder, folder + QStringLiteral("/processed"),
                          folder + QStringLiteral("/done"), folder + QStringLiteral("/error"), name);
    // The parent is remembered for the next choice.
    Qv_Tarvik_Settings::instance()->setLastHotFolderParent(parent);

    // The first unchecked View entry is triggered, which checks it and runs
    // catchActionViewHotfolders(true); that sets every other bar's entry, so one trigger is
    // enough. With all entries checked the list is already shown and nothing is done.
    for (const QPointer<QAction>& action : qAsConst(viewHotfoldersActions)) {
        if (action && !action->isChecked()) {
            action->trigger();
            break;
        }
    }
}

void Qv_Tarvik_Application::catchActiveFixedDensiParent(QWidget* parent)
{
    // Passed to every collection window, the sending one included.
    for (Qv_Tarvik_CollectionWindow* win : qAsConst(collectionWindows))
        win->catchActiveFixedDensiParent(parent);
}

void Qv_Tarvik_Application::updateGamutWarning()
{
    for (Qv_Tarvik_CollectionWindow* win : qAsConst(collectionWindows))
        win->updateGamutWarning();
}

void Qv_Tarvik_Application::catchViewClouds(QList<Qv_ColorimetryIF::LabColor> original,
                                            QList<Qv_ColorimetryIF::LabColor> mapped)
{
    // Dropped when no profile view exists.
    if (profileViewWindow)
        profileViewWindow->setLabClouds(original, mapped);
}

void Qv_Tarvik_Application::catchViewProfiles(const Qv_ColorProfileIF* imageProfile, int imageRenderIntent,
                                              const Qv_ColorProfileIF* workProfile, int workRenderIntent,
                                              const Qv_ColorProfileIF* outputProfile, int outputRenderIntent,
                                              const Qv_ColorProfileIF* monitorProfile, int monitorRenderIntent)
{
    if (!profileViewWindow)
        return;
    profileViewWindow->setICCProfile(imageProfile, imageRenderIntent);
    profileViewWindow->setICCProfileW(workProfile, workRenderIntent);
    profileViewWindow->setICCProfile2(outputProfile, outputRenderIntent);
    profileViewWindow->setICCMonitor(monitorProfile, monitorRenderIntent);
}
