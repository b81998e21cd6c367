#include "app/collection/Qv_Tarvik_ImageMatcher.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ImageMatcherForm.h"
#include "app/collection/Qv_Tarvik_LoadImageWorker.h"
#include "app/collection/Qv_Tarvik_ResultWorker.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_ExportWorker.h"
#include "app/densitometer/Qv_Tarvik_FixedDensiListWidget.h"
#include "app/pipeline/Qv_Tarvik_FileReading.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "image/core/FileKinds.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QMutexLocker>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <memory>

using Qv_Tarvik_ImageMatcherProfiles::openProfile;
using Space = Qv_ColorProfileIF::eColorSpace;

namespace {

// The local files among dropped links.
QList<QUrl> localFiles(const QMimeData* data)
{
    QList<QUrl> files;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                files.append(url);
    return files;
}

// The one warning window of all tabs, and the load failures it lists. Its text names the first
// few, as many as take about ten lines of a message box, each cut to a few lines; the details
// list every one whole, in a scrolled area of their own, so that the window stays within the
// screen however many files fail.
constexpr int kListedChars = 240;
constexpr int kListedTotalChars = 480;
constexpr int kListedMost = 8;

QString cutLine(const QString& line)
{
    return line.size() <= kListedChars ? line : line.left(kListedChars - 1) + QChar(0x2026);
}

// A failed load as the warning lists it: its line, and its file's place in the add it was
// chosen in.
struct Failure
{
    int place = 0;
    QString line;
};

struct Warning
{
    QPointer<QMessageBox> box;
    // The add whose failures are listed, in the order their files were chosen.
    quint64 add = 0;
    QVector<Failure> failures;
    // The latest text and details while a modal dialog holds them back, and whether a retry is
    // on its way: the retry shows what is latest then, never an older text it was given.
    QString heldText;
    QString heldDetails;
    bool retrying = false;
};

Warning& warning()
{
    static Warning shared;
    return shared;
}

} // namespace

Qv_Tarvik_ImageMatcher::Qv_Tarvik_ImageMatcher(Qv_Tarvik_CollectionWindow* collection, QWidget* parent,
                                               Qt::WindowFlags flags)
    : QWidget(parent, flags), _ui(new Form), _collection(collection),
      _defaultLabProfile(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false)),
      _spectralProfile(Qv_Tarvik_ApplicationPaths::defaultSpectralProfilePath())
{
    if (_collection)
        _imageParameter = _collection->imageParameter();

    qRegisterMetaType<QVector<double> >("QVector<double>");
    qRegisterMetaType<Qv_ColorimetryIF::LabColor>("Qv_ColorimetryIF::LabColor");
    qRegisterMetaType<Qv_ColorimetryIF::rgbColor>("Qv_ColorimetryIF::rgbColor");
    setAcceptDrops(true);

    setupForm();
    connect(_ui->ledImagePath, &QLineEdit::editingFinished, this, &Qv_Tarvik_ImageMatcher::catchEditedImagePath);
    connect(_ui->pbnImagePath, &QPushButton::clicked, this, &Qv_Tarvik_ImageMatcher::catchChooseImagePath);
    connect(_ui->pbnCreateProfile, &QPushButton::clicked, this, &Qv_Tarvik_ImageMatcher::catchClickedCreateProfile);
    connect(_ui->lblImage, &Qv_Tarvik_ImageViewer::mousePos, this, &Qv_Tarvik_ImageMatcher::catchMousePosImageViewer);
    connect(_ui->lblImage, &Qv_Tarvik_ImageViewer::pressedPos, this, &Qv_Tarvik_ImageMatcher::catchPressedImageViewer);
    // The picture follows its frame, which the layout sizes: the viewer takes the picture's size.
    _ui->frmImage->installEventFilter(this);
    connect(_ui->lblImage, &Qv_Tarvik_ImageViewer::tracked, this, &Qv_Tarvik_ImageMatcher::catchTrackedImageViewer);
    connect(_ui->ledZoomPercent, &QLineEdit::editingFinished, this, &Qv_Tarvik_ImageMatcher::catchEditedZoomPercent);
    connect(_ui->pbnZoomIn, &QPushButton::clicked, this, &Qv_Tarvik_ImageMatcher::catchClickedZoomIn);
    connect(_ui->pbnZoomOut, &QPushButton::clicked, this, &Qv_Tarvik_ImageMatcher::catchClickedZoomOut);
    connect(_ui->pbnZoomFull, &QPushButton::clicked, this, &Qv_Tarvik_ImageMatcher::catchClickedZoomFull);
    connect(_ui->pbnZoom100, &QPushButton::clicked, this, &Qv_Tarvik_ImageMatcher::catchClickedZoom100);
    connect(_ui->pbnExport, &QPushButton::clicked, this, &Qv_Tarvik_ImageMatcher::catchClickedExport);
    connectCollection();

    _ui->pbnCreateProfile->setEnabled(!_imagePath.isEmpty());
    _ui->pbnExport->setEnabled(hasImageToExport());
    updateProfileInfo();
    _ui->ledImagePath->setText(_imagePath);
    updateZoomButtons();
    updateZoomPercent();

    _loading.timer.setInterval(cLoadPauseMs);
    _loading.timer.setSingleShot(true);
    connect(&_loading.timer, &QTimer::timeout, this, &Qv_Tarvik_ImageMatcher::startImageLoading);
    _result.timer.setInterval(100);
    _result.timer.setSingleShot(true);
    connect(&_result.timer, &QTimer::timeout, this, &Qv_Tarvik_ImageMatcher::startResultWorker);
}

Qv_Tarvik_ImageMatcher::~Qv_Tarvik_ImageMatcher()
{
    // The form's widgets outlive this destructor (the QWidget base deletes them) and still
    // send signals while they go, a line edit losing its focus among them: none may reach the
    // tab any more.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The load worker writes into _loading.image and the others read copies only, but all of
    // them are owned here: they are stopped and joined before the tab's members go.
    joinWorkers();
    disconnectCollection();
    delete _fixed.listWidget;
    _fixed.listWidget = nullptr;
    _loading.timer.stop();
    _result.timer.stop();
    delete _clouds.sampledImage;
    delete _shown.embeddedProfile;
    delete _ui;
    qDeleteAll(_fixed.models);
}

void Qv_Tarvik_ImageMatcher::joinWorkers()
{
    cancelWorker();
    for (QThread* thread : {_loading.thread.data(), _result.thread.data(), _export.thread.data()}) {
        if (thread) {
            thread->requestInterruption();
            thread->wait();
        }
    }
    {
        QMutexLocker lock(&_loading.mutex);
        delete _loading.worker;
        _loading.worker = nullptr;
    }
    {
        QMutexLocker lock(&_export.mutex);
        delete _export.worker;
        _export.worker = nullptr;
    }
    {
        QMutexLocker lock(&_result.mutex);
        delete _result.worker;
        _result.worker = nullptr;
    }
}

void Qv_Tarvik_ImageMatcher::connectCollection()
{
    if (!_collection)
        return;
    connect(this, &Qv_Tarvik_ImageMatcher::imageLoaded, _collection.data(), &Qv_Tarvik_CollectionWindow::catchImageLoaded);
    connect(this, &Qv_Tarvik_ImageMatcher::resultChanged, _collection.data(),
            &Qv_Tarvik_CollectionWindow::catchResultChanged);
    connect(this, &Qv_Tarvik_ImageMatcher::imagePixel, _collection.data(), &Qv_Tarvik_CollectionWindow::catchImagePixel);
    connect(this, &Qv_Tarvik_ImageMatcher::pictureFilesChanged, _collection.data(),
            &Qv_Tarvik_CollectionWindow::catchPictureFilesChanged);
    connect(this, &Qv_Tarvik_ImageMatcher::progress, _collection.data(), &Qv_Tarvik_CollectionWindow::catchProgress);
}

void Qv_Tarvik_ImageMatcher::disconnectCollection()
{
    if (!_collection)
        return;
    disconnect(this, &Qv_Tarvik_ImageMatcher::imageLoaded, _collection.data(),
               &Qv_Tarvik_CollectionWindow::catchImageLoaded);
    disconnect(this, &Qv_Tarvik_ImageMatcher::resultChanged, _collection.data(),
               &Qv_Tarvik_CollectionWindow::catchResultChanged);
    disconnect(this, &Qv_Tarvik_ImageMatcher::imagePixel, _collection.data(),
               &Qv_Tarvik_CollectionWindow::catchImagePixel);
    disconnect(this, &Qv_Tarvik_ImageMatcher::pictureFilesChanged, _collection.data(),
               &Qv_Tarvik_CollectionWindow::catchPictureFilesChanged);
    disconnect(this, &Qv_Tarvik_ImageMatcher::progress, _collection.data(), &Qv_Tarvik_CollectionWindow::catchProgress);
}

void Qv_Tarvik_ImageMatcher::setCollection(Qv_Tarvik_CollectionWindow* collection)
{
    disconnectCollection();
    _collection = collection;
    connectCollection();
}

void Qv_Tarvik_ImageMatcher::showWarning(const QString& text)
{
    warning().failures.clear();
    presentWarning(text, QString());
}

quint64 Qv_Tarvik_ImageMatcher::newAdd()
{
    static quint64 last = 0;
    return ++last;
}

void Qv_Tarvik_ImageMatcher::setChosenIn(quint64 add, int place)
{
    _chosenIn = add;
    _chosenPlace = place;
}

void Qv_Tarvik_ImageMatcher::showLoadFailure(const QString& path, const QString& reason, quint64 add, int place)
{
    Warning& shared = warning();
    // A failure of another add, or of a file chosen in none, is no part of the list shown.
    if (add == 0 || add != shared.add) {
        shared.failures.clear();
        shared.add = add == 0 ? newAdd() : add;
    }
    QVector<Failure>& failures = shared.failures;
    const QString name = QFileInfo(path).fileName();
    const Failure failure{
        place, tr("%1: %2.", "A file that could not be opened: its name and the reason").arg(name, reason)};
    auto after = std::upper_bound(failures.begin(), failures.end(), place,
                                  [](int p, const Failure& listed) { return p < listed.place; });
    failures.insert(after, failure);
    if (failures.size() == 1) {
        const QString text = tr("Cannot open image %1:\n%2.", "Error message dialog text");
        const QString whole = text.arg(name, reason);
        const QString shown = text.arg(cutLine(name), cutLine(reason));
        presentWarning(shown, shown == whole ? QString() : whole);
        return;
    }
    // Said of two files or more: the one file has its own text.
    QStringList all;
    for (const Failure& listedFailure : failures)
        all << listedFailure.line;
    QStringList listed;
    int chars = 0;
    for (const QString& failureLine : all) {
        const QString line = cutLine(failureLine);
        chars += line.size();
        if (!listed.isEmpty() && (chars > kListedTotalChars || listed.size() == kListedMost))
            break;
        listed << line;
    }
    const bool cut = listed != all;
    const int more = failures.size() - listed.size();
    if (more > 0)
        listed << tr("... and %n more, listed in the details.",
                     "Error message dialog text: the files that failed beyond those listed", more);
    presentWarning(tr("Cannot open %n image files:", "Error message dialog text", failures.size()) +
                       QStringLiteral("\n\n") + listed.join(QLatin1Char('\n')),
                   cut ? all.join(QLatin1Char('\n')) : QString());
}

void Qv_Tarvik_ImageMatcher::presentWarning(const QString& text, const QString& details)
{
    // One warning window for all tabs: a new warning replaces the text of one still open, so
    // that repeated failures do not pile up windows. It blocks nothing and goes when closed.
    // Shown once no modal dialog runs, so that it never comes between the user and a dialog.
    Warning& shared = warning();
    shared.heldText = text;
    shared.heldDetails = details;
    if (QApplication::activeModalWidget()) {
        if (!shared.retrying) {
            shared.retrying = true;
            QTimer::singleShot(200, qApp, [] {
                warning().retrying = false;
                presentWarning(warning().heldText, warning().heldDetails);
            });
        }
        return;
    }
    QPointer<QMessageBox>& box = shared.box;
    // A closed window is on its way out: a new one takes its place.
    if (!box || !box->isVisible()) {
        box = new QMessageBox(QMessageBox::Warning, tr("Error", "Error message dialog title"), text,
                              QMessageBox::NoButton, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box->setTextFormat(Qt::PlainText); // the texts name files and reasons read from them
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        box->setModal(false);
        box->setWindowModality(Qt::NonModal);
        // Failures seen are forgotten with their window; the next one starts a new list.
        QObject::connect(box.data(), &QMessageBox::finished, [] { warning().failures.clear(); });
    }
    box->setText(text);
    if (box->detailedText() != details)
        box->setDetailedText(details);
    box->show();
}

void Qv_Tarvik_ImageMatcher::failLoad(const QString& path, const QString& reason)
{
    showLoadFailure(path, reason, path == _imagePath ? _chosenIn : 0, _chosenPlace);
    // A tab that never showed an image and cannot show the file it was given (refused, cut or
    // damaged) holds nothing: the collection window closes it. A file that is not there (a
    // drive not mounted) keeps its tab and its place in the collection.
    if (path == _imagePath && _shown.path.isEmpty() && QFileInfo::exists(path))
        _refused = true;
    if (path == _imagePath && !_shown.path.isEmpty()) {
        _imagePath = _shown.path;
        _ui->ledImagePath->setText(_shown.path);
    }
    emit imageLoadFailed(path, reason);
    // A file that cannot be shown fixes no kind: the next one chosen may.
    if (_collection)
        _collection->leaveKindLine(this);
}

bool Qv_Tarvik_ImageMatcher::setImagePath(const QString& path, bool isNewImage)
{
    _isNewImage = isNewImage;
    if (path == _imagePath)
        return false;
    _chosenIn = 0;
    // A tab's first file has no burst of paths to gather: it loads at the next turn of the event
    // loop (which still takes only the last of paths given one after the other), where the pause
    // would only hold up its first picture.
    const bool first = _imagePath.isEmpty() && !_loading.worker && !_loading.timer.isActive() &&
                       shownPixels().getSampleType() == 0;
    _imagePath = path;
    _ui->ledImagePath->setText(path);
    _loading.timer.start(first ? 0 : cLoadPauseMs);
    _ui->pbnCreateProfile->setEnabled(!path.isEmpty());
    return true;
}

const TransferFunctionIF* Qv_Tarvik_ImageMatcher::transferFunction() const
{
    QMutexLocker lock(&_shown.mutex);
    return &_shown.image.transferFunction();
}

const RawImage& Qv_Tarvik_ImageMatcher::shownPixels() const
{
    static const RawImage none;
    return _shown.pixels ? *_shown.pixels : none;
}

bool Qv_Tarvik_ImageMatcher::hasImageToExport() const
{
    return shownPixels().getSampleType() != 0 && shownPixels().getChannels() >= _shown.channels;
}

QSize Qv_Tarvik_ImageMatcher::shownImageSize() const
{
    QMutexLocker lock(&_shown.mutex);
    if (shownPixels().getSampleType() == 0)
        return QSize();
    return QSize(int(shownPixels().getWidth()), int(shownPixels().getHeight()));
}

QStringList Qv_Tarvik_ImageMatcher::channelNames() const
{
    QMutexLocker lock(&_shown.mutex);
    return _shown.image.header().channelNames;
}

bool Qv_Tarvik_ImageMatcher::isLoading() const
{
    QMutexLocker lock(&_loading.mutex);
    return _loading.worker != nullptr || _loading.timer.isActive() || !_loading.waitingPath.isEmpty();
}

bool Qv_Tarvik_ImageMatcher::hasWaitingImage() const
{
    QMutexLocker lock(&_loading.mutex);
    return !_loading.waitingPath.isEmpty();
}

void Qv_Tarvik_ImageMatcher::takeWaitingImage()
{
    QMutexLocker lock(&_loading.mutex);
    if (_loading.waitingPath.isEmpty())
        return;
    const QString path = _loading.waitingPath;
    const FileReader reader = _loading.waitingReader;
    const QString note = _loading.waitingNote;
    _loading.waitingPath.clear();
    Image waiting;
    waiting.swap(_loading.waiting);
    // Another file given to the tab meanwhile loads in its place; without one, the tab holds up
    // no other.
    if (_loading.worker || _loading.timer.isActive() || path != _imagePath) {
        const bool pending = _loading.worker || _loading.timer.isActive();
        lock.unlock();
        if (!pending && _collection)
            _collection->leaveKindLine(this);
        return;
    }
    _loading.image.swap(waiting);
    _loading.path = path;
    _loading.reader = reader;
    _loading.note = note;
    lock.unlock();
    catchImageLoaded(true);
    lock.relock();
    clearImageLoading();
}

bool Qv_Tarvik_ImageMatcher::isExporting() const
{
    QMutexLocker lock(&_export.mutex);
    return _export.worker != nullptr;
}

bool Qv_Tarvik_ImageMatcher::isComputing() const
{
    QMutexLocker lock(&_result.mutex);
    return _result.worker != nullptr;
}

void Qv_Tarvik_ImageMatcher::clearImageLoading()
{
    _loading.image = Image();
}

void Qv_Tarvik_ImageMatcher::startImageLoading()
{
    QMutexLocker lock(&_loading.mutex);
    if (_imagePath.isEmpty())
        return;
    if (!QFileInfo::exists(_imagePath)) {
        lock.unlock();
        failLoad(_imagePath, tr("the file does not exist", "Reason a file could not be opened"));
        return;
    }
    if (_loading.worker) {
        _loading.worker->requestCancel();
        _loading.timer.start(cLoadPauseMs);
        return;
    }
    clearImageLoading();
    // An image that waited for the collection's kind is not the file asked for now.
    _loading.waitingPath.clear();
    _loading.waiting = Image();
    _loading.path = _imagePath;
    if (_collection && FileKinds::of(_imagePath).isCameraRaw())
        _collection->readCameraProfileAhead(_imagePath);
    _loading.worker = new Qv_Tarvik_LoadImageWorker(_loading.image, _loading.reader, _loading.note, _imagePath);
    auto* thread = new QThread;
    _loading.thread = thread;
    _loading.worker->moveToThread(thread);
    connect(thread, &QThread::started, _loading.worker, &Qv_Tarvik_LoadImageWorker::loadImage);
    connect(_loading.worker, &Qv_Tarvik_LoadImageWorker::finished, this,
            &Qv_Tarvik_ImageMatcher::catchLoadImageWorkerFinished);
    // Direct: the thread ends without the GUI thread's help, so it can be joined from there.
    connect(_loading.worker, &Qv_Tarvik_LoadImageWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(_loading.worker, &Qv_Tarvik_LoadImageWorker::progress, this, &Qv_Tarvik_ImageMatcher::catchLoadImageProgress);
    connect(_loading.worker, &Qv_Tarvik_LoadImageWorker::success, this, &Qv_Tarvik_ImageMatcher::catchImageLoaded);
    connect(_loading.worker, &Qv_Tarvik_LoadImageWorker::failed, this,
            &Qv_Tarvik_ImageMatcher::catchImageLoadFailed);
    Qv_Tarvik_WorkerThreads::track(thread);
    thread->start(QThread::LowPriority);
}

void Qv_Tarvik_ImageMatcher::catchLoadImageProgress(double fraction)
{
    const int percent = qRound(fraction * 100);
    if (percent != _progressPercent) {
        _progressPercent = percent;
        emit progress(percent);
    }
}

void Qv_Tarvik_ImageMatcher::catchLoadImageWorkerFinished()
{
    QMutexLocker lock(&_loading.mutex);
    if (_loading.worker && sender() == _loading.worker) {
        // The thread ends right after this signal; the worker goes once it has, in this
        // thread, since a deferred deletion would be posted to a thread that no longer runs.
        if (_loading.thread)
            _loading.thread->wait();
        delete _loading.worker;
        _loading.worker = nullptr;
    }
    clearImageLoading();
    // A load stopped with nothing to report (cancelled, and no other to follow) holds up no file
    // chosen after it; one whose image waits still does.
    const bool ended = !_loading.worker && !_loading.timer.isActive() && _loading.waitingPath.isEmpty();
    lock.unlock();
    if (ended && _collection)
        _collection->leaveKindLine(this);
}

void Qv_Tarvik_ImageMatcher::catchImageLoadFailed(const QString& reason)
{
    // Only one load runs at a time and its signals come before it is replaced: this failure is
    // the load of _loading.path.
    failLoad(_loading.path, reason);
}

namespace {

// Where the values of a loaded file come from, as the reader it went to says.
Qv_Tarvik_ImageKindNames::Source sourceOf(FileReader reader)
{
    using Source = Qv_Tarvik_ImageKindNames::Source;
    switch (reader) {
    case FileReader::CameraRaw: return Source::CameraRaw;
    case FileReader::MeasurementChart:
    case FileReader::ChartDescription: return Source::Chart;
    case FileReader::PdfSeparations: return Source::Pdf;
    default: return Source::Picture;
    }
}

} // namespace

void Qv_Tarvik_ImageMatcher::catchImageLoaded(bool success)
{
    if (!success)
        return;
    // The loaded image is taken out of the load's part at once: nothing below holds its lock,
    // since the signals emitted on the way have slots that ask the tab (isLoading()).
    const bool mayTake = !_collection || _collection->mayTakeImage(this);
    Image loaded;
    QString path;
    FileReader reader = FileReader::ByFirstBytes;
    QString note;
    {
        QMutexLocker lock(&_loading.mutex);
        if (!mayTake) {
            // A file chosen before this one still loads and fixes the collection's kind: this
            // image waits for that decision, whatever order the loads end in.
            _loading.waiting.swap(_loading.image);
            _loading.waitingPath = _loading.path;
            _loading.waitingReader = _loading.reader;
            _loading.waitingNote = _loading.note;
            return;
        }
        loaded.swap(_loading.image);
        path = _loading.path;
        reader = _loading.reader;
        note = _loading.note;
    }
    // What the image is comes from the file the load read, not from whatever holds its name now.
    const Qv_Tarvik_ImageKindNames::Source source = sourceOf(reader);
    const bool isRaw = source == Qv_Tarvik_ImageKindNames::Source::CameraRaw;

    const ImageHeader header = loaded.header();
    const bool multiChannel =
        _collection && _collection->imageParameter().imageType() == Qv_Tarvik_ImageParameter::imageTypeMultiCh;
    // What the pixels are and the file's own profile, as every path reads them; why that profile
    // is not used is shown where its name would be.
    Qv_Tarvik_FileReading reading = Qv_Tarvik_FileReading::of(header, isRaw, multiChannel);
    const int n = reading.channels();
    const Space s = reading.colorSpace();
    const QString& camera = reading.camera();
    const QString profileFailure = reading.ownFailure();
    const Qv_Tarvik_FileProfile::Origin origin =
        reading.ownProfile() ? reading.ownOrigin() : Qv_Tarvik_FileProfile::Origin::None;
    std::unique_ptr<Qv_ColorProfileIF> profile = reading.takeOwnProfile();

    QString refusal;
    if (_collection && !_collection->requestImageType(n, s, profile != nullptr, source, camera, &refusal)) {
        // Nothing runs any more: the bar and Cancel say so.
        catchResultWorkerProgress(0);
        _refused = _shown.path.isEmpty();
        failLoad(path, refusal);
        return;
    }

    // What was exported was another image: its line goes with it.
    if (path != _shown.path) {
        _ui->stxExported->setText(QString());
        _ui->stxExported->setToolTip(QString());
    }
    // The line is narrow: the whole note is read on hover.
    _ui->stxPictureNote->setText(note);
    _ui->stxPictureNote->setToolTip(note);
    _ui->stxPictureNote->setVisible(!note.isEmpty());
    {
        QMutexLocker imageLock(&_shown.mutex);
        _shown.image.swap(loaded);
        _shown.path = path;
        _refused = false;
        // A running export keeps its share of the previous pixels.
        auto pixels = std::make_shared<RawImage>();
        pixels->swap(_shown.image.pixels());
        _shown.pixels = std::move(pixels);
    }
    _shown.channels = n;
    _shown.colorSpace = s;
    _ui->pbnExport->setEnabled(hasImageToExport() && !isExporting());
    _imageParameter.setImageType(_collection ? _collection->imageParameter().imageType() : 0);
    delete _shown.embeddedProfile;
    _shown.embeddedProfile = profile ? Qv_ColorProfileIF::createProfile(*profile) : nullptr;
    _shown.embeddedProfileOrigin = origin;
    _shown.embeddedProfileFailure = profileFailure;
    _shown.cameraMatrixProfile = reading.takeCameraMatrix();
    // A new image of a collection may take the collection's set-up as it announces itself
    // (imageLoaded): the profile line is worked out after that, once. The clouds are worked out
    // once the first picture is under way, which they would otherwise hold up; meanwhile no
    // panel is shown those of the image before, and the panels take the new ones with the
    // picture (resultChanged).
    const Qv_Tarvik_ImageParameter before = _imageParameter;
    autoWhiteBalance();
    calculateRawCloud();
    _clouds.image.clear();
    _clouds.result.clear();
    _cloudsPending = true;
    {
        QMutexLocker pointsLock(&_fixed.mutex);
        const QSize size = shownImageSize();
        for (int i = 0; i < _fixed.points.size(); ++i) {
            const QPoint pos = pixelOfPoint(_fixed.points[i], size);
            _fixed.models[i]->setImagePixel(pos, int(_shown.colorSpace), rawPixelAtImagePos(pos), _shown.whiteBalance);
            _fixed.models[i]->setEmbeddedProfile(_shown.embeddedProfile);
            _fixed.models[i]->setCameraMatrixProfile(_shown.cameraMatrixProfile.get());
        }
    }
    emit imageLoaded();
    // A new set-up has shown its profile line already.
    if (_imageParameter == before)
        updateProfileInfo();
    _view.fullSize = true;
    _view.center = QPointF(0.5, 0.5);
    _view.zoom = 0.0;
    if (!setZoomToFullSize()) {
        // A frame without room shows nothing, but the controls follow the new image.
        updateZoomButtons();
        updateZoomPercent();
        scaleRawImage();
    }
    // The pause that gathers a burst of changes into one picture would only hold up the first
    // picture of a new image, and so would the repainting of the window that the image's
    // panels asked for: its set-up is complete by now.
    if (_result.timer.isActive()) {
        _result.timer.stop();
        startResultWorker();
    }
    if (_cloudsPending) {
        _cloudsPending = false;
        calculateImageCloud();
        calculateResultCloud();
    }
    if (_collection)
        _collection->leaveKindLine(this);
}

Qv_Tarvik_FileReading::Offered Qv_Tarvik_ImageMatcher::offered(const Qv_ColorProfileIF* setUp,
                                                                const Qv_ColorProfileIF* spectral) const
{
    return {setUp, _assumed->rgb(), _assumed->cmyk(), _defaultLabProfile.get(), spectral};
}

const Qv_ColorProfileIF* Qv_Tarvik_ImageMatcher::ownOrAssumedProfile() const
{
    return Qv_Tarvik_FileReading::reader(Qv_Tarvik_ImageParameter::imageTypeDefault, _shown.colorSpace,
                                         _shown.embeddedProfile, offered(nullptr, nullptr));
}

void Qv_Tarvik_ImageMatcher::cancelWorker()
{
    QMutexLocker loadLock(&_loading.mutex);
    QMutexLocker exportLock(&_export.mutex);
    QMutexLocker resultLock(&_result.mutex);
    ++_result.request;
    if (_loading.worker)
        _loading.worker->requestCancel();
    if (_export.worker)
        _export.worker->requestCancel();
    if (_result.worker)
        _result.worker->requestCancel();
}

void Qv_Tarvik_ImageMatcher::setImageParameter(const Qv_Tarvik_ImageParameter& parameter, bool cancelOnly)
{
    if (parameter == _imageParameter)
        return;
    _imageParameter = parameter;
    {
        QMutexLocker lock(&_fixed.mutex);
        for (Qv_Tarvik_Densitometer* model : _fixed.models)
            model->setImageParameter(_imageParameter);
    }
    // Only spectra are weighed under a light.
    if (_imageParameter.imageType() != Qv_Tarvik_ImageParameter::imageTypeSpectral)
        setLightFailure(QString());
    updateProfileInfo();
    if (_imageParameter.imageType() == Qv_Tarvik_ImageParameter::imageTypeSpectral)
        calculateRawCloud();
    // While a new image announces itself, its clouds wait for its first picture.
    if (!_cloudsPending) {
        calculateImageCloud();
        calculateResultCloud();
    }
    if (cancelOnly)
        cancelWorker();
    else
        _result.timer.start();
}

bool Qv_Tarvik_ImageMatcher::followAssumedProfiles()
{
    if (_assumed->isCurrent())
        return false;
    _assumed = std::make_shared<const Qv_Tarvik_AssumedProfiles>();
    {
        QMutexLocker lock(&_fixed.mutex);
        for (Qv_Tarvik_Densitometer* model : qAsConst(_fixed.models))
            model->readAssumedProfilesOf(_assumed);
    }
    updateProfileInfo();
    if (!_cloudsPending) {
        calculateImageCloud();
        calculateResultCloud();
    }
    _result.timer.start();
    return true;
}

void Qv_Tarvik_ImageMatcher::startResultWorker()
{
    // Weighed under the light as the folder holds it now; what the clouds found of an earlier
    // one follows when the picture comes.
    takeLight();
    _pictureLight = _lightTaken;
    QMutexLocker scaledLock(&_view.mutex);
    if (!_view.scaled || _view.scaled->getSampleType() == 0 || _shown.channels > _view.scaled->getChannels())
        return;
    QMutexLocker resultLock(&_result.mutex);
    if (_result.worker) {
        _result.worker->requestCancel();
        _result.timer.start();
        return;
    }
    std::unique_ptr<Qv_ColorProfileIF> imageProfile(
        Qv_Tarvik_SetUpProfile::imageProfileOf(_imageParameter, _shown.cameraMatrixProfile.get()));
    std::unique_ptr<Qv_ColorProfileIF> workProfile(
        _imageParameter.useWorkProfile() ? openProfile(_imageParameter.workProfilePath()) : nullptr);
    std::unique_ptr<Qv_ColorProfileIF> outputProfile(
        _imageParameter.useOutputProfile() ? openProfile(_imageParameter.outputProfilePath()) : nullptr);
    // Drawn without a profile the set-up names (gone, replaced or cut short since it was
    // chosen), the picture would be another one: there is none, and the tab says why.
    const QString unusable =
        Qv_Tarvik_SetUpProfile::unusableProfile(_imageParameter, workProfile.get(), outputProfile.get());
    if (!unusable.isEmpty()) {
        ++_result.request;
        resultLock.unlock();
        scaledLock.unlock();
        takePictureProfile(unusable);
        return;
    }
    QWidget* place = _collection ? static_cast<QWidget*>(_collection.data()) : this;
    QScreen* screen = place->window()->windowHandle() ? place->window()->windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen ? screen->geometry() : QRect();
    std::unique_ptr<Qv_ColorProfileIF> monitorProfile(Qv_ColorProfileIF::createMonitorProfile(
        QPoint((geometry.left() + geometry.right()) / 2, (geometry.top() + geometry.bottom()) / 2)));
    const Qv_ColorProfileIF* monitor = monitorProfile ? monitorProfile.get() : _assumed->rgb();
    const Qv_ColorProfileIF* source = ownOrAssumedProfile();
    const QString spotFile = Qv_Tarvik_ApplicationPaths::spotListFilePath(_imageParameter.spotListName());
    const QString spotListPath =
        !spotFile.isEmpty() && QFileInfo::exists(spotFile) ? spotFile : Qv_Tarvik_ApplicationPaths::resourceSpotListPath();

    _result.worker =
        new Qv_Tarvik_ResultWorker(_view.scaled, _shown.colorSpace, _imageParameter, source, monitor,
                                   _spectralProfile.get(), imageProfile.get(), _shown.whiteBalance, workProfile.get(),
                                   outputProfile.get(), spotListPath, _result.showGamutWarning);
    if (_imageParameter.imageType() == Qv_Tarvik_ImageParameter::imageTypeSpectral)
        _result.worker->setLight(_light->spectrum(), _light->failure());
    const quint64 request = ++_result.request;
    const quint64 light = _pictureLight;
    const bool withMap = _result.showGamutWarning;
    auto* thread = new QThread;
    _result.thread = thread;
    _result.worker->moveToThread(thread);
    connect(thread, &QThread::started, _result.worker, &Qv_Tarvik_ResultWorker::makeResult);
    connect(_result.worker, &Qv_Tarvik_ResultWorker::finished, this, &Qv_Tarvik_ImageMatcher::catchResultWorkerFinished);
    connect(_result.worker, &Qv_Tarvik_ResultWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(_result.worker, &Qv_Tarvik_ResultWorker::progress, this, &Qv_Tarvik_ImageMatcher::catchResultWorkerProgress,
            Qt::QueuedConnection);
    connect(
        _result.worker, &Qv_Tarvik_ResultWorker::result, this,
        [this, request, withMap](QImage result, QImage map) {
            if (request == _result.request)
                _result.hasMap = withMap;
            catchResult(request, result, map);
        },
        Qt::QueuedConnection);
    connect(
        _result.worker, &Qv_Tarvik_ResultWorker::lightChecked, this,
        [this, request, light](QString failure) {
            if (request == _result.request)
                takePictureLight(failure, light);
        },
        Qt::QueuedConnection);
    connect(
        _result.worker, &Qv_Tarvik_ResultWorker::mixChecked, this,
        [this, request](QString failure) {
            if (request == _result.request)
                takePictureMix(failure);
        },
        Qt::QueuedConnection);
    // After a change of profiles the picture shows at once; its map follows with the result.
    connect(
        _result.worker, &Qv_Tarvik_ResultWorker::picture, this,
        [this, request](QImage result) { catchResult(request, result, QImage()); }, Qt::QueuedConnection);
    Qv_Tarvik_WorkerThreads::track(thread);
    thread->start(QThread::LowPriority);
    resultLock.unlock();
    scaledLock.unlock();
    takePictureProfile(QString());
}

void Qv_Tarvik_ImageMatcher::catchResultWorkerFinished()
{
    QMutexLocker lock(&_result.mutex);
    if (_result.worker && sender() == _result.worker) {
        if (_result.thread)
            _result.thread->wait();
        delete _result.worker;
        _result.worker = nullptr;
    }
}

void Qv_Tarvik_ImageMatcher::catchExportWorkerFinished()
{
    QString failure;
    bool ended = false;
    bool written = false;
    {
        QMutexLocker lock(&_export.mutex);
        if (_export.worker && sender() == _export.worker) {
            if (_export.thread)
                _export.thread->wait();
            written = _export.worker->succeeded();
            if (!written)
                failure = _export.worker->failure();
            delete _export.worker;
            _export.worker = nullptr;
            ended = true;
        }
    }
    if (!ended)
        return;
    _ui->pbnExport->setEnabled(hasImageToExport());
    const QString where = QDir::toNativeSeparators(_export.path);
    const QString said = written            ? tr("Exported to %1", "Where the export was written").arg(where)
                         : failure.isEmpty() ? tr("Export cancelled; %1 was not written.", "Export end").arg(where)
                                             : tr("Export failed; %1 was not written.", "Export end").arg(where);
    // Said under the image it was made of only; a failure is told by its warning wherever.
    if (_export.imagePath == _shown.path) {
        _ui->stxExported->setText(said);
        _ui->stxExported->setToolTip(said);
    }
    // An export that wrote nothing says why (a cancelled one has nothing to say).
    if (!failure.isEmpty())
        showWarning(failure);
}

void Qv_Tarvik_ImageMatcher::catchResultWorkerProgress(int percent)
{
    if (percent != _progressPercent) {
        _progressPercent = percent;
        emit progress(percent);
    }
}

void Qv_Tarvik_ImageMatcher::catchExportWorkerProgress(int percent)
{
    catchResultWorkerProgress(percent);
}

void Qv_Tarvik_ImageMatcher::catchResult(quint64 request, QImage result, QImage gamutWarningMap)
{
    // A result of a superseded request (a cancelled set-up among them) never shows.
    if (request != _result.request)
        return;
    _result.image = result;
    _result.map = gamutWarningMap;
    showResult();
    emit resultChanged();
}

void Qv_Tarvik_ImageMatcher::dragEnterEvent(QDragEnterEvent* event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Qv_Tarvik_ImageMatcher::dragMoveEvent(QDragMoveEvent* event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Qv_Tarvik_ImageMatcher::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void Qv_Tarvik_ImageMatcher::dropEvent(QDropEvent* event)
{
    // A web link leaves the tab as it was: its path would be empty, and the image it shows would
    // drop out of the collection when saved.
    const QList<QUrl> urls = localFiles(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    if (urls.size() == 1)
        setImagePath(urls.first().toLocalFile(), true);
    else
        emit dropped(urls);
    event->acceptProposedAction();
}

void Qv_Tarvik_ImageMatcher::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_fixed.listWidget && isVisible() && !_fixed.points.isEmpty()) {
        _fixed.listWidget->show();
        if (_collection)
            _collection->setWindowState(_collection->windowState() | Qt::WindowActive);
    }
}

void Qv_Tarvik_ImageMatcher::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (_fixed.listWidget)
        _fixed.listWidget->hide();
}

Qv_Tarvik_CollectionWindow* Qv_Tarvik_ImageMatcher::collection() const
{
    return _collection.data();
}
