#include "app/collection/Qv_Tarvik_ImageViewer.h"

#include "app/Qv_Tarvik_Application.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <cmath>

static void initCollectionResources()
{
    // Q_INIT_RESOURCE must stand outside any namespace; in a static library nothing else
    // would pull the resources in.
    Q_INIT_RESOURCE(collection);
}

namespace {

// Nearest integer, halves upward.
int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

QPoint eventPos(const QMouseEvent* event)
{
    const QPointF p = event->localPos();
    return QPoint(roundHalfUp(p.x()), roundHalfUp(p.y()));
}

} // namespace

Qv_Tarvik_ImageViewer::Qv_Tarvik_ImageViewer(QWidget* parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    initCollectionResources();
    setMouseTracking(true);
    // The application reports every key event of the program; a viewer without one (tests,
    // or before the application exists) still works, only without the Shift cue.
    if (auto* app = qobject_cast<Qv_Tarvik_Application*>(QCoreApplication::instance())) {
        connect(app, &Qv_Tarvik_Application::keyPress, this, &Qv_Tarvik_ImageViewer::catchKeyPress);
        connect(app, &Qv_Tarvik_Application::keyRelease, this, &Qv_Tarvik_ImageViewer::catchKeyRelease);
    }
    showImage();
}

Qv_Tarvik_ImageViewer::~Qv_Tarvik_ImageViewer() = default;

void Qv_Tarvik_ImageViewer::setImage(QImage image, QRect scaledImageFullRect)
{
    m_image = image;
    m_scaledImageFullRect = scaledImageFullRect;
    showImage();
}

void Qv_Tarvik_ImageViewer::setNoPictureReason(const QString& reason)
{
    if (reason == m_noPictureReason)
        return;
    m_noPictureReason = reason;
    setWordWrap(!reason.isEmpty());
    showImage();
}

void Qv_Tarvik_ImageViewer::showImage()
{
    if (m_image.isNull()) {
        // The size of the last picture would hold the words in its frame, however small it was:
        // a reason in its place takes the room the tab gives it.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setText(m_noPictureReason.isEmpty() ? tr("Choose an Image, please!", "Placeholder for image in viewer")
                                            : m_noPictureReason);
    } else {
        // The viewer is exactly as large as its picture, so that the mouse's positions are the
        // picture's own however much room the tab has around it. It is sized with the picture:
        // sized before, its resize would show the picture before (or the words) and let go of
        // the size again.
        const double r = m_image.devicePixelRatio();
        const QSize fixed(qRound(m_image.width() / r), qRound(m_image.height() / r));
        if (minimumSize() != fixed || maximumSize() != fixed)
            setFixedSize(fixed);
        setPixmap(QPixmap::fromImage(m_image));
    }
    if (m_dragging)
        m_pictureReplaced = true;
}

void Qv_Tarvik_ImageViewer::showMovedImage(const QPoint& offset)
{
    if (m_image.isNull())
        return;
    QPixmap moved(size());
    moved.fill(Qt::gray);
    QPainter painter(&moved);
    painter.drawImage(offset, m_image);
    painter.end();
    setPixmap(moved);
}

void Qv_Tarvik_ImageViewer::setMouseCursor(Qt::KeyboardModifiers modifiers)
{
    if (m_image.isNull()) {
        setCursor(Qt::ArrowCursor);
    } else if (m_dragging) {
        setCursor(Qt::ClosedHandCursor);
    } else if (modifiers & Qt::ShiftModifier) {
        const QIcon icon(QStringLiteral(":/Cursors/CursorPipette.png"));
        const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
        if (sizes.isEmpty() || sizes.first().width() <= 0 || sizes.first().height() <= 0)
            return;
        const QSize s = sizes.first();
        setCursor(QCursor(icon.pixmap(s, QIcon::Normal, QIcon::Off), roundHalfUp(s.width() * 3.5 / 40.0),
                          roundHalfUp(s.height() * 36.5 / 40.0)));
    } else {
        setCursor(Qt::OpenHandCursor);
    }
}

double Qv_Tarvik_ImageViewer::devicePixelRatio() const
{
    const QWidget* top = window();
    QScreen* screen = top && top->windowHandle() ? top->windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void Qv_Tarvik_ImageViewer::catchKeyPress(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Shift)
        setMouseCursor(Qt::ShiftModifier);
}

void Qv_Tarvik_ImageViewer::catchKeyRelease(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Shift)
        setMouseCursor(Qt::NoModifier);
}

void Qv_Tarvik_ImageViewer::mousePressEvent(QMouseEvent* event)
{
    if (!m_image.isNull()) {
        const QPoint pos = eventPos(event);
        emit pressedPos(pos, event->modifiers());
        m_dragging = true;
        m_pictureReplaced = false;
        m_pressPos = pos;
        m_lastPos = pos;
    }
    setMouseCursor(event->modifiers());
}

void Qv_Tarvik_ImageViewer::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_image.isNull())
        m_dragging = false;
    setMouseCursor(event->modifiers());
}

void Qv_Tarvik_ImageViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_image.isNull()) {
        const QPoint pos = eventPos(event);
        emit mousePos(pos);
        if (m_dragging) {
            emit tracked(pos - m_lastPos);
            m_lastPos = pos;
            if (m_pictureReplaced) {
                m_pictureReplaced = false;
                m_pressPos = pos;
            }
            QPoint offset = pos - m_pressPos;
            const double r = devicePixelRatio();
            const QRect& full = m_scaledImageFullRect;
            const int w = m_image.width();
            const int h = m_image.height();
            const QPoint largest(roundHalfUp((0 - full.left()) / r), roundHalfUp((0 - full.top()) / r));
            const QPoint smallest(roundHalfUp((w - 1 - full.right()) / r), roundHalfUp((h - 1 - full.bottom()) / r));
            offset.setX(std::max(smallest.x(), std::min(offset.x(), largest.x())));
            offset.setY(std::max(smallest.y(), std::min(offset.y(), largest.y())));
            showMovedImage(offset);
        }
    }
    setMouseCursor(event->modifiers());
    QLabel::mouseMoveEvent(event);
}

void Qv_Tarvik_ImageViewer::resizeEvent(QResizeEvent* event)
{
    if (event->size() != event->oldSize()) {
        showImage();
        emit resized(event->size());
    }
}
