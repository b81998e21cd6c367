#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QDialog;
class QLabel;
class QWidget;

// Windows and dialogs open within the screen's available area (small laptop screens
// included), so that no button or bar lies beyond its bottom edge.

// The window frame the window manager adds (title bar and borders); before a window is first
// shown its frame is not known, so a usual one is allowed for.
QMargins windowFrameMargins(const QWidget* window);

// The geometry (inside the frame) of a window that would like `wanted` at `topLeft`: no larger
// than the available area less the frame, and moved so that the frame lies inside it.
QRect fittedGeometry(const QRect& available, const QSize& wanted, const QPoint& topLeft, const QMargins& frame);

// The available area of the screen at `point`, else of the primary screen; empty without screens.
QRect availableGeometryAt(const QPoint& point);

// Sizes and places a top-level window by fittedGeometry on the screen at `topLeft`.
void fitToScreen(QWidget* window, const QSize& wanted, const QPoint& topLeft);

// Makes a window no larger than the available area (less the frame) of the screen its parent
// window is on, else of the primary screen.
void boundToScreen(QWidget* window);

// Puts everything of a dialog's (vertical) layout but `keepOutside` (its button box) into a
// scroll area and gives the dialog its natural size, bounded by the screen it opens on: a
// dialog taller than the screen scrolls inside and keeps its buttons in view.
void makeDialogScrollable(QDialog* dialog, QWidget* keepOutside);

// A window's layout gives a wrapped label the height of its lines at some width of its own, not
// at the width it has: a long text would lie over what follows it. The label claims the height
// its lines take at its width (none while it is empty or hidden).
void claimWrappedHeight(QLabel* label);
// Has the label claim it whenever it is shown or resized; after a change of its text the owner
// calls claimWrappedHeight().
void keepWrappedHeight(QLabel* label);
