#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

// Where a restored window goes so that its title bar stays on a screen: a saved position
// may lie off every screen now (a pair moved against a screen edge, a screen gone).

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
