#include "app/curves/SplineDisplayerWidget.h"
#include "tests/support/WorkDeadline.h"

#include <QtTest>

#include <cmath>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
// The software OpenGL driver keeps a few blocks it allocates from generated code, which the leak
// checker cannot attribute to its library; they are left out of the check while a context lives.
struct DriverAllocations
{
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
};
#else
struct DriverAllocations
{
    DriverAllocations() {} // user-provided, so an unused guard draws no warning
};
#endif

namespace {

// The pixel nearest a plane position, for the initial camera and a 400 x 400 widget.
QPoint pixelOf(double x, double y)
{
    const double unitsPerPixel = 137.0 / 200.0;
    return QPoint(int(std::lround(200.0 + (x - 122.0) / unitsPerPixel)),
                  int(std::lround(200.0 - (y - 122.0) / unitsPerPixel)));
}

} // namespace

class TestSplineDrawing : public QObject
{
    Q_OBJECT

private slots:
    void drawsCurveOverGrid();
    void drawnLineIsBounded_data();
    void drawnLineIsBounded();
};

void TestSplineDrawing::drawsCurveOverGrid()
{
    DriverAllocations driver;
    aaAaa::aaSpline record;
    record.name = "RGB";
    record.points = {{0, 0}, {128, 128}, {255, 255}};
    record.clamp = true;
    record.maxX = 255.0f;
    record.maxY = 255.0f;
    record.color[0] = 1.0f;

    SplineDisplayerWidget widget(1.0, true);
    widget.resize(400, 400);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget, workdeadline::windowMs()));
    widget.setAE(&record);
    const QImage image = widget.grabFramebuffer();
    QVERIFY(!image.isNull());
    const qreal ratio = image.devicePixelRatio();
    auto pixel = [&](QPoint p) { return image.pixelColor(int(p.x() * ratio), int(p.y() * ratio)); };
    auto redNear = [&](double x, double y) {
        const QPoint c = pixelOf(x, y);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor col = pixel(c + QPoint(dx, dy));
                if (col.red() > 200 && col.green() < 80 && col.blue() < 80)
                    return true;
            }
        return false;
    };
    // The reset curve is the diagonal, drawn in the record's colour where the camera looks.
    QVERIFY(redNear(64.0, 64.0));
    QVERIFY(redNear(200.0, 200.0));
    QVERIFY(!redNear(64.0, 200.0));
    // Grey 0.7 away from every line.
    const QColor background = pixel(pixelOf(64.0, 200.0));
    QVERIFY(std::abs(background.red() - 178) <= 2);
    QCOMPARE(background.red(), background.blue());
    // The control points are drawn black over the curve.
    const QColor point = pixel(pixelOf(128.0, 128.0));
    QVERIFY(point.red() < 60 && point.green() < 60);
}

void TestSplineDrawing::drawnLineIsBounded_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");
    // One point per unit of the span, end points included.
    QTest::newRow("span of a byte") << QVector<QPointF>{{0, 0}, {128, 128}, {255, 255}} << 255 << 255;
    // A curve file can spread the points over any span; the line still takes a bounded number
    // of points, spread over the whole span.
    QTest::newRow("span of two thousand million")
        << QVector<QPointF>{{0, 0}, {1e6, 100}, {2e9, 255}} << 4095 << 4097;
}

void TestSplineDrawing::drawnLineIsBounded()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, least);
    QFETCH(int, most);
    DriverAllocations driver;
    aaAaa::aaSpline record;
    record.name = "RGB";
    for (const QPointF& p : points)
        record.points.push_back({float(p.x()), float(p.y())});
    SplineDisplayerWidget widget(1.0, true);
    widget.resize(400, 400);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget, workdeadline::windowMs()));
    widget.setAE(&record);
    QVERIFY(!widget.grabFramebuffer().isNull());
    const int drawn = widget.drawnLinePoints();
    QVERIFY2(drawn >= least && drawn <= most,
             qPrintable(QStringLiteral("the line took %1 points, not %2 to %3").arg(drawn).arg(least).arg(most)));
}

QTEST_MAIN(TestSplineDrawing)
#include "tst_splinedrawing.moc"
