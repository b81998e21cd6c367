#pragma once

#include <QWidget>

class QCloseEvent;
class QVBoxLayout;
class Qv_Tarvik_HotfolderList;

// The content of the "Hot Folders" window: one panel per hot folder of the list.
class Qv_Tarvik_HotfolderListWidget : public QWidget
{
    Q_OBJECT

public:
    Qv_Tarvik_HotfolderListWidget(Qv_Tarvik_HotfolderList* list, QWidget* parent = nullptr,
                                  Qt::WindowFlags flags = Qt::WindowFlags());

    int panelCount() const;

signals:
    void isClosing();

public slots:
    void catchItemAdded(int id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Qv_Tarvik_HotfolderList* m_list;
    QVBoxLayout* m_panels;
};
