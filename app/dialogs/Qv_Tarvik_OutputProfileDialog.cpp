/*
 * Lets the user pick an output type, then either an output profile or, for the two spot types, a
 * spot list with spot names per channel, active flags and spot opacities; a rendering intent goes
 * with every type. The checked radio button is the only record of the type: outputType() reads it
 * back, and updateFromOutputType() enables the matching groups and refills the profile list
 * through kind(). updateSpotList() reads the spot list file and rebuilds the spot rows, and
 * updateSpotsActiveAndEnabled() then decides which rows are usable. While combos are rebuilt,
 * _isFilling mutes the change slots; each change a slot accepts is stored and announced by
 * signalChanged().
 */
#include "app/dialogs/Qv_Tarvik_OutputProfileDialog.h"
#include "ui_Qv_Tarvik_OutputProfileDialog.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/dialogs/Qv_Tarvik_ProfileEntries.h"
#include "app/dialogs/Qv_Tarvik_ProfileKinds.h"
#include "app/dialogs/Qv_Tarvik_RenderingIntentList.h"
#include "app/dialogs/Qv_Tarvik_ScreenFit.h"
#include "app/dialogs/Qv_Tarvik_SpotListDialog.h"
#include "colour/spots/SpSpotProcessIF.h"
#include "colour/spots/SpotListIF.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <memory>

namespace {
// Uses the C locale, so the decimal point is always '.', matching the parse in catchChangedOpac;
// 0.355 gives "35.50".
QString percentText(double fraction)
{
    return QLocale::c().toString(fraction * 100.0, 'f', 2);
}
} // namespace

Qv_Tarvik_OutputProfileDialog::Qv_Tarvik_OutputProfileDialog(
    bool& useQvProfilesOnly, int imageChannels, Qv_ColorProfileIF::eColorSpace imageColorSpace,
    int imageProfileChannels, const std::vector<bool>& channelActiveList, eOutputType outputType,
    const QString& outputProfilePath, Qv_ColorWorldIF::eRenderingIntent outputRenderingIntent,
    const QString& spotListName, const QStringList& spotNameList, const std::vector<double>& spotOpacityList,
    QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , _ui(new Ui::Qv_Tarvik_OutputProfileDialog)
    , _imageChannels(imageChannels)
    , _imageColorSpace(imageColorSpace)
    , _imageProfileChannels(imageProfileChannels)
    , _useQvProfilesOnly(useQvProfilesOnly)
    , _outputProfilePath(outputProfilePath)
    , _renderingIntent(outputRenderingIntent)
    , _channelActive(channelActiveList)
    , _spotListName(spotListName)
    , _spotNames(spotNameList)
    , _spotOpacities(spotOpacityList)
{
    _ui->setupUi(this);
    // The choices must exist before any radio is read, because kind() and thus updateProfileList()
    // look them up.
    _kindChoices = ProfileKind::choices(ProfileKind::outputDialog, *this);
    connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    using P = Qv_Tarvik_ImageParameter;
    // Any type not listed, including the monitor type, checks the monitor button.
    switch (int(outputType)) {
    case P::outputTypeRGBPrinter: _ui->rdbRGBPrinter->setChecked(true); break;
    case P::outputTypeCMYKPrinter: _ui->rdbCMYKPrinter->setChecked(true); break;
    case P::outputTypeMultiChPrinter: _ui->rdbMultiChPrinter->setChecked(true); break;
    case P::outputTypeCMYKandSpots: _ui->rdbCMYKandSpots->setChecked(true); break;
    case P::outputTypeSpotsOnly: _ui->rdbSpotsOnly->setChecked(true); break;
    default: _ui->rdbMonitor->setChecked(true); break;
    }
    for (QRadioButton* r : {_ui->rdbMonitor, _ui->rdbRGBPrinter, _ui->rdbCMYKPrinter, _ui->rdbMultiChPrinter,
                            _ui->rdbCMYKandSpots, _ui->rdbSpotsOnly})
        connect(r, &QRadioButton::clicked, this, &Qv_Tarvik_OutputProfileDialog::catchClickedOutputType);

    // The intent combo is filled and set before its change signal is connected below, so this
    // first selection emits nothing.
    fillRenderingIntentCombo(_ui->cbbRendering);
    selectRenderingIntent(_ui->cbbRendering, _renderingIntent);

    connect(_ui->cbxUseQvProfilesOnly, &QCheckBox::clicked, this, &Qv_Tarvik_OutputProfileDialog::catchClickedQvonly);
    connect(_ui->cbbProfile, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Qv_Tarvik_OutputProfileDialog::catchChangedProfile);
    connect(_ui->cbbRendering, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Qv_Tarvik_OutputProfileDialog::catchChangedRendering);
    connect(_ui->pbnSpotList, &QPushButton::clicked, this, &Qv_Tarvik_OutputProfileDialog::catchChooseSpotList);

    // setChecked does not emit clicked, so catchClickedQvonly does not run for this initial state.
    _ui->cbxUseQvProfilesOnly->setChecked(_useQvProfilesOnly);

    // Each row's widgets are found by numbered object names; the lambdas capture the row index so
    // one slot serves every row.
    for (int i = 0; i < cRows; ++i) {
        // Pads to two digits: row 0 becomes "01", row 15 becomes "16".
        const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        _channelCaptions[i] = findChild<QLabel*>(QStringLiteral("lblChannel") + n);
        _channelSpots[i] = findChild<QComboBox*>(QStringLiteral("cbbChannel") + n);
        _channelActiveBoxes[i] = findChild<QCheckBox*>(QStringLiteral("chbChannel") + n);
        _opacityCaptions[i] = findChild<QLabel*>(QStringLiteral("lblOpacitySpot") + n);
        _opacityCaptions[i]->setTextFormat(Qt::PlainText); // spot names from the spot list file
        _opacityFields[i] = findChild<QLineEdit*>(QStringLiteral("ledOpacitySpot") + n);
        _opacityResets[i] = findChild<QPushButton*>(QStringLiteral("pbnOpacitySpot") + n);
        _opacityDefaults[i] = findChild<QLabel*>(QStringLiteral("stxOpacitySpot") + n);
        connect(_channelSpots[i], QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, i] { catchChangedSpot(i); });
        connect(_channelActiveBoxes[i], &QCheckBox::clicked, this, [this, i] { catchClickedState(i); });
        connect(_opacityFields[i], &QLineEdit::textEdited, this, [this, i] { catchChangedOpac(i); });
        connect(_opacityResets[i], &QPushButton::clicked, this, [this, i] { catchClickedReset(i); });
    }

    // Named-colour images get neither spot type. Otherwise CMYK plus spots needs a profile of more
    // than three channels and more image channels than that: a 4-channel profile on a 6-channel
    // image enables it, while a 3-channel profile does not.
    if (_imageColorSpace == Qv_ColorProfileIF::csNAME) {
        _ui->rdbCMYKandSpots->setEnabled(false);
        _ui->rdbSpotsOnly->setEnabled(false);
    } else {
        _ui->rdbCMYKandSpots->setEnabled(_imageProfileChannels > 3 && _imageProfileChannels < _imageChannels);
        _ui->rdbSpotsOnly->setEnabled(_imageChannels >= _imageProfileChannels);
    }

    // updateSpotList runs first, so the row enabling done by updateFromOutputType has the final
    // word; the profile combo is first filled inside updateFromOutputType.
    updateSpotList();
    updateFromOutputType();
    makeDialogScrollable(this, _ui->buttonBox);
}

Qv_Tarvik_OutputProfileDialog::~Qv_Tarvik_OutputProfileDialog()
{
    delete _ui;
}

Qv_Tarvik_OutputProfileDialog::eOutputType Qv_Tarvik_OutputProfileDialog::outputType() const
{
    using P = Qv_Tarvik_ImageParameter;
    // The first checked button wins; with none checked the monitor type is returned.
    if (_ui->rdbMonitor->isChecked())
        return P::outputTypeMonitor;
    if (_ui->rdbRGBPrinter->isChecked())
        return P::outputTypeRGBPrinter;
    if (_ui->rdbCMYKPrinter->isChecked())
        return P::outputTypeCMYKPrinter;
    if (_ui->rdbMultiChPrinter->isChecked())
        return P::outputTypeMultiChPrinter;
    if (_ui->rdbCMYKandSpots->isChecked())
        return P::outputTypeCMYKandSpots;
    if (_ui->rdbSpotsOnly->isChecked())
        return P::outputTypeSpotsOnly;
    return P::outputTypeMonitor;
}

QString Qv_Tarvik_OutputProfileDialog::outputProfilePath() const
{
    const eOutputType type = outputType();
    // The spot types use no profile, so they report an empty path whatever the combo still shows.
    if (type == Qv_Tarvik_ImageParameter::outputTypeCMYKandSpots || type == Qv_Tarvik_ImageParameter::outputTypeSpotsOnly)
        return QString();
    return _ui->cbbProfile->currentData().toString();
}

Qv_ColorWorldIF::eRenderingIntent Qv_Tarvik_OutputProfileDialog::outputRenderingIntent() const
{
    return static_cast<Qv_ColorWorldIF::eRenderingIntent>(_renderingIntent);
}

bool Qv_Tarvik_OutputProfileDialog::isActive(int channel) const
{
    // Negative channels and channels past the stored flags count as inactive.
    return channel >= 0 && size_t(channel) < _channelActive.size() && _channelActive[size_t(channel)];
}

void Qv_Tarvik_OutputProfileDialog::updateFromOutputType()
{
    const eOutputType type = outputType();
    const bool spots =
        type == Qv_Tarvik_ImageParameter::outputTypeCMYKandSpots || type == Qv_Tarvik_ImageParameter::outputTypeSpotsOnly;
    _ui->grpProfile->setEnabled(!spots);
    // The rendering intent stays editable for every type, the spot types included.
    _ui->grpRendering->setEnabled(true);
    _ui->grpSpotList->setEnabled(spots);
    _ui->grpSpots->setEnabled(spots);
    _ui->grpOpacities->setEnabled(spots);
    // The profile list is rebuilt on every type change because kind() depends on the checked
    // button.
    updateProfileList();
    updateSpotsActiveAndEnabled();
}

const ProfileKind* Qv_Tarvik_OutputProfileDialog::kind() const
{
    return ProfileKind::checked(_kindChoices); // the spot types have no kind of their own
}

void Qv_Tarvik_OutputProfileDialog::updateProfileList()
{
    const ProfileKind* k = kind();
    // Types without a kind get an empty list, which still runs the fill so the combo is cleared.
    _profileList = k ? k->list(_outputProfilePath) : Qv_ColorProfileIF::ProfileList();
    fillProfileComboBox();
}

void Qv_Tarvik_OutputProfileDialog::fillProfileComboBox()
{
    // Clearing and refilling moves the current index; the flag keeps catchChangedProfile from
    // overwriting the stored path meanwhile.
    _isFilling = true;
    _ui->cbbProfile->clear();
    // A kind with defaults (the CMYK printer) offers them first: the user's and the shipped one.
    bool hasDefault = false;
    if (const ProfileKind* k = kind())
        hasDefault = appendDefaultEntries(_ui->cbbProfile, k->defaultPaths(),
                                          Qv_ColorProfileIF::colorChannelsFromSpace(k->shipped));
    appendProfileEntries(_ui->cbbProfile, _profileList, _useQvProfilesOnly, hasDefault);
    // Puts back the stored path after the rebuild.
    selectProfileEntry(_ui->cbbProfile, _outputProfilePath);
    _isFilling = false;
}

SpotListIF* Qv_Tarvik_OutputProfileDialog::readSpotList() const
{
    QString path = Qv_Tarvik_ApplicationPaths::spotListFilePath(_spotListName);
    // With no file found for the name, the resource spot list is used.
    if (path.isEmpty())
        path = Qv_Tarvik_ApplicationPaths::resourceSpotListPath();
    // Starts at -1, so a list is accepted only if createSpotList reports 0 and returns an object;
    // otherwise the unique_ptr deletes whatever was made.
    short error = -1;
    std::unique_ptr<SpotListIF> list(SpotListIF::createSpotList(path.toUtf8().toStdString(), &error));
    if (!list || error != 0)
        return nullptr;
    // The caller owns the returned list; both callers wrap it in a unique_ptr.
    return list.release();
}

void Qv_Tarvik_OutputProfileDialog::updateSpotListName()
{
    if (_spotListName.isEmpty())
        _ui->lblSpotList->setText(tr("Default"));
    else
        _ui->lblSpotList->setText(QFileInfo(Qv_Tarvik_ApplicationPaths::spotListFilePath(_spotListName)).baseName());
}

void Qv_Tarvik_OutputProfileDialog::setChannelNames(const QStringList& names)
{
    // At most cRows captions are set, however many names are given.
    for (int i = 0; i < cRows && i < names.size(); ++i) {
        // An empty name leaves that row's current caption unchanged.
        if (names.at(i).isEmpty())
            continue;
        // The name comes from the file: shown as it is, never as markup.
        _channelCaptions[i]->setTextFormat(Qt::PlainText);
        _channelCaptions[i]->setText(names.at(i) + QLatin1Char(':'));
    }
}

void Qv_Tarvik_OutputProfileDialog::updateSpotList()
{
    // Runs first because the error text below quotes the label this sets, such as "Default".
    updateSpotListName();
    std::unique_ptr<SpotListIF> list(readSpotList());
    // Only the long error message wraps; a plain list name does not.
    _ui->lblSpotList->setWordWrap(!list);
    if (!list) {
        // Without a list the spot channels have nothing to offer: said where one goes.
        _ui->lblSpotList->setText(tr("%1: no spot list could be read. Spot colours need one: put a spot list file "
                                     "into %2 and choose it with \"...\".")
                                      .arg(_ui->lblSpotList->text(),
                                           QDir::toNativeSeparators(Qv_Tarvik_ApplicationPaths::spotListDirPath())));
        // The spot combos and opacity rows keep whatever they showed before.
        return;
    }

    const int c = list->mGetSpotCount();
    // Only as many spots as there are rows get opacity rows: 20 spots on 16 rows give 16.
    const int n = std::min(c, int(cRows));
    std::vector<QByteArray> names;
    std::vector<const char*> pointers;
    // All names are copied before any pointer is taken, so every pointer passed to mMixSpotsInit
    // points into storage that stays alive until this method returns.
    for (int i = 0; i < n; ++i) {
        const char* name = list->mGetSpotName(i);
        names.emplace_back(name ? name : "");
    }
    for (const QByteArray& name : names)
        pointers.push_back(name.constData());
    list->mMixSpotsInit(pointers.data(), short(n));

    // Every row's combo offers the whole list, not just the first n spots.
    for (int row = 0; row < cRows; ++row)
        fillSpotComboBox(*list, row);

    // std::max keeps a negative spot count from turning into a huge size.
    _defaultOpacities.assign(size_t(std::max(n, 0)), 0.0);
    for (int i = 0; i < n; ++i) {
        const char* name = list->mGetSpotName(i);
        _opacityCaptions[i]->setText(QString::fromUtf8(name ? name : ""));
        SpSpotProcessIF* model = list->mGetSpotProcess(i);
        // A spot without a process model defaults to 0 opacity.
        _defaultOpacities[size_t(i)] = model ? double(model->mGetDefaultOpacity()) : 0.0;
        _opacityCaptions[i]->setVisible(true);
        _opacityFields[i]->setVisible(true);
        _opacityResets[i]->setVisible(true);
        _opacityDefaults[i]->setVisible(true);
    }
    // Rows past the list's spots are hidden.
    for (int i = n; i < cRows; ++i) {
        _opacityCaptions[i]->setVisible(false);
        _opacityFields[i]->setVisible(false);
        _opacityResets[i]->setVisible(false);
        _opacityDefaults[i]->setVisible(false);
    }

    // Stored opacities are fitted to the list: seven stored values on five spots are cut to five,
    // and three stored values on five spots take the defaults of spots 3 and 4.
    if (_spotOpacities.size() > size_t(n))
        _spotOpacities.resize(size_t(n));
    for (size_t k = _spotOpacities.size(); k < size_t(n); ++k)
        _spotOpacities.push_back(_defaultOpacities[k]);
    for (int i = 0; i < n; ++i) {
        updateSpotOpacity(i);
        updateSpotOpacityDefault(i);
    }
}

void Qv_Tarvik_OutputProfileDialog::fillSpotComboBox(SpotListIF& list, int row)
{
    // Adding the first item makes it current and fires currentIndexChanged; the flag keeps
    // catchChangedSpot from storing that name.
    _isFilling = true;
    QComboBox* combo = _channelSpots[row];
    combo->clear();
    for (int i = 0; i < list.mGetSpotCount(); ++i) {
        const char* name = list.mGetSpotName(i);
        combo->addItem(QString::fromUtf8(name ? name : ""));
    }
    // The stored name is matched exactly and case-sensitively; with no match, or no stored name
    // for the row, the first spot stays selected.
    if (row < _spotNames.size()) {
        const int index = combo->findText(_spotNames.at(row), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
    // Both callers run updateSpotsActiveAndEnabled afterwards, and it sets the combo's enabled
    // state again.
    combo->setEnabled(combo->count() > 0);
    _isFilling = false;
}

void Qv_Tarvik_OutputProfileDialog::updateSpotsActiveAndEnabled()
{
    const bool processRows = outputType() == Qv_Tarvik_ImageParameter::outputTypeCMYKandSpots;
    for (int i = 0; i < cRows; ++i) {
        // Parsed as (processRows && i < profile channels) ? false : active. With CMYK plus spots
        // and a 4-channel profile, rows 0 to 3 are process rows and stay disabled, and row 4 is
        // enabled only when its flag is set.
        const bool enabled = processRows && i < _imageProfileChannels ? false : isActive(i);
        _channelCaptions[i]->setEnabled(enabled);
        _channelSpots[i]->setEnabled(enabled);
        // Only rows within the image's channels can be toggled.
        _channelActiveBoxes[i]->setEnabled(i < _imageChannels);
        // setChecked does not emit clicked, so this does not re-enter catchClickedState.
        _channelActiveBoxes[i]->setChecked(isActive(i));
    }
}

void Qv_Tarvik_OutputProfileDialog::updateSpotOpacity(int i)
{
    // Rows without a stored opacity keep their old text.
    if (i >= 0 && i < cRows && size_t(i) < _spotOpacities.size())
        _opacityFields[i]->setText(percentText(_spotOpacities[size_t(i)]));
}

void Qv_Tarvik_OutputProfileDialog::updateSpotOpacityDefault(int i)
{
    if (i >= 0 && i < cRows && size_t(i) < _defaultOpacities.size())
        _opacityDefaults[i]->setText(percentText(_defaultOpacities[size_t(i)]));
}

void Qv_Tarvik_OutputProfileDialog::catchClickedOutputType()
{
    updateFromOutputType();
    emit signalChanged();
}

void Qv_Tarvik_OutputProfileDialog::catchClickedQvonly(bool isChecked)
{
    // The current pick is read before the refill, so selectProfileEntry can restore it if the new
    // filter still lists it.
    _outputProfilePath = _ui->cbbProfile->currentData().toString();
    _useQvProfilesOnly = isChecked;
    fillProfileComboBox();
    emit signalChanged();
}

void Qv_Tarvik_OutputProfileDialog::catchChangedProfile(int index)
{
    // Index changes during a rebuild are not user choices.
    if (_isFilling)
        return;
    // Each item's data holds the profile path.
    _outputProfilePath = _ui->cbbProfile->itemData(index).toString();
    emit signalChanged();
}

void Qv_Tarvik_OutputProfileDialog::catchChangedRendering(int index)
{
    // Only a change that takeRenderingIntent accepts is announced.
    if (takeRenderingIntent(_ui->cbbRendering, index, &_renderingIntent))
        emit signalChanged();
}

// A record read from a collection file may hold fewer than 16 flags; a row beyond them counts
// as inactive, and a click there first extends the flags with inactive ones.
void Qv_Tarvik_OutputProfileDialog::catchClickedState(int channel)
{
    if (channel < 0 || channel >= cRows)
        return;
    // Clicking row 5 with three flags grows the list to six; rows 3 and 4 become false.
    if (_channelActive.size() <= size_t(channel))
        _channelActive.resize(size_t(channel) + 1, false);
    _channelActive[size_t(channel)] = _channelActiveBoxes[channel]->isChecked();
    updateSpotsActiveAndEnabled();
    emit signalChanged();
}

// Likewise the spot names may be fewer than the rows; they are extended with empty names.
void Qv_Tarvik_OutputProfileDialog::catchChangedSpot(int channel)
{
    // Rows past the image's channels are ignored, as are changes made while a combo is rebuilt.
    if (channel < 0 || channel >= _imageChannels || channel >= cRows || _isFilling)
        return;
    while (_spotNames.size() <= channel)
        _spotNames.append(QString());
    _spotNames[channel] = _channelSpots[channel]->currentText();
    emit signalChanged();
}

void Qv_Tarvik_OutputProfileDialog::catchChangedOpac(int spotIndex)
{
    if (spotIndex < 0 || spotIndex >= cRows || size_t(spotIndex) >= _spotOpacities.size())
        return;
    bool ok = false;
    // The C locale matches percentText, so "35.50" parses back whatever the system locale.
    const double number = QLocale::c().toDouble(_opacityFields[spotIndex]->text(), &ok);
    // Unparsable text, values outside 0 to 100 and NaN keep the old value; the field keeps the
    // typed text.
    if (!ok || !(number >= 0.0 && number <= 100.0))
        return;
    // Stored as a fraction: "35.5" gives 0.355.
    _spotOpacities[size_t(spotIndex)] = number / 100.0;
    emit signalChanged();
}

void Qv_Tarvik_OutputProfileDialog::catchClickedReset(int spotIndex)
{
    // Both vectors are checked because the stored opacities may be longer than the defaults.
    if (spotIndex < 0 || size_t(spotIndex) >= _spotOpacities.size() || size_t(spotIndex) >= _defaultOpacities.size())
        return;
    _spotOpacities[size_t(spotIndex)] = _defaultOpacities[size_t(spotIndex)];
    // The field is rewritten because the reset does not come from typing.
    updateSpotOpacity(spotIndex);
    emit signalChanged();
}

void Qv_Tarvik_OutputProfileDialog::catchChooseSpotList()
{
    // The spot list dialog runs modally and starts from the current name and opacities.
    Qv_Tarvik_SpotListDialog dialog(_spotListName, _spotOpacities, this, Qt::WindowFlags());
    if (dialog.exec() != QDialog::Accepted)
        return;
    _spotListName = dialog.spotListName();
    _spotOpacities = dialog.spotOpacityList();
    std::unique_ptr<SpotListIF> list(readSpotList());
    if (list) {
        const int count = list->mGetSpotCount();
        auto nameOf = [&list](int i) {
            const char* name = list->mGetSpotName(i);
            return QString::fromUtf8(name ? name : "");
        };
        _spotNames.clear();
        // Row i takes spot i while the list has one, and spot 0 after that: three spots on 16 rows
        // give rows 0 to 2 their own spot and rows 3 to 15 spot 0. An empty list gives empty
        // names.
        for (int i = 0; i < cRows; ++i)
            _spotNames << (i < count ? nameOf(i) : count > 0 ? nameOf(0) : QString());
        // Freed here; updateSpotList reads the file again itself.
        list.reset();
    }
    // updateSpotList also fits the opacities taken from the dialog to the new list's spot count.
    updateSpotList();
    updateSpotsActiveAndEnabled();
    emit signalChanged();
}
