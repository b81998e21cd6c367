#pragma once

#include "app/dialogs/Qv_Tarvik_ProfileKinds.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

namespace Ui {
class Qv_Tarvik_WorkProfileDialog;
}

// Chooses a collection's working space: its kind (display, RGB or Lab colour space), the
// profile, the rendering intent into it and the data depth. Applies nothing itself: every
// change is announced by signalChanged() and read back through the getters.
class Qv_Tarvik_WorkProfileDialog : public QDialog
{
    Q_OBJECT

public:
    Qv_Tarvik_WorkProfileDialog(bool& makerProfilesOnly, QByteArray& profileData, const QString& workProfilePath,
                                Qv_ColorWorldIF::eRenderingIntent intent, int wantBitDepth,
                                QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_WorkProfileDialog() override;

    QString workProfilePath() const;
    Qv_ColorWorldIF::eRenderingIntent workRenderingIntent() const;
    int wantBitDepth() const;

signals:
    void signalChanged();

public slots:
    void catchClickedWorkType();
    void catchClickedQvonly(bool isChecked);
    void catchClickedEditProfile();
    void catchChangedProfile(int index);
    void catchChangedRendering(int index);
    void catchEditedProfile();
    void catchClickedWantAutoBit();
    void catchClickedWant8Bit();
    void catchClickedWant16Bit();

private:
    void updateProfileList();
    void fillProfileComboBox();
    void updateEditDataEnabled();
    void applyKindRule();
    const ProfileKind& kind() const;
    void setWantBitDepth(int depth);

    Ui::Qv_Tarvik_WorkProfileDialog* _ui;
    std::vector<ProfileKind::Choice> _kindChoices;
    bool _isFillingProfiles = false;
    bool& _makerProfilesOnly;
    Qv_ColorProfileIF::ProfileList _profileList;
    QByteArray& _profileData;
    QString _profilePath;
    int _renderingIntent;
    int _wantBitDepth;
};
