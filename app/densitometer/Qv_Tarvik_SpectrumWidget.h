#pragma once

#include <QColor>
#include <QPointF>
#include <QVector>
#include <QWidget>

class QPaintEvent;

// Draws one sampled spectrum as a row of equal-width bars, each in the colour of its
// wavelength, outlined as a step curve, with wavelength ticks, axes and a dotted line at 1.0.
// It only draws.
class Qv_Tarvik_SpectrumWidget : public QWidget
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_SpectrumWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    double minLambda() const { return _minLambda; }
    double maxLambda() const { return _maxLambda; }
    double maxValue() const { return _maxValue; }
    const QVector<double>& samples() const { return _samples; }
    const QVector<QColor>& spectralColors() const { return _spectralColors; }

    // The widget point of a plot coordinate: x the fraction 0..1 across, y a sample value.
    QPointF ptFromCoord(double x, double y) const;
    // Builds one colour per sample, sample k at minLambda + k * (maxLambda - minLambda) / (count - 1),
    // only when the sample count or the range has changed.
    void setupSpectralColors();
    static QColor wavelengthToColor(double lambda);

public slots:
    void setImagePixel(QVector<double> rawPixel);
    void setLambdaRange(double minLambda, double maxLambda);
    void setMaxValue(double maxValue);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _minLambda = 400.0;
    double _maxLambda = 700.0;
    double _maxValue = 1.1111;
    QVector<double> _samples;
    QVector<QColor> _spectralColors;
};
