/*
 * Lets the user change application settings, each written to the Qv_Tarvik_Settings singleton as
 * soon as a control is used. The constructor first fills every combo box with its choices and only
 * then selects each stored value, because selection looks entries up by their item data. Each
 * default-profile row is driven by the DefaultKinds table. fillDefault gathers the row's groups of
 * profiles and fillGroups puts them in the combo. selectStored shows the profile in use, and on
 * activation chosenPath decides whether the kind's storeDefault is called. The raw conversion
 * cache is reached through its singleton, which may be absent.
 */
#include "app/dialogs/Qv_Tarvik_PreferencesDialog.h"
#include "ui_Qv_Tarvik_PreferencesDialog.h"

#include "app/Qv_Tarvik_Application.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/dialogs/Qv_Tarvik_ProfileEntries.h"
#include "app/dialogs/Qv_Tarvik_ProfileKinds.h"
#include "app/dialogs/Qv_Tarvik_SpotListDialog.h"
#include "image/cache/Qv_Tarvik_RawConvCache.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>
#include <vector>

namespace {
using ProfileList = Qv_ColorProfileIF::ProfileList;

// One language offered in the language combo: the code matched against translation file names and
// stored as the setting, the display name, and the note shown after the language is changed.
struct Language
{
    const char* code;
    const char* name;
    const char* note;
};

// Only the names are marked for translation, under the dialog's context, so that
// tr(language->name) in updateLanguage finds them. Each note is written in its own language and is
// shown untranslated.
const Language kLanguages[] = {
    {"en", QT_TRANSLATE_NOOP("Qv_Tarvik_PreferencesDialog", "English"),
     "ENGLISH : The changed language will take effect after the next start of the program."},
    {"de", QT_TRANSLATE_NOOP("Qv_Tarvik_PreferencesDialog", "German"),
     "DEUTSCH : Die Spracheinstellungen werden beim nächsten Programmstart übernommen."},
    {"fr", QT_TRANSLATE_NOOP("Qv_Tarvik_PreferencesDialog", "French"),
     "FRANÇAIS : Le changement de langue prendra effet après le prochain démarrage du programme."},
    {"it", QT_TRANSLATE_NOOP("Qv_Tarvik_PreferencesDialog", "Italian"),
     "ITALIANO: Il cambio di lingua avrà effetto dopo il prossimo avvio del programma."},
    {"es", QT_TRANSLATE_NOOP("Qv_Tarvik_PreferencesDialog", "Spanish"),
     "ESPAÑOL: El cambio de idioma tendrá efecto después del próximo inicio del programa."},
    {"ja", QT_TRANSLATE_NOOP("Qv_Tarvik_PreferencesDialog", "Japanese"),
     "日本語：変更された言語は、次回のプログラム開始後に適用されます。"},
    {"ru", QT_TRANSLATE_NOOP("Qv_Tarvik_PreferencesDialog", "Russian"),
     "РОССИЙСКИЙ: Измененный язык вступит в силу после следующего запуска программы."},
    {"zh", QT_TRANSLATE_NOOP("Qv_Tarvik_PreferencesDialog", "Chinese"),
     "中文：更改后的语言将在下期节目开始后生效。"},
};

// Exact, case-sensitive search by code. A translation file whose code is not in the table, such as
// Tarvik_pt.qm, finds null and gets no combo entry.
const Language* findLanguage(const QString& code)
{
    for (const Language& l : kLanguages)
        if (code == QLatin1String(l.code))
            return &l;
    return nullptr;
}

// The profile shipped in the resources folder for `space`, as a one-entry list; empty when it
// is missing or does not open.
ProfileList resourceDefaultEntry(Qv_ColorProfileIF::eColorSpace space)
{
    // An empty path or a profile that fails to open yields an empty list instead of an entry with
    // no description.
    const QString path = Qv_Tarvik_ApplicationPaths::defaultProfilePath(space, true);
    if (path.isEmpty())
        return {};
    // The unique_ptr deletes the created profile on return; only its description and path are kept
    // in the returned entry.
    std::unique_ptr<Qv_ColorProfileIF> profile(Qv_ColorProfileIF::createProfile(path));
    if (!profile)
        return {};
    return {{profile->description(), profile->path()}};
}

// What a row of default profiles stores and offers: the kind whose default it is (which gives
// the setting, the default in use when none is stored and the shipped profile, offered first),
// and the kinds whose profiles it lists.
struct DefaultKinds
{
    // Kind whose stored default this row reads and writes, and whose shipped profile, when it has
    // one, heads the combo.
    ProfileKind::Id stores;
    // Kinds whose profile lists follow, in this order.
    std::vector<ProfileKind::Id> offers;
};

const DefaultKinds& defaultKinds(int row)
{
    using K = ProfileKind;
    // Indexed by DefaultRow, so the order must match the enum; row is not range-checked and must
    // be below defaultRowCount. For example, the RGB row stores imageColorSpace and lists
    // imageInput profiles, then imageColorSpace profiles.
    static const DefaultKinds rows[] = {
        {K::cameraAny, {K::cameraAny}},
        {K::imageColorSpace, {K::imageInput, K::imageColorSpace}},
        {K::imageCMYK, {K::imageCMYK}},
        {K::imageMultiChannel, {K::outputMultiChannelPrinter}},
    };
    return rows[row];
}

// Fills a combo with groups of (name, path) entries, each path once, a separator between
// non-empty groups.
void fillGroups(QComboBox* combo, const QList<ProfileList>& groups)
{
    // Clearing first lets a refill start from nothing. The last argument stays false until an
    // earlier group has added entries.
    combo->clear();
    for (const ProfileList& group : groups)
        appendProfileEntries(combo, group, false, combo->count() > 0);
}

// Shows the profile in use as chosen: the stored one, else the one used when none is stored
// (`unset`, empty when then none is used). When that is not among the choices, none shows as
// chosen rather than a profile that is not in use.
void selectStored(QComboBox* combo, const QString& stored, const QString& unset = QString())
{
    // Example: with nothing stored and unset naming a profile path, that profile's entry is
    // chosen. With both empty, or with a path that has no entry, the index is -1 and the combo
    // shows no choice.
    const QString inUse = stored.isEmpty() ? unset : stored;
    combo->setCurrentIndex(inUse.isEmpty() ? -1
                                           : combo->findData(inUse, Qt::UserRole,
                                                             Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// The chosen entry's path, when it is a path that differs from the stored one.
bool chosenPath(QComboBox* combo, int index, const QString& stored, QString* path)
{
    // Rejects -1, which means no selection, and stale indexes.
    if (index < 0 || index >= combo->count())
        return false;
    *path = combo->itemData(index).toString();
    // An entry without a path, or a re-choice of the stored path, returns false, so the caller
    // writes nothing.
    return !path->isEmpty() && *path != stored;
}
} // namespace

Qv_Tarvik_PreferencesDialog::Qv_Tarvik_PreferencesDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , _ui(new Ui::Qv_Tarvik_PreferencesDialog)
{
    _ui->setupUi(this);
    // Keeps the button's designer text with its placeholder before updateRawConvSizeMByte replaces
    // it, so each refresh can fill in a new size.
    _cleanupTextTemplate = _ui->pbnCleanupRawConvCache->text();
    connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    using Self = Qv_Tarvik_PreferencesDialog;
    // Picks the int overload of activated. activated fires only on a user choice, not on
    // setCurrentIndex, so the update calls below select values without writing settings back.
    const auto activated = QOverload<int>::of(&QComboBox::activated);
    connect(_ui->language_CBB, activated, this, &Self::catchActivatedLanguage);
    connect(_ui->cbbDefaultDCP, activated, this, &Self::catchActivatedDefaultDCP);
    connect(_ui->cbbDefaultImgRGB, activated, this, &Self::catchActivatedDefaultImgRGB);
    connect(_ui->cbbDefaultImgCMYK, activated, this, &Self::catchActivatedDefaultImgCMYK);
    connect(_ui->cbbDefaultImgMultiCh, activated, this, &Self::catchActivatedDefaultImgMultiCh);
    connect(_ui->cbbPickerRadius, activated, this, &Self::catchActivatedPickerRadius);
    connect(_ui->pbnAppPathQvPellam, &QPushButton::clicked, this, &Self::catchChooseAppPathQvPellam);
    connect(_ui->pbnGamutWarnColor, &QPushButton::clicked, this, &Self::catchChooseGamutWarnColor);
    connect(_ui->pbnSpotListName, &QPushButton::clicked, this, &Self::catchChooseSpotList);
    connect(_ui->pbnCleanupRawConvCache, &QPushButton::clicked, this, &Self::catchClickedCleanupRawConvCache);
    connect(_ui->pbnClearRawConvCache, &QPushButton::clicked, this, &Self::catchClickedClearRawConvCache);
    connect(_ui->cbxUseQvProfilesOnly, &QCheckBox::clicked, this, &Self::catchClickedUseQvProfilesOnly);

    // All combos are filled before any update call, since each update selects by item data among
    // the entries filled here.
    for (int row = 0; row < defaultRowCount; ++row)
        fillDefault(DefaultRow(row));
    fillPickerRadius();
    updateLanguage();

    for (int row = 0; row < defaultRowCount; ++row)
        updateDefault(DefaultRow(row));
    updateGamutWarnColor();
    updatePickerRadius();
    updateAppPathQvPellam();
    updateRawConvSizeMByte();
    updateSpotListName();
    // setChecked does not emit clicked, so showing the stored flag does not write it back.
    _ui->cbxUseQvProfilesOnly->setChecked(Qv_Tarvik_Settings::instance()->useQvProfilesOnly());
}

Qv_Tarvik_PreferencesDialog::~Qv_Tarvik_PreferencesDialog()
{
    delete _ui;
}

// Any other value, including defaultImgMultiCh, falls to the multi-channel combo.
QComboBox* Qv_Tarvik_PreferencesDialog::defaultCombo(DefaultRow row) const
{
    switch (row) {
    case defaultDCP:
        return _ui->cbbDefaultDCP;
    case defaultImgRGB:
        return _ui->cbbDefaultImgRGB;
    case defaultImgCMYK:
        return _ui->cbbDefaultImgCMYK;
    default:
        return _ui->cbbDefaultImgMultiCh;
    }
}

void Qv_Tarvik_PreferencesDialog::fillDefault(DefaultRow row)
{
    const DefaultKinds& kinds = defaultKinds(row);
    const ProfileKind& stored = ProfileKind::of(kinds.stores);
    QList<ProfileList> groups;
    // A kind with a shipped profile gets it offered first, even when that group turns out empty.
    if (stored.shipped != Qv_ColorProfileIF::csNone)
        groups << resourceDefaultEntry(stored.shipped);
    for (ProfileKind::Id offered : kinds.offers)
        groups << ProfileKind::of(offered).list(stored.storedDefault());
    fillGroups(defaultCombo(row), groups);
}

void Qv_Tarvik_PreferencesDialog::fillPickerRadius()
{
    _ui->cbbPickerRadius->clear();
    // Item data is the radius and the caption is the side of the square it covers, for example
    // radius 4 gives "9 x 9".
    for (int radius : {0, 1, 2, 4, 8, 16, 32}) {
        const QString side = QString::number(2 * radius + 1);
        _ui->cbbPickerRadius->addItem(side + QStringLiteral(" x ") + side, radius);
    }
}

void Qv_Tarvik_PreferencesDialog::updateLanguage()
{
    _ui->language_CBB->clear();
    const QString stored = Qv_Tarvik_Settings::instance()->language();
    const QString folder = Qv_Tarvik_ApplicationPaths::resourcesDirPath();
    // Without a resources folder the list is empty. Otherwise files are sorted by name, ignoring
    // case, which sets the combo order.
    const QStringList files =
        folder.isEmpty() ? QStringList()
                         : QDir(folder).entryList({QStringLiteral("Tarvik_*.qm")}, QDir::Files,
                                                  QDir::Name | QDir::IgnoreCase);
    // Captures the part between "Tarvik_" and ".qm", for example "de" from Tarvik_de.qm.
    static const QRegularExpression pattern(QStringLiteral("Tarvik_(\\w+).qm"));
    for (const QString& file : files) {
        const QRegularExpressionMatch match = pattern.match(file);
        if (!match.hasMatch())
            continue;
        const Language* language = findLanguage(match.captured(1));
        if (language)
            _ui->language_CBB->addItem(tr(language->name), QString::fromLatin1(language->code));
    }
    // Falls back from the stored code to English, then to the first entry.
    int index = _ui->language_CBB->findData(stored);
    if (index < 0)
        index = _ui->language_CBB->findData(QStringLiteral("en"));
    if (index < 0)
        index = 0;
    _ui->language_CBB->setCurrentIndex(index);
}

void Qv_Tarvik_PreferencesDialog::updateDefault(DefaultRow row)
{
    const ProfileKind& stored = ProfileKind::of(defaultKinds(row).stores);
    selectStored(defaultCombo(row), stored.storedDefault(), stored.unsetDefault());
}

void Qv_Tarvik_PreferencesDialog::activateDefault(DefaultRow row, int index)
{
    const ProfileKind& stored = ProfileKind::of(defaultKinds(row).stores);
    QString path;
    // Writes only when the user picked a path different from the stored default.
    if (chosenPath(defaultCombo(row), index, stored.storedDefault(), &path))
        stored.storeDefault(path);
}

void Qv_Tarvik_PreferencesDialog::updateGamutWarnColor()
{
    // Color is stored packed as 0xAARRGGBB and only red, green and blue are shown, for example
    // 0xFFFF8000 gives rgb(255,128,0).
    const unsigned int argb = Qv_Tarvik_Settings::instance()->gamutWarningColor();
    _ui->pbnGamutWarnColor->setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3);")
                                              .arg((argb >> 16) & 0xFF)
                                              .arg((argb >> 8) & 0xFF)
                                              .arg(argb & 0xFF));
}

void Qv_Tarvik_PreferencesDialog::updatePickerRadius()
{
    // A stored radius that is not a choice, for example 3, shows radius 0, the 1 x 1 entry.
    int index = _ui->cbbPickerRadius->findData(Qv_Tarvik_Settings::instance()->pickerRadius());
    if (index < 0)
        index = _ui->cbbPickerRadius->findData(0);
    _ui->cbbPickerRadius->setCurrentIndex(index);
}

void Qv_Tarvik_PreferencesDialog::updateAppPathQvPellam()
{
    // Shows only the file name of the stored path; an empty path shows the unspecified text.
    const QString name = QFileInfo(Qv_Tarvik_Settings::instance()->appPathQvPellam()).fileName();
    _ui->stxAppPathQvPellam->setText(name.isEmpty() ? tr("<unspecified>", "Path to Quorvel Pellam application")
                                                    : name);
}

void Qv_Tarvik_PreferencesDialog::updateRawConvSizeMByte()
{
    Qv_Tarvik_RawConvCache* cache = Qv_Tarvik_RawConvCache::instance();
    // With no cache instance the size is 0 and the class default limit applies, so the cleanup
    // button stays disabled.
    const qint64 size = cache ? cache->accumulatedFileSize() : 0;
    const qint64 limit = cache ? cache->preferredMaxCacheSize() : Qv_Tarvik_RawConvCache::cPreferredMaxCacheSize;
    _ui->pbnCleanupRawConvCache->setEnabled(quint64(size) > quint64(limit));
    // Size is shown in decimal megabytes with one decimal, for example 2,500,000 bytes gives
    // "2.5".
    _ui->pbnCleanupRawConvCache->setText(_cleanupTextTemplate.arg(QString::number(double(size) / 1000000.0, 'f', 1)));
}

void Qv_Tarvik_PreferencesDialog::updateSpotListName()
{
    // Keeps the file name up to its first dot, for example "myspots.v2.list" gives "myspots".
    const QString name = QFileInfo(Qv_Tarvik_Settings::instance()->spotListName()).fileName().section(QLatin1Char('.'), 0, 0);
    _ui->stxSpotListName->setText(name.isEmpty() ? tr("Default") : name);
}

void Qv_Tarvik_PreferencesDialog::catchActivatedLanguage(int index)
{
    Q_UNUSED(index)
    const QString code = _ui->language_CBB->currentData().toString();
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    // Re-choosing the current language writes nothing and shows no note.
    if (code == settings->language())
        return;
    settings->setLanguage(code);
    const Language* language = findLanguage(code);
    // The note is shown in the chosen language, not the running one, and is empty for a code
    // missing from the table.
    QMessageBox::information(this, QString(), language ? QString::fromUtf8(language->note) : QString(),
                             QMessageBox::Ok);
}

void Qv_Tarvik_PreferencesDialog::catchActivatedDefaultDCP(int index)
{
    activateDefault(defaultDCP, index);
}

void Qv_Tarvik_PreferencesDialog::catchActivatedDefaultImgRGB(int index)
{
    activateDefault(defaultImgRGB, index);
}

void Qv_Tarvik_PreferencesDialog::catchActivatedDefaultImgCMYK(int index)
{
    activateDefault(defaultImgCMYK, index);
}

void Qv_Tarvik_PreferencesDialog::catchActivatedDefaultImgMultiCh(int index)
{
    activateDefault(defaultImgMultiCh, index);
}

void Qv_Tarvik_PreferencesDialog::catchActivatedPickerRadius(int index)
{
    // Rejects -1 and indexes outside the combo.
    if (index < 0 || index >= _ui->cbbPickerRadius->count())
        return;
    bool ok = false;
    const int radius = _ui->cbbPickerRadius->itemData(index).toInt(&ok);
    // Non-numeric or negative data is ignored, and an unchanged radius is not written again.
    if (ok && radius >= 0 && radius != Qv_Tarvik_Settings::instance()->pickerRadius())
        Qv_Tarvik_Settings::instance()->setPickerRadius(radius);
}

void Qv_Tarvik_PreferencesDialog::catchChooseAppPathQvPellam()
{
    QString start = Qv_Tarvik_Settings::instance()->appPathQvPellam();
    // With no stored path the dialog starts in the first standard applications folder, if the
    // platform reports one.
    if (start.isEmpty()) {
        const QStringList apps = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
        start = apps.isEmpty() ? QString() : apps.first();
    }
    // Programs on Linux carry no extension of their own, so every file is offered.
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose application Quorvel Pellam"), start,
                                                      tr("Applications (*)", "File dialog filter"));
    // A cancelled file dialog returns an empty path and leaves the setting untouched.
    if (path.isEmpty())
        return;
    Qv_Tarvik_Settings::instance()->setAppPathQvPellam(path);
    updateAppPathQvPellam();
}

void Qv_Tarvik_PreferencesDialog::catchChooseGamutWarnColor()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    const unsigned int stored = settings->gamutWarningColor();
    // The stored value is shown as fully opaque in the color dialog, whatever its alpha bits hold.
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(QRgb(stored | 0xFF000000u)), this,
                                                 tr("Choose Gamut Warning Color"));
    if (!chosen.isValid())
        return;
    // Alpha is forced to 0xFF so the stored color is always opaque before it is compared and
    // written.
    const unsigned int argb = chosen.rgb() | 0xFF000000u;
    if (argb == stored)
        return;
    settings->setGamutWarningColor(argb);
    updateGamutWarnColor();
    // The application is told to redraw its gamut warning only when it exists.
    if (Qv_Tarvik_Application* app = Qv_Tarvik_Application::instance())
        app->updateGamutWarning();
}

void Qv_Tarvik_PreferencesDialog::catchChooseSpotList()
{
    Qv_Tarvik_SpotListDialog dialog(Qv_Tarvik_Settings::instance()->spotListName(), {}, this, Qt::WindowFlags());
    // A cancelled dialog or an empty list name keeps the stored spot list.
    if (dialog.exec() != QDialog::Accepted || dialog.spotListName().isEmpty())
        return;
    Qv_Tarvik_Settings::instance()->setSpotListName(dialog.spotListName());
    updateSpotListName();
}

void Qv_Tarvik_PreferencesDialog::catchClickedCleanupRawConvCache()
{
    // Without a cache instance nothing is cleaned, but the size label and button state are still
    // refreshed.
    if (Qv_Tarvik_RawConvCache* cache = Qv_Tarvik_RawConvCache::instance())
        cache->cleanupOldestByFileSize();
    updateRawConvSizeMByte();
}

void Qv_Tarvik_PreferencesDialog::catchClickedClearRawConvCache()
{
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, tr("Clear Raw Conversion Cache"),
                              tr("Do you want to remove ALL cached raw conversions?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // NoButton as default means Enter picks neither answer; only an explicit Yes clears the cache.
    if (answer != QMessageBox::Yes)
        return;
    if (Qv_Tarvik_RawConvCache* cache = Qv_Tarvik_RawConvCache::instance())
        cache->clear();
    updateRawConvSizeMByte();
}

void Qv_Tarvik_PreferencesDialog::catchClickedUseQvProfilesOnly(bool isChecked)
{
    // Written immediately; nothing else on this dialog depends on the flag.
    Qv_Tarvik_Settings::instance()->setUseQvProfilesOnly(isChecked);
}
