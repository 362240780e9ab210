#pragma once

#include "client/session/srcPositionConfig.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <memory>

class QWidget;

// Where a restored window goes so that its title bar stays on a screen: a saved position
// may lie off every screen now (a pair moved against a screen edge, a screen gone).

// The rectangle a window saved in the settings opens with, before its title bar is brought
// onto a screen: the fallback when none was saved; a place or size no screen holds, or a size
// below 1, takes the fallback's; the size is cut to the largest work area, so that the window
// can be seen whole and moved.
QRect SavedRectOnScreen(const TSavedRect& saved, const QRect& fallback, const QList<QRect>& areas);

// The top-left of the title bar (a strip as wide as the window) on the screens' work areas:
// its own while one area holds the strip's height and enough of its width to take it by
// (100 pixels, or all of a narrower one); else the strip goes wholly onto the area it
// overlaps most, or the nearest, by the least move, its left edge on the area's when it is
// wider.
QPoint TitleBarOnScreen(const QRect& titleBar, const QList<QRect>& areas);

// The top-left the window's rectangle takes: a frame rectangle (its top is the title bar's)
// or a client rectangle (the bar lies above it). Before the window has a frame, the bar is
// taken to lie above either on X11, where the window manager frames the position given, and
// at it elsewhere. Unchanged without a screen.
QPoint KeepTitleBarOnScreen(const QWidget& window, const QRect& rect, bool isFrame);

// The screens' work areas.
QList<QRect> ScreenAreas();

// The frame a window has, or, before the window manager has framed it, the frame it will get:
// the program's other windows show how the window manager frames them.
QMargins ExpectedFrameMargins(const QWidget& window);
QRect FrameRectOf(const QWidget& window);
// The height of its title bar, or of the one it will get.
int ExpectedTitleHeight(const QWidget& window);
// Puts the window's frame at a rectangle, whether it has been framed yet or not.
void SetFrameGeometry(QWidget& window, const QRect& frame);

// Where a saved pair of windows goes, both given and returned as frame rectangles, so that
// the title bars lie on the areas: a docked pair moves as one, first as far as its left window
// needs, then as far as the right one still needs; apart, each moves by itself.
struct TPairPlace {
    QRect Left;
    QRect Right;
};
TPairPlace PairOnScreen(const QRect& left, const QRect& right, bool docked, int titleHeight,
    const QList<QRect>& areas);

// The client rectangle that puts a window's frame (the client rectangle grown by the frame's
// margins) wholly on an area, by the least move; a frame larger than the area keeps its
// top-left edge on the area's.
QRect FrameWhollyOn(const QRect& client, const QMargins& frame, const QRect& area);

// While the returned object lives, every dialog opens wholly on the work area of its owner's
// screen (without an owner, of the screen it opens on): one the program placed is moved as
// little as that takes, one it did not is centred over its owner first.
std::unique_ptr<QObject> InstallDialogPlacement();
