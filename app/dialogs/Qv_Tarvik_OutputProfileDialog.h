#pragma once

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/dialogs/Qv_Tarvik_ProfileKinds.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SpotListIF;

namespace Ui {
class Qv_Tarvik_OutputProfileDialog;
}

// Chooses a collection's output condition: the output type, profile and rendering intent, and
// for the spot outputs the spot list, the spot of each image channel, the channels that take
// part and the opacity of each spot. Works on its own copies; every change is announced by
// signalChanged() and read back through the getters. Only the caller's maker-only flag is
// written at once.
class Qv_Tarvik_OutputProfileDialog : public QDialog
{
    Q_OBJECT

public:
    using eOutputType = Qv_Tarvik_ImageParameter::eOutputType;
    static constexpr int cRows = 16;

    Qv_Tarvik_OutputProfileDialog(bool& useQvProfilesOnly, int imageChannels,
                                  Qv_ColorProfileIF::eColorSpace imageColorSpace, int imageProfileChannels,
                                  const std::vector<bool>& channelActiveList, eOutputType outputType,
                                  const QString& outputProfilePath,
                                  Qv_ColorWorldIF::eRenderingIntent outputRenderingIntent,
                                  const QString& spotListName, const QStringList& spotNameList,
                                  const std::vector<double>& spotOpacityList, QWidget* parent = nullptr,
                                  Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_OutputProfileDialog() override;

    eOutputType outputType() const;
    QString outputProfilePath() const;
    Qv_ColorWorldIF::eRenderingIntent outputRenderingIntent() const;
    const QString& spotListName() const { return _spotListName; }
    const QStringList& spotNameList() const { return _spotNames; }
    const std::vector<double>& spotOpacityList() const { return _spotOpacities; }
    std::vector<bool> channelActiveList() const { return _channelActive; }
    // Names the image's channels as its file does (a PDF's separations); an empty name keeps
    // the channel's default caption.
    void setChannelNames(const QStringList& names);

signals:
    void signalChanged();

public slots:
    void catchClickedOutputType();
    void catchClickedQvonly(bool isChecked);
    void catchChangedProfile(int index);
    void catchChangedRendering(int index);
    void catchChooseSpotList();
    void catchClickedState(int channel);
    void catchClickedReset(int spotIndex);
    void catchChangedOpac(int spotIndex);
    void catchChangedSpot(int channel);

private:
    void updateFromOutputType();
    void updateProfileList();
    // The kind of profile the output type takes; null for the spot types.
    const ProfileKind* kind() const;
    void fillProfileComboBox();
    void updateSpotList();
    void updateSpotListName();
    void fillSpotComboBox(SpotListIF& list, int row);
    void updateSpotsActiveAndEnabled();
    void updateSpotOpacity(int i);
    void updateSpotOpacityDefault(int i);
    SpotListIF* readSpotList() const;
    bool isActive(int channel) const;

    Ui::Qv_Tarvik_OutputProfileDialog* _ui;
    std::vector<ProfileKind::Choice> _kindChoices;
    QLabel* _channelCaptions[cRows];
    QComboBox* _channelSpots[cRows];
    QCheckBox* _channelActiveBoxes[cRows];
    QLabel* _opacityCaptions[cRows];
    QLineEdit* _opacityFields[cRows];
    QPushButton* _opacityResets[cRows];
    QLabel* _opacityDefaults[cRows];
    bool _isFilling = false;
    int _imageChannels;
    Qv_ColorProfileIF::eColorSpace _imageColorSpace;
    int _imageProfileChannels;
    bool& _useQvProfilesOnly;
    Qv_ColorProfileIF::ProfileList _profileList;
    QString _outputProfilePath;
    int _renderingIntent;
    std::vector<bool> _channelActive;
    QString _spotListName;
    QStringList _spotNames;
    std::vector<double> _spotOpacities;
    std::vector<double> _defaultOpacities;
};
