#include "app/Qv_Tarvik_Application.h"

#include "app/core/Qv_Tarvik_QuitOnSignals.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/Qv_Tarvik_Translators.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/batch/Qv_Tarvik_HotfolderListWidget.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/gamutview/Qv_Tarvik_ProfileViewWindow.h"
#include "colour/profiles/dcp/DcpProfileFolder.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/spectral/Qv_SpectralCMMIF.h"
#include "image/cache/Qv_Tarvik_RawConvCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

Qv_Tarvik_Application::Qv_Tarvik_Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    installEventFilter(this);
    // First of all: a shutdown or a logout that comes while the windows are being made ends the
    // program through Quit as soon as its events run.
    quitOnSignals = new Qv_Tarvik_QuitOnSignals(this);
    connect(quitOnSignals, &Qv_Tarvik_QuitOnSignals::quitRequested, this, [this](int signalNumber) {
        if (quitting || tearingDown)
            return;
        qInfo("quitting on signal %d", signalNumber);
        catchActionQuit();
    });
    sessionWrite = new QTimer(this);
    sessionWrite->setSingleShot(true);
    sessionWrite->setInterval(0);
    connect(sessionWrite, &QTimer::timeout, this, &Qv_Tarvik_Application::writeSession);

    setOrganizationName(vendorName());
    setApplicationName(productName());
    setOrganizationDomain(organisationDomain());
    setApplicationVersion(productVersion());
    setQuitOnLastWindowClosed(false);
    // The image library keeps its decoded raw files in the folder the program names.
    Qv_Tarvik_RawConvCache::setDirPath(Qv_Tarvik_ApplicationPaths::rawConvCacheDirPath());

    chooseDefaultDcpProfile();
    // The spectral CMM builds from the template and Lab profile the program ships.
    Qv_SpectralCMMIF::setSpectralProfDirPath(spectralProfilesDirPath());
    setupTranslators();
    setupHotfolderList();
    setupProfileView();
    installSpotList();
    restoreCollections();
}

Qv_Tarvik_Application::~Qv_Tarvik_Application()
{
    tearingDown = true;
    sessionWrite->stop();
    // Nothing may still run that reaches the settings or the raw-decoding gate they own, nor
    // report to a window that is about to go.
    Qv_Tarvik_WorkerThreads::stopAll();

    // Cleared before the window goes: its destruction changes the active window, and the
    // collection windows then send their profiles and clouds, which must not reach it.
    Qv_Tarvik_ProfileViewWindow* view = profileViewWindow;
    profileViewWindow = nullptr;
    delete view;
    delete hotfolderListWidget;
    hotfolderListWidget = nullptr;
    // The list stops the workers of its hot folders.
    delete hotfolderList;
    hotfolderList = nullptr;

    const QList<Qv_Tarvik_CollectionWindow*> windows = collectionWindows;
    for (Qv_Tarvik_CollectionWindow* win : windows)
        delete win;
    collectionWindows.clear();
    collectionObjects.clear();

    // Workers that the windows and the hot-folder list stopped as they went are joined too.
    Qv_Tarvik_WorkerThreads::stopAll();
    QThreadPool::globalInstance()->waitForDone();
    Qv_Tarvik_Settings::destroyInstance();

    removeEventFilter(this);
}

Qv_Tarvik_Application* Qv_Tarvik_Application::instance()
{
    return qobject_cast<Qv_Tarvik_Application*>(QCoreApplication::instance());
}

void Qv_Tarvik_Application::setupTranslators()
{
    Qv_Tarvik_Translators::setup(this);
}

void Qv_Tarvik_Application::chooseDefaultDcpProfile()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    if (!settings->defaultDCPProfilePath().isEmpty())
        return;
    // Only the user's own folder: the first of the system-wide profiles would be one camera's
    // profile put on every other camera's raws.
    const Qv_ColorProfileIF::ProfileList profiles =
        DcpProfileFolder::list(Qv_ColorProfileDCPIF::dcpProfileBasePath(), {});
    if (!profiles.isEmpty() && !profiles.first().second.isEmpty())
        settings->setDefaultDCPProfilePath(profiles.first().second);
}

void Qv_Tarvik_Application::setupHotfolderList()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    if (!hotfolderList) {
        hotfolderList = new Qv_Tarvik_HotfolderList(nullptr);
        const int n = settings->hotfolderCount();
        for (int i = 0; i < n; ++i) {
            hotfolderList->append(settings->hotfolderImageParameter(i), settings->hotfolderInputFolderPath(i),
                                  settings->hotfolderProcessedFolderPath(i), settings->hotfolderDoneFolderPath(i),
                                  settings->hotfolderErrorFolderPath(i), settings->hotfolderName(i));
        }
        connect(hotfolderList, &Qv_Tarvik_HotfolderList::itemAdded, this, &Qv_Tarvik_Application::writeSessionSoon);
        connect(hotfolderList, &Qv_Tarvik_HotfolderList::itemRemoved, this, &Qv_Tarvik_Application::writeSessionSoon);
    }
    if (!hotfolderListWidget) {
        hotfolderListWidget = new Qv_Tarvik_HotfolderListWidget(hotfolderList, nullptr, Qt::Tool);
        hotfolderListWidget->setMinimumSize(500, 300);
        hotfolderListWidget->setWindowTitle(tr("Hot Folders", "Window title"));
        hotfolderListWidget->layout()->setMenuBar(createMenuBar(hotfolderListWidget));
        connect(hotfolderListWidget, &Qv_Tarvik_HotfolderListWidget::isClosing, this,
                &Qv_Tarvik_Application::catchHotfolderListIsClosing);
        hotfolderListWidget->setVisible(settings->viewHotfolders());
    }
}

void Qv_Tarvik_Application::setupProfileView()
{
    if (profileViewWindow)
        return;
    profileViewWindow = new Qv_Tarvik_ProfileViewWindow(nullptr, Qt::Tool);
    profileViewWindow->setMinimumSize(500, 300);
    profileViewWindow->setWindowTitle(tr("Profiles", "Window title"));
    profileViewWindow->layout()->setMenuBar(createMenuBar(profileViewWindow));
    connect(profileViewWindow, &Qv_Tarvik_ProfileViewWindow::isClosing, this,
            &Qv_Tarvik_Application::catchProfileViewIsClosing);
    profileViewWindow->setVisible(Qv_Tarvik_Settings::instance()->viewProfiles());
}

void Qv_Tarvik_Application::installSpotList()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    const QString builtInName = resourceSpotListName();
    const QString builtIn = resourceSpotListPath();
    if (settings->spotListName().isEmpty())
        settings->setSpotListName(builtInName);

    const QString folder = spotListDirPath();
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        if (QDir().mkpath(folder))
            QFile::copy(builtIn, spotListFilePath(builtInName));
    }
    if (!QFileInfo::exists(spotListFilePath(settings->spotListName()))) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            QFile::copy(builtIn, spotListFilePath(builtInName));
        settings->setSpotListName(QFileInfo::exists(spotListFilePath(builtInName)) ? builtInName : QString());
    }
}

void Qv_Tarvik_Application::restoreCollections()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    const int n = settings->collectionCount();
    if (n < 1) {
        catchActionNew();
        return;
    }
    for (int i = 0; i < n; ++i) {
        catchActionNew();
        Qv_Tarvik_CollectionWindow* win = collectionWindows.last();
        const QString name = settings->collectionName(i);
        if (!name.isEmpty())
            win->setWindowTitle(name);

        const QRect geometry = settings->collectionWindowGeometry(i);
        if (geometry.isValid()) {
            const QList<QScreen*> screens = QGuiApplication::screens();
            for (QScreen* screen : screens) {
                if (screen->availableGeometry().contains(geometry)) {
                    win->setGeometry(geometry);
                    break;
                }
            }
        }
        applyCollection(win, settings->collectionWantSyncParameter(i), settings->collectionImageParameter(i),
                        settings->collectionImageList(i), settings->collectionImageParameterList(i),
                        settings->collectionFixedDensiPtsList(i), settings->collectionImageIndex(i));
    }
}

void Qv_Tarvik_Application::applyCollection(Qv_Tarvik_CollectionWindow* win, bool wantSync,
                                            const Qv_Tarvik_ImageParameter& parameter, const QStringList& paths,
                                            const QList<Qv_Tarvik_ImageParameter>& parameters,
                                            const QList<QList<QPointF> >& points, int imageIndex)
{
    QStringList keptPaths;
    QList<Qv_Tarvik_ImageParameter> keptParameters;
    QList<QList<QPointF> > keptPoints;
    int keptIndex = imageIndex;
    for (int i = 0; i < paths.size(); ++i) {
        if (paths.at(i).isEmpty()) {
            if (i < imageIndex)
                --keptIndex;
            continue;
        }
        keptPaths << paths.at(i);
        // Lists shorter than the image list end here; the remaining images keep their own.
        if (i < parameters.size() && keptParameters.size() == keptPaths.size() - 1)
            keptParameters << parameters.at(i);
        if (i < points.size() && keptPoints.size() == keptPaths.size() - 1)
            keptPoints << points.at(i);
    }

    win->setWantSyncParameter(wantSync);
    win->setImageParameter(parameter);
    win->setImagePathList(keptPaths);
    win->setImageParameterList(keptParameters);
    win->setFixedDensiPtsList(keptPoints);
    win->setImageIndex(keptIndex);
    win->setShowGamutWarning(Qv_Tarvik_Settings::instance()->showGamutWarning());
}

QString Qv_Tarvik_Application::defaultTitlePrefix() const
{
    return tr("Collection %1", "Window title").arg(QString());
}

QString Qv_Tarvik_Application::storedName(const Qv_Tarvik_CollectionWindow* win) const
{
    const QString title = win->windowTitle();
    return title.startsWith(defaultTitlePrefix(), Qt::CaseSensitive) ? QString() : title;
}

void Qv_Tarvik_Application::catchActionQuit()
{
    sessionWrite->stop();
    storeCollections();
    storeHotfolders();
    writeSettings(false);
    quitting = true;
    quit();
}

bool Qv_Tarvik_Application::notify(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || keyEventsInDelivery.contains(event))
        return QApplication::notify(receiver, event);

    keyEventsInDelivery.append(event);
    keyEventsToRelay.append(event);
    const bool result = QApplication::notify(receiver, event);
    keyEventsToRelay.removeOne(event);
    keyEventsInDelivery.removeOne(event);
    return result;
}

bool Qv_Tarvik_Application::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && keyEventsToRelay.removeOne(event)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress)
            emit keyPress(key->key(), key->modifiers());
        else
            emit keyRelease(key->key(), key->modifiers());
    }
    return QApplication::eventFilter(watched, event);
}
