#include "app/collection/Qv_Tarvik_CollectionWindow.h"

#include "app/collection/Qv_Tarvik_CurveEditor.h"
#include "app/collection/Qv_Tarvik_ImageFileDialog.h"
#include "app/collection/Qv_Tarvik_ImageKindNames.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_CollectionXml.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/densitometer/Qv_Tarvik_DensitometerWidget.h"
#include "app/gamutview/ProfileViewWidget.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/spots/SpotListIF.h"
#include "image/raw/RawReader.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <memory>

using Space = Qv_ColorProfileIF::eColorSpace;
using Parameter = Qv_Tarvik_ImageParameter;

namespace {

// The camera profile of a camera raw of three channels: the collection's own, else the one made
// for its camera (camera() names it, asked only then), else the user's default. One made for
// another camera is a plainly wrong picture, so only the user's own choice of a default comes
// in place of the camera's. Without any, none is named: the raw is then read through the
// profile made from its camera's standard matrix where that is known (Qv_Tarvik_SetUpProfile),
// and shown as camera values only where it is not.
QString cameraProfileFor(const QString& own, const std::function<QString()>& camera, const QString& fallback)
{
    if (!own.isEmpty())
        return own;
    const QString made = Qv_ColorProfileDCPIF::dcpProfileForCamera(camera(), {Qv_ColorProfileIF::csRGB});
    return made.isEmpty() ? fallback : made;
}

} // namespace

Qv_Tarvik_CollectionWindow::Qv_Tarvik_CollectionWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags),
      _defaultLabProfilePath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false)),
      _defaultRgbProfilePath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csRGB, false)),
      _defaultCmykProfilePath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csCMYK, false))
{
    if (Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance())
        _useQvProfilesOnly = settings->useQvProfilesOnly();
    _windowMenuAction = new QAction(this);
    _windowMenuAction->setCheckable(true);
    connect(_windowMenuAction, &QAction::triggered, this, &Qv_Tarvik_CollectionWindow::bringToFront);
    // The entry follows the title however it is set.
    connect(this, &QWidget::windowTitleChanged, _windowMenuAction, &QAction::setText);

    _collectionParameter.setWorkProfilePath(_defaultRgbProfilePath);

    // The collection's spot names: the first 16 spots of the chosen list, the first spot
    // repeated where the list has fewer.
    QString spotPath = Qv_Tarvik_ApplicationPaths::spotListFilePath(
        Qv_Tarvik_Settings::instance() ? Qv_Tarvik_Settings::instance()->spotListName() : QString());
    if (!spotPath.isEmpty())
        _collectionParameter.setSpotListName(QFileInfo(spotPath).fileName());
    else
        spotPath = Qv_Tarvik_ApplicationPaths::resourceSpotListPath();
    short error = -1;
    std::unique_ptr<SpotListIF> list(SpotListIF::createSpotList(spotPath.toUtf8().toStdString(), &error));
    if (list && error == 0) {
        QStringList names;
        const int count = list->mGetSpotCount();
        for (int i = 0; i < 16; ++i) {
            const char* name = list->mGetSpotName(i < count ? i : 0);
            names << (name ? QString::fromLatin1(name) : QString());
        }
        _collectionParameter.setSpotNameList(names);
    }

    setupForm();
    updateMonitorProfile();
    updateImageParameter();
    _chbWantSyncParam->setChecked(_wantSyncParameter);
    updateTabButtonsEnabled();
    connect(&_densitometer, &Qv_Tarvik_Densitometer::imagePixel, _wgtDensitometer,
            &Qv_Tarvik_DensitometerWidget::setImagePixel);
    connect(&_densitometer, &Qv_Tarvik_Densitometer::refusalChecked, _wgtDensitometer,
            &Qv_Tarvik_DensitometerWidget::setRefusal);
    _densitometer.clearImagePixel();
    _densitometer.setImageParameter(_collectionParameter);
    showProgress(0);
    _pbnCancel->setEnabled(false);
    _grpProfileView->hide();
    _grpTransferCurve->hide();
    setFocusPolicy(Qt::StrongFocus);
    installEventFilter(this);
}

Qv_Tarvik_CollectionWindow::~Qv_Tarvik_CollectionWindow()
{
    for (int i = 0; i < _tabImages->count(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
            tab->setCollection(nullptr);
    delete _embeddedProfile;
    _embeddedProfile = nullptr;
}

Qv_Tarvik_ImageMatcher* Qv_Tarvik_CollectionWindow::imageTab(int index) const
{
    return qobject_cast<Qv_Tarvik_ImageMatcher*>(_tabImages->widget(index));
}

Qv_Tarvik_ImageMatcher* Qv_Tarvik_CollectionWindow::currentTab() const
{
    return imageTab(_tabImages->currentIndex());
}

Qv_Tarvik_ImageMatcher* Qv_Tarvik_CollectionWindow::senderTab() const
{
    return qobject_cast<Qv_Tarvik_ImageMatcher*>(sender());
}

void Qv_Tarvik_CollectionWindow::setWindowTitle(const QString& title)
{
    QMainWindow::setWindowTitle(title);
    _windowMenuAction->setText(windowTitle());
}

void Qv_Tarvik_CollectionWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    _windowMenuAction->setChecked(true);
}

Qv_Tarvik_ImageMatcher* Qv_Tarvik_CollectionWindow::storedTab(int index) const
{
    // A tab whose image the collection refused holds nothing to keep: stored, it would only
    // bring the refusal back at every start.
    Qv_Tarvik_ImageMatcher* tab = imageTab(index);
    return tab && !tab->isRefused() ? tab : nullptr;
}

int Qv_Tarvik_CollectionWindow::imageIndex() const
{
    // The current tab's place among the stored ones (the one before it when it is not stored).
    const int current = _tabImages->currentIndex();
    if (current < 0)
        return current;
    int index = -1;
    for (int i = 0; i <= current; ++i)
        if (storedTab(i))
            ++index;
    return std::max(0, index);
}

QStringList Qv_Tarvik_CollectionWindow::imagePathList() const
{
    QStringList paths;
    for (int i = 0; i < _tabImages->count(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = storedTab(i))
            paths << tab->imagePath();
    return paths;
}

QList<Qv_Tarvik_ImageParameter> Qv_Tarvik_CollectionWindow::imageParameterList() const
{
    QList<Qv_Tarvik_ImageParameter> list;
    for (int i = 0; i < _tabImages->count(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = storedTab(i))
            list << tab->imageParameter();
    return list;
}

QList<QList<QPointF> > Qv_Tarvik_CollectionWindow::fixedDensiPtsList() const
{
    QList<QList<QPointF> > list;
    for (int i = 0; i < _tabImages->count(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = storedTab(i))
            list << tab->fixedDensiPts();
    return list;
}

void Qv_Tarvik_CollectionWindow::setWantSyncParameter(bool want)
{
    _wantSyncParameter = want;
    _chbWantSyncParam->setChecked(want);
    if (want)
        for (int i = 0; i < _tabImages->count(); ++i)
            if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
                tab->setImageParameter(_collectionParameter, false);
}

void Qv_Tarvik_CollectionWindow::catchClickedAllImages(bool checked)
{
    setWantSyncParameter(checked);
    emit setupChanged();
}

void Qv_Tarvik_CollectionWindow::setImageParameter(const Qv_Tarvik_ImageParameter& parameter)
{
    _collectionParameter = parameter;
    _densitometer.setImageParameter(_collectionParameter);
    updateImageParameter();
    const int current = _tabImages->currentIndex();
    for (int i = 0; i < _tabImages->count(); ++i)
        if (_wantSyncParameter || i == current)
            if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
                tab->setImageParameter(_collectionParameter, false);
}

void Qv_Tarvik_CollectionWindow::setImagePathList(const QStringList& paths)
{
    addImages(paths, false);
}

void Qv_Tarvik_CollectionWindow::addImages(const QStringList& paths, bool isNewImage)
{
    // The tabs go behind the current one in their order, and the window follows only the last
    // of them. Made current one by one, each would have the window follow it (its profiles
    // opened again, the whole tab stack laid out again): minutes for a large collection.
    int leftOut = 0;
    int at = _tabImages->currentIndex() + 1;
    int last = -1;
    const quint64 add = Qv_Tarvik_ImageMatcher::newAdd();
    int place = 0;
    {
        const QSignalBlocker quiet(_tabImages);
        for (const QString& path : paths) {
            if (path.isEmpty())
                continue;
            if (_tabImages->count() >= Qv_Tarvik_CollectionXml::kMaxImages)
                ++leftOut;
            else if (insertImageTab(path, isNewImage, at, add, place++))
                last = at++;
        }
    }
    if (last >= 0) {
        if (_tabImages->currentIndex() != last)
            _tabImages->setCurrentIndex(last);
        else
            catchCurrentTabHasChanged(last); // the first tab of an empty window became current unheard
    }
    updateTabButtonsEnabled();
    if (leftOut > 0)
        reportImagesLeftOut(leftOut);
}

void Qv_Tarvik_CollectionWindow::reportImagesLeftOut(int count)
{
    QMessageBox box(QMessageBox::Warning, tr("Add Images", "Dialog caption"),
                    tr("A collection holds at most %1 images: %2 of the images were not added.")
                        .arg(Qv_Tarvik_CollectionXml::kMaxImages)
                        .arg(count),
                    QMessageBox::Ok, this);
    box.exec();
}

void Qv_Tarvik_CollectionWindow::setImageParameterList(const QList<Qv_Tarvik_ImageParameter>& parameters)
{
    for (int i = 0; i < _tabImages->count() && i < parameters.size(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
            tab->setImageParameter(parameters.at(i), false);
}

void Qv_Tarvik_CollectionWindow::setFixedDensiPtsList(const QList<QList<QPointF> >& points)
{
    for (int i = 0; i < _tabImages->count() && i < points.size(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
            tab->setFixedDensiPts(points.at(i));
}

void Qv_Tarvik_CollectionWindow::setImageIndex(int index)
{
    if (index < 0 || index >= _tabImages->count())
        return;
    _tabImages->setCurrentIndex(index);
    catchCurrentTabHasChanged(index);
}

void Qv_Tarvik_CollectionWindow::setShowGamutWarning(bool show)
{
    _showGamutWarning = show;
    for (int i = 0; i < _tabImages->count(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
            tab->setShowGamutWarning(show);
}

void Qv_Tarvik_CollectionWindow::updateGamutWarning()
{
    for (int i = 0; i < _tabImages->count(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
            tab->updateGamutWarning();
}

void Qv_Tarvik_CollectionWindow::catchActiveFixedDensiParent(QWidget* parent)
{
    for (int i = 0; i < _tabImages->count(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
            tab->catchActiveFixedDensiParent(parent);
}

void Qv_Tarvik_CollectionWindow::catchAddTab(const QString& imagePath, bool isNewImage)
{
    if (_tabImages->count() >= Qv_Tarvik_CollectionXml::kMaxImages) {
        reportImagesLeftOut(1);
        return;
    }
    const int at = _tabImages->currentIndex() + 1;
    if (insertImageTab(imagePath, isNewImage, at))
        _tabImages->setCurrentIndex(at);
    updateTabButtonsEnabled();
}

bool Qv_Tarvik_CollectionWindow::insertImageTab(const QString& imagePath, bool isNewImage, int at, quint64 add,
                                                int place)
{
    auto* tab = new Qv_Tarvik_ImageMatcher(this);
    tab->setShowGamutWarning(Qv_Tarvik_Settings::instance() ? Qv_Tarvik_Settings::instance()->showGamutWarning()
                                                            : _showGamutWarning);
    if (!tab->setImagePath(imagePath, isNewImage)) {
        delete tab;
        return false;
    }
    tab->setChosenIn(add, place);
    ++_tabCounter;
    if (kindIsOpen())
        _kindLine.append(tab);
    _tabImages->insertTab(at, tab, QString::number(_tabCounter));
    connect(tab, &Qv_Tarvik_ImageMatcher::dropped, _tabImages, &Qv_Tarvik_TabWidget::dropped);
    // Queued: the tab has left the tab widget by then.
    connect(tab, &QObject::destroyed, this, &Qv_Tarvik_CollectionWindow::noteTabGone, Qt::QueuedConnection);
    // A file that cannot be shown leaves no tab to step through: the warning names it and
    // says why.
    connect(tab, &Qv_Tarvik_ImageMatcher::imageLoadFailed, this, [this, tab] {
        const int index = _tabImages->indexOf(tab);
        if (!tab->isRefused() || index < 0)
            return;
        // It never held an image of the collection: its going leaves the kind as it is.
        disconnect(tab, &QObject::destroyed, this, &Qv_Tarvik_CollectionWindow::noteTabGone);
        _tabImages->removeTab(index);
        // Deleted once its signal has returned.
        tab->deleteLater();
        updateTabButtonsEnabled();
    });
    return true;
}

bool Qv_Tarvik_CollectionWindow::showsAnImage() const
{
    for (int i = 0; i < _tabImages->count(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
            if (!tab->shownImagePath().isEmpty())
                return true;
    return false;
}

void Qv_Tarvik_CollectionWindow::noteTabGone()
{
    if (_collectionChannels != 0 && !_lastImageLeft && !showsAnImage()) {
        _lastImageLeft = true;
        // The images still loading are the collection's: the first chosen of them fixes its kind
        // afresh, as if they had been added to an empty collection, and the others wait for it.
        for (int i = 0; i < _tabImages->count(); ++i)
            if (Qv_Tarvik_ImageMatcher* tab = imageTab(i); tab && tab->isLoading() && !_kindLine.contains(tab))
                _kindLine.append(tab);
    }
    // A tab that went while it loaded holds up no other.
    takeWaitingImages();
}

bool Qv_Tarvik_CollectionWindow::mayTakeImage(const Qv_Tarvik_ImageMatcher* tab) const
{
    if (!kindIsOpen())
        return true;
    for (const QPointer<Qv_Tarvik_ImageMatcher>& earlier : _kindLine) {
        if (earlier == tab)
            return true;
        if (earlier)
            return false;
    }
    return true;
}

void Qv_Tarvik_CollectionWindow::leaveKindLine(Qv_Tarvik_ImageMatcher* tab)
{
    _kindLine.removeAll(tab);
    takeWaitingImages();
}

void Qv_Tarvik_CollectionWindow::takeWaitingImages()
{
    // A waiting image taken in ends here again (leaveKindLine): the loop below goes on instead.
    if (_takingWaitingImages)
        return;
    _takingWaitingImages = true;
    _kindLine.removeAll(nullptr);
    for (bool took = true; took;) {
        took = false;
        QList<Qv_Tarvik_ImageMatcher*> order;
        for (const QPointer<Qv_Tarvik_ImageMatcher>& tab : _kindLine)
            if (tab)
                order << tab.data();
        for (int i = 0; i < _tabImages->count(); ++i)
            if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
                if (!order.contains(tab))
                    order << tab;
        for (Qv_Tarvik_ImageMatcher* tab : order) {
            if (tab->hasWaitingImage() && mayTakeImage(tab)) {
                tab->takeWaitingImage();
                // Taking it in may have changed the kind and the tabs: look again from the start.
                took = true;
                break;
            }
        }
    }
    _takingWaitingImages = false;
}

void Qv_Tarvik_CollectionWindow::catchClickedAdd()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    // A file dialog takes the last name of a folder that does not exist for a file name: it
    // starts in the first of these folders that exists.
    QString start;
    for (const QString& folder : {settings ? settings->lastImageParent() : QString(),
                                  Qv_Tarvik_ApplicationPaths::picturesDirPath(), QDir::homePath()})
        if (start.isEmpty() && !folder.isEmpty() && QFileInfo(folder).isDir())
            start = folder;
    const QStringList files =
        Qv_Tarvik_ImageFileDialog::chooseFiles(this, tr("Choose image file(s) to open", "Dialog caption"), start);
    if (!files.isEmpty() && settings)
        settings->setLastImageParent(QFileInfo(files.first()).absolutePath());
    addImages(files, true);
}

void Qv_Tarvik_CollectionWindow::catchClickedDelete()
{
    const int index = _tabImages->currentIndex();
    if (index < 0)
        return;
    QWidget* page = _tabImages->widget(index);
    _tabImages->removeTab(index);
    delete page;
    updateTabButtonsEnabled();
}

void Qv_Tarvik_CollectionWindow::catchNextTab()
{
    const int n = _tabImages->count();
    if (n > 1)
        _tabImages->setCurrentIndex((_tabImages->currentIndex() + 1) % n);
    updateTabButtonsEnabled();
}

void Qv_Tarvik_CollectionWindow::catchPrevTab()
{
    const int n = _tabImages->count();
    if (n > 1)
        _tabImages->setCurrentIndex((_tabImages->currentIndex() + n - 1) % n);
    updateTabButtonsEnabled();
}

void Qv_Tarvik_CollectionWindow::catchMoveTabRight()
{
    const int n = _tabImages->count();
    const int i = _tabImages->currentIndex();
    if (n >= 2 && i < n - 1)
        _tabImages->tabBar()->moveTab(i, i + 1);
    updateTabButtonsEnabled();
}

void Qv_Tarvik_CollectionWindow::catchMoveTabLeft()
{
    const int n = _tabImages->count();
    const int i = _tabImages->currentIndex();
    if (n >= 2 && i > 0)
        _tabImages->tabBar()->moveTab(i, i - 1);
    updateTabButtonsEnabled();
}

void Qv_Tarvik_CollectionWindow::updateTabButtonsEnabled()
{
    const int n = _tabImages->count();
    const int i = _tabImages->currentIndex();
    _pbnDelete->setEnabled(n > 0);
    _pbnNext->setEnabled(n > 1);
    _pbnPrev->setEnabled(n > 1);
    _pbnMoveRight->setEnabled(n >= 2 && i < n - 1);
    _pbnMoveLeft->setEnabled(n >= 2 && i > 0);
}

void Qv_Tarvik_CollectionWindow::catchImagesDropped(const QList<QUrl>& urlList)
{
    QStringList paths;
    for (const QUrl& url : urlList)
        paths << url.toLocalFile();
    addImages(paths, true);
}

void Qv_Tarvik_CollectionWindow::followTab(Qv_Tarvik_ImageMatcher* tab)
{
    delete _embeddedProfile;
    _embeddedProfile = tab->embeddedProfile() ? Qv_ColorProfileIF::createProfile(*tab->embeddedProfile()) : nullptr;
    _embeddedProfileOrigin = tab->embeddedProfileOrigin();
    const bool hadCameraMatrix = _cameraMatrixProfile != nullptr;
    _cameraMatrixProfile.reset(
        tab->cameraMatrixProfile() ? Qv_ColorProfileIF::createProfile(*tab->cameraMatrixProfile()) : nullptr);
    _shownColorSpace = tab->shownImagePath().isEmpty() ? Qv_ColorProfileIF::csNone : tab->imageColorSpace();
    updateImageProfile();
    // A camera profile rules out the working space's rendering intents.
    if (hadCameraMatrix != (_cameraMatrixProfile != nullptr))
        updateWorkRenderIntent();
    updateProfileView();
    _densitometer.setEmbeddedProfile(_embeddedProfile);
    _densitometer.setCameraMatrixProfile(_cameraMatrixProfile.get());
    _densitometer.readLightOf(tab->heldLight());
    _densitometer.readAssumedProfilesOf(tab->assumedProfiles());
    _wgtDensitometer->setOriginalChannelNames(tab->channelNames());
    setImageClouds(tab->imageCloud(), tab->resultCloud());
    setTransferCurve(tab->transferFunction());
    _densitometer.clearImagePixel();
    showProgress(tab->progressPercent());
    _pbnCancel->setEnabled(tab->progressPercent() != 0);
}

void Qv_Tarvik_CollectionWindow::followAssumedProfiles()
{
    for (int i = 0; i < _tabImages->count(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
            tab->followAssumedProfiles();
    if (Qv_Tarvik_ImageMatcher* tab = currentTab()) {
        _densitometer.readAssumedProfilesOf(tab->assumedProfiles());
        updateImageProfile();
    }
}

void Qv_Tarvik_CollectionWindow::catchCurrentTabHasChanged(int tabIndex)
{
    if (Qv_Tarvik_ImageMatcher* tab = imageTab(tabIndex)) {
        followTab(tab);
        // A new tab whose image has not come yet holds no set-up of its own: it takes the
        // collection's when its image comes, and gives none meanwhile.
        if (!tab->isNewImage())
            setImageParameter(tab->imageParameter());
    }
    emit activeFixedDensiParent(tabIndex >= 0 ? _tabImages->widget(tabIndex) : nullptr);
    updateTabButtonsEnabled();
}

void Qv_Tarvik_CollectionWindow::catchClickedCancel()
{
    if (Qv_Tarvik_ImageMatcher* tab = currentTab())
        tab->cancelWorker();
}

void Qv_Tarvik_CollectionWindow::catchImageLoaded()
{
    Qv_Tarvik_ImageMatcher* tab = senderTab();
    if (!tab)
        return;
    if (tab->isNewImage()) {
        tab->setImageParameter(_collectionParameter, false);
        tab->clearIsNewImage();
    }
    if (tab == currentTab())
        followTab(tab);
}

void Qv_Tarvik_CollectionWindow::catchResultChanged()
{
    Qv_Tarvik_ImageMatcher* tab = senderTab();
    if (tab && tab == currentTab())
        setImageClouds(tab->imageCloud(), tab->resultCloud());
}

void Qv_Tarvik_CollectionWindow::catchImagePixel(const QPoint& imagePos, int colorSpace,
                                                 const QVector<double>& rawPixel, const QVector<double>& rgbFactor)
{
    Qv_Tarvik_ImageMatcher* tab = senderTab();
    if (tab && tab == currentTab())
        _densitometer.setImagePixel(imagePos, colorSpace, rawPixel, rgbFactor);
}

void Qv_Tarvik_CollectionWindow::catchPictureFilesChanged()
{
    // The readout shows the pixel under the pointer, which need not move when the picture goes;
    // the profile panels name a profile that no longer opens, and why.
    Qv_Tarvik_ImageMatcher* tab = senderTab();
    if (tab && tab == currentTab()) {
        _densitometer.recheckFiles();
        updateWorkProfile();
        updateOutputProfile();
    }
}

void Qv_Tarvik_CollectionWindow::catchProgress(int percent)
{
    Qv_Tarvik_ImageMatcher* tab = senderTab();
    if (tab && tab == currentTab()) {
        showProgress(percent);
        _pbnCancel->setEnabled(percent != 0);
    }
}

void Qv_Tarvik_CollectionWindow::showProgress(int percent)
{
    // Idle, the bar is empty and says nothing, rather than "0%", as a hot folder's does.
    _prbProgress->setValue(percent);
    _prbProgress->setTextVisible(percent > 0);
}

void Qv_Tarvik_CollectionWindow::setImageClouds(const QList<Qv_ColorimetryIF::LabColor>& imageCloud,
                                                const QList<Qv_ColorimetryIF::LabColor>& resultCloud)
{
    _imageCloud = imageCloud;
    _resultCloud = resultCloud;
    updateCloudView();
}

void Qv_Tarvik_CollectionWindow::updateCloudView()
{
    const Parameter& p = _collectionParameter;
    const int type = p.imageType();
    auto opens = [](const QString& path) {
        std::unique_ptr<Qv_ColorProfileIF> profile(path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path));
        return profile != nullptr;
    };
    const bool image =
        (type == Parameter::imageTypeDefault && (_embeddedProfile || opens(p.imageProfilePath()))) ||
        (((type >= Parameter::imageTypeICCInput && type <= Parameter::imageTypeMultiCh) ||
          type == Parameter::imageTypeDCPMono) &&
         opens(p.imageProfilePath())) ||
        Qv_Tarvik_SetUpProfile::readsThroughCameraMatrix(p, _cameraMatrixProfile.get());
    const bool work = p.useWorkProfile() && opens(p.workProfilePath());
    const int out = p.outputType();
    const bool output = p.useOutputProfile() && out >= 0 && out <= Parameter::outputTypeMonitor &&
                        out != Parameter::outputTypeSpotsOnly && opens(p.outputProfilePath());
    _grpProfileView->setVisible(!_imageCloud.isEmpty() || output || work || image || !_resultCloud.isEmpty());
    if (_profileView)
        _profileView->setLabClouds(_imageCloud, _resultCloud);
    emit viewClouds(_imageCloud, _resultCloud);
}

void Qv_Tarvik_CollectionWindow::setTransferCurve(const TransferFunctionIF* transferFunction)
{
    const int count = transferFunction ? std::min(transferFunction->count(), 3) : 0;
    if (count < 1 || transferFunction->size() <= 0) {
        _wgtCurveViewer->clearLuts();
        _grpTransferCurve->hide();
        return;
    }
    _grpTransferCurve->show();
    for (int i = 0; i < count; ++i)
        if (const quint16* table = transferFunction->transferFunction(i))
            _wgtCurveViewer->setLut(i, table, size_t(transferFunction->size()), 0);
}

bool Qv_Tarvik_CollectionWindow::requestImageType(int n, Space s, bool hasEmbeddedProfile,
                                                  Qv_Tarvik_ImageKindNames::Source source, const QString& camera,
                                                  QString* refusal)
{
    using Source = Qv_Tarvik_ImageKindNames::Source;
    const bool isRaw = source == Source::CameraRaw;
    const bool fits = _collectionChannels == 0 || (_collectionChannels == n && _collectionColorSpace == s &&
                                                   (_collectionSource == Source::CameraRaw) == isRaw);
    if (!fits) {
        if (!_lastImageLeft || showsAnImage()) {
            // Camera raws and pictures are read through different kinds of profile.
            if (refusal)
                *refusal = Qv_Tarvik_ImageKindNames::refusal(
                    {n, s, source}, {_collectionChannels, _collectionColorSpace, _collectionSource});
            return false;
        }
        // Its last image has left: the set-up made for that kind of image would misread this one.
        _collectionChannels = 0;
        _collectionColorSpace = Qv_ColorProfileIF::csNone;
        _collectionParameter.setImageType(Parameter::imageTypeDefault);
        _collectionParameter.setImageProfilePath(QString());
        _collectionParameter.imageProfileData().clear();
    }
    _lastImageLeft = false;
    if (_collectionChannels != 0)
        return true;
    _collectionChannels = n;
    _collectionColorSpace = s;
    _collectionSource = source;
    _rawCamera = isRaw ? camera : QString();
    _wgtDensitometer->setVisibleOriginalChannels(n);
    _wgtDensitometer->setOriginalColorSpace(int(s));
    Parameter& p = _collectionParameter;
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    auto setting = [settings](QString (Qv_Tarvik_Settings::*getter)() const) {
        return settings ? (settings->*getter)() : QString();
    };
    if (s == Qv_ColorProfileIF::csNAME || s == Qv_ColorProfileIF::csLab) {
        p.setImageType(s == Qv_ColorProfileIF::csNAME ? Parameter::imageTypeSpectral : Parameter::imageTypeLabSpace);
        p.setImageProfilePath(_defaultLabProfilePath);
    } else if (!hasEmbeddedProfile) {
        const int type = p.imageType();
        if (s == Qv_ColorProfileIF::csGRAY || s == Qv_ColorProfileIF::cs1CLR) {
            if (type == Parameter::imageTypeDefault && isRaw)
                p.setImageType(Parameter::imageTypeDCPMono);
        } else if (s == Qv_ColorProfileIF::csRGB && isRaw) {
            if (type == Parameter::imageTypeDefault)
                p.setImageType(Parameter::imageTypeDCP);
            if (p.imageType() == Parameter::imageTypeDCP)
                p.setImageProfilePath(cameraProfileFor(p.imageProfilePath(), [&camera] { return camera; },
                                                       setting(&Qv_Tarvik_Settings::defaultDCPProfilePath)));
        } else if (s == Qv_ColorProfileIF::csRGB || s == Qv_ColorProfileIF::csCMYK) {
            // A picture that names no colour space is read through the profile assumed for its
            // kind, and says so; the set-up stays as it is, so that the files after it keep
            // the profiles they embed or declare.
        } else {
            if (n < 4 || Qv_ColorProfileIF::colorSpacesFromChannels(n).count(s) == 0) {
                _collectionChannels = 0;
                _collectionColorSpace = Qv_ColorProfileIF::csNone;
                if (refusal)
                    *refusal = Qv_Tarvik_ImageKindNames::unshowable(n);
                return false;
            }
            if (type == Parameter::imageTypeDefault) {
                p.setImageType(Parameter::imageTypeMultiCh);
                if (p.imageProfilePath().isEmpty())
                    p.setImageProfilePath(setting(&Qv_Tarvik_Settings::defaultImgMultiChProfilePath));
                if (p.imageProfilePath().isEmpty())
                    p.setImageProfilePath(_defaultCmykProfilePath);
            }
        }
    }
    p.setChannelActiveList(_collectionChannels);
    _densitometer.setImageParameter(p);
    updateImageParameter();
    return true;
}

void Qv_Tarvik_CollectionWindow::readCameraProfileAhead(const QString& rawPath) const
{
    // As requestImageType() chooses it.
    const Parameter& p = _collectionParameter;
    if (p.imageType() != Parameter::imageTypeDefault && p.imageType() != Parameter::imageTypeDCP)
        return;
    const QString own = p.imageProfilePath();
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    const QString fallback = settings ? settings->defaultDCPProfilePath() : QString();
    QThreadPool::globalInstance()->start([rawPath, own, fallback] {
        const auto camera = [&rawPath] {
            QString make, model;
            return RawReader::camera(rawPath, make, model) ? Qv_ColorProfileDCPIF::cameraName(make, model) : QString();
        };
        const QString path = cameraProfileFor(own, camera, fallback);
        if (!path.isEmpty())
            std::unique_ptr<Qv_ColorProfileIF>(Qv_ColorProfileIF::createProfile(path));
    });
}

bool Qv_Tarvik_CollectionWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        if (event->type() == QEvent::ActivationChange) {
            _windowMenuAction->setChecked(isActiveWindow());
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Right || (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::AltModifier))) {
                catchNextTab();
                return true;
            }
            if (key->key() == Qt::Key_Left || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::AltModifier))) {
                catchPrevTab();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Qv_Tarvik_CollectionWindow::closeEvent(QCloseEvent* event)
{
    _keepOpen = false;
    emit isClosing(this);
    if (_keepOpen) {
        _keepOpen = false;
        event->ignore();
        return;
    }
    event->accept();
}

void Qv_Tarvik_CollectionWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        const bool active = isActiveWindow();
        _windowMenuAction->setChecked(active);
        if (active) {
            // A light file edited in another program meanwhile is drawn under at once.
            if (Qv_Tarvik_ImageMatcher* tab = currentTab())
                tab->recheckLight();
            // So is a profile of the set-up removed or replaced meanwhile: the panels say so
            // whether or not the picture shown goes through it (an untagged grey picture does
            // not, and is not drawn again).
            updateWorkProfile();
            updateOutputProfile();
            updateProfileView();
            updateCloudView();
            const int index = _tabImages->currentIndex();
            emit activeFixedDensiParent(index >= 0 ? _tabImages->widget(index) : nullptr);
        }
    }
}
