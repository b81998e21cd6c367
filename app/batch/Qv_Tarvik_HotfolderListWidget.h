#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QCloseEvent;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class Qv_Tarvik_HotfolderItemWidget;
class Qv_Tarvik_HotfolderList;

// The content of the "Hot Folders" window: one panel per hot folder of the list, in id order,
// following the list through its signals.
class Qv_Tarvik_HotfolderListWidget : public QWidget
{
    Q_OBJECT

public:
    Qv_Tarvik_HotfolderListWidget(Qv_Tarvik_HotfolderList* list, QWidget* parent = nullptr,
                                  Qt::WindowFlags flags = Qt::WindowFlags());

    // How often the panels of inactive hot folders count the files that wait.
    static constexpr int cWaitingRefreshMs = 2000;

    int panelCount() const { return m_panels.size(); }
    Qv_Tarvik_HotfolderItemWidget* panel(int itemId) const { return m_panels.value(itemId); }

signals:
    void isClosing();

public slots:
    void catchItemActiveClicked(int itemId);
    void catchItemDeleteClicked(int itemId);
    void catchItemAdded(int itemId);
    void catchItemRemoved(int itemId);
    void catchItemActiveChanged(int itemId, bool isActive);
    void catchItemProgressChanged(int itemId, double progressFraction);
    void catchItemStatusChanged(int itemId, QString status);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* contentLayout() const;
    int indexOf(int itemId) const;

    Qv_Tarvik_HotfolderList* m_list;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_contents = nullptr;
    // Shown while there is no hot folder.
    QLabel* m_emptyHint = nullptr;
    QMap<int, Qv_Tarvik_HotfolderItemWidget*> m_panels;
};
