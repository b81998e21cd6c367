#pragma once

#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QDialog>
#include <QString>

namespace Ui {
class Qv_Tarvik_MonitorProfileDialog;
}

// Chooses the rendering intent from the working data to the monitor; names the display's
// profile, which is the system's and not chosen here.
class Qv_Tarvik_MonitorProfileDialog : public QDialog
{
    Q_OBJECT

public:
    Qv_Tarvik_MonitorProfileDialog(const QString& profileDescription, Qv_ColorWorldIF::eRenderingIntent intent,
                                   QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_MonitorProfileDialog() override;

    Qv_ColorWorldIF::eRenderingIntent monitorRenderingIntent() const;

signals:
    void signalChanged();

public slots:
    void catchChangedRendering(int index);

private:
    void updateProfileDescription();

    Ui::Qv_Tarvik_MonitorProfileDialog* _ui;
    QString _profileDescription;
    int _renderingIntent;
};
