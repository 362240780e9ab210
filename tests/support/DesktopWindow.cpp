/*
 * Plays the parts around a window under test on X11: the person at the mouse and keyboard, the
 * window manager, and other programs. Input goes in through XTest, requests to the window manager
 * go as messages to the root window, and answers are read back from the root's properties. Most of
 * it uses Qt's own connection, while ForeignWindow and BusyServer open their own to count as
 * separate clients. Two event filters change what the program hears, or when. Requests are
 * asynchronous, so a result has to be waited for or polled.
 */
#include "tests/support/DesktopWindow.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// Qt's event of that name is the one this file means.
#undef Expose

namespace desktoptest {

namespace {

// Gives null on any platform but xcb. The functions that send input use the result directly, so
// they need a program running on X11.
Display* QtDisplay() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The root's window-list property, bottom to top.
std::vector<Window> RootWindowList(Display* display, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> windows;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
            0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && type == XA_WINDOW && format == 32) {
        // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so the data
        // must be read as Window and not as 32-bit integers.
        const auto* list = reinterpret_cast<const Window*>(data);
        windows.assign(list, list + count);
    }
    // Freed apart from the check above, because Xlib can return memory for a property that fails
    // it.
    if (data != nullptr) {
        XFree(data);
    }
    return windows;
}

// The root's window-valued property, or 0 when it has none.
Window RootWindowProperty(Display* display, const char* name) {
    const std::vector<Window> windows = RootWindowList(display, name);
    return windows.size() == 1 ? windows.front() : 0;
}

// Sends a request of a pager (source 2) to the window manager about the window.
void AskWindowManager(Display* display, Window window, const char* request, long detail) {
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, request, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    // CurrentTime is 0. A restack request reads this slot as the sibling window, so 0 means none,
    // and the detail Above then asks for the top of the whole stack.
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = detail;
    // The window manager is the client that selects these events on the root, so a message sent
    // there with these masks reaches it.
    XSendEvent(display, DefaultRootWindow(display), False,
        SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

// Waits, without running the program's loop, until the window manager shows the state.
bool WindowManagerShows(const std::function<bool()>& state) {
    // Sleeping instead of running the loop keeps the program from handling any event before the
    // state is reached, which StackedUnderWhenMapped depends on. The state is tested before the
    // time, so one that holds already returns at once.
    const auto end
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kHangGuardMs);
    while (!state()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

bool UnderWindowManager() {
    Display* display = QtDisplay();
    return display != nullptr && RootWindowProperty(display, "_NET_SUPPORTING_WM_CHECK") != 0;
}

void Iconify(const QWidget& window) {
    Display* display = QtDisplay();
    // This only sends the request; the window may still be up when the function returns.
    XIconifyWindow(display, static_cast<Window>(window.winId()), DefaultScreen(display));
    XSync(display, False);
}

void Click(QPoint global, Qt::MouseButton button, int count) {
    Display* display = QtDisplay();
    // X numbers the buttons 1 left, 2 middle and 3 right; any other Qt button is sent as the left
    // one.
    const unsigned int number = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
    XTestFakeMotionEvent(display, DefaultScreen(display), global.x(), global.y(), CurrentTime);
    // The clicks follow each other without a pause, so a count of 2 arrives as a double click.
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display, number, True, CurrentTime);
        XTestFakeButtonEvent(display, number, False, CurrentTime);
    }
    XSync(display, False);
}

void Wheel(QPoint global, int steps) {
    Display* display = QtDisplay();
    // X reports a wheel notch as a press and release of a button: steps of -3 gives three clicks
    // of button 4, and 0 only moves the pointer.
    const unsigned int number = steps > 0 ? 5 : 4;
    XTestFakeMotionEvent(display, DefaultScreen(display), global.x(), global.y(), CurrentTime);
    for (int i = 0; i < std::abs(steps); ++i) {
        XTestFakeButtonEvent(display, number, True, CurrentTime);
        XTestFakeButtonEvent(display, number, False, CurrentTime);
    }
    XSync(display, False);
}

namespace {

void FakeKey(Qt::Key key, bool down, int afterMs) {
    // Return is also what any key not handled below becomes, so a new key needs its own case.
    KeySym sym = XK_Return;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Both ranges run in alphabetical order: Key_C is 2 past Key_A and gives XK_c. The
        // lower-case symbol names the key itself, without Shift.
        sym = XK_a + (key - Qt::Key_A);
    }
    switch (key) {
    case Qt::Key_Enter:
        sym = XK_KP_Enter;
        break;
    case Qt::Key_Escape:
        sym = XK_Escape;
        break;
    case Qt::Key_Space:
        sym = XK_space;
        break;
    default:
        break;
    }
    Display* display = QtDisplay();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False,
        static_cast<unsigned long>(afterMs));
    XSync(display, False);
}

} // namespace

void KeyDown(Qt::Key key, int afterMs) {
    FakeKey(key, true, afterMs);
}

void KeyUp(Qt::Key key, int afterMs) {
    FakeKey(key, false, afterMs);
}

bool Drag(QPoint from, QPoint to) {
    Display* display = QtDisplay();
    const int screen = DefaultScreen(display);
    XTestFakeMotionEvent(display, screen, from.x(), from.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    // The moves come from timers: once the program's drag starts, its own loop runs them,
    // as the mouse goes on moving while that loop runs.
    constexpr int steps = 8;
    // Shared with the timers, which may still fire after the wait has given up and this function
    // has returned.
    const auto released = std::make_shared<bool>(false);
    for (int i = 1; i <= steps + 1; ++i) {
        // Timers 1 to 8 move the pointer at 50 ms intervals and the ninth releases the button at
        // 450 ms.
        QTimer::singleShot(50 * i, [=] {
            if (i <= steps) {
                // Multiplying before dividing makes the last step land exactly on the target: from
                // (0,0) to (80,40), step 1 is (10,5) and step 8 is (80,40).
                const QPoint at = from + (to - from) * i / steps;
                XTestFakeMotionEvent(display, screen, at.x(), at.y(), CurrentTime);
            } else {
                XTestFakeButtonEvent(display, 1, False, CurrentTime);
                *released = true;
            }
            XSync(display, False);
        });
    }
    return QTest::qWaitFor([&] { return *released; }, testsupport::kHangGuardMs);
}

void TypeKey(char c) {
    Display* display = QtDisplay();
    // A printable ASCII character's keysym is its code.
    const auto sym = static_cast<KeySym>(static_cast<unsigned char>(c));
    const KeyCode code = XKeysymToKeycode(display, sym);
    // The character on the key's second level wants Shift.
    const bool shift = code != 0 && XkbKeycodeToKeysym(display, code, 0, 1) == sym
        && XkbKeycodeToKeysym(display, code, 0, 0) != sym;
    // For 'T' on a US layout the key has 't' on its first level and 'T' on its second, so Shift is
    // held around it; for 't' the first level matches and it is not.
    const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    if (shift) {
        XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift) {
        XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    }
    // Flushing sends the events without waiting for an answer. XSync would hold up the GUI thread
    // whenever BusyServer keeps the server late, and so disturb the opening being tested.
    XFlush(display);
}

BusyServer::BusyServer() {
    // The name is read before the thread starts, so the thread never touches Qt's connection and
    // works on one of its own.
    const std::string name = DisplayString(QtDisplay());
    thread_ = std::thread([this, name] {
        Display* display = XOpenDisplay(name.c_str());
        // Without a connection the thread ends and Captures stays 0, which a test can tell from a
        // busy server.
        if (display == nullptr) {
            return;
        }
        const Window root = DefaultRootWindow(display);
        XWindowAttributes attributes {};
        XGetWindowAttributes(display, root, &attributes);
        while (!stop_) {
            // Each capture waits for the server to send the whole screen, and the next follows
            // without a pause. A failed one is not counted.
            if (XImage* image = XGetImage(display, root, 0, 0, unsigned(attributes.width),
                    unsigned(attributes.height), AllPlanes, ZPixmap)) {
                XDestroyImage(image);
                ++captures_;
            }
        }
        XCloseDisplay(display);
    });
}

BusyServer::~BusyServer() {
    stop_ = true;
    // The thread uses members of this object, so it must end first; that takes as long as the
    // capture under way.
    thread_.join();
}

int NativeChildWindowCount(const QWidget& window) {
    Display* display = QtDisplay();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Every level: a native child's own children are native too.
    int total = 0;
    std::vector<Window> pending { static_cast<Window>(window.winId()) };
    // Walks the tree with a list of windows still to ask. The window itself is not counted: two
    // children, one with a child of its own, give 3.
    while (!pending.empty()) {
        const Window at = pending.back();
        pending.pop_back();
        if (XQueryTree(display, at, &root, &parent, &children, &count) == 0) {
            continue;
        }
        total += static_cast<int>(count);
        pending.insert(pending.end(), children, children + count);
        if (children != nullptr) {
            XFree(children);
        }
    }
    return total;
}

bool IsActiveOnDesktop(const QWidget& window) {
    Display* display = QtDisplay();
    if (display == nullptr) {
        return window.isActiveWindow();
    }
    return RootWindowProperty(display, "_NET_ACTIVE_WINDOW") == window.winId();
}

bool IsAboveOnDesktop(const QWidget& upper, const QWidget& lower) {
    return IsAboveOnDesktop(upper, static_cast<std::uint32_t>(lower.winId()));
}

bool IsAboveOnDesktop(const QWidget& upper, std::uint32_t lower) {
    Display* display = QtDisplay();
    if (display == nullptr) {
        return false;
    }
    // Bottom first.
    const std::vector<Window> stacking = RootWindowList(display, "_NET_CLIENT_LIST_STACKING");
    const auto upperAt = std::find(stacking.begin(), stacking.end(), Window(upper.winId()));
    const auto lowerAt = std::find(stacking.begin(), stacking.end(), Window(lower));
    // Both positions are in one list, so the later one is higher on the screen. A window missing
    // from the list would compare as its end, hence the two checks first.
    return upperAt != stacking.end() && lowerAt != stacking.end() && upperAt > lowerAt;
}

ForeignWindow::ForeignWindow(QRect geometry)
    : display_(XOpenDisplay(DisplayString(QtDisplay())))
    , window_(0) {
    auto* display = static_cast<Display*>(display_);
    if (display == nullptr) {
        return;
    }
    window_ = static_cast<std::uint32_t>(XCreateSimpleWindow(display, DefaultRootWindow(display),
        geometry.x(), geometry.y(), unsigned(geometry.width()), unsigned(geometry.height()), 0, 0,
        WhitePixel(display, DefaultScreen(display))));
    // The hints mark place and size as the user's choice, which window managers usually respect.
    // They are set before the map, since that is when the window manager reads them.
    XSizeHints hints {};
    hints.flags = USPosition | USSize;
    hints.x = geometry.x();
    hints.y = geometry.y();
    hints.width = geometry.width();
    hints.height = geometry.height();
    XSetWMNormalHints(display, window_, &hints);
    XStoreName(display, window_, "another program");
    XMapWindow(display, window_);
    // This makes sure the server has the map request, not that the window manager has taken the
    // window in; IsManaged tells that.
    XSync(display, False);
}

ForeignWindow::~ForeignWindow() {
    if (auto* display = static_cast<Display*>(display_)) {
        XDestroyWindow(display, window_);
        XCloseDisplay(display);
    }
}

bool ForeignWindow::IsManaged() const {
    // Root properties are open to every client, so Qt's connection can answer for a window made on
    // the other one.
    Display* display = QtDisplay();
    const std::vector<Window> managed = display != nullptr
        ? RootWindowList(display, "_NET_CLIENT_LIST_STACKING")
        : std::vector<Window>();
    return window_ != 0
        && std::find(managed.begin(), managed.end(), Window(window_)) != managed.end();
}

bool ForeignWindow::Activate() {
    auto* display = static_cast<Display*>(display_);
    if (display == nullptr) {
        return false;
    }
    // Sent on the window's own connection, while IsActive polls over Qt's. The program's loop
    // stands still meanwhile, so its widgets hear of the lost activation only after this returns.
    AskWindowManager(display, window_, "_NET_ACTIVE_WINDOW", 0);
    return WindowManagerShows([this] { return IsActive(); });
}

bool ForeignWindow::IsActive() const {
    Display* display = QtDisplay();
    return display != nullptr && window_ != 0
        && RootWindowProperty(display, "_NET_ACTIVE_WINDOW") == window_;
}

StackedUnderWhenMapped::StackedUnderWhenMapped(const QWidget& shown, const QWidget& over)
    : shown_(shown)
    , over_(over) {
    // Before the window's own filters, which the program may install.
    QCoreApplication::instance()->installEventFilter(this);
}

StackedUnderWhenMapped::~StackedUnderWhenMapped() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool StackedUnderWhenMapped::eventFilter(QObject* watched, QEvent* event) {
    // Null until the widget has a native window. The comparison with watched then already ends the
    // test below, before window is used.
    QWindow* window = shown_.windowHandle();
    if (happened_ || event->type() != QEvent::Expose || watched != window || !window->isExposed()) {
        return false;
    }
    happened_ = true;
    Display* display = QtDisplay();
    // What the program asked before is with the window manager first.
    XSync(display, False);
    AskWindowManager(display, static_cast<Window>(over_.winId()), "_NET_RESTACK_WINDOW", Above);
    // True during the wait, then the outcome: if the window manager did not restack in time, it
    // falls back to false and a later expose tries again.
    happened_ = WindowManagerShows([this] { return IsAboveOnDesktop(over_, shown_); });
    // Passing the event on only now lets the program learn that its window shows when the other
    // one is already above it.
    return false;
}

StateChangesUnheard::StateChangesUnheard(const QWidget& window)
    : window_(static_cast<std::uint32_t>(window.winId())) {
    Display* display = QtDisplay();
    // With False the atom is created if nobody has used the name yet, so the ids are valid even
    // before the window manager sets either property.
    wmState_ = static_cast<std::uint32_t>(XInternAtom(display, "WM_STATE", False));
    netWmState_ = static_cast<std::uint32_t>(XInternAtom(display, "_NET_WM_STATE", False));
    QCoreApplication::instance()->installNativeEventFilter(this);
}

StateChangesUnheard::~StateChangesUnheard() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool StateChangesUnheard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client through SendEvent; masking it leaves the
    // plain type, so both kinds are matched.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    // True keeps the event from Qt. The filter sees the events of the whole program, so changes on
    // other windows and of other properties have to pass.
    return change->window == window_ && (change->atom == wmState_ || change->atom == netWmState_);
}

} // namespace desktoptest
