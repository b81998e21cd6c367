/*
 * Tests the spectrum plot widget. They cover its fixed mapping from wavelength to colour, the
 * mapping from plot coordinates (a 0..1 position across and a value up to maxValue) to pixels, and
 * the per-sample colour table that setupSpectralColors builds from the sample count and the lambda
 * range. They also check which setters repaint, and the pixels of an empty plot, a one-bar plot
 * and a many-bar plot. A paint-counting subclass watches repaints on a shown window, while drawn()
 * renders the widget off-screen into an image for pixel checks.
 */
#include "app/densitometer/Qv_Tarvik_SpectrumWidget.h"
#include "tests/support/WorkDeadline.h"

#include <QImage>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {
// Counts its paints, so that a test sees which setters repaint.
class CountingSpectrum : public Qv_Tarvik_SpectrumWidget
{
public:
    // Raised by every paintEvent; repaintsOnlyOnChange reads only its difference around one
    // change.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        // The base paint still runs, so counting leaves what the widget draws unchanged.
        Qv_Tarvik_SpectrumWidget::paintEvent(event);
    }
};

QImage drawn(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    // The white fill shows through wherever the widget paints nothing, and the empty-plot check
    // accepts white as one of its greys.
    image.fill(Qt::white);
    // With no render flags, neither the window background nor any child widget is drawn, so the
    // image holds only what paintEvent paints over the white.
    w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}
} // namespace

class TestSpectrumWidget : public QObject
{
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void coordinates();
    void coloursFollowTheirWavelengths();
    void repaintsOnlyOnChange();
    void drawsBarsAndEmptyPlot();
};

void TestSpectrumWidget::colours_data()
{
    QTest::addColumn<double>("lambda");
    QTest::addColumn<QColor>("colour");
    // The rows pin exact RGB values, so any change to the mapping's formula or rounding fails
    // here; 370 and 780 nm both give black.
    QTest::newRow("370") << 370.0 << QColor(0, 0, 0);
    QTest::newRow("380") << 380.0 << QColor(255, 0, 255);
    QTest::newRow("400") << 400.0 << QColor(131, 0, 255);
    QTest::newRow("450") << 450.0 << QColor(0, 70, 255);
    QTest::newRow("500") << 500.0 << QColor(0, 255, 146);
    QTest::newRow("550") << 550.0 << QColor(163, 255, 0);
    QTest::newRow("600") << 600.0 << QColor(255, 190, 0);
    QTest::newRow("650") << 650.0 << QColor(255, 0, 0);
    QTest::newRow("700") << 700.0 << QColor(255, 0, 0);
    QTest::newRow("780") << 780.0 << QColor(0, 0, 0);
}

void TestSpectrumWidget::colours()
{
    QFETCH(double, lambda);
    QFETCH(QColor, colour);
    // QColor equality compares every channel exactly, with no tolerance.
    QCOMPARE(Qv_Tarvik_SpectrumWidget::wavelengthToColor(lambda), colour);
}

void TestSpectrumWidget::coordinates()
{
    Qv_Tarvik_SpectrumWidget w;
    // With 103 x 53 the plot spans 100 x 50 pixels: the two checks below give x = 1 + 100·u and y
    // = 51 − 50·v / maxValue.
    w.resize(103, 53);
    QCOMPARE(w.ptFromCoord(0, 0), QPointF(1, 51));
    QCOMPARE(w.ptFromCoord(1, w.maxValue()), QPointF(101, 1));
    // The reference line moves to half height with a full-height value of 2.
    w.setMaxValue(2);
    // Traced: x = 1 + 100·0.5 = 51 and y = 51 − 50·1/2 = 26.
    QCOMPARE(w.ptFromCoord(0.5, 1), QPointF(51, 26));
}

void TestSpectrumWidget::coloursFollowTheirWavelengths()
{
    Qv_Tarvik_SpectrumWidget w;
    // In the default range, 31 samples stand 10 nm apart from 400 to 700 nm, which the loop below
    // checks colour by colour.
    w.setImagePixel(QVector<double>(31, 0.5));
    // spectralColors is read only after setupSpectralColors, which the test calls again after
    // every change of samples or range.
    w.setupSpectralColors();
    QCOMPARE(w.spectralColors().size(), 31);
    for (int i = 0; i < 31; ++i)
        QCOMPARE(w.spectralColors()[i], Qv_Tarvik_SpectrumWidget::wavelengthToColor(400 + 10 * i));
    // A new range rebuilds them whatever the count: a light of as many samples over other
    // wavelengths takes the colours of its own.
    w.setLambdaRange(500, 800);
    w.setupSpectralColors();
    for (int i = 0; i < 31; ++i)
        QCOMPARE(w.spectralColors()[i], Qv_Tarvik_SpectrumWidget::wavelengthToColor(500 + 10 * i));
    // So does a new count.
    w.setLambdaRange(500, 600);
    // 11 samples over 500–600 nm are 10 nm apart, so index 10 is exactly 600 nm.
    w.setImagePixel(QVector<double>(11, 0.5));
    w.setupSpectralColors();
    QCOMPARE(w.spectralColors()[0], Qv_Tarvik_SpectrumWidget::wavelengthToColor(500));
    QCOMPARE(w.spectralColors()[10], Qv_Tarvik_SpectrumWidget::wavelengthToColor(600));
    // One sample takes the colour of the start of the range.
    w.setImagePixel(QVector<double>(1, 0.5));
    w.setupSpectralColors();
    QCOMPARE(w.spectralColors().size(), 1);
    QCOMPARE(w.spectralColors()[0], Qv_Tarvik_SpectrumWidget::wavelengthToColor(500));
}

void TestSpectrumWidget::repaintsOnlyOnChange()
{
    CountingSpectrum w;
    w.resize(100, 60);
    w.show();
    // Paints are counted only after the window is exposed within the shared deadline, so the first
    // show's paints stay out of the counts.
    QVERIFY(QTest::qWaitForWindowExposed(&w, workdeadline::windowMs()));
    TARVIK_TRY_VERIFY(w.paints > 0, "the widget was never painted");
    // Pending events are flushed first so that an earlier paint is not charged to this change.
    // Events are then processed after the change, since a repaint is only posted, not run at once.
    auto paintsAfter = [&](auto change) {
        QCoreApplication::processEvents();
        const int before = w.paints;
        change();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return w.paints - before;
    };
    const QVector<double> spectrum{0.1, 0.2, 0.3};
    QCOMPARE(paintsAfter([&] { w.setImagePixel(spectrum); }), 1);
    // An equal spectrum in a new vector repaints nothing, so the widget compares samples by value,
    // not by identity.
    QCOMPARE(paintsAfter([&] { w.setImagePixel(QVector<double>{0.1, 0.2, 0.3}); }), 0);
    QCOMPARE(paintsAfter([&] { w.setImagePixel(w.samples()); }), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QCOMPARE(paintsAfter([&] { w.setImagePixel(QVector<double>{0.1, nan, 0.3}); }), 1);
    // The same NaN-holding spectrum repaints again: NaN is unequal to itself, so no comparison by
    // value finds the two equal.
    QCOMPARE(paintsAfter([&] { w.setImagePixel(QVector<double>{0.1, nan, 0.3}); }), 1);
    // 400–700 nm is the range the widget already has (see coloursFollowTheirWavelengths), so only
    // 380–730 repaints.
    QCOMPARE(paintsAfter([&] { w.setLambdaRange(400, 700); }), 0);
    QCOMPARE(paintsAfter([&] { w.setLambdaRange(380, 730); }), 1);
    QCOMPARE(paintsAfter([&] { w.setMaxValue(1.1111); }), 0);
    QCOMPARE(paintsAfter([&] { w.setMaxValue(2); }), 1);
}

void TestSpectrumWidget::drawsBarsAndEmptyPlot()
{
    Qv_Tarvik_SpectrumWidget w;
    w.resize(103, 53);
    // Empty: only axes, baseline and the dotted reference line; no bar colour anywhere.
    const QImage empty = drawn(w);
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x) {
            const QColor c = empty.pixelColor(x, y);
            // Blue may differ from red by up to 4, so near-greys pass. Any bar colour, such as 400
            // nm's (131, 0, 255), fails.
            QVERIFY(c.red() == c.green() && qAbs(c.blue() - c.red()) <= 4);
        }

    // One sample of 1.0: a single bar of the colour of 400 nm across the whole plot, up to
    // the reference line.
    w.setImagePixel(QVector<double>{1.0});
    const QImage one = drawn(w);
    const QColor violet = Qv_Tarvik_SpectrumWidget::wavelengthToColor(400);
    // x = 20 and x = 80 both lie inside the one bar that spans the plot; y = 40 is below the
    // value-1 row.
    QCOMPARE(one.pixelColor(20, 40), violet);
    QCOMPARE(one.pixelColor(80, 40), violet);
    // top is the pixel row of value 1, and three pixels above it must not be violet, so the bar
    // stops at 1.0 rather than filling the plot's height.
    const int top = qRound(w.ptFromCoord(0, 1).y());
    QVERIFY(one.pixelColor(50, top - 3) != violet);

    // 31 samples: the bars carry the colours of their wavelengths, left to right.
    QVector<double> flat(31, 0.5);
    w.setImagePixel(flat);
    const QImage many = drawn(w);
    // Value 0.25 lies halfway up the bars of 0.5.
    const int y = qRound(w.ptFromCoord(0, 0.25).y());
    // 0.5/31 and 30.5/31 are the centres of the first and last of 31 equal bars: 1 + 100·0.5/31
    // rounds to 3, and 1 + 100·30.5/31 rounds to 99.
    const int xFirst = qRound(w.ptFromCoord(0.5 / 31, 0).x());
    const int xLast = qRound(w.ptFromCoord(30.5 / 31, 0).x());
    QCOMPARE(many.pixelColor(xFirst, y), Qv_Tarvik_SpectrumWidget::wavelengthToColor(400));
    // 700 nm is the last sample's wavelength in the default 400–700 range.
    QCOMPARE(many.pixelColor(xLast, y), Qv_Tarvik_SpectrumWidget::wavelengthToColor(700));
}

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestSpectrumWidget)
#include "tst_spectrumwidget.moc"
