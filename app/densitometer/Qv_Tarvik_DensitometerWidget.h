#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QPoint>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QLabel;
class QLineEdit;

// The readout panel: shows one readout of the densitometer model in the columns Position,
// Spectrum, Original, Work, Output and Custom, with captions by colour space, and takes a
// typed reference Lab. It computes nothing; what it shows is decided by the colour spaces, by
// which values are available and by three permissions its owner sets.
class Qv_Tarvik_DensitometerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_DensitometerWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_DensitometerWidget() override;

    // True when the three edit boxes hold numbers, written in the user's language or with a
    // point; each output only when given.
    bool getCustomLab(double* L, double* a, double* b) const;
    // Why the typed reference is not taken, as the panel shows it under the columns; empty
    // while each box holds a number or nothing.
    QString customLabProblem() const;

    void setVisibleOriginalColumn(bool isVisible);
    void setVisibleWorkColumn(bool channels, bool lab);
    void setVisibleOutputColumn(bool channels, bool lab);
    void setVisibleOutputChs(bool isVisible);
    void updateOriginalLabel(int i);
    void updateOutputLabel(int i);

    // The last spectral pixel that had a value above 0; empty until there is one.
    const QVector<double>& lastSpectrum() const { return _lastSpectrum; }
    int originalColorSpace() const { return _originalColorSpace; }
    int outputColorSpace() const { return _outputColorSpace; }
    int visibleOriginalChannels() const { return _visibleOriginalChannels; }
    int visibleOutputChannels() const { return _visibleOutputChannels; }
    // Why the readings are not available, as setRefusal() was given it; empty for none.
    QString refusal() const;

signals:
    void customLabEdited(double L, double a, double b);

public slots:
    void setAllowOriginalLab(bool allow);
    void setAllowWorkLab(bool allow);
    void setAllowOutputChs(bool allow);
    void setOriginalColorSpace(int colorSpace);
    // Names for the original channels a colour space does not caption (a PDF's separations);
    // an empty list leaves them numbered.
    void setOriginalChannelNames(const QStringList& names);
    void setOutputColorSpace(int colorSpace);
    void setWorkDeltaE(double deltaE);
    void setOutputDeltaE(double deltaE);
    void setCustomDeltaE(double deltaE);
    void setImagePixel(QPoint imagePos, int orgSpace, QVector<double> orgPixel, Qv_ColorimetryIF::LabColor orgLab,
                       int workSpace, Qv_ColorimetryIF::rgbColor wrkRGB, Qv_ColorimetryIF::LabColor wrkLab,
                       int outSpace, QVector<double> outPixel, Qv_ColorimetryIF::LabColor outLab);
    void setVisibleOriginalChannels(int channels);
    void setVisibleCustomColumn(bool isVisible);
    // Shows why the model gives no readings (a light file that cannot be weighed under), under
    // the columns; an empty reason shows nothing.
    void setRefusal(const QString& reason);
    void catchCustomLabEdited();

private:
    struct Form;

    void retranslateUi();
    void updateOriginalCaptions();
    void setOriginalLabVisible(bool isVisible);
    void setWorkLabVisible(bool isVisible);
    void setOutputLabVisible(bool isVisible);

    Form* ui;
    QLabel* orgLabels[8];
    QLabel* orgValues[8];
    QLabel* wrkLabels[3];
    QLabel* wrkValues[3];
    QLabel* outLabels[8];
    QLabel* outValues[8];
    QLabel* cmpLabels[3];
    QLineEdit* cmpEdits[3];
    int _originalColorSpace;
    int _outputColorSpace;
    int _visibleOriginalChannels = 0;
    int _visibleOutputChannels = 0;
    bool _allowOriginalLab = false;
    bool _allowWorkLab = false;
    bool _allowOutputChs = false;
    QVector<double> _lastSpectrum;
    QStringList _originalChannelNames;
};
