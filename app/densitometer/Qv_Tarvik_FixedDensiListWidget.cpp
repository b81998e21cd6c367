/*
 * Keeps a scrolling column of densitometer panels, one per measuring point, and writes their
 * spectra to a CSV file. Each panel sits in its own group box and is stored in _itemWidgets. A
 * panel's list index is the point index that every catch slot receives, and it is also the box's
 * position in the content layout, above a trailing spacer. Readout slots pass values to the panel
 * at that index, and pixel updates and removals call exportItems, which rewrites the whole file.
 * After an add, _followEnd keeps the view at the bottom until a scroll action or a selection
 * clears it.
 */
#include "app/densitometer/Qv_Tarvik_FixedDensiListWidget.h"
#include "colour/framework/io/Qv_SaveFile.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/densitometer/Qv_Tarvik_DensitometerWidget.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

Qv_Tarvik_FixedDensiListWidget::Qv_Tarvik_FixedDensiListWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Qv_Tarvik_FixedDensiListWidget"));
    resize(650, 330);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    _scrollArea = new QScrollArea(this);
    _scrollArea->setObjectName(QStringLiteral("scrollArea"));
    _scrollArea->setWidgetResizable(true);
    _contents = new QWidget();
    _contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto* vly = new QVBoxLayout(_contents);
    vly->setObjectName(QStringLiteral("vly"));
    vly->setSpacing(6);
    vly->setContentsMargins(11, 11, 11, 11);
    // The expanding spacer stays last, so panels stack at the top and a panel's layout index
    // equals its list index.
    vly->addItem(new QSpacerItem(10, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    _scrollArea->setWidget(_contents);
    verticalLayout->addWidget(_scrollArea);
    // A new panel reaches the scroll range only once the layouts have run, which takes as long as
    // it takes: follow the range until the user or a selection sets the position.
    QScrollBar* bar = _scrollArea->verticalScrollBar();
    // rangeChanged fires after each layout pass that changes the content height; while following,
    // each one moves to the new maximum.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (_followEnd)
            catchScrollDownToEnd();
    });
    // Any scroll-bar action by the user (arrow, page, drag) stops the following.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { _followEnd = false; });
}

QVBoxLayout* Qv_Tarvik_FixedDensiListWidget::contentLayout() const
{
    // Null when the content layout is not a QVBoxLayout; the callers then do nothing.
    return qobject_cast<QVBoxLayout*>(_contents->layout());
}

QString Qv_Tarvik_FixedDensiListWidget::spectraFilePath()
{
    const QString folder = Qv_Tarvik_ApplicationPaths::sharedDirPath();
    // Empty when there is no shared folder, which makes exportItems return false without writing.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/NIRVAX_Colors.csv");
}

void Qv_Tarvik_FixedDensiListWidget::catchItemAdded(int imageColorSpace, int imageChannels,
                                                    const QStringList& channelNames)
{
    QVBoxLayout* vly = contentLayout();
    if (!vly)
        return;
    // The box belongs to the list widget, and deleting it on removal takes the panel, its child,
    // with it.
    auto* box = new QGroupBox(this);
    auto* panel = new Qv_Tarvik_DensitometerWidget(box);
    panel->setAllowOriginalLab(true);
    panel->setAllowWorkLab(true);
    panel->setAllowOutputChs(true);
    panel->setVisibleOriginalChannels(imageChannels);
    panel->setOriginalColorSpace(imageColorSpace);
    panel->setOriginalChannelNames(channelNames);
    panel->setVisibleCustomColumn(true);
    // Lab edits come back through catchCustomLabEdited, which turns the sending panel into its
    // index.
    connect(panel, &Qv_Tarvik_DensitometerWidget::customLabEdited, this,
            &Qv_Tarvik_FixedDensiListWidget::catchCustomLabEdited);
    _itemWidgets.append(panel);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 6, 6, 6);
    row->addWidget(panel);
    row->addItem(new QSpacerItem(0, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Inserting at size - 1 puts the new box just above the spacer: with three panels already
    // listed, the fourth goes to layout index 3.
    vly->insertWidget(_itemWidgets.size() - 1, box);
    _followEnd = true;
    catchScrollDownToEnd();
}

void Qv_Tarvik_FixedDensiListWidget::catchItemRemoved(int index)
{
    if (index < 0 || index >= _itemWidgets.size())
        return;
    Qv_Tarvik_DensitometerWidget* panel = _itemWidgets.takeAt(index);
    QVBoxLayout* vly = contentLayout();
    QWidget* box = panel->parentWidget();
    if (vly) {
        // Taking the layout item at the same index works because layout order and list order
        // match; deleting the item leaves the box itself alive.
        QLayoutItem* item = vly->takeAt(index);
        delete item;
    }
    // Deleting the box deletes the panel too; the panel alone is deleted only when it has no
    // parent box of its own.
    if (box && box != this)
        delete box;
    else
        delete panel;
    // The file lists the points there are: a point that goes leaves it too, down to none.
    exportItems();
}

void Qv_Tarvik_FixedDensiListWidget::catchCustomLabEdited(double lab_L, double lab_a, double lab_b)
{
    // sender() is the emitting panel; a sender that is not in the list gives -1, and nothing is
    // emitted.
    const int index = _itemWidgets.indexOf(qobject_cast<Qv_Tarvik_DensitometerWidget*>(sender()));
    if (index >= 0)
        emit itemCustomLabEdited(index, lab_L, lab_a, lab_b);
}

void Qv_Tarvik_FixedDensiListWidget::catchItemCustomDeltaE(int index, double deltaE)
{
    if (index >= 0 && index < _itemWidgets.size())
        _itemWidgets[index]->setCustomDeltaE(deltaE);
}

void Qv_Tarvik_FixedDensiListWidget::catchItemOutputDeltaE(int index, double deltaE)
{
    if (index >= 0 && index < _itemWidgets.size())
        _itemWidgets[index]->setOutputDeltaE(deltaE);
}

void Qv_Tarvik_FixedDensiListWidget::catchItemWorkDeltaE(int index, double deltaE)
{
    if (index >= 0 && index < _itemWidgets.size())
        _itemWidgets[index]->setWorkDeltaE(deltaE);
}

void Qv_Tarvik_FixedDensiListWidget::catchItemPixel(int index, QPoint imagePos, int orgSpace,
                                                    QVector<double> orgPixel, Qv_ColorimetryIF::LabColor orgLab,
                                                    int workSpace, Qv_ColorimetryIF::rgbColor wrkRGB,
                                                    Qv_ColorimetryIF::LabColor wrkLab, int outSpace,
                                                    QVector<double> outPixel, Qv_ColorimetryIF::LabColor outLab)
{
    if (index >= 0 && index < _itemWidgets.size())
        _itemWidgets[index]->setImagePixel(imagePos, orgSpace, orgPixel, orgLab, workSpace, wrkRGB, wrkLab, outSpace,
                                           outPixel, outLab);
    // Exports even when the index is out of range, so the file always follows the current panels.
    exportItems();
}

void Qv_Tarvik_FixedDensiListWidget::catchSelectItem(int index)
{
    const int n = _itemWidgets.size();
    // Every box but the selected one is drawn with its frame; an out-of-range index leaves all of
    // them framed and does not scroll.
    for (int k = 0; k < n; ++k)
        if (auto* box = qobject_cast<QGroupBox*>(_itemWidgets[k]->parentWidget()))
            box->setFlat(k == index);
    if (index < 0 || index >= n)
        return;
    _followEnd = false;
    QScrollBar* bar = _scrollArea ? _scrollArea->verticalScrollBar() : nullptr;
    if (!bar)
        return;
    // Scrolls in proportion to the index: with 5 panels and a maximum of 400, index 2 gives 2 / 4
    // * 400 = 200.
    bar->setValue(n > 1 ? qRound(double(index) / (n - 1) * bar->maximum()) : 0);
}

void Qv_Tarvik_FixedDensiListWidget::catchScrollDownToEnd()
{
    if (QScrollBar* bar = _scrollArea ? _scrollArea->verticalScrollBar() : nullptr)
        bar->setValue(bar->maximum());
}

bool Qv_Tarvik_FixedDensiListWidget::exportItems()
{
    if (!contentLayout())
        return false;
    const QString path = spectraFilePath();
    if (path.isEmpty())
        return false;
    // Each of the seven fixed header lines, and the count line, is padded with 38 semicolons.
    const QString semicolons(38, QLatin1Char(';'));
    QString text;
    for (const char* head : {"100", "REF", "360", "740", "10", "39", "1"})
        text += QLatin1String(head) + semicolons + QLatin1Char('\n');
    // A point without a spectrum (of an image that is not spectral, or before its first
    // spectral readout) has no row; the count says how many rows follow, as a reader takes it.
    QString rows;
    int rowCount = 0;
    for (const Qv_Tarvik_DensitometerWidget* panel : qAsConst(_itemWidgets)) {
        const QVector<double>& s = panel->lastSpectrum();
        if (s.isEmpty())
            continue;
        for (int lambda = 360; lambda <= 740; lambda += 10) {
            // Sample index: 0 for every wavelength up to 400, 30 from 700 up, and one step per 10
            // nm between, so 550 reads s[15] and the ends repeat the edge samples.
            int k = lambda <= 400 ? 0 : lambda >= 700 ? 30 : (lambda - 400) / 10;
            // A shorter spectrum repeats its last sample instead of reading past its end.
            k = std::min(k, s.size() - 1);
            // QString::asprintf formats in the C locale whatever the user's locale.
            rows += QString::asprintf("%10.6f;", s[k] * 100.0);
        }
        rows += QLatin1Char('\n');
        ++rowCount;
    }
    // The count line goes before the rows, which is why the rows are collected first and counted
    // as they are built.
    text += QString::number(rowCount) + semicolons + QLatin1Char('\n') + rows;
    // Creates the folder first when it does not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The text holds only ASCII characters, so Latin-1 encoding loses nothing.
    return Qv_SaveFile::write(path, text.toLatin1());
}
