/*
 * Asks the X server for the pointer's button state when Qt runs on xcb, and uses Qt's own record
 * of the buttons on other platforms or without a display.
 */
#include "platform/ui/PointerButtons.h"

#include <QGuiApplication>

// Last: Xlib's macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xlib.h>

namespace plat {

bool LeftButtonHeld() {
    auto* x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
        : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (display == nullptr) {
        return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    }
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
            &mask)
        == 0) {
        // Zero means the pointer is on another screen of the display; the button is then taken as
        // up.
        return false;
    }
    return (mask & Button1Mask) != 0;
}

} // namespace plat
