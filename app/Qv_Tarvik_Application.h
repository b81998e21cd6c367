#pragma once

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QApplication>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QVector>

class QAction;
class QActionGroup;
class QEvent;
class QMenu;
class QMenuBar;
class Qv_ColorProfileIF;
class Qv_Tarvik_CollectionWindow;
class Qv_Tarvik_HotfolderList;
class Qv_Tarvik_HotfolderListWidget;
class Qv_Tarvik_ProfileViewWindow;
class Qv_Tarvik_QuitOnSignals;
class QTimer;

// The application object: start and stop, the collection windows, the two tool windows, the
// menus with the collection commands, and (through its base) the path helpers.
//
// Every window has its own menu bar, built by createMenuBar() and kept in step with the others
// (View entries, Window menu). The maps below hold one entry per menu-bar owner and drop it
// when the owner is destroyed.
class Qv_Tarvik_Application : public QApplication, public Qv_Tarvik_ApplicationPaths
{
    Q_OBJECT

public:
    Qv_Tarvik_Application(int& argc, char** argv);
    ~Qv_Tarvik_Application() override;

    static Qv_Tarvik_Application* instance();

    Qv_Tarvik_HotfolderList* hotFolderList() const { return hotfolderList; }
    Qv_Tarvik_HotfolderListWidget* hotFolderListWidget() const { return hotfolderListWidget; }
    Qv_Tarvik_ProfileViewWindow* profileView() const { return profileViewWindow; }
    const QList<Qv_Tarvik_CollectionWindow*>& collections() const { return collectionWindows; }
    bool isQuitting() const { return quitting; }

    QMenuBar* createMenuBar(QWidget* owner);
    void setupTranslators();

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    void keyPress(int key, Qt::KeyboardModifiers modifiers);
    void keyRelease(int key, Qt::KeyboardModifiers modifiers);
    void signalToggleGamutWarning();

public slots:
    void addToWindowMenu(QAction* windowAction);
    void catchActiveFixedDensiParent(QWidget* parent);
    void updateGamutWarning();
    void toggleGamutWarning();
    void catchActionClose();
    void catchActionNew();
    void catchActionOpen();
    void catchActionRename();
    void catchActionSave();
    void catchActionPreferences();
    void catchActionUpdate();
    void catchActionSupport();
    void catchActionAbout();
    void catchActionQuit();
    void catchActionShowGamutWarning(bool checked);
    void catchActionViewHotfolders(bool checked);
    void catchActionViewProfiles(bool checked);
    void catchActionMinimizeWindow();
    void catchActionBringAllToFront();
    void catchCollectionDestroyed(QObject* obj);
    void catchCollectionIsClosing(Qv_Tarvik_CollectionWindow* win);
    void catchHotfolderListIsClosing();
    void catchProfileViewIsClosing();
    void catchAddHotfolder(QString path, Qv_Tarvik_ImageParameter imageParameter);
    void catchViewClouds(QList<Qv_ColorimetryIF::LabColor> original, QList<Qv_ColorimetryIF::LabColor> mapped);
    void catchViewProfiles(const Qv_ColorProfileIF* imageProfile, int imageRenderIntent,
                           const Qv_ColorProfileIF* workProfile, int workRenderIntent,
                           const Qv_ColorProfileIF* outputProfile, int outputRenderIntent,
                           const Qv_ColorProfileIF* monitorProfile, int monitorRenderIntent);

public:
    void renameCollection(Qv_Tarvik_CollectionWindow* win);
    // False when nothing was saved: the dialog was cancelled or the file could not be written.
    bool saveCollection(Qv_Tarvik_CollectionWindow* win) const;
    void updateShowGamutWarningActions();
    void updateViewHotfoldersActions();
    void updateViewProfilesActions();
    void setupHotfolderList();
    void setupProfileView();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseDefaultDcpProfile();
    void installSpotList();
    void restoreCollections();
    // Applies a stored collection to a window; empty image paths are dropped together with
    // their parameters and points, so that the rest stay with their images.
    void applyCollection(Qv_Tarvik_CollectionWindow* win, bool wantSync, const Qv_Tarvik_ImageParameter& parameter,
                         const QStringList& paths, const QList<Qv_Tarvik_ImageParameter>& parameters,
                         const QList<QList<QPointF> >& points, int imageIndex);
    QString defaultTitlePrefix() const;
    QString storedName(const Qv_Tarvik_CollectionWindow* win) const;
    void forgetMenuBarOwner(QObject* owner);
    void quitWhenNoWindowIsLeft();
    // What the user set up is written when it changes, not only at Quit: the open collections
    // and the hot folders are put into the settings and the settings written once the events of
    // the moment are handled, so that a burst of edits is written once.
    void writeSessionSoon();
    void writeSession();
    void storeCollections();
    void storeHotfolders();
    // Writes the settings file; a failure is logged and, with tellUser, shown once until a write
    // succeeds again. At Quit nobody may be there to answer a message.
    bool writeSettings(bool tellUser);
    Qv_Tarvik_CollectionWindow* activeCollection() const;

    bool quitting = false;
    Qv_Tarvik_QuitOnSignals* quitOnSignals = nullptr;
    QTimer* sessionWrite = nullptr;
    bool settingsFailureShown = false;
    bool tearingDown = false;
    int collectionCounter = 0;
    QList<Qv_Tarvik_CollectionWindow*> collectionWindows;
    // The same windows as QObject pointers, taken while they were alive: a window announces
    // its destruction only after its own part is gone, so it is found by this address.
    QList<QObject*> collectionObjects;
    QMap<QObject*, QPointer<QAction> > gamutWarningActions;
    Qv_Tarvik_HotfolderList* hotfolderList = nullptr;
    Qv_Tarvik_HotfolderListWidget* hotfolderListWidget = nullptr;
    QMap<QObject*, QPointer<QAction> > viewHotfoldersActions;
    Qv_Tarvik_ProfileViewWindow* profileViewWindow = nullptr;
    QMap<QObject*, QPointer<QAction> > viewProfilesActions;
    QMap<QObject*, QPointer<QMenu> > windowMenus;
    QMap<QObject*, QPointer<QActionGroup> > windowActionGroups;
    // Key events in delivery: a key event travels through several receivers (the window, the
    // focus widget, its parents), and each passes this filter; it is relayed once.
    QVector<QEvent*> keyEventsInDelivery;
    QVector<QEvent*> keyEventsToRelay;
};
