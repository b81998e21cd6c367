#include "app/dialogs/Qv_Tarvik_SpotListDialog.h"
#include "colour/framework/io/OpenedFileNames.h"
#include "colour/framework/io/Qv_SaveFile.h"
#include "ui_Qv_Tarvik_SpotListDialog.h"

#include "app/core/MeasurementReasons.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/dialogs/Qv_Tarvik_SaveFileDialog.h"
#include "app/dialogs/Qv_Tarvik_ScreenFit.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/files/MeasurementText.h"
#include "colour/maths/files/OpenedFile.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/spots/SpSpotProcessIF.h"
#include "colour/spots/SpotListIF.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
std::string utf8(const QString& path)
{
    return path.toUtf8().toStdString();
}

QString percentText(double fraction)
{
    return QLocale::c().toString(fraction * 100.0, 'f', 2);
}

QString documentsDir()
{
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return dirs.isEmpty() ? QString() : dirs.first();
}

// Translated when asked for, after the translators are installed.
QString spotListFilter()
{
    return Qv_Tarvik_SpotListDialog::tr("Spot List files (*.CIE)", "File dialog filter");
}

// Prepares the tint models of the first `count` spots, which also sets their default opacities.
short initModels(SpotListIF& list, int count)
{
    std::vector<QByteArray> names;
    std::vector<const char*> pointers;
    names.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const char* name = list.mGetSpotName(i);
        names.emplace_back(name ? name : "");
    }
    for (const QByteArray& n : names)
        pointers.push_back(n.constData());
    return list.mMixSpotsInit(pointers.data(), short(count));
}

// Why a spot list's writer gave that status, in the user's words.
QString writerReason(short status)
{
    if (status == kStatusOutOfMemory)
        return measurementFaultReason(CgatsFault::OutOfMemory);
    if (status == kStatusFileError)
        return Qv_Tarvik_SpotListDialog::tr("its text cannot be put in a temporary file");
    if (status == kStatusTooManyColumns)
        return Qv_Tarvik_SpotListDialog::tr("its spectra have more bands than a measurement file can hold beside a "
                                            "spot's name and tint label: it may name %1 columns in all")
            .arg(kMaxMeasurementColumns);
    return Qv_Tarvik_SpotListDialog::tr("the tint model of a spot cannot be worked out from its tint ramp");
}

// The piece in which replaceFile() copies: a list is never held whole, however large.
constexpr std::size_t cCopyPiece = std::size_t(1) << 20;

// Copies `from` over `to` so that `to` is either whole and new or left as it was; false, with
// the reason in *why, when it could not. The copy goes piece by piece from the descriptor that
// was opened and checked into the replacement, so that it takes no more memory for a large list
// than for a small one; a file larger than any measurement file, which no list of the dialog
// can be, is refused by its size before a byte of it is read.
bool replaceFile(const QString& from, const QString& to, QString* why)
{
    OpenedFile source = openForReading(from);
    if (!source.isOpen()) {
        *why = source.fault() == OpenedFile::Fault::CannotOpen
                   ? QString::fromLocal8Bit(std::strerror(source.error()))
                   : Qv_Tarvik_SpotListDialog::tr("the file cannot be read whole");
        return false;
    }
    if (source.size() > kMaxMeasurementBytes) {
        *why = measurementFaultReason(CgatsFault::TooLarge);
        return false;
    }
    Qv_SaveFile::Pending target(to);
    if (!target.isOpen()) {
        *why = target.errorString();
        return false;
    }
    std::vector<char> piece(std::size_t(std::min<std::uint64_t>(cCopyPiece, source.size())));
    for (std::uint64_t at = 0; at < source.size();) {
        const std::size_t count = std::size_t(std::min<std::uint64_t>(piece.size(), source.size() - at));
        if (!source.readAt(at, piece.data(), count)) {
            *why = Qv_Tarvik_SpotListDialog::tr("the file cannot be read whole");
            return false; // the replacement goes with it, and the target stays as it was
        }
        const QString failed = Qv_SaveFile::writeWhole(target.descriptor(), piece.data(), count);
        if (!failed.isEmpty()) {
            *why = failed;
            return false;
        }
        at += count;
    }
    if (!target.commit()) {
        *why = target.errorString().isEmpty() ? Qv_Tarvik_SpotListDialog::tr("the file cannot be written")
                                              : target.errorString();
        return false;
    }
    return true;
}

QString noTemporaryFolder(const QTemporaryDir& dir)
{
    return Qv_Tarvik_SpotListDialog::tr("no temporary folder can be made: %1").arg(dir.errorString());
}

// Puts what `write` writes (a spot list's export into the file it is given) at `path` in one
// replacement: the file there is whole and new, or left as it was. Empty, or why not.
QString writeSpotFile(const std::function<short(const char*)>& write, const QString& path)
{
    // The writer gives only a status: it writes into a private folder, and the replacement of the
    // user's file says the system's reason where it fails.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return noTemporaryFolder(scratch);
    const QString written = scratch.filePath(QStringLiteral("list.CIE"));
    const short status = write(QFile::encodeName(written).constData());
    if (status != kStatusOk)
        return writerReason(status);
    QString why;
    replaceFile(written, path, &why);
    return why;
}

} // namespace

Qv_Tarvik_SpotListDialog::Qv_Tarvik_SpotListDialog(const QString& spotListName,
                                                   const std::vector<double>& spotOpacities, QWidget* parent,
                                                   Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , _ui(new Ui::Qv_Tarvik_SpotListDialog)
    , _spotListName(spotListName)
    , _opacities(spotOpacities)
    , _showOpacities(!spotOpacities.empty())
{
    _ui->setupUi(this);
    keepWrappedHeight(_ui->stxNoSpots);
    for (int i = 0; i < cRows; ++i) {
        const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        _nameLabels[i] = findChild<QLabel*>(QStringLiteral("lblNameSpot") + n);
        _nameLabels[i]->setTextFormat(Qt::PlainText); // spot names from the spot list file
        _deleteButtons[i] = findChild<QPushButton*>(QStringLiteral("pbnDeleteSpot") + n);
        _opacityFields[i] = findChild<QLineEdit*>(QStringLiteral("ledOpacitySpot") + n);
        _resetButtons[i] = findChild<QPushButton*>(QStringLiteral("pbnResetSpot") + n);
        _defaultLabels[i] = findChild<QLabel*>(QStringLiteral("stxOpacitySpot") + n);
        _exportButtons[i] = findChild<QPushButton*>(QStringLiteral("pbnExportSpot") + n);
        connect(_opacityFields[i], &QLineEdit::textEdited, this, [this, i] { catchChangedOpac(i); });
        connect(_deleteButtons[i], &QPushButton::clicked, this, [this, i] { catchClickedDelete(i); });
        connect(_exportButtons[i], &QPushButton::clicked, this, [this, i] { catchClickedExport(i); });
        connect(_resetButtons[i], &QPushButton::clicked, this, [this, i] { catchClickedReset(i); });
    }
    connect(_ui->cbbSpotList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Qv_Tarvik_SpotListDialog::catchChangedSpotList);
    connect(_ui->pbnImport, &QPushButton::clicked, this, &Qv_Tarvik_SpotListDialog::catchClickedImportSpotList);
    connect(_ui->pbnAppendList, &QPushButton::clicked, this, &Qv_Tarvik_SpotListDialog::catchClickedAppendList);
    connect(_ui->pbnExportAll, &QPushButton::clicked, this, &Qv_Tarvik_SpotListDialog::catchClickedExportAll);
    connect(_ui->pbnResetAll, &QPushButton::clicked, this, &Qv_Tarvik_SpotListDialog::catchClickedResetAll);
    connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &Qv_Tarvik_SpotListDialog::reject);

    fillSpotListComboBox();
    setupSpotList();
    updateSpotList();
}

Qv_Tarvik_SpotListDialog::~Qv_Tarvik_SpotListDialog()
{
    delete _ui;
}

void Qv_Tarvik_SpotListDialog::fillSpotListComboBox()
{
    _isFilling = true;
    _ui->cbbSpotList->clear();
    const QDir dir(Qv_Tarvik_ApplicationPaths::spotListDirPath());
    const QFileInfoList files =
        Qv_Tarvik_ApplicationPaths::spotListDirPath().isEmpty()
            ? QFileInfoList()
            : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files)
        _ui->cbbSpotList->addItem(file.baseName(), file.absoluteFilePath());
    _isFilling = false;
    updateSpotListComboBox();
}

int Qv_Tarvik_SpotListDialog::listedIndex() const
{
    if (_spotListName.isEmpty())
        return -1;
    return _ui->cbbSpotList->findData(Qv_Tarvik_ApplicationPaths::spotListFilePath(_spotListName), Qt::UserRole,
                                      Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void Qv_Tarvik_SpotListDialog::updateSpotListComboBox()
{
    _isFilling = true;
    QComboBox* combo = _ui->cbbSpotList;
    // The combo shows the list loaded, and only that. The built-in list, or a chosen list whose
    // file is gone, is named by an item of its own at the top, without a path, while it is
    // loaded: every item of the folder is then a change of list when chosen, and OK gives what
    // was shown.
    if (combo->count() > 0 && combo->itemData(0).toString().isEmpty())
        combo->removeItem(0);
    int index = listedIndex();
    if (index < 0) {
        const QString unlisted = _spotListName.isEmpty() ? tr("Default", "The built-in spot list")
                                                         : _spotListName.section(QLatin1Char('.'), 0, 0);
        combo->insertItem(0, unlisted, QString());
        index = 0;
    }
    combo->setCurrentIndex(index);
    _isFilling = false;
}

void Qv_Tarvik_SpotListDialog::setupSpotList()
{
    _spotList.reset();
    _defaultOpacities.clear();
    _noSpotsReason.clear();

    QString path = Qv_Tarvik_ApplicationPaths::spotListFilePath(_spotListName);
    if (path.isEmpty())
        path = Qv_Tarvik_ApplicationPaths::resourceSpotListPath();
    short error = -1;
    std::unique_ptr<SpotListIF> list(SpotListIF::createSpotList(utf8(path), &error));
    if (!list || error != 0 || list->mGetSpotCount() < 1) {
        // A list put into the folder by hand was never checked as an import checks it: the
        // import's reason says what is wrong with it.
        OpenedFile source = openForReading(path);
        std::string bytes;
        _noSpotsReason = unusableListReason(source, path, &bytes);
        if (_noSpotsReason.isEmpty())
            _noSpotsReason = tr("it holds no tint ramp of a spot (patches labelled PAPER_, GREY_ or BLACK_)");
    }
    if (!list || error != 0)
        return;
    _spotList = std::move(list);

    const int n = _spotList->mGetSpotCount();
    const int k = std::min(n, cRows);
    _defaultOpacities.resize(size_t(std::max(n, 0)));
    initModels(*_spotList, k);
    for (int j = 0; j < n; ++j) {
        SpSpotProcessIF* model = _spotList->mGetSpotProcess(j);
        _defaultOpacities[size_t(j)] = model ? double(model->mGetDefaultOpacity()) : 0.0;
    }
    for (size_t i = 0; i < _opacities.size() && int(i) < n; ++i)
        applyOpacity(int(i));
}

// Gives spot i's tint model the opacity factor value / default. A default of 0 has no factor
// that reaches the value, so the model is left as it is rather than made infinite.
void Qv_Tarvik_SpotListDialog::applyOpacity(int i)
{
    if (!_spotList || i < 0 || i >= _spotList->mGetSpotCount() || size_t(i) >= _opacities.size())
        return;
    SpSpotProcessIF* model = _spotList->mGetSpotProcess(i);
    if (!model)
        return;
    const double d = double(model->mGetDefaultOpacity());
    if (!(d > 0.0))
        return;
    model->mIncOpacity(float((_opacities[size_t(i)] - d) / d * 100.0));
}

void Qv_Tarvik_SpotListDialog::updateSpotList()
{
    const int rows = _spotList ? std::min(_spotList->mGetSpotCount(), int(cRows)) : 0;
    for (int i = 0; i < cRows; ++i) {
        const bool shown = i < rows;
        if (shown) {
            const char* name = _spotList->mGetSpotName(i);
            _nameLabels[i]->setText(QString::fromUtf8(name ? name : ""));
        }
        _nameLabels[i]->setVisible(shown);
        _deleteButtons[i]->setVisible(shown);
        _exportButtons[i]->setVisible(shown);
        _opacityFields[i]->setVisible(shown && _showOpacities);
        _resetButtons[i]->setVisible(shown && _showOpacities);
        _defaultLabels[i]->setVisible(shown && _showOpacities);
    }
    const QString shownName =
        _spotListName.isEmpty() ? tr("Default", "The built-in spot list") : _spotListName;
    _ui->stxNoSpots->setText(_noSpotsReason.isEmpty()
                                 ? QString()
                                 : tr("Spot List '%1' shows no spots: %2", "%2 says why").arg(shownName, _noSpotsReason));
    _ui->stxNoSpots->setVisible(!_noSpotsReason.isEmpty());
    claimWrappedHeight(_ui->stxNoSpots);
    _ui->lblOpacity->setVisible(_showOpacities);
    _ui->pbnResetAll->setVisible(_showOpacities);
    _ui->lblOpacityDefault->setVisible(_showOpacities);
    updateAppendList();
    updateExportAll();

    if (_opacities.size() > size_t(rows))
        _opacities.resize(size_t(rows));
    for (int j = int(_opacities.size()); j < rows; ++j) {
        SpSpotProcessIF* model = _spotList->mGetSpotProcess(j);
        _opacities.push_back(model ? double(model->mGetDefaultOpacity()) : 0.0);
    }
    for (int i = 0; i < rows; ++i) {
        updateSpotOpacity(i);
        updateSpotOpacityDefault(i);
    }
}

void Qv_Tarvik_SpotListDialog::updateAppendList()
{
    // Append adds to the file of the list shown: the built-in list has none, and a list that
    // did not load has no spots to add to.
    QString why;
    if (_spotListName.isEmpty())
        why = tr("The built-in list takes no further spots: import a list, or choose one, first.",
                 "Tooltip of the disabled Append button");
    else if (!_spotList || Qv_Tarvik_ApplicationPaths::spotListFilePath(_spotListName).isEmpty())
        why = tr("Spot List '%1' cannot be read, so nothing can be appended to it: import a list, or choose "
                 "another, first.",
                 "Tooltip of the disabled Append button")
                  .arg(_spotListName);
    else if (_spotList->mGetSpotCount() < 1)
        // Its rows are none the reader takes for a spot: rewritten with the appended spots,
        // they would be lost.
        why = tr("Spot List '%1' shows no spots, so nothing can be appended to it: import a list, or choose "
                 "another, first.",
                 "Tooltip of the disabled Append button")
                  .arg(_spotListName);
    _ui->pbnAppendList->setEnabled(why.isEmpty());
    _ui->pbnAppendList->setToolTip(why);
}

void Qv_Tarvik_SpotListDialog::updateExportAll()
{
    // Export All writes the spots of the list shown: a list that did not load (the built-in
    // one, where it is not installed, included) has none.
    QString why;
    if (!_spotList && _spotListName.isEmpty())
        why = tr("The built-in list is not installed, so there are no spots to export: import a list, or choose "
                 "one, first.",
                 "Tooltip of the disabled Export All button");
    else if (!_spotList)
        why = tr("Spot List '%1' cannot be read, so there are no spots to export: import a list, or choose "
                 "another, first.",
                 "Tooltip of the disabled Export All button")
                  .arg(_spotListName);
    else if (_spotList->mGetSpotCount() < 1)
        why = tr("Spot List '%1' shows no spots, so there are none to export: import a list, or choose "
                 "another, first.",
                 "Tooltip of the disabled Export All button")
                  .arg(_spotListName.isEmpty() ? tr("Default", "The built-in spot list") : _spotListName);
    _ui->pbnExportAll->setEnabled(why.isEmpty());
    _ui->pbnExportAll->setToolTip(why);
}

void Qv_Tarvik_SpotListDialog::updateSpotOpacity(int i)
{
    if (i >= 0 && i < cRows && size_t(i) < _opacities.size())
        _opacityFields[i]->setText(percentText(_opacities[size_t(i)]));
}

void Qv_Tarvik_SpotListDialog::updateSpotOpacityDefault(int i)
{
    if (i >= 0 && i < cRows && _spotList && i < _spotList->mGetSpotCount() && size_t(i) < _defaultOpacities.size())
        _defaultLabels[i]->setText(percentText(_defaultOpacities[size_t(i)]));
}

void Qv_Tarvik_SpotListDialog::catchChangedSpotList(int index)
{
    if (index < 0 || _isFilling || index >= _ui->cbbSpotList->count())
        return;
    // The list loaded chosen again keeps its opacities; the item naming a list of no file of the
    // folder is that list.
    const QString path = _ui->cbbSpotList->itemData(index).toString();
    const QString name = QFileInfo(path).fileName();
    if (path.isEmpty() || name == _spotListName)
        return;
    takeSpotList(name);
    updateSpotListComboBox();
}

void Qv_Tarvik_SpotListDialog::takeSpotList(const QString& name)
{
    _spotListName = name;
    setupSpotList();
    updateSpotList();
    for (int i = 0; i < cRows; ++i) {
        if (size_t(i) < _opacities.size() && size_t(i) < _defaultOpacities.size()) {
            _opacities[size_t(i)] = _defaultOpacities[size_t(i)];
            updateSpotOpacity(i);
        }
    }
}

void Qv_Tarvik_SpotListDialog::catchChangedOpac(int spotIndex)
{
    if (spotIndex < 0 || spotIndex >= cRows || size_t(spotIndex) >= _opacities.size())
        return;
    bool ok = false;
    const double number = QLocale::c().toDouble(_opacityFields[spotIndex]->text(), &ok);
    if (!ok || !(number >= 0.0 && number <= 100.0))
        return;
    _opacities[size_t(spotIndex)] = number / 100.0;
    if (_spotList && spotIndex < _spotList->mGetSpotCount() && size_t(spotIndex) < _defaultOpacities.size())
        applyOpacity(spotIndex);
}

void Qv_Tarvik_SpotListDialog::catchClickedReset(int spotIndex)
{
    if (spotIndex < 0 || size_t(spotIndex) >= _opacities.size() || size_t(spotIndex) >= _defaultOpacities.size())
        return;
    _opacities[size_t(spotIndex)] = _defaultOpacities[size_t(spotIndex)];
    updateSpotOpacity(spotIndex);
}

void Qv_Tarvik_SpotListDialog::catchClickedResetAll()
{
    for (int i = 0; i < cRows; ++i)
        catchClickedReset(i);
}

QString Qv_Tarvik_SpotListDialog::unusableListReason(OpenedFile& source, const QString& path, std::string* bytes)
{
    // The file is read once, through the descriptor that was opened: the bytes checked here are
    // the bytes imported.
    const short read = readMeasurementText(source, QFile::encodeName(path).constData(), bytes);
    if (read != 0)
        return measurementFaultReason(measurementTextFault(source, read));
    // The measurement reader's own fault first: it names the cause (a decimal comma, a file cut
    // short and by how much) where the spot list's status only says that the reading failed.
    {
        std::string text = *bytes;
        CollectData set;
        CollectData* into = &set;
        CgatsRefusal why;
        CollectTheDataText(text, &into, &why);
        if (why.fault != CgatsFault::None)
            return measurementFaultReason(why);
    }
    // The list itself is made of the same open file (spot lists are never stored complemented).
    short error = -1;
    std::unique_ptr<SpotListIF> list(SpotListIF::createSpotList(source.descriptorPath(), &error));
    if (error == kStatusOutOfMemory)
        return measurementFaultReason(CgatsFault::OutOfMemory);
    if (!list || error != 0)
        return tr("its tint ramps carry no spectra that a spot can be made of");
    if (list->mGetSpotCount() < 1)
        return tr("it holds no tint ramp of a spot (patches labelled PAPER_, GREY_ or BLACK_)");
    return QString();
}

void Qv_Tarvik_SpotListDialog::catchClickedImportSpotList()
{
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, tr("Choose Spot List(s) to import"), documentsDir(), spotListFilter());
    const QString title = tr("Choose Spot List to import");
    QString imported;
    for (const QString& path : paths) {
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        const QString name = QFileInfo(path).fileName();
        const QString target = Qv_Tarvik_ApplicationPaths::spotListFilePath(name);
        if (target.isEmpty())
            continue;
        if (QFileInfo::exists(target)) {
            tell(QMessageBox::Information, title,
                 tr("Cannot import Spot List '%1' because it is already present!").arg(name));
            continue;
        }
        // A list that cannot be read would be listed and show no spots: it is not copied.
        OpenedFile source = openForReading(path);
        std::string bytes;
        QString why = unusableListReason(source, path, &bytes);
        if (why.isEmpty()) {
            QDir().mkpath(Qv_Tarvik_ApplicationPaths::spotListDirPath());
            // Never over a file that came meanwhile.
            Qv_SaveFile::write(target, QByteArray::fromStdString(bytes), &why, Qv_SaveFile::Place::NewOnly);
        }
        if (!why.isEmpty()) {
            tell(QMessageBox::Warning, title, tr("Cannot import Spot List '%1': %2").arg(name, why));
            continue;
        }
        imported = name;
        fillSpotListComboBox();
    }
    // The current list stays where it is one of the folder's. Otherwise (the built-in list, or a
    // list whose file is gone) the imported list is taken: it is what the user brought in to use.
    if (!imported.isEmpty() && listedIndex() < 0) {
        takeSpotList(imported);
        updateSpotListComboBox();
    }
}

void Qv_Tarvik_SpotListDialog::catchClickedAppendList()
{
    if (!_spotList || _spotList->mGetSpotCount() < 1)
        return;
    const QString title = tr("Choose Spot List to append");
    const QString chosen = QFileDialog::getOpenFileName(this, title, documentsDir(), spotListFilter());
    if (chosen.isEmpty())
        return;
    const QString current = Qv_Tarvik_ApplicationPaths::spotListFilePath(_spotListName);
    if (current.isEmpty())
        return;
    // A list the reader refuses says why, as an import does; the user's list is not touched.
    OpenedFile source = openForReading(chosen);
    std::string bytes;
    QString why = unusableListReason(source, chosen, &bytes);
    short error = -1;
    std::unique_ptr<SpotListIF> merged;
    if (why.isEmpty()) {
        merged.reset(SpotListIF::createSpotList(utf8(current), source.descriptorPath(), &error));
        if (error == kStatusOutOfMemory)
            why = measurementFaultReason(CgatsFault::OutOfMemory);
        else if (!merged || error != 0)
            why = tr("its spots cannot be read together with those of the list");
        // A spot whose model cannot be worked out would be of no use in a mix: the list is
        // checked as the mixing takes it (its slots end at 48), though what is written back
        // are the rows as measured.
        else if (initModels(*merged, std::min(merged->mGetSpotCount(), 48)) != 0)
            why = writerReason(kStatusUnusableData);
    }
    if (!why.isEmpty()) {
        tell(QMessageBox::Warning, title,
             tr("Cannot append Spot List '%1': %2").arg(QFileInfo(chosen).fileName(), why));
        return;
    }
    if (!keepForCancel(title, current))
        return;
    rewriteSpotList(title, [&merged](const char* path) { return merged->mExportAllMeasured(path); });
    setupSpotList();
    updateSpotList();
}

void Qv_Tarvik_SpotListDialog::catchClickedDelete(int spotIndex)
{
    if (spotIndex < 0 || !_spotList || spotIndex >= _spotList->mGetSpotCount())
        return;
    const QString path = Qv_Tarvik_ApplicationPaths::spotListFilePath(_spotListName);
    if (path.isEmpty())
        return;
    const QString title = tr("Delete Spot");
    // Nothing changes, not even the list in memory, before Cancel has a copy to put back.
    if (!keepForCancel(title, path))
        return;
    if (_spotList->mDeleteSpot(spotIndex) != 0)
        return;
    // The spots kept are written as they were measured: the models the dialog holds were
    // prepared for its display and carry the opacities it shows.
    SpotListIF& shortened = *_spotList;
    if (rewriteSpotList(title,
                        [&shortened](const char* file) { return shortened.mExportAllMeasured(file); }) &&
        size_t(spotIndex) < _opacities.size())
        _opacities.erase(_opacities.begin() + spotIndex);
    // What is shown is what the file holds: the list changed, or as it was.
    setupSpotList();
    updateSpotList();
}

bool Qv_Tarvik_SpotListDialog::rewriteSpotList(const QString& title,
                                               const std::function<short(const char*)>& write)
{
    const QString why = writeSpotFile(write, Qv_Tarvik_ApplicationPaths::spotListFilePath(_spotListName));
    if (!why.isEmpty())
        tell(QMessageBox::Warning, title, tr("Cannot change Spot List '%1': %2").arg(_spotListName, why));
    return why.isEmpty();
}

void Qv_Tarvik_SpotListDialog::catchClickedExport(int spotIndex)
{
    if (spotIndex < 0 || !_spotList || spotIndex >= _spotList->mGetSpotCount())
        return;
    const QString title = tr("Choose file name for Export of Single Spot");
    const QString path = Qv_Tarvik_SaveFileDialog::choosePath(this, title, documentsDir(), spotListFilter(),
                                                              QStringList{QStringLiteral("CIE")});
    if (path.isEmpty())
        return;
    const QByteArray name(_spotList->mGetSpotName(spotIndex));
    SpotListIF& list = *_spotList;
    exportTo(title, path,
             [&list, &name](const char* file) { return list.mExportMeasured(name.constData(), file); });
}

void Qv_Tarvik_SpotListDialog::catchClickedExportAll()
{
    if (!_spotList || _spotList->mGetSpotCount() < 1)
        return;
    const QString title = tr("Choose file name for Export of All Spots");
    const QString path = Qv_Tarvik_SaveFileDialog::choosePath(this, title, documentsDir(), spotListFilter(),
                                                              QStringList{QStringLiteral("CIE")});
    if (path.isEmpty())
        return;
    SpotListIF& list = *_spotList;
    exportTo(title, path, [&list](const char* file) { return list.mExportAllMeasured(file); });
}

void Qv_Tarvik_SpotListDialog::exportTo(const QString& title, const QString& path,
                                        const std::function<short(const char*)>& write)
{
    const QString why = writeSpotFile(write, path);
    const QString where = QDir::toNativeSeparators(path);
    const QString said = why.isEmpty() ? tr("Exported to %1", "Where the export was written").arg(where)
                                       : tr("Export failed; %1 was not written.", "Export end").arg(where);
    _ui->stxExported->setText(said);
    _ui->stxExported->setToolTip(said);
    if (!why.isEmpty())
        tell(QMessageBox::Warning, title, tr("Cannot export to '%1': %2").arg(where, why));
}

void Qv_Tarvik_SpotListDialog::tell(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText); // file names and reasons, shown as they are
    box.exec();
}

bool Qv_Tarvik_SpotListDialog::keepForCancel(const QString& title, const QString& path)
{
    const QString why = rememberSpotListFileForRestauration(path);
    if (!why.isEmpty())
        tell(QMessageBox::Warning, title,
             tr("Cannot change Spot List '%1': no copy of it can be kept for Cancel to put back: %2")
                 .arg(QFileInfo(path).fileName(), why));
    return why.isEmpty();
}

QString Qv_Tarvik_SpotListDialog::rememberSpotListFileForRestauration(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (_savedFiles.contains(name))
        return QString();
    if (!_savedDir) {
        auto made = std::make_unique<QTemporaryDir>();
        if (!made->isValid())
            return noTemporaryFolder(*made);
        _savedDir = std::move(made);
    }
    QString why;
    if (!replaceFile(path, _savedDir->filePath(name), &why))
        return why;
    _savedFiles << name;
    return QString();
}

bool Qv_Tarvik_SpotListDialog::restaurateSpotListFiles()
{
    QStringList failures;
    for (const QString& name : QStringList(_savedFiles)) {
        QString why;
        if (replaceFile(_savedDir->filePath(name), Qv_Tarvik_ApplicationPaths::spotListFilePath(name), &why))
            _savedFiles.removeAll(name);
        else
            failures << tr("Cannot restore Spot List '%1': %2").arg(name, why);
    }
    if (failures.isEmpty())
        return true;
    // The dialog stays: its copies are the only ones, and they go with it.
    tell(QMessageBox::Warning, windowTitle(),
         failures.join(QLatin1Char('\n')) + QLatin1Char('\n')
             + tr("The dialog stays open: Cancel tries again, OK keeps the changes."));
    // What is shown is what the files hold, the lists put back included.
    setupSpotList();
    updateSpotList();
    return false;
}

void Qv_Tarvik_SpotListDialog::reject()
{
    if (restaurateSpotListFiles())
        QDialog::reject();
}
