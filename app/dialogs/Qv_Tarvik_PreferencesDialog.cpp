#include "app/dialogs/Qv_Tarvik_PreferencesDialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

Qv_Tarvik_PreferencesDialog::Qv_Tarvik_PreferencesDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("Qv_Tarvik_PreferencesDialog"));
    setWindowTitle(tr("Preferences", "Window title"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addStretch(1);
    layout->addWidget(buttons);
    resize(400, 200);
}

Qv_Tarvik_PreferencesDialog::~Qv_Tarvik_PreferencesDialog() = default;
