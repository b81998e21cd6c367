#pragma once

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/collection/Qv_Tarvik_ImageMatcherProfiles.h"
#include "app/collection/Qv_Tarvik_ImageMatcherState.h"
#include "app/pipeline/Qv_Tarvik_FileReading.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/Image.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <QVector>
#include <QWidget>

#include <memory>

class QFileSystemWatcher;
class Qv_Tarvik_CollectionWindow;
class Qv_Tarvik_FixedDensiListWidget;
class TransferFunctionIF;

// The tab of one image in a collection window. It owns the image, its colour set-up, the
// visible region scaled for the screen, the converted result with its gamut-warning map, the
// Lab clouds and the fixed measuring points, and it runs the workers that load and convert the
// image in threads of their own. Loading and conversion are debounced by 100 ms timers: a
// burst of changes costs one load and one conversion, and a request while a worker of the
// same kind runs asks it to stop and tries again on the next timeout.
class Qv_Tarvik_ImageMatcher : public QWidget
{
    Q_OBJECT

public:
    static constexpr double cZoomFactorMin = 0.01;
    static constexpr double cZoomFactorMax = 8.0;
    // The pause that gathers a burst of paths given to a tab into one load.
    static constexpr int cLoadPauseMs = 100;

    explicit Qv_Tarvik_ImageMatcher(Qv_Tarvik_CollectionWindow* collection, QWidget* parent = nullptr,
                                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_ImageMatcher() override;

    bool setImagePath(const QString& path, bool isNewImage);
    // The tab's file was chosen in the Add, drop or opening numbered add (newAdd()), at place
    // among that add's files: the warning after it lists its failures with theirs, in that order.
    // A path given to the tab later belongs to no add.
    void setChosenIn(quint64 add, int place);
    // A number for a new add, never given before.
    static quint64 newAdd();
    const QString& imagePath() const { return _imagePath; }
    // The file the shown pixels came from; empty while no image is shown.
    const QString& shownImagePath() const { return _shown.path; }
    bool isNewImage() const { return _isNewImage; }
    void clearIsNewImage() { _isNewImage = false; }
    void setCollection(Qv_Tarvik_CollectionWindow* collection);
    Qv_Tarvik_CollectionWindow* collection() const;
    void setImageParameter(const Qv_Tarvik_ImageParameter& parameter, bool cancelOnly);
    const Qv_Tarvik_ImageParameter& imageParameter() const { return _imageParameter; }
    // The file's own profile, embedded or declared (embeddedProfileOrigin() says which).
    const Qv_ColorProfileIF* embeddedProfile() const { return _shown.embeddedProfile; }
    Qv_Tarvik_FileProfile::Origin embeddedProfileOrigin() const { return _shown.embeddedProfileOrigin; }
    // A raw's profile made from its camera's standard matrix; null for other images and where
    // the camera's matrix is not known.
    const Qv_ColorProfileIF* cameraMatrixProfile() const { return _shown.cameraMatrixProfile.get(); }
    const TransferFunctionIF* transferFunction() const;
    // The light file of a spectral set-up as the picture is weighed under it: the readouts of
    // this tab's pixels weigh under it too, never under a reading of their own.
    const std::shared_ptr<Qv_Tarvik_SpectralPixel::HeldLight>& heldLight() const { return _light; }
    // The defaults of the Preferences that the picture of a file naming no colour space is drawn
    // through: the readouts of this tab's pixels read through them too, never through others.
    const std::shared_ptr<const Qv_Tarvik_AssumedProfiles>& assumedProfiles() const { return _assumed; }
    // Takes the Preferences' defaults as they are now, where they changed since they were
    // taken, and draws the picture, its clouds and its readouts through them; true where they
    // changed.
    bool followAssumedProfiles();
    int progressPercent() const { return _progressPercent; }
    // The tab shows no image because the file it was given cannot be shown: the collection
    // refused it, or it could not be read. A file that does not exist is not refused.
    bool isRefused() const { return _refused; }
    const QImage& resultImage() const { return _result.image; }
    const QImage& gamutWarningMap() const { return _result.map; }
    const QList<Qv_ColorimetryIF::LabColor>& resultCloud() const { return _clouds.result; }
    const QList<Qv_ColorimetryIF::LabColor>& imageCloud() const { return _clouds.image; }
    // Why the light file of a spectral set-up cannot be weighed under, as its picture or its
    // clouds last found; empty when it can or none is named. The tab then shows neither.
    const QString& lightFailure() const { return _lightFailure; }
    // Why the picture cannot be drawn through the working space or the output profile of the
    // set-up, as the last picture found, naming the file; empty when they open. The tab then
    // shows no picture but this, and no result cloud.
    const QString& profileFailure() const { return _profileFailure; }
    // Why the picture shows no spot mix (no channel to mix, the spot list unreadable or lacking
    // a spot a channel names, a mix that failed), as the last picture found; empty where it
    // shows one or mixes none. The tab then shows no picture but this.
    const QString& mixFailure() const { return _mixFailure; }
    void clearImageLoading();

    // What the shown image was accepted as.
    int imageChannels() const { return _shown.channels; }
    Qv_ColorProfileIF::eColorSpace imageColorSpace() const { return _shown.colorSpace; }
    QSize shownImageSize() const;
    // The shown image's channel names where its file gives them (a PDF's separations).
    QStringList channelNames() const;
    double zoomFactor() const { return _view.zoom; }
    bool isZoomFullSize() const { return _view.fullSize; }
    QPointF zoomCenter() const { return _view.center; }
    QRectF visibleRect() const;
    QSize scaledImageSize() const;
    const QVector<double>& whiteBalance() const { return _shown.whiteBalance; }
    bool showGamutWarning() const { return _result.showGamutWarning; }
    // True from the moment a new path is set until its load has ended: while the load waits to
    // start, while its worker exists, and while its loaded image waits for the collection's
    // kind. The others: while a result or export worker exists.
    bool isLoading() const;
    // The loaded image waits for a file chosen before it to fix the collection's kind.
    bool hasWaitingImage() const;
    // The collection has decided: the waiting image is taken in (or refused) as if its load had
    // just ended. Nothing happens when none waits; one a later load replaced is dropped.
    void takeWaitingImage();
    bool isComputing() const;
    bool isExporting() const;
    Qv_Tarvik_FixedDensiListWidget* fixedDensiListWidget() const { return _fixed.listWidget; }

    // View (zoom, visible region, readout, result display).
    QPointF pixmapPosFromRelPos(const QPointF& relPos) const;
    // The pixel of a picture of the given size that a kept measuring point stands on, the one
    // that covers the point's place: the readout, the list and the marker of a point all take
    // their pixel from here. (0, 0) for no picture.
    static QPoint pixelOfPoint(const QPointF& relPos, const QSize& size);
    QPoint imagePosFromViewerPos(const QPoint& viewerPos) const;
    QVector<double> rawPixelAtImagePos(const QPoint& imagePos) const;
    void updateZoomButtons();
    void updateZoomPercent();
    void clampZoomCenter();
    void scaleRawImage();
    void autoWhiteBalance();
    void updateProfileInfo();
    void showResult();

    // Fixed measuring points, clouds, gamut warning.
    const QList<QPointF>& fixedDensiPts() const { return _fixed.points; }
    void setFixedDensiPts(const QList<QPointF>& points);
    void addFixedDensiPt(const QPointF& relPos);
    void removeFixedDensiPt(int index);
    void calculateRawCloud();
    void calculateImageCloud();
    void calculateResultCloud();
    void setShowGamutWarning(bool show);
    void updateGamutWarning();

    static void applyGamutWarningMap(const QImage& map, QImage& image, const unsigned& colour);

public slots:
    void cancelWorker();
    void startImageLoading();
    void catchImageLoaded(bool success);
    void catchImageLoadFailed(const QString& reason);
    void catchLoadImageProgress(double fraction);
    void catchLoadImageWorkerFinished();

    void startResultWorker();
    void catchResultWorkerFinished();
    void catchResultWorkerProgress(int percent);
    void catchResult(quint64 request, QImage result, QImage gamutWarningMap);
    void catchExportWorkerFinished();
    void catchExportWorkerProgress(int percent);

    bool setZoomFactor(double zoomFactor);
    bool setZoomToFullSize();
    void catchEditedZoomPercent();
    void catchClickedZoomIn();
    void catchClickedZoomOut();
    void catchClickedZoomFull();
    void catchClickedZoom100();
    void catchMousePosImageViewer(const QPoint& mousePos);
    void catchPressedImageViewer(const QPoint& pressedPos, Qt::KeyboardModifiers modifiers);
    void catchTrackedImageViewer(const QPoint& mouseDiff);
    void setResultImage(const QImage& result, const QImage& gamutWarningMap);

    void catchActiveFixedDensiParent(QWidget* parent);
    void catchFixedDensiCustomLabEdited(int index, double L, double a, double b);
    void catchFixedDensiCustomDeltaE(double deltaE);
    void catchFixedDensiOutputDeltaE(double deltaE);
    void catchFixedDensiWorkDeltaE(double deltaE);
    void catchFixedDensiPixel(QPoint imagePos, int orgSpace, QVector<double> orgPixel, Qv_ColorimetryIF::LabColor orgLab,
                              int workSpace, Qv_ColorimetryIF::rgbColor wrkRGB, Qv_ColorimetryIF::LabColor wrkLab,
                              int outSpace, QVector<double> outPixel, Qv_ColorimetryIF::LabColor outLab);
    void catchClickedExport();
    void startExportWorker(const QString& exportImagePath);
    void catchClickedCreateProfile();
    void catchEditedImagePath();
    void catchChooseImagePath();
    void catchMonitorProfileChanged();
    // Looks whether the light file of a spectral set-up changed on disk since the picture was
    // weighed under it (deleted, rewritten, replaced, made unreadable, put back): where it did,
    // the picture is drawn again under the light as it is now, and its clouds and readouts
    // follow it. The tab's watch of the file and its folder calls it, and so do a move of the
    // pointer over the picture, the window coming to the front and the set-up left with OK.
    void recheckLight();

signals:
    void dropped(QList<QUrl> urls);
    void imageLoaded();
    void resultChanged();
    void imagePixel(QPoint imagePos, int colorSpace, QVector<double> rawPixel, QVector<double> whiteBalance);
    // The picture found a file its set-up names changed on disk (the light file of a spectral
    // set-up, a working-space or output profile: gone, cut short, back again): a readout of this
    // tab's pixels reads again, so that none shows a value of a picture that is no longer drawn.
    void pictureFilesChanged();
    void progress(int percent);
    // A load of this tab failed, or its image was refused; the warning says why.
    void imageLoadFailed(const QString& path, const QString& reason);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Form;

    void setupForm();
    void connectCollection();
    void disconnectCollection();
    QSize frameCapacity() const;
    // Fits the picture to its frame again in fit mode, else shows what the frame now has room for
    // at the chosen zoom; nothing when the frame kept the size the picture was scaled for.
    void followFrame();
    double viewerDevicePixelRatio() const;
    static void showWarning(const QString& text);
    // Adds a failed load to the one warning window, which lists the failures of the add the file
    // was chosen in (one of another add starts a new list), with their files and reasons, in the
    // order the files were chosen.
    static void showLoadFailure(const QString& path, const QString& reason, quint64 add, int place);
    // details, when not empty, go into the window's scrolled details area.
    static void presentWarning(const QString& text, const QString& details);
    // Reports the failure of the load of path; when the tab still asks for that file, the path
    // goes back to the file of the shown image, so that nothing names a picture it does not show.
    void failLoad(const QString& path, const QString& reason);
    // The profile the shown image is drawn through and why, as the profile line names it.
    QString profileInUseText() const;
    // The profiles the tab offers its image beside the file's own, with setUp as the set-up's
    // image profile (and spectral as what spectra are weighted into).
    Qv_Tarvik_FileReading::Offered offered(const Qv_ColorProfileIF* setUp, const Qv_ColorProfileIF* spectral) const;
    // The file's own profile, or the one taken for it where it gives none (the tab's workers read
    // through the set-up's instead where it has one).
    const Qv_ColorProfileIF* ownOrAssumedProfile() const;
    // The index of the readout model that sent the signal being handled, or -1.
    int fixedDensiIndexOfSender() const;
    // Stops the tab's workers and waits for their threads, so that none outlives what it uses.
    void joinWorkers();
    // The shown image's pixels (none when no image is shown); _shown.mutex must be held.
    const RawImage& shownPixels() const;
    // Whether the shown pixels can be exported; _shown.mutex must be held outside the GUI thread.
    bool hasImageToExport() const;
    // Whether an export now writes CIELab without a profile (no output profile active, no RGB
    // working space).
    bool exportWritesLab() const;

    Form* _ui;
    QPointer<Qv_Tarvik_CollectionWindow> _collection;
    std::shared_ptr<const Qv_Tarvik_AssumedProfiles> _assumed = std::make_shared<const Qv_Tarvik_AssumedProfiles>();
    Qv_Tarvik_ImageMatcherProfiles::LazyProfile _defaultLabProfile;
    Qv_Tarvik_ImageMatcherProfiles::LazyProfile _spectralProfile;
    // The file asked for; it differs from the shown one while its load runs or after it failed.
    QString _imagePath;
    bool _isNewImage = false;
    // The add the file asked for was chosen in (0: none) and its place among that add's files.
    quint64 _chosenIn = 0;
    int _chosenPlace = 0;
    // Set while a new image announces itself: its clouds are worked out once its first
    // picture is under way.
    bool _cloudsPending = false;
    // Refused by the collection or unreadable, with no image shown.
    bool _refused = false;
    QString _lightFailure;
    // Keeps what the picture or the clouds found of the light file, and says it in the tab.
    void setLightFailure(const QString& failure);
    // What a picture weighed under the light held as `light` found of it: where that is not
    // what the clouds were worked out under, the clouds and the fixed points are worked out
    // again under the light as it is now, and a picture behind it is drawn again.
    void takePictureLight(const QString& failure, quint64 light);
    // The light file of a spectral set-up as the folder holds it, held as the readouts hold it:
    // the picture and the clouds are weighed under it, never under a file read apart.
    // Shared with the readouts of this tab's pixels (heldLight()).
    std::shared_ptr<Qv_Tarvik_SpectralPixel::HeldLight> _light = std::make_shared<Qv_Tarvik_SpectralPixel::HeldLight>();
    // The light's changes() when it was last taken; a file read again to the same content is no
    // new light.
    quint64 _lightSeen = 0;
    // Counts the lights held, one more each time what is held changed; and which of them the
    // last picture and the clouds were weighed under.
    quint64 _lightTaken = 0;
    quint64 _pictureLight = 0;
    quint64 _cloudsLight = 0;
    // Watches the illuminants folder and the light file while a spectral set-up names one.
    QFileSystemWatcher* _lightWatch = nullptr;
    // Takes the set-up's light as the folder holds it now; true where it differs from the last
    // one taken.
    bool takeLight();
    // Points the watch at the folder and the file of the light held; none without one.
    void watchLight();
    QString _profileFailure;
    // What a picture found of the set-up's working-space and output profiles: where one does
    // not open, the picture goes and the tab says why; the result cloud and the readouts follow.
    void takePictureProfile(const QString& failure);
    QString _mixFailure;
    // What a picture found of its spot mix: where none can be made, the tab says why in the
    // picture's place.
    void takePictureMix(const QString& failure);
    // What the picture's place says while it shows none: the first of the profile's, the
    // light's and the mix's reasons.
    QString noPictureReason() const;
    // The readouts of this tab's pixels read again after a file of the set-up changed.
    void recheckReadouts();
    // The frame capacity the visible region was last scaled for.
    QSize _scaledFrame;
    Qv_Tarvik_ImageParameter _imageParameter;
    int _progressPercent = 0;
    Qv_Tarvik_ImageMatcherState::Loading _loading;
    Qv_Tarvik_ImageMatcherState::Shown _shown;
    Qv_Tarvik_ImageMatcherState::View _view;
    Qv_Tarvik_ImageMatcherState::Result _result;
    Qv_Tarvik_ImageMatcherState::Clouds _clouds;
    Qv_Tarvik_ImageMatcherState::FixedPoints _fixed;
    Qv_Tarvik_ImageMatcherState::Export _export;
};
