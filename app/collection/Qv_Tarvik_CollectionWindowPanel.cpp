/*
 * Keeps the colour panel in step with _collectionParameter and sends that parameter to the image
 * tabs. The update methods read the parameter, open profiles from its paths as short-lived owned
 * objects, and write labels, combo selections and enabled states. pushParameter hands the
 * parameter to the densitometer and to every tab when synchronising, or else to the current tab
 * only. Each set-up dialog runs modally with its signalChanged connected, so every change in it is
 * applied and pushed at once. On accept, setupChanged is emitted. On cancel, the fields are put
 * back from a copy taken first, and restoreAfterCancel re-sends them with cancelOnly and restores
 * the kept result images. Moving or resizing the window re-reads the display profile when the
 * window has changed screen.
 */
#include "app/collection/Qv_Tarvik_CollectionWindow.h"

#include "app/Qv_Tarvik_Application.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/dialogs/Qv_Tarvik_ImageProfileDialog.h"
#include "app/gamutview/ProfileViewWidget.h"
#include "app/pipeline/Qv_Tarvik_ProfileInUse.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "app/dialogs/Qv_Tarvik_MonitorProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_OutputProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_WorkProfileDialog.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/core/ProfileFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <memory>

using Parameter = Qv_Tarvik_ImageParameter;
using Intent = Qv_ColorWorldIF::eRenderingIntent;
using Profile = std::unique_ptr<Qv_ColorProfileIF>;

namespace {

// An empty path gives nullptr without calling createProfile. Callers wrap the result in Profile,
// so they own and free it.
Qv_ColorProfileIF* openProfile(const QString& path)
{
    return path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path);
}

// What a profile panel shows: the profile's name; for a named file that cannot be used (gone
// too), which file and why, in the tab's words; else `none`.
QString profileText(const Qv_ColorProfileIF* profile, const QString& path, const QString& none)
{
    if (profile)
        return profile->description();
    return path.isEmpty() ? none : Qv_Tarvik_SetUpProfile::unusableProfileFile(path);
}

// The monitor label says when the display's picture is computed for sRGB only because the
// display has no usable profile of its own.
QString monitorProfileLabel(const Qv_ColorProfileIF* monitor, Qv_ColorProfileIF::eMonitorProfileSource source)
{
    if (!monitor)
        return QCoreApplication::translate("Qv_Tarvik_CollectionWindow", "Monitor Profile is empty");
    // A missing profile is reported first, so the source is only looked at when a profile exists.
    // Assigned, and any other source, show the profile's own description.
    switch (source) {
    case Qv_ColorProfileIF::monitorProfileNone:
        return QCoreApplication::translate("Qv_Tarvik_CollectionWindow", "sRGB (no display profile assigned)");
    case Qv_ColorProfileIF::monitorProfileUnreadable:
        return QCoreApplication::translate("Qv_Tarvik_CollectionWindow", "sRGB (display profile not readable)");
    default:
        return monitor->description();
    }
}

// A value not found in the combo leaves its current selection unchanged. setCurrentIndex emits
// currentIndexChanged, and the catchChanged handler then finds the intent equal to the stored one
// and returns.
void selectByData(QComboBox* box, int value)
{
    const int row = box->findData(value);
    if (row >= 0)
        box->setCurrentIndex(row);
}

} // namespace

// ---- refreshes ----

void Qv_Tarvik_CollectionWindow::updateImageParameter()
{
    // setChecked does not emit clicked, so the check boxes here are set without a push.
    // updateProfileView comes last because it also rewrites the monitor label.
    updateImageProfile();
    _chbUseWorkProfile->setChecked(_collectionParameter.useWorkProfile());
    updateWorkProfile();
    updateWorkRenderIntent();
    _chbUseOutputProfile->setChecked(_collectionParameter.useOutputProfile());
    updateOutputProfile();
    updateOutputRenderIntent();
    updateMonitorRenderIntent();
    updateProfileView();
}

void Qv_Tarvik_CollectionWindow::updateImageProfile()
{
    // Lab images have no profile to choose, so the whole image group is disabled for them.
    const int type = _collectionParameter.imageType();
    _grpImageProfile->setEnabled(type != Parameter::imageTypeLabSpace);
    QString text;
    QString note;
    switch (type) {
    case Parameter::imageTypeDefault:
        if (!_embeddedProfile) {
            // A file that names no colour space is drawn through the Preferences' default for
            // its kind: the panel names it, and says it is assumed.
            // The ones the tab draws through.
            const Qv_Tarvik_ImageMatcher* tab = currentTab();
            // With no current tab, or no assumed profile for the shown colour space, the panel
            // falls back to "Embedded / Default".
            const Qv_ColorProfileIF* assumed = tab ? tab->assumedProfiles()->of(_shownColorSpace) : nullptr;
            text = assumed ? Qv_Tarvik_ProfileInUse::assumed(assumed->description()) : tr("Embedded / Default");
        }
        else if (Qv_Tarvik_FileProfile::isDeclared(_embeddedProfileOrigin))
            text = Qv_Tarvik_FileProfile::name(*_embeddedProfile, _embeddedProfileOrigin);
        else
            text = tr("Embedded: ") + _embeddedProfile->description();
        break;
    case Parameter::imageTypeICCInput:
    case Parameter::imageTypeDCP:
    case Parameter::imageTypeRGBSpace:
    case Parameter::imageTypeCMYK:
    case Parameter::imageTypeMultiCh:
    case Parameter::imageTypeDCPMono: {
        // The profile is opened only to name it and is freed when this case's block ends.
        Profile profile(openProfile(_collectionParameter.imageProfilePath()));
        text = profileText(profile.get(), _collectionParameter.imageProfilePath(), tr("Image Profile is empty"));
        // The assumed marker applies only when the file has no embedded profile, and never to
        // either DCP type.
        if (profile && !_embeddedProfile && type != Parameter::imageTypeDCP && type != Parameter::imageTypeDCPMono &&
            Qv_Tarvik_ProfileInUse::isAssumedFor(_collectionParameter.imageProfilePath(), _shownColorSpace))
            text = Qv_Tarvik_ProfileInUse::assumed(text);
        // A raw that found no profile is drawn through its camera's standard matrix, or, where
        // that is not known, shows camera values as if they were display RGB: say which, and
        // where a profile for it would be found. (A named profile that does not open is another
        // matter.)
        if (!profile && type == Parameter::imageTypeDCP &&
            _collectionParameter.imageProfilePath().isEmpty() && !_rawCamera.isEmpty()) {
            // The camera first: the label is cut to its width from the end.
            if (Qv_Tarvik_SetUpProfile::readsThroughCameraMatrix(_collectionParameter,
                                                                 _cameraMatrixProfile.get()))
                text = tr("%1: no camera profile found; drawn through the camera's standard matrix",
                          "Image profile panel; %1 is the camera")
                           .arg(_cameraMatrixProfile->uniqueCameraModel());
            else
                text = tr("%1: no camera profile matches", "Image profile panel; %1 is the camera")
                           .arg(_rawCamera);
            // The search folders are shown with the platform's separators, joined by commas.
            QStringList folders;
            for (const QString& folder : Qv_ColorProfileDCPIF::dcpProfileSearchFolders())
                folders << QDir::toNativeSeparators(folder);
            note = tr("Camera profiles (.dcp) are looked for in: %1", "Image profile panel; %1 lists folders")
                       .arg(folders.join(QStringLiteral(", ")));
        } else if (profile && type == Parameter::imageTypeDCP) {
            // A DCP that did open may belong to another camera, and otherCameraNote supplies any
            // such remark.
            note = Qv_Tarvik_ProfileInUse::otherCameraNote(*profile, _rawCamera);
        }
        break;
    }
    case Parameter::imageTypeLabSpace:
        text = tr("Lab color space");
        break;
    case Parameter::imageTypeSpectral:
        text = tr("Spectral data");
        break;
    default:
        text = tr("Image Type is unknown");
    }
    // The note's visibility follows its text, so an empty note hides the label.
    _lblImageProfile->setText(text);
    _lblCameraProfileNote->setText(note);
    _lblCameraProfileNote->setVisible(!note.isEmpty());
}

void Qv_Tarvik_CollectionWindow::updateWorkProfile()
{
    // An empty or unreadable path makes profileText say why: empty gives "Work Profile is empty",
    // and a named file names the file that cannot be used.
    Profile profile(openProfile(_collectionParameter.workProfilePath()));
    _lblWorkProfile->setText(
        profileText(profile.get(), _collectionParameter.workProfilePath(), tr("Work Profile is empty")));
}

void Qv_Tarvik_CollectionWindow::updateWorkRenderIntent()
{
    // The combo shows the stored intent even when it is disabled below. The file's bytes are read
    // once and used both to build the profile and to test whether it is LUT-based.
    selectByData(_cbbWorkRendering, _collectionParameter.workRenderIntent());
    QByteArray bytes;
    if (!_collectionParameter.workProfilePath().isEmpty())
        ProfileFile::read(_collectionParameter.workProfilePath(), &bytes);
    Profile work(bytes.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(bytes));
    // An empty path leaves the bytes empty, so there is no profile, lut is false and the combo is
    // disabled.
    const bool lut = work && Qv_ColorProfileIF::isLutType(bytes);
    // Spectral images, and DCP images read through a DCP or through the camera matrix, rule out a
    // choice of work intent even with a LUT profile.
    bool ruledOut = _collectionParameter.imageType() == Parameter::imageTypeSpectral;
    if (_collectionParameter.imageType() == Parameter::imageTypeDCP) {
        Profile image(openProfile(_collectionParameter.imageProfilePath()));
        ruledOut = ruledOut || (image && image->isDCP()) ||
                   Qv_Tarvik_SetUpProfile::readsThroughCameraMatrix(_collectionParameter,
                                                                    _cameraMatrixProfile.get());
    }
    _cbbWorkRendering->setEnabled(lut && !ruledOut);
}

void Qv_Tarvik_CollectionWindow::updateOutputProfile()
{
    // Only the file's base name is shown. An empty base name shows Default, for example "Spot
    // List: Default".
    const QString base =
        QFileInfo(Qv_Tarvik_ApplicationPaths::spotListFilePath(_collectionParameter.spotListName())).baseName();
    const QString spots = tr("Spot List") + QStringLiteral(": ") + (base.isEmpty() ? tr("Default") : base);
    QString text;
    switch (_collectionParameter.outputType()) {
    case Parameter::outputTypeRGBPrinter:
    case Parameter::outputTypeCMYKPrinter:
    case Parameter::outputTypeMultiChPrinter:
    case Parameter::outputTypeMonitor: {
        Profile profile(openProfile(_collectionParameter.outputProfilePath()));
        text = profileText(profile.get(), _collectionParameter.outputProfilePath(), tr("Output Profile is empty"));
        break;
    }
    // CMYK plus spots names the image profile, not the output path, followed by the spot list.
    case Parameter::outputTypeCMYKandSpots: {
        Profile profile(openProfile(_collectionParameter.imageProfilePath()));
        text = profileText(profile.get(), _collectionParameter.imageProfilePath(), tr("Image Profile is empty")) +
               QStringLiteral(" + ") + spots;
        break;
    }
    case Parameter::outputTypeSpotsOnly:
        text = spots;
        break;
    default:
        text = tr("Output Type is unknown");
    }
    _lblOutputProfile->setText(text);
}

void Qv_Tarvik_CollectionWindow::updateOutputRenderIntent()
{
    selectByData(_cbbOutputRendering, _collectionParameter.outputRenderIntent());
}

// The window's own screen is used when it has a native window, else the primary screen. For a
// 1920x1080 screen at 0,0, right is 1919 and bottom is 1079, giving (959, 539). With no screen,
// the empty QRect gives (0, 0).
QPoint Qv_Tarvik_CollectionWindow::screenCentre() const
{
    QScreen* screen = windowHandle() ? windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect g = screen ? screen->geometry() : QRect();
    return QPoint((g.left() + g.right()) / 2, (g.top() + g.bottom()) / 2);
}

void Qv_Tarvik_CollectionWindow::updateMonitorProfile()
{
    // The start value is only a default, because createMonitorProfile writes the source it
    // actually found.
    auto source = Qv_ColorProfileIF::monitorProfileAssigned;
    Profile monitor(Qv_ColorProfileIF::createMonitorProfile(screenCentre(), &source));
    // A null monitor profile shows "Monitor Profile is empty", whatever source was reported.
    _lblMonitorProfile->setText(monitorProfileLabel(monitor.get(), source));
}

void Qv_Tarvik_CollectionWindow::updateMonitorRenderIntent()
{
    selectByData(_cbbMonitorRendering, _collectionParameter.monitorRenderIntent());
}

// ---- the push ----

void Qv_Tarvik_CollectionWindow::pushParameter(bool cancelOnly)
{
    // When synchronising is off, only the current tab gets the new parameter, and other tabs keep
    // the one they had. cancelOnly is passed through to each tab unchanged.
    updateProfileView();
    _densitometer.setImageParameter(_collectionParameter);
    for (int i = 0; i < _tabImages->count(); ++i)
        if (_wantSyncParameter || i == _tabImages->currentIndex())
            if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
                tab->setImageParameter(_collectionParameter, cancelOnly);
}

// ---- direct edits ----

void Qv_Tarvik_CollectionWindow::catchClickedUseWorkProfile(bool useIt)
{
    // The early return stops a click that matches the stored state from pushing or emitting
    // setupChanged.
    if (useIt == _collectionParameter.useWorkProfile())
        return;
    _collectionParameter.setUseWorkProfile(useIt);
    _chbUseWorkProfile->setChecked(useIt);
    pushParameter(false);
    emit setupChanged();
}

void Qv_Tarvik_CollectionWindow::catchClickedUseOutputProfile(bool useIt)
{
    if (useIt == _collectionParameter.useOutputProfile())
        return;
    _collectionParameter.setUseOutputProfile(useIt);
    _chbUseOutputProfile->setChecked(useIt);
    pushParameter(false);
    emit setupChanged();
}

void Qv_Tarvik_CollectionWindow::catchChangedWorkRendering(int index)
{
    bool ok = false;
    // itemData of row -1, as for an emptied combo, is an invalid QVariant, so ok stays false and
    // nothing changes.
    const int intent = _cbbWorkRendering->itemData(index).toInt(&ok);
    if (!ok || intent == _collectionParameter.workRenderIntent())
        return;
    _collectionParameter.setWorkRenderIntent(intent);
    pushParameter(false);
    emit setupChanged();
}

void Qv_Tarvik_CollectionWindow::catchChangedOutputRendering(int index)
{
    bool ok = false;
    const int intent = _cbbOutputRendering->itemData(index).toInt(&ok);
    if (!ok || intent == _collectionParameter.outputRenderIntent())
        return;
    _collectionParameter.setOutputRenderIntent(intent);
    pushParameter(false);
    emit setupChanged();
}

void Qv_Tarvik_CollectionWindow::catchChangedMonitorRendering(int index)
{
    bool ok = false;
    const int intent = _cbbMonitorRendering->itemData(index).toInt(&ok);
    if (!ok || intent == _collectionParameter.monitorRenderIntent())
        return;
    _collectionParameter.setMonitorRenderIntent(intent);
    pushParameter(false);
    emit setupChanged();
}

// ---- set-up dialogs ----

Qv_Tarvik_CollectionWindow::KeptResults Qv_Tarvik_CollectionWindow::keepResults() const
{
    // There is one entry per tab, with empty images for tabs that are not image matchers. Indices
    // therefore line up with tab indices in restoreAfterCancel.
    KeptResults kept;
    for (int i = 0; i < _tabImages->count(); ++i) {
        Qv_Tarvik_ImageMatcher* tab = imageTab(i);
        kept.results.append(tab ? tab->resultImage() : QImage());
        kept.maps.append(tab ? tab->gamutWarningMap() : QImage());
    }
    return kept;
}

void Qv_Tarvik_CollectionWindow::restoreAfterCancel(const KeptResults& kept)
{
    // The same tabs as pushParameter are reached, but with cancelOnly true, and then their kept
    // images are put back. value(i) gives an empty image for a tab added since the images were
    // kept.
    updateProfileView();
    _densitometer.setImageParameter(_collectionParameter);
    for (int i = 0; i < _tabImages->count(); ++i)
        if (_wantSyncParameter || i == _tabImages->currentIndex())
            if (Qv_Tarvik_ImageMatcher* tab = imageTab(i)) {
                tab->setImageParameter(_collectionParameter, true);
                tab->setResultImage(kept.results.value(i), kept.maps.value(i));
            }
}

void Qv_Tarvik_CollectionWindow::catchChooseImageProfile()
{
    // Field values, the profile-only flag and the current results are all kept before the dialog
    // opens, so a cancel can put back exactly this state.
    const Parameter before = _collectionParameter;
    const bool qvOnly = _useQvProfilesOnly;
    const KeptResults kept = keepResults();
    const Parameter& p = _collectionParameter;
    Qv_Tarvik_ImageProfileDialog dialog(
        _useQvProfilesOnly, _collectionColorSpace, Qv_Tarvik_ImageProfileDialog::eImageType(p.imageType()),
        p.imageColorTemp(), Qv_ColorimetryIF::eObserver(p.imageObserver()), p.imageObserverName(),
        Qv_ColorimetryIF::eIlluminant(p.imageIlluminant()), p.imageIlluminantName(), Intent(p.imageIlluRenderIntent()),
        _collectionParameter.imageProfileData(), p.imageProfilePath(), _rawCamera, this);
    // Connected only while the dialog runs, so each change in it updates the parameter and the
    // tabs at once.
    connect(&dialog, &Qv_Tarvik_ImageProfileDialog::signalChanged, this,
            &Qv_Tarvik_CollectionWindow::catchChangedImageProfile);
    const int ok = dialog.exec();
    disconnect(&dialog, &Qv_Tarvik_ImageProfileDialog::signalChanged, this,
               &Qv_Tarvik_CollectionWindow::catchChangedImageProfile);
    if (ok) {
        // A set-up left as it was still weighs under its light file as it is now: one rewritten,
        // replaced or put back since the picture was drawn draws it again.
        for (int i = 0; i < _tabImages->count(); ++i)
            if (_wantSyncParameter || i == _tabImages->currentIndex())
                if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
                    tab->recheckLight();
        emit setupChanged();
        return;
    }
    _useQvProfilesOnly = qvOnly;
    Parameter& q = _collectionParameter;
    bool changed = false;
    // Each field still differing from the copy is written back through its setter, and changed
    // records that something was undone.
    auto put = [&changed](auto current, auto old, auto setter) {
        if (current != old) {
            setter(old);
            changed = true;
        }
    };
    put(q.imageType(), before.imageType(), [&q](int v) { q.setImageType(v); });
    put(q.imageColorTemp(), before.imageColorTemp(), [&q](double v) { q.setImageColorTemp(v); });
    put(q.imageObserver(), before.imageObserver(), [&q](int v) { q.setImageObserver(v); });
    put(q.imageObserverName(), before.imageObserverName(), [&q](const QString& v) { q.setImageObserverName(v); });
    put(q.imageIlluminant(), before.imageIlluminant(), [&q](int v) { q.setImageIlluminant(v); });
    put(q.imageIlluminantName(), before.imageIlluminantName(),
        [&q](const QString& v) { q.setImageIlluminantName(v); });
    put(q.imageIlluRenderIntent(), before.imageIlluRenderIntent(), [&q](int v) { q.setImageIlluRenderIntent(v); });
    if (q.imageProfilePath() != before.imageProfilePath()) {
        q.setImageProfilePath(before.imageProfilePath());
        changed = true;
    }
    // Any profile data left in the parameter is cleared on cancel, since the copy is not consulted
    // for it.
    if (!q.imageProfileData().isEmpty()) {
        q.imageProfileData().clear();
        changed = true;
    }
    // When the dialog changed nothing, the tabs already show the old state and nothing is redrawn.
    if (!changed)
        return;
    // The label is refreshed before restoreAfterCancel re-sends the parameter and redraws the
    // view.
    updateImageProfile();
    restoreAfterCancel(kept);
}

void Qv_Tarvik_CollectionWindow::catchChangedImageProfile()
{
    // Calls that do not come from an image profile dialog are ignored.
    auto* dialog = qobject_cast<Qv_Tarvik_ImageProfileDialog*>(sender());
    if (!dialog)
        return;
    Parameter& p = _collectionParameter;
    // The path is cleared first and set again below only for the profile-based types. DCP,
    // default, Lab and spectral therefore end with an empty path.
    p.setImageProfilePath(QString());
    const int type = dialog->imageType();
    p.setImageType(type);
    if (type == Parameter::imageTypeDCP)
        p.setImageColorTemp(dialog->imageColorTemp());
    if (type == Parameter::imageTypeSpectral) {
        p.setImageObserver(dialog->imageObserver());
        p.setImageObserverName(dialog->imageObserverName());
        p.setImageIlluminant(dialog->imageIlluminant());
        p.setImageIlluminantName(dialog->imageIlluminantName());
        p.setImageIlluRenderIntent(dialog->imageIlluRenderIntent());
    }
    // This range test relies on ICCInput through MultiCh being consecutive values of the image
    // type.
    if ((type >= Parameter::imageTypeICCInput && type <= Parameter::imageTypeMultiCh) ||
        type == Parameter::imageTypeDCPMono)
        p.setImageProfilePath(dialog->imageProfilePath());
    updateImageProfile();
    pushParameter(false);
}

void Qv_Tarvik_CollectionWindow::catchChooseWorkProfile()
{
    const Parameter before = _collectionParameter;
    const bool qvOnly = _useQvProfilesOnly;
    const KeptResults kept = keepResults();
    // An empty byte array is passed to the dialog for its dropped-profile data.
    QByteArray dropped;
    Qv_Tarvik_WorkProfileDialog dialog(_useQvProfilesOnly, dropped, _collectionParameter.workProfilePath(),
                                       Intent(_collectionParameter.workRenderIntent()),
                                       _collectionParameter.wantBitDepth(), this);
    connect(&dialog, &Qv_Tarvik_WorkProfileDialog::signalChanged, this,
            &Qv_Tarvik_CollectionWindow::catchChangedWorkProfile);
    const int ok = dialog.exec();
    disconnect(&dialog, &Qv_Tarvik_WorkProfileDialog::signalChanged, this,
               &Qv_Tarvik_CollectionWindow::catchChangedWorkProfile);
    if (ok) {
        emit setupChanged();
        return;
    }
    _useQvProfilesOnly = qvOnly;
    Parameter& q = _collectionParameter;
    bool changed = false;
    if (q.workProfilePath() != before.workProfilePath()) {
        q.setWorkProfilePath(before.workProfilePath());
        changed = true;
    }
    if (q.workRenderIntent() != before.workRenderIntent()) {
        q.setWorkRenderIntent(before.workRenderIntent());
        changed = true;
    }
    if (q.wantBitDepth() != before.wantBitDepth()) {
        q.setWantBitDepth(before.wantBitDepth());
        changed = true;
    }
    if (!changed)
        return;
    updateWorkProfile();
    updateWorkRenderIntent();
    restoreAfterCancel(kept);
}

void Qv_Tarvik_CollectionWindow::catchChangedWorkProfile()
{
    auto* dialog = qobject_cast<Qv_Tarvik_WorkProfileDialog*>(sender());
    if (!dialog)
        return;
    // All three fields are taken from the dialog on every change, then the panel is refreshed
    // before the push.
    _collectionParameter.setWorkProfilePath(dialog->workProfilePath());
    _collectionParameter.setWorkRenderIntent(dialog->workRenderingIntent());
    _collectionParameter.setWantBitDepth(dialog->wantBitDepth());
    updateWorkProfile();
    updateWorkRenderIntent();
    pushParameter(false);
}

void Qv_Tarvik_CollectionWindow::catchChooseOutputProfile()
{
    const Parameter before = _collectionParameter;
    const bool qvOnly = _useQvProfilesOnly;
    const KeptResults kept = keepResults();
    // The image profile's channel count goes to the dialog. It stays 0 when there is no image
    // profile or it does not open, and that profile is freed at the end of the block.
    int imageProfileChannels = 0;
    {
        Profile image(openProfile(_collectionParameter.imageProfilePath()));
        if (image)
            imageProfileChannels = Qv_ColorProfileIF::colorChannelsFromSpace(image->dataColorSpace());
    }
    const Parameter& p = _collectionParameter;
    Qv_Tarvik_OutputProfileDialog dialog(_useQvProfilesOnly, _collectionChannels, _collectionColorSpace,
                                         imageProfileChannels, p.channelActiveList(),
                                         Qv_Tarvik_OutputProfileDialog::eOutputType(p.outputType()),
                                         p.outputProfilePath(), Intent(p.outputRenderIntent()), p.spotListName(),
                                         p.spotNameList(), p.spotOpacityList(), this);
    // Channel names come from the current tab only, and the dialog goes without them when there is
    // none.
    if (Qv_Tarvik_ImageMatcher* tab = currentTab())
        dialog.setChannelNames(tab->channelNames());
    connect(&dialog, &Qv_Tarvik_OutputProfileDialog::signalChanged, this,
            &Qv_Tarvik_CollectionWindow::catchChangedOutputProfile);
    const int ok = dialog.exec();
    disconnect(&dialog, &Qv_Tarvik_OutputProfileDialog::signalChanged, this,
               &Qv_Tarvik_CollectionWindow::catchChangedOutputProfile);
    if (ok) {
        emit setupChanged();
        return;
    }
    _useQvProfilesOnly = qvOnly;
    Parameter& q = _collectionParameter;
    bool changed = false;
    // Each output field the dialog could have set is compared with the copy and put back when it
    // differs.
    if (q.outputType() != before.outputType()) {
        q.setOutputType(before.outputType());
        changed = true;
    }
    if (q.outputProfilePath() != before.outputProfilePath()) {
        q.setOutputProfilePath(before.outputProfilePath());
        changed = true;
    }
    if (q.outputRenderIntent() != before.outputRenderIntent()) {
        q.setOutputRenderIntent(before.outputRenderIntent());
        changed = true;
    }
    if (q.spotListName() != before.spotListName()) {
        q.setSpotListName(before.spotListName());
        changed = true;
    }
    if (q.spotNameList() != before.spotNameList()) {
        q.setSpotNameList(before.spotNameList());
        changed = true;
    }
    if (q.spotOpacityList() != before.spotOpacityList()) {
        q.setSpotOpacityList(before.spotOpacityList());
        changed = true;
    }
    if (q.channelActiveList() != before.channelActiveList()) {
        q.setChannelActiveList(before.channelActiveList());
        changed = true;
    }
    if (!changed)
        return;
    updateOutputProfile();
    updateOutputRenderIntent();
    restoreAfterCancel(kept);
}

void Qv_Tarvik_CollectionWindow::catchChangedOutputProfile()
{
    auto* dialog = qobject_cast<Qv_Tarvik_OutputProfileDialog*>(sender());
    if (!dialog)
        return;
    Parameter& p = _collectionParameter;
    // The path is cleared, then kept only for the four output types that draw through an output
    // profile. The spot and channel fields are taken for every type.
    p.setOutputProfilePath(QString());
    const int type = dialog->outputType();
    p.setOutputType(type);
    if (type == Parameter::outputTypeRGBPrinter || type == Parameter::outputTypeCMYKPrinter ||
        type == Parameter::outputTypeMultiChPrinter || type == Parameter::outputTypeMonitor)
        p.setOutputProfilePath(dialog->outputProfilePath());
    p.setOutputRenderIntent(dialog->outputRenderingIntent());
    p.setSpotListName(dialog->spotListName());
    p.setSpotNameList(dialog->spotNameList());
    p.setSpotOpacityList(dialog->spotOpacityList());
    p.setChannelActiveList(dialog->channelActiveList());
    updateOutputProfile();
    updateOutputRenderIntent();
    pushParameter(false);
}

void Qv_Tarvik_CollectionWindow::catchChooseMonitorProfile()
{
    // Only the monitor intent can change in this dialog, so it is the only value kept for a
    // cancel.
    const int before = _collectionParameter.monitorRenderIntent();
    const KeptResults kept = keepResults();
    auto source = Qv_ColorProfileIF::monitorProfileAssigned;
    Profile monitor(Qv_ColorProfileIF::createMonitorProfile(screenCentre(), &source));
    // The label is built while the profile exists, and the profile is freed right after the dialog
    // is made. With no display profile, the dialog gets an empty label.
    Qv_Tarvik_MonitorProfileDialog dialog(monitor ? monitorProfileLabel(monitor.get(), source) : QString(),
                                          Intent(before), this);
    monitor.reset();
    connect(&dialog, &Qv_Tarvik_MonitorProfileDialog::signalChanged, this,
            &Qv_Tarvik_CollectionWindow::catchChangedMonitorProfile);
    const int ok = dialog.exec();
    disconnect(&dialog, &Qv_Tarvik_MonitorProfileDialog::signalChanged, this,
               &Qv_Tarvik_CollectionWindow::catchChangedMonitorProfile);
    if (ok) {
        emit setupChanged();
        return;
    }
    // When the intent is unchanged, the cancel leaves the tabs as they are.
    if (_collectionParameter.monitorRenderIntent() == before)
        return;
    _collectionParameter.setMonitorRenderIntent(before);
    updateMonitorRenderIntent();
    restoreAfterCancel(kept);
}

void Qv_Tarvik_CollectionWindow::catchChangedMonitorProfile()
{
    auto* dialog = qobject_cast<Qv_Tarvik_MonitorProfileDialog*>(sender());
    if (!dialog)
        return;
    // The intent comes from the dialog, and the combo and the tabs follow it at once.
    _collectionParameter.setMonitorRenderIntent(dialog->monitorRenderingIntent());
    updateMonitorRenderIntent();
    pushParameter(false);
}

// ---- hot folder ----

void Qv_Tarvik_CollectionWindow::catchClickedAddHotfolder()
{
    // Without the application's hot-folder list, the button does nothing.
    auto* app = qobject_cast<Qv_Tarvik_Application*>(QCoreApplication::instance());
    Qv_Tarvik_HotfolderList* list = app ? app->hotFolderList() : nullptr;
    if (!list)
        return;
    // The chooser starts in the last parent folder used, or in the pictures folder when none is
    // stored.
    QString start = Qv_Tarvik_Settings::instance() ? Qv_Tarvik_Settings::instance()->lastHotFolderParent() : QString();
    if (start.isEmpty())
        start = Qv_Tarvik_ApplicationPaths::picturesDirPath();
    // The loop ends on a cancelled chooser or on the first folder not yet in the list. That folder
    // is sent with the current parameter.
    for (;;) {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("Choose Hot Folder", "Dialog caption"), start,
                                                                 QFileDialog::ShowDirsOnly);
        if (folder.isEmpty())
            return;
        if (!list->findItemByPath(folder)) {
            emit addHotfolder(folder, _collectionParameter);
            return;
        }
        // Answered before the chooser comes back: shown beside a running chooser, the warning
        // would sit behind it, out of reach until the chooser is closed.
        QMessageBox box(QMessageBox::Warning, tr("Error", "Error message dialog title"),
                        tr("Hot Folder '%1' already exists!", "Error message dialog text").arg(QFileInfo(folder).fileName()),
                        QMessageBox::Ok, this);
        // Plain text makes the folder name show literally, even if it contains markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

// ---- views that follow the set-up and the screen ----

void Qv_Tarvik_CollectionWindow::updateProfileView()
{
    // The image profile is chosen in order: the embedded profile (not owned here), a profile
    // opened from the path, or the camera matrix profile when the image reads through it.
    const Parameter& p = _collectionParameter;
    const int type = p.imageType();
    Profile imageOwn;
    const Qv_ColorProfileIF* image = nullptr;
    // A default image with no embedded profile still tries the path, and when that fails it may
    // fall through to the camera matrix.
    if (type == Parameter::imageTypeDefault) {
        if (_embeddedProfile)
            image = _embeddedProfile;
        else
            imageOwn.reset(openProfile(p.imageProfilePath()));
    } else if ((type >= Parameter::imageTypeICCInput && type <= Parameter::imageTypeMultiCh) ||
               type == Parameter::imageTypeDCPMono) {
        imageOwn.reset(openProfile(p.imageProfilePath()));
    }
    if (imageOwn)
        image = imageOwn.get();
    else if (Qv_Tarvik_SetUpProfile::readsThroughCameraMatrix(p, _cameraMatrixProfile.get()))
        image = _cameraMatrixProfile.get();
    // The work profile is opened only when its use is switched on.
    Profile work(p.useWorkProfile() ? openProfile(p.workProfilePath()) : nullptr);
    const int out = p.outputType();
    // The output profile is opened only when it is in use and the type lies between RGB printer
    // and monitor, excluding spots-only.
    Profile output(p.useOutputProfile() && out >= Parameter::outputTypeRGBPrinter && out != Parameter::outputTypeSpotsOnly &&
                           out <= Parameter::outputTypeMonitor
                       ? openProfile(p.outputProfilePath())
                       : nullptr);
    // The display's profile is asked with every change, so that one assigned meanwhile is used
    // and named.
    auto source = Qv_ColorProfileIF::monitorProfileAssigned;
    Profile monitor(Qv_ColorProfileIF::createMonitorProfile(screenCentre(), &source));
    _lblMonitorProfile->setText(monitorProfileLabel(monitor.get(), source));
    // With no display profile, the view uses the default RGB profile, while the label keeps saying
    // what was found.
    if (!monitor)
        monitor.reset(openProfile(_defaultRgbProfilePath));
    if (_profileView) {
        _profileView->setICCProfile(image, 1);
        _profileView->setICCProfileW(work.get(), p.workRenderIntent());
        _profileView->setICCProfile2(output.get(), p.outputRenderIntent());
        _profileView->setICCMonitor(monitor.get(), p.monitorRenderIntent());
    }
    // The group stays visible if either point cloud has data or any of the image, work and output
    // profiles exists.
    _grpProfileView->setVisible(!_imageCloud.isEmpty() || output || work || image || !_resultCloud.isEmpty());
    // The work, output and monitor profiles are freed when this method returns, so receivers must
    // use them during the emission.
    emit viewProfiles(image, 1, work.get(), p.workRenderIntent(), output.get(), p.outputRenderIntent(), monitor.get(),
                      p.monitorRenderIntent());
}

void Qv_Tarvik_CollectionWindow::catchMonitorProfileChanged()
{
    // Without a native window the screen number is 0. An index of -1, a screen not in the list,
    // leaves things alone.
    QScreen* screen = windowHandle() ? windowHandle()->screen() : nullptr;
    const int number = screen ? QGuiApplication::screens().indexOf(screen) : 0;
    if (number < 0 || number == _screenNumber)
        return;
    // Work is done only when the screen number differs from the last one seen, so moves within a
    // screen cost nothing.
    _screenNumber = number;
    updateMonitorProfile();
    updateProfileView();
    // Every tab, synchronised or not, is told, since each one draws through the display's profile.
    for (int i = 0; i < _tabImages->count(); ++i)
        if (Qv_Tarvik_ImageMatcher* tab = imageTab(i))
            tab->catchMonitorProfileChanged();
}

// Moving and resizing can both carry the window onto another screen, so both check the display
// profile after the base handling.
void Qv_Tarvik_CollectionWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    catchMonitorProfileChanged();
}

void Qv_Tarvik_CollectionWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    catchMonitorProfileChanged();
}
