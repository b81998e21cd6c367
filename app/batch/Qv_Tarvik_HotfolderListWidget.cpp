/*
 * Shows one panel per hot folder, kept both in m_panels by id and in the scroll area's layout in
 * the same id order, ahead of a trailing spacer. The constructor builds panels for the items
 * already in the list and then follows the list's signals to add, remove and update panels. A
 * panel's tick box and Delete button call back into the list, and the list's changes come back
 * through the catch slots to the panel's setters. A repeating timer makes every item refresh its
 * waiting files. Without a list, no panels, connections or timer are made.
 */
#include "app/batch/Qv_Tarvik_HotfolderListWidget.h"

#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderItemWidget.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/core/Qv_Tarvik_ProgramLog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QLabel>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

Qv_Tarvik_HotfolderListWidget::Qv_Tarvik_HotfolderListWidget(Qv_Tarvik_HotfolderList* list, QWidget* parent,
                                                             Qt::WindowFlags flags)
    : QWidget(parent, flags), m_list(list)
{
    setObjectName(QStringLiteral("Qv_Tarvik_HotfolderListWidget"));
    resize(499, 230);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(true);
    m_contents = new QWidget();
    m_contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    m_contents->setGeometry(0, 0, 497, 228);
    auto* vly = new QVBoxLayout(m_contents);
    vly->setObjectName(QStringLiteral("vly"));
    vly->setSpacing(6);
    vly->setContentsMargins(11, 11, 11, 11);
    // The spacer stays last and takes the spare height, keeping the panels at the top; panels are
    // inserted at indices before it.
    vly->addItem(new QSpacerItem(10, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_scrollArea->setWidget(m_contents);
    // Without hot folders the window says how one is made, rather than standing empty.
    m_emptyHint = new QLabel(this);
    m_emptyHint->setObjectName(QStringLiteral("lblEmptyHint"));
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setMargin(11);
    m_emptyHint->setTextFormat(Qt::PlainText);
    m_emptyHint->setText(
        tr("There are no hot folders yet. A hot folder is added with \"%1\" in a collection window: every "
           "file put into its folder is then converted with that collection's set-up.")
            .arg(QCoreApplication::translate("Qv_Tarvik_CollectionWindow", "Add to Hot Folder List")));
    verticalLayout->addWidget(m_emptyHint);
    verticalLayout->addWidget(m_scrollArea);
    // The failures of the hot folders go to the program's log: where this run keeps none, the
    // operator learns it here rather than from a log that never comes.
    const QString noLog = Qv_Tarvik_ProgramLog::failure();
    // Inserted at index 0, the note about the missing log stands above the empty hint and the
    // scroll area.
    if (!noLog.isEmpty()) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblNoLog"));
        label->setWordWrap(true);
        label->setMargin(11);
        label->setTextFormat(Qt::PlainText);
        label->setText(noLog);
        verticalLayout->insertWidget(0, label);
    }

    if (m_list) {
        // Panels for the items already present are built before the connections are made.
        // catchItemAdded() skips any id it already has a panel for.
        const QList<int> ids = m_list->const_map().keys();
        for (int id : ids)
            catchItemAdded(id);
        connect(m_list, &Qv_Tarvik_HotfolderList::itemAdded, this, &Qv_Tarvik_HotfolderListWidget::catchItemAdded);
        connect(m_list, &Qv_Tarvik_HotfolderList::itemRemoved, this,
                &Qv_Tarvik_HotfolderListWidget::catchItemRemoved);
        connect(m_list, &Qv_Tarvik_HotfolderList::itemActiveChanged, this,
                &Qv_Tarvik_HotfolderListWidget::catchItemActiveChanged);
        connect(m_list, &Qv_Tarvik_HotfolderList::itemProgressChanged, this,
                &Qv_Tarvik_HotfolderListWidget::catchItemProgressChanged);
        connect(m_list, &Qv_Tarvik_HotfolderList::itemStatusChanged, this,
                &Qv_Tarvik_HotfolderListWidget::catchItemStatusChanged);
        // A panel is updated only while both the panel and the item exist. The counts are
        // refreshed too, because the failed count is read from the item.
        connect(m_list, &Qv_Tarvik_HotfolderList::itemErrorsChanged, this, [this](int id, int count, QString last) {
            Qv_Tarvik_HotfolderItemWidget* p = m_panels.value(id);
            if (const Qv_Tarvik_HotfolderItem* item = m_list->const_map().value(id); p && item) {
                p->setErrors(count, last, item->errorFolderFileCount());
                p->setCounts(item->doneCount(), item->failedFileCount());
            }
        });
        // The done count comes from the signal, and the failed count is read from the item.
        connect(m_list, &Qv_Tarvik_HotfolderList::itemDoneChanged, this, [this](int id, int count) {
            Qv_Tarvik_HotfolderItemWidget* p = m_panels.value(id);
            if (const Qv_Tarvik_HotfolderItem* item = m_list->const_map().value(id); p && item)
                p->setCounts(count, item->failedFileCount());
        });
        connect(m_list, &Qv_Tarvik_HotfolderList::itemOutputChanged, this, [this](int id) {
            Qv_Tarvik_HotfolderItemWidget* p = m_panels.value(id);
            if (const Qv_Tarvik_HotfolderItem* item = m_list->const_map().value(id); p && item)
                p->setOutput(item->outputText());
        });
        // Files dropped into a hot folder that is not active are counted as they arrive.
        auto* waiting = new QTimer(this);
        // The timer repeats until the widget is destroyed, because it is the widget's child.
        connect(waiting, &QTimer::timeout, this, [this] {
            for (Qv_Tarvik_HotfolderItem* item : m_list->const_map())
                item->showWaitingFiles();
        });
        waiting->start(cWaitingRefreshMs);
    }
}

QVBoxLayout* Qv_Tarvik_HotfolderListWidget::contentLayout() const
{
    return qobject_cast<QVBoxLayout*>(m_contents->layout());
}

// Example: with panels for ids 1, 3 and 7, id 5 gets index 2 and id 7 gets index 2.
// catchItemRemoved() relies on layout order matching map order for takeAt().
int Qv_Tarvik_HotfolderListWidget::indexOf(int itemId) const
{
    // The panels stand in id order: a panel's place is the number of ids below its own.
    int index = 0;
    for (auto it = m_panels.cbegin(); it != m_panels.cend() && it.key() < itemId; ++it)
        ++index;
    return index;
}

void Qv_Tarvik_HotfolderListWidget::catchItemAdded(int itemId)
{
    QVBoxLayout* vly = contentLayout();
    // A second itemAdded for the same id is ignored, so no duplicate panel is made.
    if (!vly || m_panels.contains(itemId))
        return;
    auto* panel = new Qv_Tarvik_HotfolderItemWidget(m_contents);
    QString name, path;
    const QString input = m_list ? m_list->itemInputFolderPath(itemId) : QString();
    // The name and path are filled only for an existing directory. Otherwise they stay empty, and
    // the panel shows "---" for them.
    const QFileInfo folder(QDir::cleanPath(input));
    if (!input.isEmpty() && folder.isDir()) {
        name = folder.fileName();
        path = folder.canonicalFilePath();
    }
    panel->setName(name);
    panel->setPath(path);
    Qv_Tarvik_HotfolderItem* item = m_list ? m_list->const_map().value(itemId) : nullptr;
    if (item) {
        panel->setFolders(item->foldersText());
        panel->setKind(item->kindText());
        panel->setUntagged(item->untaggedText());
        panel->setOutput(item->outputText());
        panel->setCounts(item->doneCount(), item->failedFileCount());
        panel->setErrors(item->errorCount(), item->lastError(), item->errorFolderFileCount());
        panel->showActiveState(item->isActive());
        panel->setProgress(item->progress());
    }
    connect(panel, &Qv_Tarvik_HotfolderItemWidget::isActiveClicked, this,
            [this, itemId] { catchItemActiveClicked(itemId); });
    connect(panel, &Qv_Tarvik_HotfolderItemWidget::deleteClicked, this,
            [this, itemId] { catchItemDeleteClicked(itemId); });
    // The index is taken before the panel joins the map. Since only lower ids are counted, this
    // lands the panel before the spacer.
    const int index = indexOf(itemId);
    m_panels.insert(itemId, panel);
    vly->insertWidget(index, panel);
    m_emptyHint->hide();
    if (item) {
        item->showWaitingFiles();
        panel->setStatus(item->status());
        // The files counted just now in the error folder, when showWaitingFiles() found them as before.
        panel->setErrors(item->errorCount(), item->lastError(), item->errorFolderFileCount());
    }
}

void Qv_Tarvik_HotfolderListWidget::catchItemRemoved(int itemId)
{
    QVBoxLayout* vly = contentLayout();
    if (!vly || !m_panels.contains(itemId))
        return;
    // The layout entry is taken first, then the panel is deleted, then the layout entry that held
    // it.
    QLayoutItem* item = vly->takeAt(indexOf(itemId));
    delete m_panels.take(itemId);
    delete item;
    // The hint returns once the last panel is gone.
    m_emptyHint->setVisible(m_panels.isEmpty());
}

void Qv_Tarvik_HotfolderListWidget::catchItemActiveClicked(int itemId)
{
    Qv_Tarvik_HotfolderItemWidget* p = m_panels.value(itemId);
    if (!p || !m_list)
        return;
    // When the box is clicked, Qt has already changed its check state, so this is the state the
    // operator asked for.
    const bool wanted = p->isActive();
    // For an id the list does not hold, this does nothing.
    m_list->setItemIsActive(itemId, wanted);
    // A hot folder that could not start is shown unticked; one stopping keeps its tick off.
    if (wanted)
        p->showActiveState(m_list->itemIsActive(itemId));
}

void Qv_Tarvik_HotfolderListWidget::catchItemDeleteClicked(int itemId)
{
    // An active hot folder is never removed, even though its panel's Delete button is already
    // disabled while it runs.
    if (m_list && !m_list->itemIsActive(itemId))
        m_list->removeItem(itemId);
}

void Qv_Tarvik_HotfolderListWidget::catchItemActiveChanged(int itemId, bool isActive)
{
    // Signals for ids without a panel are ignored, here and in the two slots below.
    if (Qv_Tarvik_HotfolderItemWidget* p = m_panels.value(itemId))
        p->showActiveState(isActive);
}

void Qv_Tarvik_HotfolderListWidget::catchItemProgressChanged(int itemId, double progressFraction)
{
    if (Qv_Tarvik_HotfolderItemWidget* p = m_panels.value(itemId))
        p->setProgress(progressFraction);
}

void Qv_Tarvik_HotfolderListWidget::catchItemStatusChanged(int itemId, QString status)
{
    if (Qv_Tarvik_HotfolderItemWidget* p = m_panels.value(itemId))
        p->setStatus(status);
}

void Qv_Tarvik_HotfolderListWidget::closeEvent(QCloseEvent* event)
{
    // isClosing is emitted before the close is accepted, so receivers act while the window is
    // still open.
    emit isClosing();
    event->accept();
}
