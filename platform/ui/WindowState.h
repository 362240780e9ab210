#pragma once

class QWidget;

namespace plat {

// What the window system itself says of a top-level window, and a restore it cannot miss.
// On X11 these go to the window manager directly; elsewhere they are Qt's own state and calls.

// The window manager holds the window iconic (WM_STATE), whatever state Qt keeps for it.
bool IsIconic(const QWidget& window);

// Restores a minimised window and activates it as on a click on its taskbar button: a
// window that was shown minimised before it was ever mapped can be left iconic by a plain
// restore, Qt's state and the window manager's having gone apart on the way.
void RestoreAndActivate(QWidget& window);

// Keeps the window above another top-level window (its transient parent) from its next show
// on. The window is not made native for it: a native window with an owner makes every child
// of the owner a native window too, and such a child takes the clicks meant for what lies
// under it, whatever the widget lets through.
void SetTransientFor(QWidget& window, const QWidget& over);

} // namespace plat
