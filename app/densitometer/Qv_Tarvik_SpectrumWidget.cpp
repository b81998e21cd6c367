/*
 * Plots a sampled spectrum. setImagePixel, setLambdaRange and setMaxValue store their values and
 * ask for a repaint only when something changed, and paintEvent draws everything from that stored
 * state. Bar colours are cached in _spectralColors and rebuilt lazily by setupSpectralColors
 * during painting. setLambdaRange empties the cache, so a new range recolours the bars even when
 * their count stays the same. ptFromCoord maps plot coordinates to pixels for everything drawn.
 */
#include "app/densitometer/Qv_Tarvik_SpectrumWidget.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

Qv_Tarvik_SpectrumWidget::Qv_Tarvik_SpectrumWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

void Qv_Tarvik_SpectrumWidget::setImagePixel(QVector<double> rawPixel)
{
    // Shared data means the same samples, so the element comparison is skipped.
    if (rawPixel.isSharedWith(_samples))
        return;
    // Element-wise ==, so a NaN sample always counts as a change.
    if (rawPixel == _samples)
        return;
    _samples = rawPixel;
    update();
}

void Qv_Tarvik_SpectrumWidget::setLambdaRange(double minLambda, double maxLambda)
{
    if (minLambda == _minLambda && maxLambda == _maxLambda)
        return;
    _minLambda = minLambda;
    _maxLambda = maxLambda;
    // The bars take the colours of their new wavelengths, whatever their count.
    _spectralColors.clear();
    update();
}

void Qv_Tarvik_SpectrumWidget::setMaxValue(double maxValue)
{
    if (maxValue == _maxValue)
        return;
    _maxValue = maxValue;
    update();
}

QPointF Qv_Tarvik_SpectrumWidget::ptFromCoord(double x, double y) const
{
    const double W = width();
    const double H = height();
    // x from 0 to 1 spans pixels 1 to W - 2; y = 0 lands at H - 2 and y = _maxValue at 1. With W =
    // 103, x = 0.5 gives pixel 51.
    return QPointF(x * (W - 3) + 1, (H - 2) - y * (H - 3) / _maxValue);
}

void Qv_Tarvik_SpectrumWidget::setupSpectralColors()
{
    const int n = _samples.size();
    // Rebuilds only when the counts differ, which includes the emptied cache after a range change.
    if (_spectralColors.size() == n)
        return;
    _spectralColors.resize(n);
    for (int i = 0; i < n; ++i) {
        // A lone sample takes _minLambda.
        const double lambda = n > 1 ? _minLambda + (_maxLambda - _minLambda) * i / (n - 1) : _minLambda;
        _spectralColors[i] = wavelengthToColor(lambda);
    }
}

// Piecewise linear hue from 380 to 780; outside that range all channels stay 0, which gives black.
QColor Qv_Tarvik_SpectrumWidget::wavelengthToColor(double lambda)
{
    double r = 0, g = 0, b = 0;
    if (lambda >= 380 && lambda < 440) {
        r = (440 - lambda) / 60;
        b = 1;
    } else if (lambda >= 440 && lambda < 490) {
        g = (lambda - 440) / 50;
        b = 1;
    } else if (lambda >= 490 && lambda < 510) {
        g = 1;
        b = (510 - lambda) / 20;
    } else if (lambda >= 510 && lambda < 580) {
        r = (lambda - 510) / 70;
        g = 1;
    } else if (lambda >= 580 && lambda < 645) {
        r = 1;
        g = (645 - lambda) / 65;
    } else if (lambda >= 645 && lambda < 780) {
        r = 1;
    }
    // Brightness fades towards both ends of the visible range: at 390, f = 0.3 + 0.7 * 10 / 40 =
    // 0.475.
    double f = 1.0;
    if (lambda >= 380 && lambda < 420)
        f = 0.3 + 0.7 * (lambda - 380) / 40;
    else if (lambda >= 700 && lambda < 780)
        f = 0.3 + 0.7 * (780 - lambda) / 80;
    auto component = [f](double c) {
        if (c <= 0)
            return 0;
        if (c >= 1)
            return 255;
        // For 550 nm, r = 40 / 70 ≈ 0.571 and g = 1, so the colour is (163, 255, 0); a channel at
        // 1 gets 255 without the fade.
        return qRound(255 * std::pow(c * f, 0.8));
    };
    return QColor(component(r), component(g), component(b));
}

void Qv_Tarvik_SpectrumWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int n = _samples.size();
    QPolygonF outline;
    outline << ptFromCoord(0, 0);
    if (n > 0) {
        setupSpectralColors();
        for (int i = 0; i < n; ++i) {
            // Bar i covers x from i / n to (i + 1) / n; the outline starts and ends on the
            // baseline, so it traces the bars as a step curve.
            const double x0 = double(i) / n;
            const double x1 = double(i + 1) / n;
            const double v = _samples[i];
            outline << ptFromCoord(x0, v) << ptFromCoord(x1, v);
            // Only a bar that has a cached colour is filled; its outline is drawn in any case.
            if (i < _spectralColors.size())
                painter.fillRect(QRectF(ptFromCoord(x0, v), ptFromCoord(x1, 0)).normalized(), _spectralColors[i]);
        }
    }
    outline << ptFromCoord(1, 0);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(outline);

    const QPen gray(Qt::gray, 1, Qt::SolidLine);
    painter.setPen(gray);
    if (_minLambda > 0 && _minLambda < _maxLambda && n > 1) {
        // Bars centre on their wavelengths, so the axis reaches half a step past each end. With 31
        // samples over 400 to 700 the step is 10, and 400 sits at t = 5 / 310 ≈ 0.016, the middle
        // of the first bar.
        const double half = (_maxLambda - _minLambda) / (n - 1) / 2;
        const double left = _minLambda - half;
        const double right = _maxLambda + half;
        for (double u = std::ceil(_minLambda / 10) * 10; u <= _maxLambda; u += 10) {
            const double t = (u - left) / (right - left);
            // Tick height is 10% of the maximum at each 100 nm, 5% at each 50 nm, and 2%
            // otherwise.
            double F = 0.02;
            if (std::fabs(u - std::round(u / 100) * 100) <= 0.01)
                F = 0.1;
            else if (std::fabs(u - std::round(u / 50) * 50) <= 0.01)
                F = 0.05;
            painter.drawLine(ptFromCoord(t, 0), ptFromCoord(t, F * _maxValue));
        }
    }
    painter.drawLine(ptFromCoord(0, 0), ptFromCoord(0, _maxValue));
    painter.drawLine(ptFromCoord(1, 0), ptFromCoord(1, _maxValue));
    painter.drawLine(ptFromCoord(0, 0), ptFromCoord(1, 0));
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    painter.drawLine(ptFromCoord(0, 1), ptFromCoord(1, 1));
}
