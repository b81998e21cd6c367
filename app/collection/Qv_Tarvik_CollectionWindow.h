#pragma once

#include "app/collection/Qv_Tarvik_ImageKindNames.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/pipeline/Qv_Tarvik_FileProfile.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QList>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QTabWidget>
#include <QUrl>
#include <QImage>
#include <QVector>

#include <memory>

class QAction;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class Qv_ColorProfileIF;
class ProfileViewWidget;
class Qv_Tarvik_CurveEditor;
class Qv_Tarvik_DensitometerWidget;
class Qv_Tarvik_ElidedLabel;
class Qv_Tarvik_ImageMatcher;
class TransferFunctionIF;

// The tab bar of a collection window: it accepts files dropped on it.
class Qv_Tarvik_TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_TabWidget(QWidget* parent = nullptr);

signals:
    void dropped(QList<QUrl> urls);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A collection window: one image tab per image file, the collection's own image parameter
// record with the synchronisation flag, the readout of the pixel under the cursor and the
// progress of the current tab's work. The first image the collection accepts fixes its channel
// count and colour space; later images must match them.
class Qv_Tarvik_CollectionWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_CollectionWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_CollectionWindow() override;

    // The window's entry for the Window menus: checkable, checked while the window is active,
    // its text following the window title; triggering it brings the window to the front.
    QAction* windowMenuAction() const { return _windowMenuAction; }

    int imageIndex() const;
    QStringList imagePathList() const;
    QList<Qv_Tarvik_ImageParameter> imageParameterList() const;
    const Qv_Tarvik_ImageParameter& imageParameter() const { return _collectionParameter; }
    QList<QList<QPointF> > fixedDensiPtsList() const;
    bool wantSyncParameter() const { return _wantSyncParameter; }
    bool showGamutWarning() const { return _showGamutWarning; }

    void setWantSyncParameter(bool want);
    void setImageParameter(const Qv_Tarvik_ImageParameter& parameter);
    void setImagePathList(const QStringList& paths);
    void setImageParameterList(const QList<Qv_Tarvik_ImageParameter>& parameters);
    void setFixedDensiPtsList(const QList<QList<QPointF> >& points);
    void setImageIndex(int index);
    void setShowGamutWarning(bool show);
    void updateGamutWarning();

    // Whether an image of n channels in colour space s, whose values come from source, may join
    // the collection; the first one fixes the collection and may set its image type and default
    // image profile. A camera raw names its camera (maker and model), whose profile it then opens
    // through. Camera raws and pictures are read through different kinds of profile, so they never
    // share a collection; measurement charts and PDF documents are pictures of their values. A
    // collection whose tabs show no image any more takes an image of another kind afresh. Where
    // the image is refused, *refusal (when given) says what it is and what the collection holds.
    bool requestImageType(int channels, Qv_ColorProfileIF::eColorSpace colorSpace, bool hasEmbeddedProfile,
                          Qv_Tarvik_ImageKindNames::Source source, const QString& camera = QString(),
                          QString* refusal = nullptr);
    // The same for a camera raw (isRaw) or a picture file.
    bool requestImageType(int channels, Qv_ColorProfileIF::eColorSpace colorSpace, bool hasEmbeddedProfile,
                          bool isRaw, const QString& camera = QString(), QString* refusal = nullptr)
    {
        return requestImageType(channels, colorSpace, hasEmbeddedProfile,
                                isRaw ? Qv_Tarvik_ImageKindNames::Source::CameraRaw
                                      : Qv_Tarvik_ImageKindNames::Source::Picture,
                                camera, refusal);
    }
    // Reads and parses, in a thread of the pool, the camera profile requestImageType() is about
    // to give the camera raw at rawPath, while the raw decodes (its first part runs on one
    // core), so that its first picture finds the profile parsed. Only a warm-up: the profile
    // is opened again where it is used, and a raw that turns out otherwise costs one reading.
    void readCameraProfileAhead(const QString& rawPath) const;
    // Whether the loaded image of tab may come in now: the collection's kind is fixed, or no file
    // chosen before it still loads. When several files are added at once, the first one chosen
    // that can be shown fixes the kind, whatever order their loads end in; the others wait.
    bool mayTakeImage(const Qv_Tarvik_ImageMatcher* tab) const;
    // The image of tab came in, was refused or could not be loaded: it holds up no file chosen
    // after it, and the images that waited for it are taken in as the kind now allows.
    void leaveKindLine(Qv_Tarvik_ImageMatcher* tab);
    int collectionChannels() const { return _collectionChannels; }
    Qv_ColorProfileIF::eColorSpace collectionColorSpace() const { return _collectionColorSpace; }

    Qv_Tarvik_TabWidget* tabWidget() const { return _tabImages; }
    Qv_Tarvik_ImageMatcher* imageTab(int index) const;
    // The collection file the window was opened from or last saved to; empty for none.
    const QString& collectionFilePath() const { return _collectionFilePath; }
    void setCollectionFilePath(const QString& path) { _collectionFilePath = path; }
    // The tab at index when the collection keeps it, else null.
    Qv_Tarvik_ImageMatcher* storedTab(int index) const;
    Qv_Tarvik_Densitometer& densitometer() { return _densitometer; }
    // Takes the Preferences' defaults for files that name no colour space as they are now: every
    // tab draws through them, and the readout and the image-profile panel read the current tab's.
    void followAssumedProfiles();
    const QList<Qv_ColorimetryIF::LabColor>& imageCloud() const { return _imageCloud; }
    const QList<Qv_ColorimetryIF::LabColor>& resultCloud() const { return _resultCloud; }
    void setImageClouds(const QList<Qv_ColorimetryIF::LabColor>& imageCloud,
                        const QList<Qv_ColorimetryIF::LabColor>& resultCloud);
    void setTransferCurve(const TransferFunctionIF* transferFunction);
    void updateCloudView();

    // The colour-management column: refreshes from the collection parameter.
    void updateImageParameter();
    void updateImageProfile();
    void updateWorkProfile();
    void updateWorkRenderIntent();
    void updateOutputProfile();
    void updateOutputRenderIntent();
    void updateMonitorProfile();
    void updateMonitorRenderIntent();
    void updateProfileView();

    // Called from a receiver of isClosing(): the close is refused and the window stays open.
    void keepOpen() { _keepOpen = true; }

public slots:
    void setWindowTitle(const QString& title);
    void bringToFront();
    void catchActiveFixedDensiParent(QWidget* parent);
    void catchAddTab(const QString& imagePath = QString(), bool isNewImage = false);
    void catchClickedAdd();
    void catchClickedDelete();
    void catchNextTab();
    void catchPrevTab();
    void catchMoveTabRight();
    void catchMoveTabLeft();
    void catchCurrentTabHasChanged(int tabIndex);
    void catchImagesDropped(const QList<QUrl>& urlList);
    void updateTabButtonsEnabled();
    void catchClickedCancel();
    void catchClickedAllImages(bool checked);
    void catchImageLoaded();
    void catchResultChanged();
    void catchImagePixel(const QPoint& imagePos, int colorSpace, const QVector<double>& rawPixel,
                         const QVector<double>& rgbFactor);
    void catchPictureFilesChanged();
    void catchProgress(int percent);

    void catchChooseImageProfile();
    void catchChooseWorkProfile();
    void catchChooseOutputProfile();
    void catchChooseMonitorProfile();
    void catchChangedImageProfile();
    void catchChangedWorkProfile();
    void catchChangedOutputProfile();
    void catchChangedMonitorProfile();
    void catchClickedUseWorkProfile(bool useIt);
    void catchClickedUseOutputProfile(bool useIt);
    void catchChangedWorkRendering(int index);
    void catchChangedOutputRendering(int index);
    void catchChangedMonitorRendering(int index);
    void catchClickedAddHotfolder();
    void catchMonitorProfileChanged();

signals:
    void isClosing(Qv_Tarvik_CollectionWindow* win);
    // The user changed the collection's set-up: an edit in the colour-management column, a
    // set-up dialog left with OK, or the synchronisation switched. A dialog's previews are not
    // changes until it is left with OK.
    void setupChanged();
    void addHotfolder(const QString& path, const Qv_Tarvik_ImageParameter& imageParameter);
    void activeFixedDensiParent(QWidget* parent);
    void viewClouds(const QList<Qv_ColorimetryIF::LabColor>& original,
                    const QList<Qv_ColorimetryIF::LabColor>& mapped);
    void viewProfiles(const Qv_ColorProfileIF* imageProfile, int imageRenderIntent,
                      const Qv_ColorProfileIF* workProfile, int workRenderIntent,
                      const Qv_ColorProfileIF* outputProfile, int outputRenderIntent,
                      const Qv_ColorProfileIF* monitorProfile, int monitorRenderIntent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _collectionFilePath;
    // The result images and gamut-warning maps the tabs showed when a set-up dialog opened.
    struct KeptResults
    {
        QList<QImage> results;
        QList<QImage> maps;
    };

    KeptResults keepResults() const;
    void restoreAfterCancel(const KeptResults& kept);
    // Every edit of the collection parameter ends here: the profile view, the readout, and
    // the tabs the parameter reaches (all with synchronisation on, else the current one).
    void pushParameter(bool cancelOnly);
    QPoint screenCentre() const;
    void setupForm();
    void followTab(Qv_Tarvik_ImageMatcher* tab);
    Qv_Tarvik_ImageMatcher* senderTab() const;
    Qv_Tarvik_ImageMatcher* currentTab() const;

    QAction* _windowMenuAction = nullptr;
    Qv_Tarvik_Densitometer _densitometer;
    QString _defaultLabProfilePath;
    QString _defaultRgbProfilePath;
    QString _defaultCmykProfilePath;
    bool _useQvProfilesOnly = false;
    bool _wantSyncParameter = true;
    int _tabCounter = 0;
    // Adds the images that still fit into the collection and says how many did not.
    void addImages(const QStringList& paths, bool isNewImage);
    // Inserts a tab for the image at the given place without making it current; the file was
    // chosen in the numbered add at place (Qv_Tarvik_ImageMatcher::setChosenIn; 0: in none).
    bool insertImageTab(const QString& imagePath, bool isNewImage, int at, quint64 add = 0, int place = 0);
    void showProgress(int percent);
    void reportImagesLeftOut(int count);
    // After a tab has gone: whether a tab still shows an image.
    void noteTabGone();
    bool showsAnImage() const;
    // No image has fixed the collection's kind yet, or the last one has left.
    bool kindIsOpen() const { return _collectionChannels == 0 || _lastImageLeft; }
    // Takes in the waiting images the kind now allows, in the order their files were chosen.
    void takeWaitingImages();
    // The tabs added while the kind was open whose loads have not yet ended, in the order their
    // files were chosen.
    QList<QPointer<Qv_Tarvik_ImageMatcher>> _kindLine;
    bool _takingWaitingImages = false;
    int _collectionChannels = 0;
    // The camera of the raw that fixed the collection; empty for other images.
    QString _rawCamera;
    // Where the values of the image that fixed the collection came from: camera raws or
    // pictures; meaningful while _collectionChannels is set.
    Qv_Tarvik_ImageKindNames::Source _collectionSource = Qv_Tarvik_ImageKindNames::Source::Picture;
    // The tab of the collection's last shown image has gone: the next image may be of another kind.
    bool _lastImageLeft = false;
    Qv_ColorProfileIF::eColorSpace _collectionColorSpace = Qv_ColorProfileIF::csNone;
    Qv_ColorProfileIF* _embeddedProfile = nullptr;
    Qv_Tarvik_FileProfile::Origin _embeddedProfileOrigin = Qv_Tarvik_FileProfile::Origin::None;
    // The current tab's raw's profile made from its camera's standard matrix; null for none.
    std::unique_ptr<Qv_ColorProfileIF> _cameraMatrixProfile;
    // The colour space of the current tab's image; none while it shows none.
    Qv_ColorProfileIF::eColorSpace _shownColorSpace = Qv_ColorProfileIF::csNone;
    Qv_Tarvik_ImageParameter _collectionParameter;
    QList<Qv_ColorimetryIF::LabColor> _imageCloud;
    QList<Qv_ColorimetryIF::LabColor> _resultCloud;
    bool _showGamutWarning = false;
    bool _keepOpen = false;
    int _screenNumber = -1;

    // Widgets of the form; they belong to the window's widget tree.
    Qv_Tarvik_TabWidget* _tabImages = nullptr;
    QPushButton* _pbnPrev = nullptr;
    QPushButton* _pbnAdd = nullptr;
    QPushButton* _pbnMoveLeft = nullptr;
    QPushButton* _pbnMoveRight = nullptr;
    QPushButton* _pbnDelete = nullptr;
    QPushButton* _pbnNext = nullptr;
    QCheckBox* _chbWantSyncParam = nullptr;
    QGroupBox* _grpImageProfile = nullptr;
    Qv_Tarvik_ElidedLabel* _lblImageProfile = nullptr;
    QLabel* _lblCameraProfileNote = nullptr;
    QPushButton* _pbnImageProfile = nullptr;
    Qv_Tarvik_ElidedLabel* _lblWorkProfile = nullptr;
    QPushButton* _pbnWorkProfile = nullptr;
    QComboBox* _cbbWorkRendering = nullptr;
    QCheckBox* _chbUseWorkProfile = nullptr;
    Qv_Tarvik_ElidedLabel* _lblOutputProfile = nullptr;
    QPushButton* _pbnOutputProfile = nullptr;
    QComboBox* _cbbOutputRendering = nullptr;
    QCheckBox* _chbUseOutputProfile = nullptr;
    Qv_Tarvik_ElidedLabel* _lblMonitorProfile = nullptr;
    QPushButton* _pbnMonitorProfile = nullptr;
    QComboBox* _cbbMonitorRendering = nullptr;
    QPushButton* _pbnAddHotfolder = nullptr;
    Qv_Tarvik_DensitometerWidget* _wgtDensitometer = nullptr;
    QWidget* _grpProfileView = nullptr;
    ProfileViewWidget* _profileView = nullptr;
    QWidget* _grpTransferCurve = nullptr;
    Qv_Tarvik_CurveEditor* _wgtCurveViewer = nullptr;
    QProgressBar* _prbProgress = nullptr;
    QPushButton* _pbnCancel = nullptr;
};
