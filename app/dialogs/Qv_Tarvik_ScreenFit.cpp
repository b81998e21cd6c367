/*
 * Fits top-level windows and dialogs into the available area of a screen and keeps wrapped labels
 * as tall as their text. windowFrameMargins and availableGeometryAt supply the frame and screen
 * area. fittedGeometry turns them into a size and position, which fitToScreen applies and
 * boundToScreen applies by size alone. makeDialogScrollable moves a vertical dialog layout's
 * contents into a scroll area and then relies on boundToScreen. claimWrappedHeight sets a label's
 * minimum height, and keepWrappedHeight repeats that on each show or resize through an event
 * filter owned by the label.
 */
#include "app/dialogs/Qv_Tarvik_ScreenFit.h"

#include <QEvent>
#include <QLabel>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
// Room for a usual title bar and border until the real frame is known.
const QMargins kUsualFrame(4, 30, 4, 4);
} // namespace

QMargins windowFrameMargins(const QWidget* window)
{
    // The frame is read only while the window is visible, and a null frame also falls back to
    // kUsualFrame.
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    if (handle && window->isVisible()) {
        const QMargins frame = handle->frameMargins();
        if (!frame.isNull())
            return frame;
    }
    return kUsualFrame;
}

QRect fittedGeometry(const QRect& available, const QSize& wanted, const QPoint& topLeft, const QMargins& frame)
{
    const QRect inside = available.marginsRemoved(frame);
    // When the frame leaves no room, the wanted geometry is returned unchanged and nothing is
    // clamped.
    if (inside.isEmpty())
        return QRect(topLeft, wanted);
    const QSize size = wanted.boundedTo(inside.size());
    // QRect::right() is left+width-1, hence the +1. Because size is bounded by inside, the upper
    // bound is never below the lower one. For example, with available x 0..1919 and a 4-pixel side
    // frame, inside is 4..1915, so a width of 1000 at x 1500 is clamped to x 916.
    const int x = std::clamp(topLeft.x(), inside.left(), inside.right() + 1 - size.width());
    const int y = std::clamp(topLeft.y(), inside.top(), inside.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

QRect availableGeometryAt(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    // A point covered by no screen falls back to the primary screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void fitToScreen(QWidget* window, const QSize& wanted, const QPoint& topLeft)
{
    const QRect available = availableGeometryAt(topLeft);
    if (available.isEmpty()) {
        window->move(topLeft);
        return;
    }
    // Never below the window's own minimum, which the window system would enforce anyway.
    const QRect fitted = fittedGeometry(available, wanted.expandedTo(window->minimumSize()), topLeft,
                                        windowFrameMargins(window));
    window->resize(fitted.size());
    window->move(fitted.topLeft());
}

namespace {
QRect availableForWindow(const QWidget* window)
{
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // Without a parent, the point (0,0) is used, falling back to the primary screen if no screen
    // covers it.
    const QRect available = availableGeometryAt(parent ? parent->geometry().center() : QPoint());
    return available.isEmpty() ? available : available.marginsRemoved(windowFrameMargins(window));
}
} // namespace

void boundToScreen(QWidget* window)
{
    const QRect available = availableForWindow(window);
    if (!available.isEmpty())
        window->resize(window->size().boundedTo(available.size()));
}

void makeDialogScrollable(QDialog* dialog, QWidget* keepOutside)
{
    auto* top = qobject_cast<QVBoxLayout*>(dialog->layout());
    if (!top)
        return;
    // The natural size is taken before the contents are moved into the scroll area.
    const QSize natural = dialog->sizeHint();

    auto* body = new QWidget;
    body->setObjectName(dialog->objectName() + QStringLiteral("Body"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(top->spacing());
    for (int i = 0; i < top->count();) {
        QLayoutItem* item = top->itemAt(i);
        // The kept widget and nested layouts stay in place, so the index advances. A taken item
        // shifts the rest down, so the index stays.
        if (item->widget() == keepOutside || (!item->widget() && !item->spacerItem())) {
            ++i;
            continue;
        }
        top->takeAt(i);
        if (QWidget* w = item->widget()) {
            bodyLayout->addWidget(w);
            // addWidget makes its own layout item, so the old wrapper is deleted. Spacer items are
            // moved as they are.
            delete item;
        } else {
            bodyLayout->addItem(item);
        }
    }
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(dialog->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(body);
    // Stretch 1 gives the scroll area all extra height, so the items kept outside stay at their
    // own size.
    top->insertWidget(0, scroll, 1);

    // The natural size, with room for a vertical scroll bar, bounded by the screen.
    const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    dialog->resize(natural.width() + bar, natural.height());
    boundToScreen(dialog);
}

void claimWrappedHeight(QLabel* label)
{
    if (!label || !label->isVisible())
        return;
    const int needed = label->text().isEmpty() ? 0 : label->heightForWidth(label->width());
    // The height is set only when it changes, so a resize that alters nothing sets nothing.
    if (needed != label->minimumHeight())
        label->setMinimumHeight(needed);
}

namespace {
class WrappedHeight : public QObject
{
public:
    // Parented to the label, the filter is deleted with it.
    explicit WrappedHeight(QLabel* label) : QObject(label) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            claimWrappedHeight(qobject_cast<QLabel*>(watched));
        // Returning false lets the event still reach the label.
        return false;
    }
};
} // namespace

void keepWrappedHeight(QLabel* label)
{
    if (label)
        label->installEventFilter(new WrappedHeight(label));
}
