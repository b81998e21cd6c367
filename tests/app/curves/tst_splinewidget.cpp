/*
 * Drives the curve editing widget with synthetic mouse events and checks both the record it edits
 * and what it announces, without ever showing it. setAE hands the widget a pointer to m_record,
 * which it changes in place, so tests read m_record.points after the events. init builds a fresh
 * widget over a reset record before each test, and cleanup deletes it. pixelOf turns plane
 * positions into pixels for the initial camera. Signal spies count changes, shown values and
 * notes, and hoverPoint reports the marker, with (-1, -1) for none.
 */
#include "app/curves/SplineDisplayerWidget.h"
#include "app/curves/aaCubicSpline.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <iostream>
#include <sstream>

using aaAaa::aaPoint;
using aaAaa::aaSpline;

// Lets data columns and QFETCH carry knot lists as values.
Q_DECLARE_METATYPE(std::vector<aaPoint>)

namespace {

// Widget side in pixels; pixelOf takes its centre, pixel 200, as plane 122.
constexpr int side = 400;
// With the initial camera a pixel is 137/200 plane units.
constexpr double unitsPerPixel = 137.0 / 200.0;

// The identity curve over a 0 to 255 box with clamping on; init restores it before every test, so
// edits never carry over.
aaSpline resetRecord()
{
    aaSpline s;
    s.name = "RGB";
    s.points = {{0, 0}, {128, 128}, {255, 255}};
    s.clamp = true;
    s.minX = 0.0f;
    s.maxX = 255.0f;
    s.minY = 0.0f;
    s.maxY = 255.0f;
    return s;
}

// The pixel nearest a plane position, for the initial camera.
QPoint pixelOf(double x, double y)
{
    // Inverts screen2gl with rounding to the nearest pixel, flipping y because pixel rows grow
    // downward: plane (-10, 100) gives pixel (7, 232), which maps back to x of about -10.205, so
    // tests compare against screen2gl of the pixel rather than the asked position.
    return QPoint(int(std::lround(200.0 + (x - 122.0) / unitsPerPixel)),
                  int(std::lround(200.0 - (y - 122.0) / unitsPerPixel)));
}

void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // sendEvent delivers synchronously, so the widget has handled the event when this returns and
    // the test can check at once.
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void rightClick(QWidget* w, QPoint pos)
{
    // The buttons argument is the state after the event: held during the press, none after the
    // release.
    send(w, QEvent::MouseButtonPress, pos, Qt::RightButton, Qt::RightButton);
    send(w, QEvent::MouseButtonRelease, pos, Qt::RightButton, Qt::NoButton);
}

void leftDrag(QWidget* w, QPoint from, QPoint to)
{
    send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A single move carries the drag to its end, so the widget sees exactly one drag step.
    send(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

QPointF lastValue(const QSignalSpy& spy)
{
    // The value signal carries x then y; this reads both from its latest emission.
    const QList<QVariant> args = spy.last();
    return QPointF(args.at(0).toFloat(), args.at(1).toFloat());
}

} // namespace

class TestSplineWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void planeMapping();
    void setCurveAnnounces();
    void rightClick_data();
    void rightClick();
    void insertAtExistingX_data();
    void insertAtExistingX();
    void drag_data();
    void drag();
    void pressShowsPressedPosition();
    void middleDragPans();
    void hoverShowsValue();
    void withoutCurve();
    void hoverWithoutValue();

private:
    // Rebuilt for each test; it holds a pointer to m_record, which must outlive it.
    SplineDisplayerWidget* m_widget = nullptr;
    aaSpline m_record;
};

void TestSplineWidget::init()
{
    m_record = resetRecord();
    m_widget = new SplineDisplayerWidget(1.0, true);
    // Never shown: the editing needs no drawing, and the drawing has its own test.
    m_widget->resize(side, side);
    // From here on, editing through the widget changes m_record itself.
    m_widget->setAE(&m_record);
}

void TestSplineWidget::cleanup()
{
    // Deleted before the next init reassigns m_record, so no widget holds a pointer to a record
    // being replaced.
    delete m_widget;
    m_widget = nullptr;
}

void TestSplineWidget::planeMapping()
{
    // The centre pixel maps to 122, 122; the corner lies 200 pixels, 137 units, off in each
    // direction, giving x -15 and y 259, since y grows upward.
    const aaPoint centre = m_widget->screen2gl(200, 200);
    QCOMPARE(centre.x, 122.0f);
    QCOMPARE(centre.y, 122.0f);
    const aaPoint corner = m_widget->screen2gl(0, 0);
    QCOMPARE(corner.x, 122.0f - 137.0f);
    QCOMPARE(corner.y, 122.0f + 137.0f);
}

void TestSplineWidget::setCurveAnnounces()
{
    QSignalSpy changed(m_widget, &SplineDisplayerWidget::signalSplineChanged);
    QSignalSpy value(m_widget, &SplineDisplayerWidget::signalDisplayCurrentValue);
    aaSpline other = resetRecord();
    // Installing a record emits one change and one value of (0, 0), and leaves nothing selected.
    m_widget->setAE(&other);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(value.count(), 1);
    QCOMPARE(lastValue(value), QPointF(0, 0));
    QCOMPARE(m_widget->selectedIndex(), -1);
    m_widget->slotSplineChanged();
    QCOMPARE(changed.count(), 2);
    // Points the widget back at m_record before other goes out of scope, so cleanup never meets a
    // pointer to a destroyed local.
    m_widget->setAE(&m_record);
}

void TestSplineWidget::rightClick_data()
{
    QTest::addColumn<std::vector<aaPoint>>("points");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<std::vector<aaPoint>>("expected");
    QTest::addColumn<QString>("note"); // %1 the click's x; empty where a point went or came
    // %1 in a note is filled with the x the clicked pixel maps to.
    const std::vector<aaPoint> reset = resetRecord().points;
    const QString outside = QStringLiteral("No point was added at x %1: it lies outside the curve's box, which runs "
                                           "from x 0 to 255.");
    QTest::newRow("first point stays")
        << reset << 0.0 << 0.0 << reset
        << "The point at x 0 stays: it is an end point, and a curve keeps both. Drag it to change the curve there.";
    QTest::newRow("last point stays")
        << reset << 255.0 << 255.0 << reset
        << "The point at x 255 stays: it is an end point, and a curve keeps both. Drag it to change the curve there.";
    QTest::newRow("left of the box adds nothing") << reset << -10.0 << 100.0 << reset << outside;
    QTest::newRow("right of the box adds nothing") << reset << 258.0 << 100.0 << reset << outside;
    // End points slid inward along the box's edge leave room in the box beyond them.
    const std::vector<aaPoint> firstIn{{30, 0}, {128, 128}, {255, 255}};
    QTest::newRow("left of a first point slid inward")
        << firstIn << 10.0 << 100.0 << firstIn
        << "No point was added at x %1: points go between the end points, and the first lies at x 30. Drag it to "
           "move the curve's start.";
    const std::vector<aaPoint> lastIn{{0, 0}, {128, 128}, {220, 255}};
    QTest::newRow("right of a last point slid inward")
        << lastIn << 240.0 << 100.0 << lastIn
        << "No point was added at x %1: points go between the end points, and the last lies at x 220. Drag it to "
           "move the curve's end.";
    // A right click on an inner point removes it, with no note beyond the press's empty one.
    QTest::newRow("inner point removed") << reset << 128.0 << 128.0 << std::vector<aaPoint>{{0, 0}, {255, 255}} << "";
}

void TestSplineWidget::rightClick()
{
    QFETCH(std::vector<aaPoint>, points);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(std::vector<aaPoint>, expected);
    QFETCH(QString, note);
    // The widget sees this list at once, since it reads the record through its pointer.
    m_record.points = points;
    QSignalSpy changed(m_widget, &SplineDisplayerWidget::signalSplineChanged);
    QSignalSpy noted(m_widget, &SplineDisplayerWidget::signalNote);
    const QPoint at = pixelOf(x, y);
    ::rightClick(m_widget, at);
    QCOMPARE(m_record.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(m_record.points[i].x, expected[i].x);
        QCOMPARE(m_record.points[i].y, expected[i].y);
    }
    // With a record installed, a right click announces two changes even when the points stayed as
    // they were.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_widget->selectedIndex(), -1);
    // The press cleared the note; a click that changed nothing says why.
    QVERIFY(noted.count() >= 1);
    QCOMPARE(noted.first().at(0).toString(), QString());
    QCOMPARE(noted.count(), note.isEmpty() ? 1 : 2);
    if (!note.isEmpty()) {
        // The note names the clicked pixel's x, which rounding moves off the row's x: -10 lands on
        // pixel column 7, plane x about -10.205.
        const double clicked = m_widget->screen2gl(at.x(), at.y()).x;
        QCOMPARE(noted.last().at(0).toString(),
                 note.contains(QLatin1String("%1")) ? note.arg(clicked) : note);
    }

    // A click between the end points, away from any point, adds one there, in x order.
    ::rightClick(m_widget, pixelOf(60.0, 200.0));
    QCOMPARE(m_record.points.size(), expected.size() + 1);
    // The click went to the nearest pixel, so the new point lies within one pixel's worth of units
    // of (60, 200); in every row 60 falls between the first two remaining points, so it becomes
    // index 1.
    QVERIFY(std::fabs(m_record.points[1].x - 60.0) < unitsPerPixel);
    QVERIFY(std::fabs(m_record.points[1].y - 200.0) < unitsPerPixel);
    for (std::size_t i = 1; i < m_record.points.size(); ++i)
        QVERIFY(m_record.points[i - 1].x < m_record.points[i].x);
}

void TestSplineWidget::insertAtExistingX_data()
{
    QTest::addColumn<double>("offset"); // of the inner point's x from the click's
    QTest::addColumn<bool>("added");
    QTest::newRow("on the point's x") << 0.0 << false;
    QTest::newRow("half a level right of it") << 0.5 << false;
    QTest::newRow("just left of it") << -0.75 << false;
    QTest::newRow("one level away") << 1.0 << true;
    QTest::newRow("further away") << -1.5 << true;
}

// A right click far above or below a point, on its x or next to it, would give the curve two
// values there: no point is added, the curve stays one the editor can evaluate, and the editor
// says so. A click a level away adds its point.
void TestSplineWidget::insertAtExistingX()
{
    QFETCH(double, offset);
    QFETCH(bool, added);
    // Pixel column 300 lies at plane x 190.5 exactly.
    const double x = m_widget->screen2gl(300, 0).x;
    QCOMPARE(x, 190.5);
    const float inner = float(x + offset);
    m_record.points = {{0, 0}, {inner, 50}, {255, 255}};
    QSignalSpy value(m_widget, &SplineDisplayerWidget::signalDisplayCurrentValue);
    QSignalSpy note(m_widget, &SplineDisplayerWidget::signalNote);
    ::rightClick(m_widget, QPoint(300, pixelOf(x, 200.0).y()));
    // A gap of exactly one, offset 1.0, still adds the point; offsets 0, 0.5 and -0.75 leave the
    // list as it was.
    QCOMPARE(m_record.points.size(), std::size_t(added ? 4 : 3));
    for (std::size_t i = 1; i < m_record.points.size(); ++i)
        QVERIFY2(m_record.points[i].x - m_record.points[i - 1].x >= aaAaa::minPointSpacing,
                 qPrintable(QStringLiteral("points %1 and %2 at x %3 and %4")
                                .arg(i - 1)
                                .arg(i)
                                .arg(double(m_record.points[i - 1].x))
                                .arg(double(m_record.points[i].x))));
    // Whatever the click did, the record must still build a spline that isUsable accepts.
    QVERIFY(aaAaa::aaCubicSpline(m_record).isUsable());
    // The press cleared the note; only a click that added nothing spoke again.
    QVERIFY(note.count() >= 1);
    QCOMPARE(note.first().at(0).toString(), QString());
    QCOMPARE(note.count(), added ? 1 : 2);
    if (added) {
        // The release picked the new point and showed it.
        QCOMPARE(lastValue(value).x(), x);
        return;
    }
    // Refused: the inner point keeps both its x and its y.
    QCOMPARE(m_record.points[1].x, inner);
    QCOMPARE(m_record.points[1].y, 50.0f);
    QCOMPARE(note.last().at(0).toString(),
             QStringLiteral("No point was added at x 190.5: the point at x %1 lies closer than 1 in x. "
                            "Drag that point to change the curve there.")
                 .arg(double(inner)));
}

void TestSplineWidget::drag_data()
{
    QTest::addColumn<std::vector<aaPoint>>("points");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("toX");
    QTest::addColumn<double>("toY");
    QTest::addColumn<double>("expectedX");
    QTest::addColumn<double>("expectedY");
    const std::vector<aaPoint> reset = resetRecord().points;
    // -1 in an expected column means where the mouse put it. An inner point dragged past a
    // neighbour stops one level short of it: 254 on the right, 1 on the left.
    QTest::newRow("inner past right neighbour") << reset << 1 << 300.0 << 128.0 << 254.0 << -1.0;
    QTest::newRow("inner past left neighbour") << reset << 1 << -20.0 << 100.0 << 1.0 << -1.0;
    // A point keeps a level from its neighbours' x wherever the mouse leaves it.
    QTest::newRow("inner onto right neighbour's x") << reset << 1 << 255.0 << 200.0 << 254.0 << -1.0;
    QTest::newRow("inner just short of right neighbour") << reset << 1 << 254.5 << 200.0 << 254.0 << -1.0;
    QTest::newRow("inner just short of left neighbour") << reset << 1 << 0.5 << 60.0 << 1.0 << -1.0;
    // An end point stays on its box edge: dragged into the box, the first point follows the mouse
    // in x but keeps y 0, and the last keeps y 255; dragged left of the box, the first keeps x 0
    // and follows in y.
    QTest::newRow("first into the box drops") << reset << 0 << 100.0 << 100.0 << -1.0 << 0.0;
    QTest::newRow("first along the left edge") << reset << 0 << -20.0 << 90.0 << 0.0 << -1.0;
    // An end point also keeps a level from its neighbour: x 127 for a mouse at 128.
    QTest::newRow("first onto its neighbour's x") << reset << 0 << 128.0 << 0.0 << 127.0 << 0.0;
    QTest::newRow("last into the box rises") << reset << 2 << 200.0 << 60.0 << -1.0 << 255.0;
    // Points a curve file held closer than a level: the one moved leaves its neighbour by a
    // level, or, with no room for that, keeps its x.
    const std::vector<aaPoint> close{{0, 0}, {100, 100}, {100.004f, 101}, {255, 255}};
    // One level left of 100.004 is 99.004 in float, computed here the same way, so the compare can
    // be exact.
    QTest::newRow("inner beside a close neighbour")
        << close << 1 << 100.5 << 50.0 << double(100.004f - 1.0f) << -1.0;
    const std::vector<aaPoint> crowded{{0, 0}, {0.5f, 100}, {1, 200}, {255, 255}};
    // Neighbours at 0 and 1 leave no x a level from both, so the point stays at 0.5 and only its y
    // follows the mouse.
    QTest::newRow("inner between close neighbours") << crowded << 1 << 180.0 << 50.0 << 0.5 << -1.0;
}

void TestSplineWidget::drag()
{
    QFETCH(std::vector<aaPoint>, points);
    QFETCH(int, index);
    QFETCH(double, toX);
    QFETCH(double, toY);
    QFETCH(double, expectedX);
    QFETCH(double, expectedY);
    m_record.points = points;
    // The drag starts on the point's own pixel, so the press picks that point.
    const aaPoint start = m_record.points[std::size_t(index)];
    const QPoint to = pixelOf(toX, toY);
    // Expected values come from where the target pixel maps, not from toX and toY, which rounding
    // moves slightly.
    const aaPoint target = m_widget->screen2gl(to.x(), to.y());
    QSignalSpy value(m_widget, &SplineDisplayerWidget::signalDisplayCurrentValue);
    leftDrag(m_widget, pixelOf(start.x, start.y), to);
    QCOMPARE(m_widget->selectedIndex(), -1);
    const aaPoint moved = m_record.points[std::size_t(index)];
    // -1 stands for "where the mouse put it".
    QCOMPARE(double(moved.x), expectedX < 0 ? double(target.x) : expectedX);
    QCOMPARE(double(moved.y), expectedY < 0 ? double(target.y) : expectedY);
    QCOMPARE(m_record.points.size(), points.size());
    // However the drag ended, x must still strictly increase and no point may be added or lost.
    for (std::size_t i = 1; i < m_record.points.size(); ++i)
        QVERIFY(m_record.points[i - 1].x < m_record.points[i].x);
    // The drag step showed the stored point.
    QVERIFY(value.count() >= 1);
    bool shown = false;
    // Some value emitted during the drag must equal the point as stored, clamped and limited
    // positions included.
    for (const QList<QVariant>& args : value)
        shown = shown || (args.at(0).toFloat() == moved.x && args.at(1).toFloat() == moved.y);
    QVERIFY(shown);
}

void TestSplineWidget::pressShowsPressedPosition()
{
    QSignalSpy value(m_widget, &SplineDisplayerWidget::signalDisplayCurrentValue);
    // The press lands a few units off point (128, 128), close enough to pick it: the widget first
    // shows the picked point's x 128, then the pressed position, two emissions in all.
    const QPoint near = pixelOf(130.0, 126.0);
    send(m_widget, QEvent::MouseButtonPress, near, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(m_widget->selectedIndex(), 1);
    QCOMPARE(value.count(), 2);
    QCOMPARE(value.first().at(0).toFloat(), 128.0f);
    const aaPoint pressed = m_widget->screen2gl(near.x(), near.y());
    QCOMPARE(lastValue(value), QPointF(pressed.x, pressed.y));
    send(m_widget, QEvent::MouseButtonRelease, near, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(m_widget->selectedIndex(), -1);
}

void TestSplineWidget::middleDragPans()
{
    const QPoint from(100, 100);
    send(m_widget, QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
    send(m_widget, QEvent::MouseMove, from + QPoint(10, 0), Qt::NoButton, Qt::MiddleButton);
    send(m_widget, QEvent::MouseMove, from + QPoint(10, 20), Qt::NoButton, Qt::MiddleButton);
    send(m_widget, QEvent::MouseButtonRelease, from + QPoint(10, 20), Qt::MiddleButton, Qt::NoButton);
    // Moving 10 pixels right and 20 down leaves the camera at x 119 and y 128 with z 127, and the
    // point count stays 3, so the middle button only moves the view.
    QVERIFY(std::fabs(m_widget->cameraPosition().x() - 119.0f) < 1e-4f);
    QVERIFY(std::fabs(m_widget->cameraPosition().y() - 128.0f) < 1e-4f);
    QCOMPARE(m_widget->cameraPosition().z(), 127.0f);
    QCOMPARE(m_record.points.size(), std::size_t(3));
}

void TestSplineWidget::hoverShowsValue()
{
    m_record.points = {{0, 0}, {100, 150}, {255, 255}};
    QSignalSpy value(m_widget, &SplineDisplayerWidget::signalDisplayCurrentValue);
    const QPoint at = pixelOf(50.0, 10.0);
    send(m_widget, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QCOMPARE(value.count(), 1);
    const double x = m_widget->screen2gl(at.x(), at.y()).x;
    // The parabola through the three points.
    const double c1 = 1.5;
    // Newton form through (0, 0), (100, 150) and (255, 255): c1 = 150 / 100 is the first slope and
    // c2 = (1 - 1.5) / 155, about -0.003226, the second divided difference; at x 50 this gives 50
    // * (1.5 + 0.1613), about 83.06.
    const double c2 = (255.0 / 255.0 - c1) / 155.0;
    const double y = x * (c1 + c2 * (x - 100.0));
    // The shown x is the hovered pixel's plane x, and both the shown y and the marker's y follow
    // the curve there.
    QVERIFY(std::fabs(lastValue(value).x() - x) < 1e-4);
    QVERIFY(std::fabs(lastValue(value).y() - y) < 1e-3);
    QVERIFY(std::fabs(m_widget->hoverPoint().y() - y) < 1e-3);

    // Outside the box the evaluation is limited, and so is the marker.
    send(m_widget, QEvent::MouseMove, pixelOf(-12.0, 10.0), Qt::NoButton, Qt::NoButton);
    // x -12 is limited to the box edge 0, where the curve gives 0; the marker sits at that limited
    // point.
    QCOMPARE(lastValue(value), QPointF(0, 0));
    QCOMPARE(m_widget->hoverPoint(), QPointF(0, 0));
    // A right click clears the marker.
    ::rightClick(m_widget, pixelOf(-12.0, 10.0));
    QCOMPARE(m_widget->hoverPoint(), QPointF(-1, -1));
}

void TestSplineWidget::withoutCurve()
{
    // Built with false and never given a record; a right press, move and release must select
    // nothing and leave no marker.
    SplineDisplayerWidget bare(1.0, false);
    bare.resize(side, side);
    QSignalSpy value(&bare, &SplineDisplayerWidget::signalDisplayCurrentValue);
    QSignalSpy changed(&bare, &SplineDisplayerWidget::signalSplineChanged);
    send(&bare, QEvent::MouseButtonPress, QPoint(200, 200), Qt::RightButton, Qt::RightButton);
    send(&bare, QEvent::MouseMove, QPoint(210, 200), Qt::NoButton, Qt::NoButton);
    send(&bare, QEvent::MouseButtonRelease, QPoint(210, 200), Qt::RightButton, Qt::NoButton);
    QCOMPARE(bare.selectedIndex(), -1);
    // Only the press spoke: the pressed position, and the change every press announces.
    QCOMPARE(value.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(bare.hoverPoint(), QPointF(-1, -1));
}

void TestSplineWidget::hoverWithoutValue()
{
    // Two points on one x give no value: no marker, and the readout keeps what it showed.
    m_record.points = {{100, 0}, {100, 255}};
    QSignalSpy value(m_widget, &SplineDisplayerWidget::signalDisplayCurrentValue);
    send(m_widget, QEvent::MouseMove, pixelOf(50.0, 50.0), Qt::NoButton, Qt::NoButton);
    // No emission at all, so anything connected to the value signal keeps its last value.
    QCOMPARE(value.count(), 0);
    QCOMPARE(m_widget->hoverPoint(), QPointF(-1, -1));
}

QTEST_MAIN(TestSplineWidget)
#include "tst_splinewidget.moc"
