/*
 * Shows the monitor profile's description and lets the user pick the rendering intent toward the
 * monitor. The constructor fills the intent combo and selects the incoming intent before it
 * connects the combo's change signal, so that first selection emits nothing. Each later pick goes
 * through takeRenderingIntent, which updates the stored intent; signalChanged() follows only when
 * it returns true. monitorRenderingIntent() hands back the stored value.
 */
#include "app/dialogs/Qv_Tarvik_MonitorProfileDialog.h"
#include "ui_Qv_Tarvik_MonitorProfileDialog.h"

#include "app/dialogs/Qv_Tarvik_RenderingIntentList.h"

Qv_Tarvik_MonitorProfileDialog::Qv_Tarvik_MonitorProfileDialog(const QString& profileDescription,
                                                               Qv_ColorWorldIF::eRenderingIntent intent,
                                                               QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , _ui(new Ui::Qv_Tarvik_MonitorProfileDialog)
    , _profileDescription(profileDescription)
    , _renderingIntent(intent)
{
    _ui->setupUi(this);
    fillRenderingIntentCombo(_ui->cbbRendering);
    selectRenderingIntent(_ui->cbbRendering, _renderingIntent);
    connect(_ui->cbbRendering, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Qv_Tarvik_MonitorProfileDialog::catchChangedRendering);
    updateProfileDescription();
}

Qv_Tarvik_MonitorProfileDialog::~Qv_Tarvik_MonitorProfileDialog()
{
    delete _ui;
}

Qv_ColorWorldIF::eRenderingIntent Qv_Tarvik_MonitorProfileDialog::monitorRenderingIntent() const
{
    // The intent is kept as an int because takeRenderingIntent writes into it through an int
    // pointer; it is cast back to the enum here.
    return static_cast<Qv_ColorWorldIF::eRenderingIntent>(_renderingIntent);
}

void Qv_Tarvik_MonitorProfileDialog::catchChangedRendering(int index)
{
    if (takeRenderingIntent(_ui->cbbRendering, index, &_renderingIntent))
        emit signalChanged();
}

void Qv_Tarvik_MonitorProfileDialog::updateProfileDescription()
{
    // An empty description shows a translated placeholder instead of a blank label.
    _ui->lblProfile->setText(_profileDescription.isEmpty() ? tr("Monitor Profile is empty") : _profileDescription);
}
