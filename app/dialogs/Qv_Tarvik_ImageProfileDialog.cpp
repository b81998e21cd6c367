/*
 * Lets the user choose how an image's colours are read: an image type, a profile from a combo box
 * (for camera types also from a popup menu grouped by camera model), a colour temperature for DCP
 * profiles, and an observer and illuminant for spectral images, with a plot of that light. Each
 * user change updates the member state and emits signalChanged, and the caller reads the results
 * through the image*() getters. _isFilling silences the combo slots while their lists are rebuilt.
 * updateFromImageType is the central refresh and rebuilds every list from the checked type and the
 * stored choices.
 */
#include "app/dialogs/Qv_Tarvik_ImageProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_ScreenFit.h"
#include "ui_Qv_Tarvik_ImageProfileDialog.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/dialogs/Qv_Tarvik_CurveEditorLauncher.h"
#include "app/dialogs/Qv_Tarvik_ProfileEntries.h"
#include "app/dialogs/Qv_Tarvik_ProfileKinds.h"
#include "app/dialogs/Qv_Tarvik_ProfilePrivateDataDialog.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "colour/maths/spectral/SpectralRefinement.h"
#include "colour/maths/spectral/StandardTables.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"

#include <QActionGroup>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
using P = Qv_Tarvik_ImageParameter;
using CS = Qv_ColorProfileIF;

std::unique_ptr<Qv_ColorProfileIF> openProfile(const QString& path)
{
    // An empty path gives null without calling createProfile; the caller owns what is returned.
    return std::unique_ptr<Qv_ColorProfileIF>(path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path));
}

const ILLUM_COEFFS& illuminantTable(int id)
{
    // Any id not listed, including an unknown one, falls back to the D65 table.
    switch (id) {
    case Qv_ColorimetryIF::illuminantD50: return IlluminantD50;
    case Qv_ColorimetryIF::illuminantA: return IlluminantA;
    case Qv_ColorimetryIF::illuminantF2: return IlluminantF2;
    case Qv_ColorimetryIF::illuminantF11: return IlluminantF11;
    case Qv_ColorimetryIF::illuminantE: return IlluminantE;
    case Qv_ColorimetryIF::illuminantD55: return IlluminantD55;
    case Qv_ColorimetryIF::illuminantD75: return IlluminantD75;
    case Qv_ColorimetryIF::illuminantB: return IlluminantB;
    case Qv_ColorimetryIF::illuminantC: return IlluminantC;
    default: return IlluminantD65;
    }
}

QVector<double> samplesOf(const SPECTRUM& s)
{
    // Copies only the spectrum's counted samples, in order.
    const int n = spectrumSampleCount(s);
    QVector<double> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << s.values[i];
    return out;
}
} // namespace

Qv_Tarvik_ImageProfileDialog::Qv_Tarvik_ImageProfileDialog(
    bool& makerProfilesOnly, Qv_ColorProfileIF::eColorSpace imageColorSpace, eImageType imageType, double colorTemp,
    Qv_ColorimetryIF::eObserver observer, const QString& observerName, Qv_ColorimetryIF::eIlluminant illuminant,
    const QString& illuminantName, Qv_ColorWorldIF::eRenderingIntent illuRenderIntent, QByteArray& profileData,
    const QString& profilePath, const QString& camera, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , _ui(new Ui::Qv_Tarvik_ImageProfileDialog)
    , _imageColorSpace(imageColorSpace)
    , _makerProfilesOnly(makerProfilesOnly)
    , _colorTemp(colorTemp)
    , _observer(observer)
    , _observerName(observerName)
    , _illuminant(illuminant)
    , _illuminantName(illuminantName)
    , _illuRenderIntent(illuRenderIntent)
    , _profileData(profileData)
    , _profilePath(profilePath)
{
    _ui->setupUi(this);
    // The profile kinds offered are chosen from the radio buttons, so kind() follows whichever
    // button is checked.
    _kindChoices = ProfileKind::choices(ProfileKind::imageDialog, *this);
    _ui->cbbIlluRendering->hide();
    _ui->stxIlluminantProblem->installEventFilter(this);
    connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Plots the given illuminant before anything else reads the spectrum state.
    updateIlluminantSpectrum();

    switch (int(imageType)) {
    case P::imageTypeICCInput: _ui->rdbICCInput->setChecked(true); break;
    case P::imageTypeDCP: _ui->rdbDCP->setChecked(true); break;
    case P::imageTypeRGBSpace: _ui->rdbRGBSpace->setChecked(true); break;
    case P::imageTypeCMYK: _ui->rdbCMYK->setChecked(true); break;
    case P::imageTypeMultiCh: _ui->rdbMultiCh->setChecked(true); break;
    case P::imageTypeLabSpace: _ui->rdbLabSpace->setChecked(true); break;
    case P::imageTypeSpectral: _ui->rdbSpectral->setChecked(true); break;
    case P::imageTypeDCPMono: _ui->rdbDCPMono->setChecked(true); break;
    default: _ui->rdbDefault->setChecked(true); break;
    }
    // kind() depends on the checked button, so the camera's own profile can be looked up only
    // after the switch; it is used only when no profile was given.
    if (const ProfileKind* k = kind(); k && k->isCamera && profilePath.isEmpty())
        _cameraProfilePath = Qv_ColorProfileDCPIF::dcpProfileForCamera(camera, k->spaces);

    using Self = Qv_Tarvik_ImageProfileDialog;
    for (QRadioButton* r : {_ui->rdbDefault, _ui->rdbDCP, _ui->rdbDCPMono, _ui->rdbICCInput, _ui->rdbRGBSpace,
                            _ui->rdbCMYK, _ui->rdbMultiCh, _ui->rdbSpectral, _ui->rdbLabSpace})
        connect(r, &QRadioButton::clicked, this, &Self::catchClickedImageType);
    connect(&_colorTempTimer, &QTimer::timeout, this, &Self::catchTimeoutColorTemp);
    connect(_ui->hslColorTemp, &QSlider::sliderPressed, this, &Self::catchPressedColorTemp);
    connect(_ui->hslColorTemp, &QSlider::sliderMoved, this, &Self::catchMovedColorTemp);
    connect(_ui->hslColorTemp, &QSlider::sliderReleased, this, &Self::catchReleasedColorTemp);
    // The keyboard and the wheel move the slider without a press: its value is what follows.
    connect(_ui->hslColorTemp, &QSlider::valueChanged, this, &Self::catchMovedColorTemp);
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(_ui->cbbObserver, indexChanged, this, &Self::catchChangedObserver);
    connect(_ui->cbbIlluminant, indexChanged, this, &Self::catchChangedIlluminant);
    connect(_ui->cbbIlluRendering, indexChanged, this, &Self::catchChangedIlluRendering);
    connect(_ui->cbxUseQvProfilesOnly, &QCheckBox::clicked, this, &Self::catchClickedQvonly);
    connect(_ui->pbnEditProfile, &QPushButton::clicked, this, &Self::catchClickedEditProfile);
    connect(_ui->pbnPrivateData, &QPushButton::clicked, this, &Self::catchClickedPrivateData);
    connect(_ui->cbbProfile, indexChanged, this, &Self::catchChangedProfile);

    _colorTempTimer.setSingleShot(true);
    {
        // setRange may clamp the value; with signals blocked that clamp does not reach
        // catchMovedColorTemp.
        const QSignalBlocker quiet(_ui->hslColorTemp); // the given temperature is no change
        _ui->hslColorTemp->setRange(0, 1000);
        _ui->hslColorTemp->setTracking(true);
    }
    // Places the slider at the given temperature, also with signals blocked.
    updateColorTemp();

    // The enabled buttons depend on the checked type, so this follows the switch.
    updateRadioButtonsEnabled();
    _ui->cbxUseQvProfilesOnly->setChecked(_makerProfilesOnly);

    // Fills the lists only after the maker filter and the camera profile path are set, since both
    // steer the selection.
    updateFromImageType();
    updateEditDataEnabled();
    updatePrivateDataAvailable();

    // Deferred, so the combo's preselected profile is adopted once the dialog is up; see
    // catchInitEmptyProfile.
    QTimer::singleShot(100, this, &Self::catchInitEmptyProfile);
}

Qv_Tarvik_ImageProfileDialog::~Qv_Tarvik_ImageProfileDialog()
{
    _cameraMenus.clear();
    if (_dcpMenu) {
        // The button gives up the menu before the menu is deleted, so it never holds a deleted
        // menu.
        _ui->pbnProfile->setMenu(nullptr);
        delete _dcpMenu; // its action group and camera submenus go with it
        _dcpMenu = nullptr;
        _dcpActionGroup = nullptr;
    }
    _colorTempTimer.stop();
    // _ui goes last, after everything that still uses its widgets.
    delete _ui;
}

Qv_Tarvik_ImageProfileDialog::eImageType Qv_Tarvik_ImageProfileDialog::imageType() const
{
    // The first checked button in this order decides; with none checked the type is the default
    // one.
    if (_ui->rdbDCP->isChecked())
        return P::imageTypeDCP;
    if (_ui->rdbDCPMono->isChecked())
        return P::imageTypeDCPMono;
    if (_ui->rdbICCInput->isChecked())
        return P::imageTypeICCInput;
    if (_ui->rdbRGBSpace->isChecked())
        return P::imageTypeRGBSpace;
    if (_ui->rdbCMYK->isChecked())
        return P::imageTypeCMYK;
    if (_ui->rdbMultiCh->isChecked())
        return P::imageTypeMultiCh;
    if (_ui->rdbSpectral->isChecked())
        return P::imageTypeSpectral;
    if (_ui->rdbLabSpace->isChecked())
        return P::imageTypeLabSpace;
    return P::imageTypeDefault;
}

double Qv_Tarvik_ImageProfileDialog::imageColorTemp() const
{
    // 0 unless the DCP type is checked and the current path opens as a DCP profile.
    if (imageType() != P::imageTypeDCP)
        return 0.0;
    const std::unique_ptr<Qv_ColorProfileIF> profile = openProfile(_profilePath);
    if (!profile || !profile->isDCP())
        return 0.0;
    const QSlider* slider = _ui->hslColorTemp;
    const int span = slider->maximum() - slider->minimum();
    if (span <= 0)
        return 0.0;
    // Maps the slider linearly onto 2000 to 8000 K: value 250 of 0..1000 gives 2000 + 6000 * 0.25
    // = 3500 K.
    return 2000.0 + 6000.0 * double(slider->value() - slider->minimum()) / double(span);
}

Qv_ColorimetryIF::eObserver Qv_Tarvik_ImageProfileDialog::imageObserver() const
{
    // A type that is not spectral always reports the 1931 2° observer.
    if (imageType() != P::imageTypeSpectral)
        return Qv_ColorimetryIF::CIE_1931_2deg;
    bool ok = false;
    const int id = _ui->cbbObserver->currentData().toInt(&ok);
    // Data ids 0 to 2 pass through; any other, including an entry without data, becomes 3.
    return Qv_ColorimetryIF::eObserver(ok && id >= 0 && id <= 2 ? id : 3);
}

QString Qv_Tarvik_ImageProfileDialog::imageObserverName() const
{
    // Only an entry without data (one added by name) has a name to report; built-in entries give
    // an empty name.
    if (imageType() != P::imageTypeSpectral || _ui->cbbObserver->currentData().isValid())
        return QString();
    return _ui->cbbObserver->currentText();
}

Qv_ColorimetryIF::eIlluminant Qv_Tarvik_ImageProfileDialog::imageIlluminant() const
{
    if (imageType() != P::imageTypeSpectral)
        return Qv_ColorimetryIF::eIlluminant(0);
    bool ok = false;
    const int id = _ui->cbbIlluminant->currentData().toInt(&ok);
    // Data ids 1 to 40 pass through; anything else, including a light file entry without data,
    // becomes 0.
    return Qv_ColorimetryIF::eIlluminant(ok && id >= 1 && id <= 40 ? id : 0);
}

QString Qv_Tarvik_ImageProfileDialog::imageIlluminantName() const
{
    if (imageType() != P::imageTypeSpectral || _ui->cbbIlluminant->currentData().isValid())
        return QString();
    return _ui->cbbIlluminant->currentText();
}

Qv_ColorWorldIF::eRenderingIntent Qv_Tarvik_ImageProfileDialog::imageIlluRenderIntent() const
{
    return Qv_ColorWorldIF::eRenderingIntent(_illuRenderIntent);
}

QString Qv_Tarvik_ImageProfileDialog::imageProfilePath() const
{
    // Empty when no profile kind is checked, whatever path is stored.
    return kind() ? _profilePath : QString();
}

const ProfileKind* Qv_Tarvik_ImageProfileDialog::kind() const
{
    return ProfileKind::checked(_kindChoices);
}

void Qv_Tarvik_ImageProfileDialog::updateRadioButtonsEnabled()
{
    const int type = imageType();
    QList<QRadioButton*> enabled;
    if (_imageColorSpace == CS::csRGB) {
        // An RGB image whose DCP type is checked may keep only that type; otherwise the DCP button
        // is disabled.
        if (type == P::imageTypeDCP)
            enabled = {_ui->rdbDCP};
        else
            enabled = {_ui->rdbDefault, _ui->rdbICCInput, _ui->rdbRGBSpace};
    } else if (_imageColorSpace == CS::cs1CLR && type == P::imageTypeDCPMono) {
        enabled = {_ui->rdbDCPMono};
    } else if (_imageColorSpace == CS::csGRAY) {
        enabled = {_ui->rdbDefault};
    } else if (_imageColorSpace == CS::csLab) {
        enabled = {_ui->rdbLabSpace};
    } else if (_imageColorSpace == CS::csNAME) {
        enabled = {_ui->rdbSpectral};
    } else if (_imageColorSpace == CS::csCMYK || CS::colorChannelsFromSpace(_imageColorSpace) >= 4) {
        enabled = {_ui->rdbDefault, _ui->rdbCMYK, _ui->rdbMultiCh};
    } else {
        enabled = {_ui->rdbDefault};
    }
    for (QRadioButton* r : {_ui->rdbDefault, _ui->rdbDCP, _ui->rdbDCPMono, _ui->rdbICCInput, _ui->rdbRGBSpace,
                            _ui->rdbCMYK, _ui->rdbMultiCh, _ui->rdbSpectral, _ui->rdbLabSpace})
        r->setEnabled(enabled.contains(r));
}

void Qv_Tarvik_ImageProfileDialog::updateFromImageType()
{
    // Fills the observer and illuminant lists first, because the spectrum and the profile list
    // read the stored choices they restore.
    fillObserverComboBox();
    fillIlluminantComboBox();
    const int intentIndex = _ui->cbbIlluRendering->findData(_illuRenderIntent);
    if (intentIndex >= 0)
        _ui->cbbIlluRendering->setCurrentIndex(intentIndex);
    updateIlluminantSpectrum();
    updateProfileList();

    const int type = imageType();
    bool isDCP = false;
    bool isTwoIlluminant = false;
    if (type == P::imageTypeDCP || type == P::imageTypeDCPMono) {
        // The DCP-specific controls follow the profile currently in the combo, which may differ
        // from _profilePath until a slot adopts it.
        if (const std::unique_ptr<Qv_ColorProfileIF> profile = openProfile(_ui->cbbProfile->currentData().toString())) {
            isDCP = profile->isDCP();
            isTwoIlluminant = profile->isTwoIlluminant();
        }
    }
    const bool spectral = type == P::imageTypeSpectral;
    _ui->grpIlluminant->setEnabled(spectral);
    _ui->grpIlluminant->setVisible(spectral);
    _ui->grpProfile->setEnabled(type != P::imageTypeLabSpace && !spectral);
    _ui->grpProfile->setVisible(!spectral);
    // The temperature slider is shown for any DCP profile but can be used only with a
    // two-illuminant one.
    _ui->grpColorTemp->setEnabled(isTwoIlluminant);
    _ui->grpColorTemp->setVisible(!spectral && isDCP);
}

void Qv_Tarvik_ImageProfileDialog::updateProfileList()
{
    _dcpProfiles.clear();
    _iccProfileList.clear();
    // Camera kinds list DCP entries and the others ICC files; with no kind checked both lists stay
    // empty.
    if (const ProfileKind* k = kind()) {
        if (k->isCamera)
            _dcpProfiles = k->cameraProfiles(_imageColorSpace);
        else
            _iccProfileList = k->list(_profilePath, _imageColorSpace);
    }
    fillProfileComboBox();
}

void Qv_Tarvik_ImageProfileDialog::dropDcpMenu()
{
    _cameraMenus.clear();
    if (!_dcpMenu)
        return;
    // The button lets go of the menu at once, so a new menu can take its place in the same call.
    _ui->pbnProfile->setMenu(nullptr);
    // A menu action may be the one whose queued choice is being handled right now: the menu,
    // its actions and its camera submenus go together once that is done.
    _dcpMenu->deleteLater();
    _dcpMenu = nullptr;
    _dcpActionGroup = nullptr;
}

void Qv_Tarvik_ImageProfileDialog::fillProfileComboBox()
{
    // While this is set, catchChangedProfile only updates the button text, so clearing and
    // refilling do not change _profilePath.
    _isFilling = true;
    dropDcpMenu();
    _ui->cbbProfile->clear();

    const int type = imageType();
    bool separatorDue = false;
    bool hasDefault = false;
    if (type == P::imageTypeDCP || type == P::imageTypeDCPMono) {
        // The stacked widget shows the menu button for camera types and the plain combo box for
        // the others.
        _ui->stwProfile->setCurrentIndex(1);
        _dcpMenu = new QMenu(_ui->pbnProfile);
        _ui->pbnProfile->setMenu(_dcpMenu);
        _dcpActionGroup = new QActionGroup(_dcpMenu);
        _dcpActionGroup->setExclusive(true);

        if (type == P::imageTypeDCP) {
            // The user's stored default camera profile heads the list when it opens, followed by a
            // separator.
            const QString path = ProfileKind::of(ProfileKind::camera).storedDefault();
            if (const std::unique_ptr<Qv_ColorProfileIF> profile = openProfile(path)) {
                hasDefault = true;
                QAction* action = _dcpMenu->addAction(profile->description());
                action->setData(path);
                connect(action, &QAction::triggered, this, &Qv_Tarvik_ImageProfileDialog::catchProfileTriggered,
                        Qt::QueuedConnection);
                _ui->cbbProfile->addItem(profile->description(), profile->path());
                separatorDue = true;
            }
        }
        // The list read each profile once already: its camera and its maker come from there.
        for (const DcpProfileFolder::Entry& entry : qAsConst(_dcpProfiles)) {
            if (!_makerProfilesOnly || entry.makersOwn) {
                if (separatorDue) {
                    _dcpMenu->addSeparator();
                    _ui->cbbProfile->insertSeparator(_ui->cbbProfile->count());
                    separatorDue = false;
                }
                QMenu* menu = _dcpMenu;
                // One submenu per camera model, made on first use; entries without a model go into
                // the top menu.
                if (_cameraMenus.contains(entry.cameraModel)) {
                    menu = _cameraMenus.value(entry.cameraModel);
                } else if (!entry.cameraModel.isEmpty()) {
                    menu = _dcpMenu->addMenu(entry.cameraModel);
                    _cameraMenus.insert(entry.cameraModel, menu);
                }
                QAction* action = menu->addAction(entry.name);
                action->setData(entry.path);
                action->setCheckable(true);
                action->setChecked(entry.path == _profilePath);
                _dcpActionGroup->addAction(action);
                connect(action, &QAction::triggered, this, &Qv_Tarvik_ImageProfileDialog::catchProfileTriggered,
                        Qt::QueuedConnection);
            }
            // The combo gets every entry, even those the maker filter keeps out of the menu, so
            // the menu's paths can always be found in it.
            _ui->cbbProfile->addItem(entry.name, entry.path);
        }
        _ui->pbnProfile->setEnabled(_ui->cbbProfile->count() > 0);
        // Without a profile chosen, the one made for the raw's camera, else the user's default;
        // never merely the first listed, since each is made for one camera.
        if (_profilePath.isEmpty()) {
            const auto exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
            int index =
                _cameraProfilePath.isEmpty() ? -1 : _ui->cbbProfile->findData(_cameraProfilePath, Qt::UserRole, exact);
            if (index < 0 && hasDefault)
                index = 0;
            // An index of -1 leaves the combo without a selection when neither the camera profile
            // nor a default exists.
            _ui->cbbProfile->setCurrentIndex(index);
        }
    } else {
        _ui->stwProfile->setCurrentIndex(0);
        const CS::eColorSpace target =
            type == P::imageTypeCMYK && CS::isMultiChannelSpace(_imageColorSpace) ? CS::csCMYK : _imageColorSpace;
        // The default of the image's kind: the chosen one, and the shipped one when another was
        // chosen. A space without a kind of its own takes the program's defaults of that space.
        const ProfileKind* defaultKind = type == P::imageTypeMultiCh && CS::isMultiChannelSpace(_imageColorSpace)
                                             ? kind()
                                             : ProfileKind::shippedAs(ProfileKind::imageDialog, target);
        const QStringList defaults =
            defaultKind ? defaultKind->defaultPaths()
                 : QStringList{Qv_Tarvik_ApplicationPaths::defaultProfilePath(target, false),
                               Qv_Tarvik_ApplicationPaths::defaultProfilePath(target, true)};
        // The returned flag asks the profile entries to start with a separator.
        separatorDue = appendDefaultEntries(_ui->cbbProfile, defaults, CS::colorChannelsFromSpace(target));
        appendProfileEntries(_ui->cbbProfile, _iccProfileList, _makerProfilesOnly, separatorDue);
    }
    // Selects the stored path when listed; the button then shows the same text as the combo.
    selectProfileEntry(_ui->cbbProfile, _profilePath);
    _ui->pbnProfile->setText(_ui->cbbProfile->currentText());
    _isFilling = false;
}

void Qv_Tarvik_ImageProfileDialog::fillObserverComboBox()
{
    _isFilling = true;
    _ui->cbbObserver->clear();
    // Two built-in observers carry their ids as data.
    for (int id : {0, 1})
        _ui->cbbObserver->addItem(Qv_ColorimetryIF::observerName(Qv_ColorimetryIF::eObserver(id)), id);
    _ui->cbbObserver->setEnabled(_ui->cbbObserver->count() > 0);
    // Observer 3 means chosen by name, so it is looked up by its stored name; an observer found by
    // neither stays on the first entry, which the combo selects when it is filled.
    int index = _observer != 3 ? _ui->cbbObserver->findData(_observer) : -1;
    if (index < 0 && !_observerName.isEmpty())
        index = _ui->cbbObserver->findText(_observerName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        _ui->cbbObserver->setCurrentIndex(index);
    _isFilling = false;
}

void Qv_Tarvik_ImageProfileDialog::fillIlluminantComboBox()
{
    _isFilling = true;
    QComboBox* combo = _ui->cbbIlluminant;
    combo->clear();
    auto add = [combo](int id) {
        combo->addItem(Qv_ColorimetryIF::illuminantName(Qv_ColorimetryIF::eIlluminant(id)), id);
    };
    // Built-in lights carry their ids as data, in two groups split by separators; their order here
    // is the order shown.
    for (int id : {1, 17, 3, 18})
        add(id);
    combo->insertSeparator(combo->count());
    for (int id : {2, 19, 20, 16})
        add(id);
    combo->insertSeparator(combo->count());

    // The lights the work reads, by the same rule: files the user may not read are offered too,
    // and a name that more than one file claims is offered once; chosen, they say why they
    // cannot serve.
    const QVector<Qv_Tarvik_SpectralPixel::NamedLight> lights = Qv_Tarvik_SpectralPixel::lightFiles();
    if (!lights.isEmpty())
        combo->insertSeparator(combo->count());
    for (const Qv_Tarvik_SpectralPixel::NamedLight& light : lights)
        combo->addItem(light.name);
    // The light the set-up names is shown, also where its file is gone: the dialog says why it
    // cannot serve rather than showing another light.
    const auto exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    if (_illuminant == 0 && !_illuminantName.isEmpty() && combo->findText(_illuminantName, exact) < 0) {
        if (lights.isEmpty())
            combo->insertSeparator(combo->count());
        combo->addItem(_illuminantName);
    }
    combo->setEnabled(combo->count() > 0);

    // A built-in light is found by its id, a named one by its text, as with the observer.
    int index = _illuminant != 0 ? combo->findData(_illuminant) : -1;
    if (index < 0 && !_illuminantName.isEmpty())
        index = combo->findText(_illuminantName, exact);
    if (index >= 0)
        combo->setCurrentIndex(index);
    _isFilling = false;
}

bool Qv_Tarvik_ImageProfileDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The label's height is refitted on every resize and show; the event itself is always passed
    // on.
    if (watched == _ui->stxIlluminantProblem && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitIlluminantProblem();
    return QDialog::eventFilter(watched, event);
}

void Qv_Tarvik_ImageProfileDialog::fitIlluminantProblem()
{
    // A window's layout gives a wrapped label the height of its lines at some width of its own,
    // not at the width it has: a long reason (five lines in German) would lie over the spectrum's
    // box of fixed height. The label claims its height once it is laid out, and again whenever
    // its width or its text changes; the window grows to take it.
    claimWrappedHeight(_ui->stxIlluminantProblem);
}

void Qv_Tarvik_ImageProfileDialog::updateIlluminantSpectrum()
{
    QString problem;
    std::unique_ptr<SPECTRUM> light;
    if (_illuminant != 0) {
        light = std::make_unique<SPECTRUM>();
        // A built-in light comes from its fixed table and never has a problem to report.
        Illu2Spectral(&illuminantTable(_illuminant), light.get());
    } else {
        // Read as the work under it reads it, saying why where it cannot serve: never the curve
        // of the light shown before.
        light.reset(Qv_Tarvik_SpectralPixel::loadIlluminantSpectrum(_illuminantName, &problem));
    }
    _spectrum = light ? samplesOf(*light) : QVector<double>();
    // The plot spans the light's own samples, first to last, so that every column stands at the
    // wavelength it was given for: the built-in tables reach from the ultraviolet into the
    // infrared, and a file covers what its maker measured. Within the visible range alone, the
    // ultraviolet would be drawn as violet and the infrared as red.
    // Without samples the plot shows its axes alone, and the range it had.
    if (!_spectrum.isEmpty()) {
        _lambdaMin = light->start;
        // The range spans the light's own samples: a start of 380 with step 5 and 81 samples
        // reaches 380 + 5 * 80 = 780.
        _lambdaMax = light->start + double(light->step) * (_spectrum.size() - 1);
    }
    _ui->stxIlluminantProblem->setText(problem);
    _ui->stxIlluminantProblem->setVisible(!problem.isEmpty());
    fitIlluminantProblem();
    _ui->wgtSpectrum->setLambdaRange(_lambdaMin, _lambdaMax);
    if (!_spectrum.isEmpty()) {
        // The plot's top follows the largest sample; a light with no positive sample keeps the
        // previous maximum.
        const double largest = std::max(*std::max_element(_spectrum.cbegin(), _spectrum.cend()), 0.0);
        if (largest > 0.0)
            _ui->wgtSpectrum->setMaxValue(largest);
    }
    // Samples go last, after range and scale, so a single repaint shows all three.
    _ui->wgtSpectrum->setImagePixel(_spectrum);
}

void Qv_Tarvik_ImageProfileDialog::updateColorTemp()
{
    const QSlider* slider = _ui->hslColorTemp;
    // The temperature is clamped to 2000 to 8000 K before placing the slider: 6500 K gives 0.75,
    // value 750 of 0..1000.
    const double fraction = std::min(std::max((_colorTemp - 2000.0) / 6000.0, 0.0), 1.0);
    const double span = double(slider->maximum() - slider->minimum());
    const QSignalBlocker quiet(_ui->hslColorTemp); // placing the slider is no change of the user's
    _ui->hslColorTemp->setValue(slider->minimum() + int(std::floor(fraction * span + 0.5)));
    updateColorTempText();
}

void Qv_Tarvik_ImageProfileDialog::updateColorTempText()
{
    // Rounds half up to whole kelvin, e.g. 5000.5 shows as "5001 K".
    _ui->stxColorTemp->setText(QString::number(std::floor(_colorTemp + 0.5), 'f', 0) + QStringLiteral(" K"));
}

void Qv_Tarvik_ImageProfileDialog::updateEditDataEnabled()
{
    bool opens = false;
    // The edit button is enabled only for a profile whose curves the editor handles.
    _ui->pbnEditProfile->setEnabled(hasEditableCurves(_profilePath, &opens));
}

void Qv_Tarvik_ImageProfileDialog::updatePrivateDataAvailable()
{
    const std::unique_ptr<Qv_ColorProfileIF> profile = openProfile(_profilePath);
    // The button is usable only when the profile opens and has private data.
    _ui->pbnPrivateData->setEnabled(profile && !profile->privateData().isEmpty());
}

void Qv_Tarvik_ImageProfileDialog::catchClickedImageType()
{
    // The lists are rebuilt for the new type first; the path then becomes whatever entry the
    // rebuilt combo selected.
    updateFromImageType();
    _profilePath = _ui->cbbProfile->currentData().toString();
    emit signalChanged();
}

void Qv_Tarvik_ImageProfileDialog::catchPressedColorTemp()
{
    // Single shot: each press, move or release restarts the timer, so signalChanged is emitted
    // only once the slider has rested.
    _colorTempTimer.start(100);
}

void Qv_Tarvik_ImageProfileDialog::catchMovedColorTemp(int value)
{
    Q_UNUSED(value)
    _colorTemp = imageColorTemp();
    updateColorTempText();
    // Text follows each move at once, but signalChanged waits for 100 ms without movement.
    _colorTempTimer.start(100);
}

void Qv_Tarvik_ImageProfileDialog::catchReleasedColorTemp()
{
    // A release reports the final value on the next event loop pass rather than after the delay.
    _colorTempTimer.start(0);
}

void Qv_Tarvik_ImageProfileDialog::catchTimeoutColorTemp()
{
    _colorTemp = imageColorTemp();
    updateColorTempText();
    emit signalChanged();
}

void Qv_Tarvik_ImageProfileDialog::catchChangedObserver(int index)
{
    if (_isFilling)
        return;
    _observer = imageObserver();
    _observerName = imageObserverName();
    // Stores the combo index, not the observer id, as the user's default.
    Qv_Tarvik_Settings::instance()->setDefaultObserver(index);
    emit signalChanged();
}

void Qv_Tarvik_ImageProfileDialog::catchChangedIlluminant(int index)
{
    Q_UNUSED(index)
    if (_isFilling)
        return;
    _illuminant = imageIlluminant();
    _illuminantName = imageIlluminantName();
    updateIlluminantSpectrum();
    emit signalChanged();
}

void Qv_Tarvik_ImageProfileDialog::catchChangedIlluRendering(int index)
{
    bool ok = false;
    // Only entries with an integer intent as data are taken; others are ignored.
    const int intent = _ui->cbbIlluRendering->itemData(index).toInt(&ok);
    if (!ok)
        return;
    _illuRenderIntent = intent;
    emit signalChanged();
}

void Qv_Tarvik_ImageProfileDialog::catchClickedQvonly(bool isChecked)
{
    // The current entry is adopted before the refresh. updateFromImageType still fills with the
    // old filter, and the second fill after the flag is stored applies the new one and selects the
    // adopted path again.
    _profilePath = _ui->cbbProfile->currentData().toString();
    updateFromImageType();
    updateEditDataEnabled();
    updatePrivateDataAvailable();
    _makerProfilesOnly = isChecked;
    fillProfileComboBox();
    emit signalChanged();
}

void Qv_Tarvik_ImageProfileDialog::catchChangedProfile(int index)
{
    // The button text follows the combo even while it is being filled.
    _ui->pbnProfile->setText(_ui->cbbProfile->currentText());
    if (_isFilling)
        return;
    // updateFromImageType refills the combo and replaces the DCP menu, which is why menu choices
    // come queued and the old menu is removed later.
    _profilePath = _ui->cbbProfile->itemData(index).toString();
    updateFromImageType();
    updateEditDataEnabled();
    updatePrivateDataAvailable();
    emit signalChanged();
}

void Qv_Tarvik_ImageProfileDialog::catchProfileTriggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // Checks the chosen entry, then selects the same path in the combo, whose change slot does the
    // rest.
    action->setChecked(true);
    const int index =
        _ui->cbbProfile->findData(action->data().toString(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        _ui->cbbProfile->setCurrentIndex(index);
}

void Qv_Tarvik_ImageProfileDialog::catchInitEmptyProfile()
{
    const QString current = _ui->cbbProfile->currentData().toString();
    // Acts only when no profile was given and the filled combo did select one.
    if (!_profilePath.isEmpty() || current.isEmpty())
        return;
    _profilePath = current;
    updateEditDataEnabled();
    updatePrivateDataAvailable();
    emit signalChanged();
}

void Qv_Tarvik_ImageProfileDialog::catchEditedProfile()
{
    // Edits from the running editor are passed on as a change; the same slot from any other sender
    // is ignored.
    if (isProfileCurveEditor(sender()))
        emit signalChanged();
}

void Qv_Tarvik_ImageProfileDialog::catchClickedEditProfile()
{
    if (editProfileCurves(this, &_profilePath, _profileData, SLOT(catchEditedProfile()))) {
        // The editor may have saved another file, so the list and private data are read again; a
        // change is reported whether or not it was accepted.
        updateProfileList();
        updatePrivateDataAvailable();
    }
    emit signalChanged();
}

void Qv_Tarvik_ImageProfileDialog::catchClickedPrivateData()
{
    const std::unique_ptr<Qv_ColorProfileIF> profile = openProfile(_profilePath);
    if (!profile)
        return;
    // The private data are shown in a modal dialog with no parent, named after the profile file.
    Qv_Tarvik_ProfilePrivateDataDialog dialog(QFileInfo(_profilePath).baseName(), profile->privateData(), nullptr,
                                              Qt::WindowFlags());
    dialog.exec();
}
