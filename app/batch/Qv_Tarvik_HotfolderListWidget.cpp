#include "app/batch/Qv_Tarvik_HotfolderListWidget.h"

#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

Qv_Tarvik_HotfolderListWidget::Qv_Tarvik_HotfolderListWidget(Qv_Tarvik_HotfolderList* list, QWidget* parent,
                                                             Qt::WindowFlags flags)
    : QWidget(parent, flags), m_list(list), m_panels(new QVBoxLayout)
{
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_panels);
    layout->addStretch(1);
    if (m_list) {
        for (auto it = m_list->const_map().cbegin(); it != m_list->const_map().cend(); ++it)
            catchItemAdded(it.key());
        connect(m_list, &Qv_Tarvik_HotfolderList::itemAdded, this, &Qv_Tarvik_HotfolderListWidget::catchItemAdded);
    }
}

int Qv_Tarvik_HotfolderListWidget::panelCount() const
{
    return m_panels->count();
}

void Qv_Tarvik_HotfolderListWidget::catchItemAdded(int id)
{
    const Qv_Tarvik_HotfolderItem* item = m_list ? m_list->const_map().value(id) : nullptr;
    if (!item)
        return;
    auto* panel = new QLabel(QStringLiteral("%1 — %2").arg(item->name(), QDir::toNativeSeparators(item->inputFolderPath())));
    panel->setObjectName(QStringLiteral("hotfolder_%1").arg(id));
    m_panels->addWidget(panel);
}

void Qv_Tarvik_HotfolderListWidget::closeEvent(QCloseEvent* event)
{
    emit isClosing();
    event->accept();
}
