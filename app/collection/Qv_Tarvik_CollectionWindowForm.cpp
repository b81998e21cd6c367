/*
 * Builds the collection window's form and the tab widget that takes dropped files. On the left is
 * a row of image buttons above a tab widget of images. On the right is a fixed-width scrolling
 * column of colour-management panels, with a progress row beneath it. Every control is then
 * connected to the window's catch handlers. setupForm assigns the member widget pointers that the
 * panel code later reads and writes, so it has to run before any refresh or handler touches them.
 * Qv_Tarvik_TabWidget passes dropped URLs to the window through its dropped signal, which the
 * window receives in catchImagesDropped.
 */
#include "app/collection/Qv_Tarvik_CollectionWindow.h"

// The collection window's widgets, laid out and connected, and the tab bar that takes dropped files.

#include "app/collection/Qv_Tarvik_CurveEditor.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/densitometer/Qv_Tarvik_DensitometerWidget.h"
#include "app/gamutview/ProfileViewWidget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using Space = Qv_ColorProfileIF::eColorSpace;
using Parameter = Qv_Tarvik_ImageParameter;

// Qt delivers drag events only to widgets that accept drops, so without setAcceptDrops none of the
// drag handlers below would be called.
Qv_Tarvik_TabWidget::Qv_Tarvik_TabWidget(QWidget* parent) : QTabWidget(parent)
{
    setAcceptDrops(true);
}

// Only drags whose mime data carries URLs are accepted, with the action the source proposes.
// Anything else is ignored, so the cursor shows that it cannot be dropped here.
void Qv_Tarvik_TabWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(event->proposedAction());
        event->accept();
    } else {
        event->ignore();
    }
}

// Qt asks again on each move. Repeating the URL test here keeps the drop allowed across the whole
// tab widget, not only where the drag entered.
void Qv_Tarvik_TabWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(event->proposedAction());
        event->accept();
    } else {
        event->ignore();
    }
}

void Qv_Tarvik_TabWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

// The drop is accepted whether or not it carries URLs. Only a URL list reaches the window, through
// dropped.
void Qv_Tarvik_TabWidget::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasUrls())
        emit dropped(event->mimeData()->urls());
    event->setDropAction(event->proposedAction());
    event->accept();
}

void Qv_Tarvik_CollectionWindow::setupForm()
{
    // The object names let findChild and style sheets address each widget by name.
    setObjectName(QStringLiteral("Qv_Tarvik_CollectionWindow"));
    // The window's minimum is its layout's: every button's text whole and the colour panel
    // inside the window, in every language (a stored geometry smaller than that comes back at
    // the minimum).
    QSize size(1007, 827);
    // boundedTo takes the smaller value of each dimension. With 1280x720 available, the start size
    // becomes 1007x720. Without a primary screen, 1007x827 is used as it stands.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    // Grid cells: row 0 holds the image buttons and the colour heading, row 1 holds the tabs and
    // the scrolling column, and row 2 holds progress, under the column only.
    auto* grid = new QGridLayout(central);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(6);
    // Each button is parented to the window and named after its member, so findChild can reach it
    // by that name.
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    _pbnPrev = button(tr("<<"), "pbnPrev");
    _pbnAdd = button(tr("Add..."), "pbnAdd");
    _pbnMoveLeft = button(tr("<-"), "pbnMoveLeft");
    _pbnMoveRight = button(tr("->"), "pbnMoveRight");
    _pbnDelete = button(tr("Delete"), "pbnDelete");
    _pbnNext = button(tr(">>"), "pbnNext");
    auto* images = new QLabel(tr("Images"), this);
    images->setObjectName(QStringLiteral("lblImages"));
    images->setAlignment(Qt::AlignCenter);
    // The two stretches around the Images label centre it between the left and right button groups
    // as the window widens.
    tools->addWidget(_pbnPrev);
    tools->addWidget(_pbnAdd);
    tools->addWidget(_pbnMoveLeft);
    tools->addStretch();
    tools->addWidget(images);
    tools->addStretch();
    tools->addWidget(_pbnMoveRight);
    tools->addWidget(_pbnDelete);
    tools->addWidget(_pbnNext);
    grid->addLayout(tools, 0, 0);
    auto* colour = new QLabel(tr("Color Management"), this);
    colour->setObjectName(QStringLiteral("lblColorManagement"));
    colour->setAlignment(Qt::AlignCenter);
    grid->addWidget(colour, 0, 1);

    // The derived tab widget is used rather than a plain QTabWidget so that dropped URLs reach
    // catchImagesDropped. Scroll buttons stop a long row of tabs from widening the window.
    _tabImages = new Qv_Tarvik_TabWidget(this);
    _tabImages->setObjectName(QStringLiteral("tabImages"));
    _tabImages->setUsesScrollButtons(true);
    grid->addWidget(_tabImages, 1, 0);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scaColorManagement"));
    // The vertical bar is always on, so the width fixed below can add its width once. The column
    // then does not need to grow when its contents get taller.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable widget stretches the contents to the viewport's width instead of leaving them at
    // their size hint.
    scroll->setWidgetResizable(true);
    // The contents have no parent yet. setWidget below hands them to the scroll area, which then
    // owns them.
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto* column = new QVBoxLayout(contents);
    column->setSpacing(0);
    _chbWantSyncParam = new QCheckBox(tr("use and synchronize for ALL Images in this Collection"), contents);
    _chbWantSyncParam->setObjectName(QStringLiteral("chbWantSyncParam"));
    column->addWidget(_chbWantSyncParam);
    // Each group is appended to the column when it is created, so the order of the calls below is
    // the order on screen.
    auto group = [contents, column](const QString& title, const char* name) {
        auto* g = new QGroupBox(title, contents);
        g->setObjectName(QLatin1String(name));
        column->addWidget(g);
        return g;
    };
    auto profileRow = [](QGroupBox* g, QVBoxLayout* layout, Qv_Tarvik_ElidedLabel*& label, QPushButton*& browse,
                             const char* labelName, const char* buttonName) {
        auto* row = new QHBoxLayout;
        label = new Qv_Tarvik_ElidedLabel(g);
        label->setObjectName(QLatin1String(labelName));
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        label->setText(QStringLiteral("<none>"));
        browse = new QPushButton(tr("..."), g);
        browse->setObjectName(QLatin1String(buttonName));
        browse->setFixedWidth(50);
        row->addWidget(label);
        row->addWidget(browse);
        layout->addLayout(row);
    };
    // Each item's data is the intent value stored in the parameter, and the row order differs from
    // those values. Selection therefore goes through findData and itemData, not the row index. The
    // check box is made only when a pointer is passed.
    auto intentRow = [](QGroupBox* g, QVBoxLayout* layout, QComboBox*& combo, QCheckBox** check,
                            const char* comboName, const char* checkName) {
        auto* row = new QHBoxLayout;
        combo = new QComboBox(g);
        combo->setObjectName(QLatin1String(comboName));
        combo->setFixedWidth(250);
        combo->addItem(tr("Perceptual", "Rendering Intent in dialog"), 0);
        combo->addItem(tr("Relative Colorimetric", "Rendering Intent in dialog"), 1);
        combo->addItem(tr("Rel. Colorimetric with Blackcomp.", "Rendering Intent in dialog"), 4);
        combo->addItem(tr("Saturation", "Rendering Intent in dialog"), 2);
        combo->addItem(tr("Absolute Colorimetric", "Rendering Intent in dialog"), 3);
        row->addWidget(combo);
        row->addStretch();
        if (check) {
            *check = new QCheckBox(tr("is active"), g);
            (*check)->setObjectName(QLatin1String(checkName));
            row->addWidget(*check);
        }
        layout->addLayout(row);
    };
    _grpImageProfile = group(tr("Image Profile"), "grpImageProfile");
    auto* imageLayout = new QVBoxLayout(_grpImageProfile);
    profileRow(_grpImageProfile, imageLayout, _lblImageProfile, _pbnImageProfile, "lblImageProfile", "pbnImageProfile");
    // The note stays hidden until updateImageProfile gives it non-empty text.
    _lblCameraProfileNote = new QLabel(_grpImageProfile);
    _lblCameraProfileNote->setObjectName(QStringLiteral("lblCameraProfileNote"));
    _lblCameraProfileNote->setTextFormat(Qt::PlainText); // folder names come from the environment
    _lblCameraProfileNote->setWordWrap(true);
    _lblCameraProfileNote->hide();
    imageLayout->addWidget(_lblCameraProfileNote);
    QGroupBox* work = group(tr("Working Space"), "grpWorkProfile");
    auto* workLayout = new QVBoxLayout(work);
    profileRow(work, workLayout, _lblWorkProfile, _pbnWorkProfile, "lblWorkProfile", "pbnWorkProfile");
    intentRow(work, workLayout, _cbbWorkRendering, &_chbUseWorkProfile, "cbbWorkRendering", "chbUseWorkProfile");
    QGroupBox* output = group(tr("Output Profile"), "grpOutputProfile");
    auto* outputLayout = new QVBoxLayout(output);
    profileRow(output, outputLayout, _lblOutputProfile, _pbnOutputProfile, "lblOutputProfile", "pbnOutputProfile");
    intentRow(output, outputLayout, _cbbOutputRendering, &_chbUseOutputProfile, "cbbOutputRendering",
              "chbUseOutputProfile");
    QGroupBox* monitor = group(tr("Monitor Profile"), "grpMonitorProfile");
    auto* monitorLayout = new QVBoxLayout(monitor);
    profileRow(monitor, monitorLayout, _lblMonitorProfile, _pbnMonitorProfile, "lblMonitorProfile",
               "pbnMonitorProfile");
    // The monitor row gets no "is active" box, so the empty check name is never used.
    intentRow(monitor, monitorLayout, _cbbMonitorRendering, nullptr, "cbbMonitorRendering", "");
    _pbnAddHotfolder = new QPushButton(tr("Add to Hot Folder List"), contents);
    _pbnAddHotfolder->setObjectName(QStringLiteral("pbnAddHotfolder"));
    column->addWidget(_pbnAddHotfolder);
    auto* properties = new QLabel(tr("Properties of current Image"), contents);
    properties->setObjectName(QStringLiteral("lblImageProperties"));
    column->addWidget(properties);
    auto* densitometer = new QGroupBox(tr("Info"), contents);
    densitometer->setObjectName(QStringLiteral("grpDensitometer"));
    auto* densitometerLayout = new QHBoxLayout(densitometer);
    _wgtDensitometer = new Qv_Tarvik_DensitometerWidget(densitometer);
    _wgtDensitometer->setObjectName(QStringLiteral("wgtDensitometer"));
    densitometerLayout->addWidget(_wgtDensitometer);
    densitometerLayout->addStretch();
    column->addWidget(densitometer);
    auto* profileView = new QGroupBox(tr("Profiles"), contents);
    profileView->setObjectName(QStringLiteral("grpProfileView"));
    // Kept so that updateProfileView can hide the whole group when it has nothing to draw.
    _grpProfileView = profileView;
    column->addWidget(profileView);
    // The view is created without a parent. Setting the layout on the group box below makes the
    // group its parent.
    _profileView = new ProfileViewWidget;
    _profileView->setMinimumHeight(200);
    auto* profileViewLayout = new QHBoxLayout;
    profileViewLayout->addWidget(_profileView);
    profileView->setLayout(profileViewLayout);
    auto* transfer = new QGroupBox(tr("Transfer Curve"), contents);
    transfer->setObjectName(QStringLiteral("grpTransferCurve"));
    auto* transferLayout = new QVBoxLayout(transfer);
    transferLayout->setSpacing(0);
    _wgtCurveViewer = new Qv_Tarvik_CurveEditor(transfer);
    _wgtCurveViewer->setObjectName(QStringLiteral("wgtCurveViewer"));
    _wgtCurveViewer->setMinimumHeight(200);
    transferLayout->addWidget(_wgtCurveViewer);
    _grpTransferCurve = transfer;
    column->addWidget(transfer);
    column->addStretch();
    // The contents are set before the width is fixed. The width adds both frame edges and the
    // always-on bar to the contents' minimum. For example, contents needing 380 with a frame of 1
    // and a bar of 15 give 397, which is raised to 400. Contents needing 450 give 467.
    scroll->setWidget(contents);
    // As wide as its widest row needs in the language shown (the column scrolls only up and
    // down), and no narrower than it always was.
    scroll->setFixedWidth(std::max(400, contents->minimumSizeHint().width() + 2 * scroll->frameWidth() +
                                            scroll->verticalScrollBar()->sizeHint().width()));
    grid->addWidget(scroll, 1, 1);
    // Below the scrolling column, so that progress is in view whatever is scrolled.
    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(6);
    // The progress bar and Cancel are parented to the window, outside the scrolling column.
    _prbProgress = new QProgressBar(this);
    _prbProgress->setObjectName(QStringLiteral("prbProgress"));
    _pbnCancel = new QPushButton(tr("Cancel"), this);
    _pbnCancel->setObjectName(QStringLiteral("pbnCancel"));
    progressRow->addWidget(_prbProgress);
    progressRow->addWidget(_pbnCancel);
    grid->addLayout(progressRow, 2, 1);
    setCentralWidget(central);

    // Check boxes are connected through clicked, which Qt emits only for user clicks, not for
    // setChecked. The refresh methods can therefore set them without starting a push.
    connect(_pbnAdd, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchClickedAdd);
    connect(_pbnDelete, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchClickedDelete);
    connect(_pbnNext, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchNextTab);
    connect(_pbnPrev, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchPrevTab);
    connect(_pbnMoveRight, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchMoveTabRight);
    connect(_pbnMoveLeft, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchMoveTabLeft);
    connect(_chbWantSyncParam, &QCheckBox::clicked, this, &Qv_Tarvik_CollectionWindow::catchClickedAllImages);
    connect(_pbnImageProfile, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchChooseImageProfile);
    connect(_pbnWorkProfile, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchChooseWorkProfile);
    connect(_chbUseWorkProfile, &QCheckBox::clicked, this, &Qv_Tarvik_CollectionWindow::catchClickedUseWorkProfile);
    // QOverload picks the int form of currentIndexChanged. That signal also fires when
    // selectByData sets the index in code, so the handlers compare the intent with the stored one
    // and return early.
    connect(_cbbWorkRendering, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Qv_Tarvik_CollectionWindow::catchChangedWorkRendering);
    connect(_pbnOutputProfile, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchChooseOutputProfile);
    connect(_chbUseOutputProfile, &QCheckBox::clicked, this,
            &Qv_Tarvik_CollectionWindow::catchClickedUseOutputProfile);
    connect(_cbbOutputRendering, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Qv_Tarvik_CollectionWindow::catchChangedOutputRendering);
    connect(_pbnMonitorProfile, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchChooseMonitorProfile);
    connect(_cbbMonitorRendering, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Qv_Tarvik_CollectionWindow::catchChangedMonitorRendering);
    connect(_pbnAddHotfolder, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchClickedAddHotfolder);
    connect(_pbnCancel, &QPushButton::clicked, this, &Qv_Tarvik_CollectionWindow::catchClickedCancel);
    connect(_tabImages, &QTabWidget::currentChanged, this, &Qv_Tarvik_CollectionWindow::catchCurrentTabHasChanged);
    // URLs dropped on the tabs go to the window to be added as images.
    connect(_tabImages, &Qv_Tarvik_TabWidget::dropped, this, &Qv_Tarvik_CollectionWindow::catchImagesDropped);
}
