#include "platform/core/IdleTime.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace plat {

// The session's idle time from the X server, when there is one.
static std::optional<std::uint32_t> x11IdleMilliseconds();

namespace {

bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

InputWatcher::InputWatcher() : lastInput_(std::chrono::steady_clock::now()) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

InputWatcher& InputWatcher::instance() {
    static InputWatcher watcher;
    return watcher;
}

std::uint32_t InputWatcher::millisecondsSinceInput() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - lastInput_);
    return static_cast<std::uint32_t>(elapsed.count());
}

bool InputWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (isInputEvent(event->type())) {
        lastInput_ = std::chrono::steady_clock::now();
    }
    return QObject::eventFilter(watched, event);
}

std::uint32_t IdleMilliseconds() {
    if (const auto idle = x11IdleMilliseconds()) {
        return *idle;
    }
    return InputWatcher::instance().millisecondsSinceInput();
}

} // namespace plat

// Last: Xlib's macros (KeyPress, None, Bool) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace plat {

namespace {

// The display stays open for the run: the query is made once a second while signed in.
Display* sessionDisplay() {
    static Display* display = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* name = std::getenv("DISPLAY");
        if (name != nullptr && *name != '\0') {
            display = XOpenDisplay(name);
        }
        if (display != nullptr) {
            int eventBase = 0;
            int errorBase = 0;
            if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
                XCloseDisplay(display);
                display = nullptr;
            }
        }
    });
    return display;
}

} // namespace

static std::optional<std::uint32_t> x11IdleMilliseconds() {
    Display* display = sessionDisplay();
    if (display == nullptr) {
        return std::nullopt;
    }
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(info.idle);
}

} // namespace plat
