#include "platform/ui/WindowState.h"

#include "platform/ui/WindowFront.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

// Last: Xlib's macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plat {

namespace {

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Qt's own connection, so that these requests keep their order with Qt's.
Display* QtDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

bool IsIconic(const QWidget& window) {
    Display* display = OnX11() ? QtDisplay() : nullptr;
    if (display == nullptr || !window.testAttribute(Qt::WA_WState_Created)) {
        return window.isMinimized();
    }
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int read = XGetWindowProperty(display, static_cast<Window>(window.winId()), wmState, 0, 2,
        False, wmState, &type, &format, &count, &after, &data);
    const bool iconic = read == Success && type == wmState && format == 32 && count >= 1
        && reinterpret_cast<const long*>(data)[0] == IconicState;
    if (data != nullptr) {
        XFree(data);
    }
    return iconic;
}

void RestoreAndActivate(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    RaiseAndActivate(window);
    Display* display = OnX11() ? QtDisplay() : nullptr;
    if (display == nullptr || !IsIconic(window)) {
        return;
    }
    // The request a taskbar makes for a click on the window's button (source 2, the user's):
    // the window manager deiconifies and focuses the window in any case.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window.winId());
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
        SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void SetTransientFor(QWidget& window, const QWidget& over) {
    // Not winId(), which marks the window native.
    if (window.windowHandle() == nullptr) {
        window.createWinId();
    }
    if (window.windowHandle() != nullptr && over.windowHandle() != nullptr) {
        window.windowHandle()->setTransientParent(over.windowHandle());
    }
}

} // namespace plat
