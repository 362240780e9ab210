#pragma once

class QWidget;

namespace plat {

// Raises and activates top-level windows so that what is asked holds. A request for a window
// shown but not yet mapped by the window manager is made once the window is mapped: what was
// asked before the map, the window manager decides anew, and Qt's own activation of a window
// not yet mapped waits for the map too, but cannot be taken back. A later activation of another
// window takes back what still waits, or the earlier window would come over the later one.
void RaiseWindow(QWidget& window);
void ActivateWindow(QWidget& window);
void RaiseAndActivate(QWidget& window);

} // namespace plat
