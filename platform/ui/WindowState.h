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

} // namespace plat
