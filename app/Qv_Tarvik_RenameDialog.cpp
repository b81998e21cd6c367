#include "app/Qv_Tarvik_RenameDialog.h"

#include "ui_Qv_Tarvik_RenameDialog.h"

Qv_Tarvik_RenameDialog::Qv_Tarvik_RenameDialog(const QString& title, const QString& name, QWidget* parent,
                                               Qt::WindowFlags flags)
    : QDialog(parent, flags), ui(new Ui::Qv_Tarvik_RenameDialog)
{
    ui->setupUi(this);
    setWindowTitle(title);
    ui->ledName->setText(name);
}

Qv_Tarvik_RenameDialog::~Qv_Tarvik_RenameDialog()
{
    delete ui;
}

QString Qv_Tarvik_RenameDialog::name() const
{
    return ui->ledName->text();
}
