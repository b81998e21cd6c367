#pragma once

#include <QDialog>
#include <QString>

class QComboBox;

namespace Ui {
class Qv_Tarvik_PreferencesDialog;
}

// The preferences dialog; each of its controls writes its setting at once, so there is
// nothing to confirm or undo.
class Qv_Tarvik_PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_PreferencesDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_PreferencesDialog() override;

public slots:
    void catchActivatedLanguage(int index);
    void catchActivatedDefaultDCP(int index);
    void catchActivatedDefaultImgRGB(int index);
    void catchActivatedDefaultImgCMYK(int index);
    void catchActivatedDefaultImgMultiCh(int index);
    void catchActivatedPickerRadius(int index);
    void catchChooseAppPathQvPellam();
    void catchChooseGamutWarnColor();
    void catchChooseSpotList();
    void catchClickedCleanupRawConvCache();
    void catchClickedClearRawConvCache();
    void catchClickedUseQvProfilesOnly(bool isChecked);

private:
    // The rows of the default profiles, in the order of the form.
    enum DefaultRow
    {
        defaultDCP,
        defaultImgRGB,
        defaultImgCMYK,
        defaultImgMultiCh,
        defaultRowCount
    };
    void fillDefault(DefaultRow row);
    void updateDefault(DefaultRow row);
    void activateDefault(DefaultRow row, int index);
    QComboBox* defaultCombo(DefaultRow row) const;
    void fillPickerRadius();
    void updateLanguage();
    void updateGamutWarnColor();
    void updatePickerRadius();
    void updateAppPathQvPellam();
    void updateRawConvSizeMByte();
    void updateSpotListName();

    Ui::Qv_Tarvik_PreferencesDialog* _ui;
    QString _cleanupTextTemplate;
};
