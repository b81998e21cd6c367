#pragma once

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/dialogs/Qv_Tarvik_ProfileKinds.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/DcpProfileFolder.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimer>
#include <QVector>

class QActionGroup;
class QMenu;

namespace Ui {
class Qv_Tarvik_ImageProfileDialog;
}

// Chooses how the images of a collection are interpreted: the image type, the image profile
// (ICC, or camera DCP through a menu grouped by camera), the colour temperature of
// two-illuminant camera profiles, and observer and illuminant for spectral images, whose
// illuminant spectrum it plots. Applies nothing itself: every change is announced by
// signalChanged() and read back through the getters.
// `camera` names the raw's camera (empty for other images): a camera profile left empty starts
// from the listed profile made for it, else the user's default, else stays empty.
class Qv_Tarvik_ImageProfileDialog : public QDialog
{
    Q_OBJECT

public:
    using eImageType = Qv_Tarvik_ImageParameter::eImageType;

    Qv_Tarvik_ImageProfileDialog(bool& makerProfilesOnly, Qv_ColorProfileIF::eColorSpace imageColorSpace,
                                 eImageType imageType, double colorTemp, Qv_ColorimetryIF::eObserver observer,
                                 const QString& observerName, Qv_ColorimetryIF::eIlluminant illuminant,
                                 const QString& illuminantName, Qv_ColorWorldIF::eRenderingIntent illuRenderIntent,
                                 QByteArray& profileData, const QString& profilePath,
                                 const QString& camera = QString(), QWidget* parent = nullptr,
                                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_ImageProfileDialog() override;

    eImageType imageType() const;
    double imageColorTemp() const;
    Qv_ColorimetryIF::eObserver imageObserver() const;
    QString imageObserverName() const;
    Qv_ColorimetryIF::eIlluminant imageIlluminant() const;
    QString imageIlluminantName() const;
    Qv_ColorWorldIF::eRenderingIntent imageIlluRenderIntent() const;
    QString imageProfilePath() const;

    // The illuminant spectrum the plot shows.
    const QVector<double>& illuminantSpectrum() const { return _spectrum; }

signals:
    void signalChanged();

public slots:
    void catchClickedImageType();
    void catchPressedColorTemp();
    void catchMovedColorTemp(int value);
    void catchReleasedColorTemp();
    void catchTimeoutColorTemp();
    void catchChangedObserver(int index);
    void catchChangedIlluminant(int index);
    void catchChangedIlluRendering(int index);
    void catchClickedQvonly(bool isChecked);
    void catchClickedEditProfile();
    void catchClickedPrivateData();
    void catchChangedProfile(int index);
    void catchInitEmptyProfile();
    void catchProfileTriggered();
    void catchEditedProfile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateRadioButtonsEnabled();
    void updateFromImageType();
    void updateProfileList();
    void fillProfileComboBox();
    void fillObserverComboBox();
    void fillIlluminantComboBox();
    void updateIlluminantSpectrum();
    // The reason a light cannot serve claims the height its lines take at the width it has.
    void fitIlluminantProblem();
    void updateColorTemp();
    void updateColorTempText();
    void updateEditDataEnabled();
    void updatePrivateDataAvailable();
    void dropDcpMenu();
    // The kind of profile the checked image type takes; null for the types without a profile list.
    const ProfileKind* kind() const;

    Ui::Qv_Tarvik_ImageProfileDialog* _ui;
    std::vector<ProfileKind::Choice> _kindChoices;
    bool _isFilling = false;
    QTimer _colorTempTimer;
    Qv_ColorProfileIF::eColorSpace _imageColorSpace;
    bool& _makerProfilesOnly;
    QActionGroup* _dcpActionGroup = nullptr;
    QMenu* _dcpMenu = nullptr;
    QMap<QString, QMenu*> _cameraMenus;
    QList<DcpProfileFolder::Entry> _dcpProfiles;
    Qv_ColorProfileIF::ProfileList _iccProfileList;
    double _colorTemp;
    int _observer;
    QString _observerName;
    int _illuminant;
    QString _illuminantName;
    int _illuRenderIntent;
    // The wavelengths of the plotted light's first and last samples.
    double _lambdaMin = 400.0;
    double _lambdaMax = 700.0;
    QVector<double> _spectrum;
    QByteArray& _profileData;
    QString _profilePath;
    QString _cameraProfilePath; // the listed camera profile made for the raw's camera
};
