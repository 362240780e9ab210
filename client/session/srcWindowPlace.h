#pragma once

#include "client/session/srcPositionConfig.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

class QWidget;

// Where a restored window goes so that it can be seen and used: a saved position may lie off
// every screen now (a pair moved against a screen edge, a screen gone, a smaller screen).

// The rectangle a window saved in the settings opens with, before it is moved onto a screen:
// the fallback when none was saved; a place or size no screen holds, or a size below 1,
// takes the fallback's; the size is cut to the work area of the screen it opens on (the one
// holding most of it, else the nearest), so that the window can be seen whole and moved.
QRect SavedRectOnScreen(const TSavedRect& saved, const QRect& fallback, const QList<QRect>& areas);

// The top-left a window's frame takes so that a person can see it and use it: its whole
// title bar, whatever minimum it has, and the rest of it lie on the work areas. While they
// do, the window stays; else it goes wholly onto the area of the screen it opens on, by the
// least move, its top-left edge on the area's when it is larger.
QPoint FrameOnScreen(const QRect& frame, const QList<QRect>& areas);

// The top-left the window's rectangle takes: a frame rectangle (its top is the title bar's)
// or a client rectangle (the bar lies above it), kept on a screen. Before the window has a
// frame, the bar is taken to lie above either on X11, where the window manager frames the
// position given, and at it elsewhere. Unchanged without a screen.
QPoint KeepOnScreen(const QWidget& window, const QRect& rect, bool isFrame);

// The least frame size of the window: its minimum, or what its layout needs, with its frame.
QSize LeastFrameSize(const QWidget& window);

// The screens' work areas.
QList<QRect> ScreenAreas();

// The frame a window has, or, before the window manager has framed it, the frame it will get:
// the program's other windows show how the window manager frames them.
QMargins ExpectedFrameMargins(const QWidget& window);
QRect FrameRectOf(const QWidget& window);
// Puts the window's frame at a rectangle, whether it has been framed yet or not.
void SetFrameGeometry(QWidget& window, const QRect& frame);

// Where a saved pair of windows, the tree window (left) and its detail window (right), goes,
// both given and returned as frame rectangles, so that each can be seen and used
// (FrameOnScreen). A pair apart whose windows both lie on the screens stays; otherwise it
// moves as one, the two keeping their order: where the pair is wider than the area it opens
// on, the gap between them closes, and the detail window narrows, down to its least frame
// width. A docked pair always moves as one. A window without a partner (an empty frame)
// moves by itself.
struct TPairPlace {
    QRect Left;
    QRect Right;
};
struct TPairWindow {
    QRect Frame;
    QSize Least;
};
TPairPlace PairOnScreen(
    const TPairWindow& left, const TPairWindow& right, bool docked, const QList<QRect>& areas);

// The client rectangle that puts a window's frame (the client rectangle grown by the frame's
// margins) wholly on an area, by the least move; a frame larger than the area keeps its
// top-left edge on the area's.
QRect FrameWhollyOn(const QRect& client, const QMargins& frame, const QRect& area);

// While the returned object lives, every dialog opens wholly on the work area of its owner's
// screen (without an owner, of the screen it opens on): one the program placed is moved as
// little as that takes, one it did not is centred over its owner first.
std::unique_ptr<QObject> InstallDialogPlacement();
