#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class Qv_Tarvik_RenameDialog;
}

// The small modal dialog in which the user types a new name for a collection.
class Qv_Tarvik_RenameDialog : public QDialog
{
    Q_OBJECT

public:
    Qv_Tarvik_RenameDialog(const QString& title, const QString& name, QWidget* parent = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_RenameDialog() override;

    QString name() const;

private:
    Ui::Qv_Tarvik_RenameDialog* ui;
};
