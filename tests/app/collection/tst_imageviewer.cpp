/*
 * Tests the image viewer widget by driving it with synthetic mouse events and direct key calls,
 * then reading back its signals, its cursor and the pixmap it shows. Each test builds its own
 * viewer and sizes it. Most tests also give it a solid-colour picture with setImage before spying
 * on mousePos, pressedPos, tracked or resized. The drag tests place a viewer-sized picture inside
 * a larger zoomed rectangle and sample pixels to see how far the picture moved and where gray
 * shows through.
 */
#include "app/collection/Qv_Tarvik_ImageViewer.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

namespace {

void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Move events carry no button and only a press reports a held button, so release and move
    // events say nothing about a drag. The drag tests therefore rely on the viewer remembering the
    // press itself.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Samples the label's current pixmap, so x and y are pixmap coordinates; the tests read them as
// viewer pixels.
QRgb shownAt(const QLabel& label, int x, int y)
{
    return label.pixmap(Qt::ReturnByValue).toImage().pixel(x, y);
}

} // namespace

class TestImageViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<Qt::KeyboardModifiers>(); }
    void withoutPictureNothingIsReported();
    void cursorFollowsShiftAndDrag();
    void moveWithoutButtonReportsPositionOnly();
    void dragIsClampedAtTheImageEdges_data();
    void dragIsClampedAtTheImageEdges();
    void newPictureDuringDragRestartsTheOffset();
    void resizeReportsOnlyRealChanges();
};

void TestImageViewer::withoutPictureNothingIsReported()
{
    Qv_Tarvik_ImageViewer viewer;
    viewer.resize(50, 40);
    QSignalSpy pos(&viewer, &Qv_Tarvik_ImageViewer::mousePos);
    QSignalSpy pressed(&viewer, &Qv_Tarvik_ImageViewer::pressedPos);
    QSignalSpy tracked(&viewer, &Qv_Tarvik_ImageViewer::tracked);
    send(&viewer, QEvent::MouseButtonPress, QPoint(5, 5), Qt::ShiftModifier);
    send(&viewer, QEvent::MouseMove, QPoint(9, 9));
    send(&viewer, QEvent::MouseButtonRelease, QPoint(9, 9));
    // Summing the three counts checks every signal at once: none may fire while there is no
    // picture, even for a Shift press.
    QCOMPARE(pos.count() + pressed.count() + tracked.count(), 0);
    QCOMPARE(viewer.text(), QStringLiteral("Choose an Image, please!"));
    QCOMPARE(viewer.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!viewer.isDragging());
}

void TestImageViewer::cursorFollowsShiftAndDrag()
{
    Qv_Tarvik_ImageViewer viewer;
    viewer.resize(40, 30);
    viewer.setImage(solid(40, 30, qRgb(10, 20, 30)), QRect(0, 0, 40, 30));
    send(&viewer, QEvent::MouseMove, QPoint(3, 3));
    QCOMPARE(viewer.cursor().shape(), Qt::OpenHandCursor);

    // Calls the key handlers directly instead of sending key events, so no focus or shown window
    // is needed.
    viewer.catchKeyPress(Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(viewer.cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(viewer.cursor().hotSpot(), QPoint(2, 18));
    QCOMPARE(viewer.cursor().pixmap().size(), QSize(20, 20));
    viewer.catchKeyRelease(Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(viewer.cursor().shape(), Qt::OpenHandCursor);
    viewer.catchKeyPress(Qt::Key_A, Qt::NoModifier);
    QCOMPARE(viewer.cursor().shape(), Qt::OpenHandCursor);

    QSignalSpy pressed(&viewer, &Qv_Tarvik_ImageViewer::pressedPos);
    // The press emits pressedPos with the point and the Shift modifier together.
    send(&viewer, QEvent::MouseButtonPress, QPoint(4, 5), Qt::ShiftModifier);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.first().at(0).toPoint(), QPoint(4, 5));
    QCOMPARE(pressed.first().at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
    QCOMPARE(viewer.cursor().shape(), Qt::ClosedHandCursor);
    // Releasing Shift in mid-drag must keep the closed hand until the mouse button is released.
    viewer.catchKeyRelease(Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(viewer.cursor().shape(), Qt::ClosedHandCursor);
    send(&viewer, QEvent::MouseButtonRelease, QPoint(4, 5));
    QCOMPARE(viewer.cursor().shape(), Qt::OpenHandCursor);
}

void TestImageViewer::moveWithoutButtonReportsPositionOnly()
{
    Qv_Tarvik_ImageViewer viewer;
    viewer.resize(40, 30);
    viewer.setImage(solid(40, 30, qRgb(1, 2, 3)), QRect(0, 0, 40, 30));
    QSignalSpy pos(&viewer, &Qv_Tarvik_ImageViewer::mousePos);
    QSignalSpy tracked(&viewer, &Qv_Tarvik_ImageViewer::tracked);
    send(&viewer, QEvent::MouseMove, QPoint(7, 8));
    QCOMPARE(pos.count(), 1);
    QCOMPARE(pos.first().at(0).toPoint(), QPoint(7, 8));
    QCOMPARE(tracked.count(), 0);
}

void TestImageViewer::dragIsClampedAtTheImageEdges_data()
{
    // The picture is the top-left 100 x 80 of a 200 x 160 zoomed image.
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QPoint>("grayAt");   // a viewer pixel the moved picture no longer covers
    QTest::addColumn<QPoint>("imageAt");  // a viewer pixel still covered
    // Worked cases, pressing at (50,40) on a 100 x 80 viewer. Pulling right by 30 would expose
    // space left of the zoomed image, so it is clamped and the far corner stays red. Pulling left
    // by 30 leaves columns 0 to 69 covered and turns column 99 gray. Pulling up by 30 leaves rows
    // 0 to 49 covered and turns row 79 gray.
    QTest::newRow("pull right stops at the left edge") << QPoint(80, 40) << QPoint(-1, -1) << QPoint(0, 0);
    QTest::newRow("pull left moves the picture") << QPoint(20, 40) << QPoint(99, 10) << QPoint(69, 10);
    QTest::newRow("pull up moves the picture") << QPoint(50, 10) << QPoint(10, 79) << QPoint(10, 49);
}

void TestImageViewer::dragIsClampedAtTheImageEdges()
{
    QFETCH(QPoint, to);
    QFETCH(QPoint, grayAt);
    QFETCH(QPoint, imageAt);
    Qv_Tarvik_ImageViewer viewer;
    viewer.resize(100, 80);
    const QRgb colour = qRgb(200, 10, 10);
    viewer.setImage(solid(100, 80, colour), QRect(0, 0, 200, 160));
    QSignalSpy tracked(&viewer, &Qv_Tarvik_ImageViewer::tracked);
    send(&viewer, QEvent::MouseButtonPress, QPoint(50, 40));
    send(&viewer, QEvent::MouseMove, to);
    // The reported difference is the mouse's, never clamped.
    QCOMPARE(tracked.count(), 1);
    QCOMPARE(tracked.first().at(0).toPoint(), to - QPoint(50, 40));
    QCOMPARE(shownAt(viewer, imageAt.x(), imageAt.y()), colour);
    // A negative x marks the case where nothing may turn gray.
    if (grayAt.x() >= 0)
        QCOMPARE(shownAt(viewer, grayAt.x(), grayAt.y()), QColor(Qt::gray).rgb());
    else
        QCOMPARE(shownAt(viewer, 99, 79), colour);
}

void TestImageViewer::newPictureDuringDragRestartsTheOffset()
{
    Qv_Tarvik_ImageViewer viewer;
    viewer.resize(100, 80);
    viewer.setImage(solid(100, 80, qRgb(1, 1, 1)), QRect(0, 0, 200, 160));
    send(&viewer, QEvent::MouseButtonPress, QPoint(50, 40));
    send(&viewer, QEvent::MouseMove, QPoint(30, 40));
    const QRgb fresh = qRgb(0, 200, 0);
    viewer.setImage(solid(100, 80, fresh), QRect(-20, 0, 200, 160));
    // Shown at rest at once, and the next move starts from offset 0.
    QCOMPARE(shownAt(viewer, 99, 10), fresh);
    // Column 99 stays covered here, and after the move to (19,40) only column 89 does. The shift
    // is therefore at most 10. Counting from the press or from (30,40) would give 31 or 11.
    send(&viewer, QEvent::MouseMove, QPoint(29, 40));
    QCOMPARE(shownAt(viewer, 99, 10), fresh);
    send(&viewer, QEvent::MouseMove, QPoint(19, 40));
    QCOMPARE(shownAt(viewer, 99, 10), QColor(Qt::gray).rgb());
    QCOMPARE(shownAt(viewer, 89, 10), fresh);
}

void TestImageViewer::resizeReportsOnlyRealChanges()
{
    Qv_Tarvik_ImageViewer viewer;
    viewer.resize(40, 30);
    viewer.show();
    // Waiting for exposure lets the resizes from showing the window pass before the spy starts
    // counting.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer, workdeadline::windowMs()));
    QSignalSpy resized(&viewer, &Qv_Tarvik_ImageViewer::resized);
    viewer.resize(40, 30);
    // Any signal queued by the same-size resize is delivered before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(resized.count(), 0);
    viewer.resize(60, 30);
    TARVIK_TRY_COMPARE(resized.count(), 1);
    QCOMPARE(resized.first().at(0).toSize(), QSize(60, 30));
}

QTEST_MAIN(TestImageViewer)
#include "tst_imageviewer.moc"
