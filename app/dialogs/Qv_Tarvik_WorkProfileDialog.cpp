/*
 * Lets the user choose a working space kind, profile, rendering intent and bit depth, keeping each
 * choice in members that the getters read back and announcing each change with signalChanged. The
 * constructor picks the kind from the profile at the given path, wires the controls, then fills
 * the profile combo. Each slot updates its member, then redoes the kind rule and the profile list
 * where the choice affects them, and emits. The caller's maker-only flag and profile bytes are
 * held by reference, so changes to them reach the caller directly.
 */
#include "app/dialogs/Qv_Tarvik_WorkProfileDialog.h"
#include "ui_Qv_Tarvik_WorkProfileDialog.h"

#include "app/dialogs/Qv_Tarvik_CurveEditorLauncher.h"
#include "app/dialogs/Qv_Tarvik_ProfileEntries.h"
#include "app/dialogs/Qv_Tarvik_ProfileKinds.h"
#include "app/dialogs/Qv_Tarvik_RenderingIntentList.h"

#include <memory>

Qv_Tarvik_WorkProfileDialog::Qv_Tarvik_WorkProfileDialog(bool& makerProfilesOnly, QByteArray& profileData,
                                                         const QString& workProfilePath,
                                                         Qv_ColorWorldIF::eRenderingIntent intent, int wantBitDepth,
                                                         QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , _ui(new Ui::Qv_Tarvik_WorkProfileDialog)
    , _makerProfilesOnly(makerProfilesOnly)
    , _profileData(profileData)
    , _profilePath(workProfilePath)
    , _renderingIntent(intent)
    , _wantBitDepth(wantBitDepth)
{
    _ui->setupUi(this);
    _kindChoices = ProfileKind::choices(ProfileKind::workDialog, *this);

    std::unique_ptr<Qv_ColorProfileIF> profile(
        workProfilePath.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(workProfilePath));
    // The kind follows the profile: a Lab data space picks Lab, a display-class profile picks
    // Monitor, and anything else, including an empty path or a profile that fails to load, picks
    // RGB.
    if (profile && profile->dataColorSpace() == Qv_ColorProfileIF::csLab)
        _ui->rdbLabSpace->setChecked(true);
    else if (profile && profile->profileClass() == Qv_ColorProfileIF::pcDisplay)
        _ui->rdbMonitor->setChecked(true);
    else
        _ui->rdbRGBSpace->setChecked(true);
    // The profile only serves to pick the starting kind, so it is released before setup goes on.
    profile.reset();

    for (QRadioButton* kind : {_ui->rdbMonitor, _ui->rdbRGBSpace, _ui->rdbLabSpace})
        connect(kind, &QRadioButton::clicked, this, &Qv_Tarvik_WorkProfileDialog::catchClickedWorkType);
    connect(_ui->rdbAutoBit, &QRadioButton::clicked, this, &Qv_Tarvik_WorkProfileDialog::catchClickedWantAutoBit);
    connect(_ui->rdb8Bit, &QRadioButton::clicked, this, &Qv_Tarvik_WorkProfileDialog::catchClickedWant8Bit);
    connect(_ui->rdb16Bit, &QRadioButton::clicked, this, &Qv_Tarvik_WorkProfileDialog::catchClickedWant16Bit);

    // The intent combo is filled and selected before its currentIndexChanged is connected, so
    // setting it up emits no change.
    fillRenderingIntentCombo(_ui->cbbRendering);
    selectRenderingIntent(_ui->cbbRendering, _renderingIntent);

    connect(_ui->cbxUseQvProfilesOnly, &QCheckBox::clicked, this, &Qv_Tarvik_WorkProfileDialog::catchClickedQvonly);
    connect(_ui->pbnEditProfile, &QPushButton::clicked, this, &Qv_Tarvik_WorkProfileDialog::catchClickedEditProfile);
    // This combo is connected before it is filled; fillProfileComboBox raises _isFillingProfiles
    // so the fill is not taken as a user pick.
    connect(_ui->cbbProfile, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Qv_Tarvik_WorkProfileDialog::catchChangedProfile);
    connect(_ui->cbbRendering, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Qv_Tarvik_WorkProfileDialog::catchChangedRendering);

    // setChecked does not emit clicked, so this sets the box without running catchClickedQvonly.
    _ui->cbxUseQvProfilesOnly->setChecked(_makerProfilesOnly);

    applyKindRule();
    updateProfileList();
    updateEditDataEnabled();

    // A depth other than 16, 8 or 0 checks none of the three buttons here, while _wantBitDepth
    // keeps it as given.
    if (_wantBitDepth == 16)
        _ui->rdb16Bit->setChecked(true);
    else if (_wantBitDepth == 8)
        _ui->rdb8Bit->setChecked(true);
    else if (_wantBitDepth == 0)
        _ui->rdbAutoBit->setChecked(true);
}

Qv_Tarvik_WorkProfileDialog::~Qv_Tarvik_WorkProfileDialog()
{
    // The dialog owns _ui, created in the constructor's initialiser list.
    delete _ui;
}

QString Qv_Tarvik_WorkProfileDialog::workProfilePath() const
{
    return _ui->cbbProfile->currentData().toString();
}

Qv_ColorWorldIF::eRenderingIntent Qv_Tarvik_WorkProfileDialog::workRenderingIntent() const
{
    // The intent is stored as int because takeRenderingIntent writes through an int pointer.
    return static_cast<Qv_ColorWorldIF::eRenderingIntent>(_renderingIntent);
}

int Qv_Tarvik_WorkProfileDialog::wantBitDepth() const
{
    return _wantBitDepth;
}

void Qv_Tarvik_WorkProfileDialog::applyKindRule()
{
    // A Lab working space takes no profile choice, so the profile group is disabled while Lab is
    // checked.
    _ui->grpProfile->setEnabled(!_ui->rdbLabSpace->isChecked());
}

const ProfileKind& Qv_Tarvik_WorkProfileDialog::kind() const
{
    // One of the buttons is always checked; RGB is where the dialog starts without a profile.
    const ProfileKind* checked = ProfileKind::checked(_kindChoices);
    return checked ? *checked : ProfileKind::of(ProfileKind::workRGB);
}

void Qv_Tarvik_WorkProfileDialog::updateProfileList()
{
    // The list depends on both the kind and the current path, so it is rebuilt whenever either
    // changes.
    _profileList = kind().list(_profilePath);
    fillProfileComboBox();
}

void Qv_Tarvik_WorkProfileDialog::fillProfileComboBox()
{
    // Clearing and refilling fires currentIndexChanged; the flag makes catchChangedProfile ignore
    // those signals.
    _isFillingProfiles = true;
    _ui->cbbProfile->clear();
    // The user's default, and the shipped one when the user chose another.
    const ProfileKind& k = kind();
    const bool hasDefault = appendDefaultEntries(_ui->cbbProfile, k.defaultPaths(),
                                                 Qv_ColorProfileIF::colorChannelsFromSpace(k.shipped));
    appendProfileEntries(_ui->cbbProfile, _profileList, _makerProfilesOnly, hasDefault);
    // The stored path is selected again after the refill.
    selectProfileEntry(_ui->cbbProfile, _profilePath);
    _isFillingProfiles = false;
}

void Qv_Tarvik_WorkProfileDialog::updateEditDataEnabled()
{
    bool opens = false;
    const bool editable = hasEditableCurves(_profilePath, &opens);
    // Where the profile at the path cannot be opened, the button keeps its previous enabled state.
    if (opens)
        _ui->pbnEditProfile->setEnabled(editable);
}

void Qv_Tarvik_WorkProfileDialog::catchClickedWorkType()
{
    applyKindRule();
    updateProfileList();
    emit signalChanged();
}

void Qv_Tarvik_WorkProfileDialog::catchChangedProfile(int index)
{
    if (_isFillingProfiles)
        return;
    _profilePath = _ui->cbbProfile->itemData(index).toString();
    applyKindRule();
    updateProfileList();
    updateEditDataEnabled();
    emit signalChanged();
}

void Qv_Tarvik_WorkProfileDialog::catchClickedQvonly(bool isChecked)
{
    // The current selection is read first so the refill under the new filter can select it again.
    _profilePath = _ui->cbbProfile->currentData().toString();
    applyKindRule();
    // _makerProfilesOnly refers to the caller's flag, so the caller sees the new value at once.
    _makerProfilesOnly = isChecked;
    updateProfileList(); // lists anew and refills under the new filter
    updateEditDataEnabled();
    emit signalChanged();
}

void Qv_Tarvik_WorkProfileDialog::catchChangedRendering(int index)
{
    if (takeRenderingIntent(_ui->cbbRendering, index, &_renderingIntent))
        emit signalChanged();
}

void Qv_Tarvik_WorkProfileDialog::setWantBitDepth(int depth)
{
    // Clicking the depth already chosen emits nothing.
    if (depth == _wantBitDepth)
        return;
    _wantBitDepth = depth;
    emit signalChanged();
}

void Qv_Tarvik_WorkProfileDialog::catchClickedWantAutoBit()
{
    setWantBitDepth(0);
}

void Qv_Tarvik_WorkProfileDialog::catchClickedWant8Bit()
{
    setWantBitDepth(8);
}

void Qv_Tarvik_WorkProfileDialog::catchClickedWant16Bit()
{
    setWantBitDepth(16);
}

void Qv_Tarvik_WorkProfileDialog::catchEditedProfile()
{
    // Only signals sent by a profile curve editor count as an edit.
    if (isProfileCurveEditor(sender()))
        emit signalChanged();
}

void Qv_Tarvik_WorkProfileDialog::catchClickedEditProfile()
{
    // editProfileCurves may change _profilePath and the caller's _profileData; the list is rebuilt
    // only when it reports success, while signalChanged is emitted either way.
    if (editProfileCurves(this, &_profilePath, _profileData, SLOT(catchEditedProfile())))
        updateProfileList();
    emit signalChanged();
}
