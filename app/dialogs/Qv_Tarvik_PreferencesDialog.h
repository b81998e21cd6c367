#pragma once

#include <QDialog>

// The preferences dialog; each of its controls writes its setting at once.
class Qv_Tarvik_PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_PreferencesDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_PreferencesDialog() override;
};
