#pragma once

namespace plat {

// The left mouse button is down now, as the window system says: while a window manager
// moves or sizes a window it holds the pointer, and the program hears nothing of the
// button until it is let go. Elsewhere Qt's own idea of it.
bool LeftButtonHeld();

} // namespace plat
