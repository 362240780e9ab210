#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <atomic>
#include <cstdint>
#include <thread>

class QWidget;

// The window manager's side of a top-level window, for the tests that run on an X11 display
// under a window manager (tests/support/run-on-desktop.sh). The requests go on Qt's own
// connection, so that they keep their order with Qt's.
namespace desktoptest {

// The program runs on X11 and a window manager says it manages the screen.
bool UnderWindowManager();

// Asks the window manager to iconify the window, as the button on its title bar does.
void Iconify(const QWidget& window);

// The window manager's active window (_NET_ACTIVE_WINDOW of the root) is this one; without
// X11, Qt's own idea of it.
bool IsActiveOnDesktop(const QWidget& window);

// The window manager stacks the first window above the second (_NET_CLIENT_LIST_STACKING of
// the root); false without X11 or when it does not list both.
bool IsAboveOnDesktop(const QWidget& upper, const QWidget& lower);
bool IsAboveOnDesktop(const QWidget& upper, std::uint32_t lower);

// A top-level window of another X client, as another program's window on the desktop: on a
// connection of its own, so that the window manager takes it for no relative of ours.
class ForeignWindow {
public:
    explicit ForeignWindow(QRect geometry);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    std::uint32_t Id() const { return window_; }
    // The window manager lists it among the windows it manages.
    bool IsManaged() const;
    // Asks the window manager to make it the active window, as a click on its task-bar
    // button does; true once it is.
    bool Activate();
    bool IsActive() const;

private:
    void* display_;
    std::uint32_t window_;
};

// While it lives, the first time the window shows on the screen, and before the program
// hears that it does, the window manager puts the other window over it: as a window manager
// does that maps a window by its own rules, whatever the program asked of it before the map.
// Only what the program asks once it hears of the window showing brings the window in front.
class StackedUnderWhenMapped : public QObject {
public:
    StackedUnderWhenMapped(const QWidget& shown, const QWidget& over);
    ~StackedUnderWhenMapped() override;

    // The window showed and the other stood over it then.
    bool Happened() const { return happened_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QWidget& shown_;
    const QWidget& over_;
    bool happened_ = false;
};

// Presses and releases the button at a point of the screen as the mouse does (XTest): the X
// server picks the window that gets them. The events reach Qt when its loop runs next.
void Click(QPoint global, Qt::MouseButton button = Qt::LeftButton, int count = 1);

// Turns the mouse wheel at a point of the screen by steps notches, down for steps above 0
// (XTest buttons 5 and 4), as Click does with a button.
void Wheel(QPoint global, int steps);

// A key goes down, and stays down, repeating as the X server repeats a held key, until it goes
// up (XTest); Return, Enter, Escape, Space and the letters. The server takes the event that many
// milliseconds later: a person's press never comes in the same millisecond as a release.
void KeyDown(Qt::Key key, int afterMs = 0);
void KeyUp(Qt::Key key, int afterMs = 0);

// A key held down from here to the end of the scope: let go however the test leaves it, so
// the next test does not start with it down.
class HeldKey {
public:
    explicit HeldKey(Qt::Key key) : key_(key) { KeyDown(key); }
    ~HeldKey() { KeyUp(key_); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    Qt::Key key_;
};

// Runs an event loop until this many key events of the key have reached the window's widgets
// (ahead of every filter installed before), the window has hidden, or the hang guard ran
// out; the number seen. The loop reads the events as they come, as a dialog's own loop does:
// a loop that sleeps between looks lets a held key's repeats pile up, and Qt then marks them
// all as repeats, which it does not for a program that keeps up.
int KeyEventsReaching(const QWidget& window, Qt::Key key, int count);

// A left-button drag as the mouse makes one: a press, moves in steps, a release, the steps
// sent from the program's loop so that a drag loop started by an early move still gets
// the later ones. True once the release went out.
bool Drag(QPoint from, QPoint to);

// Presses and releases the key of a printable ASCII character as the keyboard does (XTest),
// with Shift where the character needs it. The X server sends it to the window with the focus.
void TypeKey(char c);

// While it lives, another client reads the whole screen over and over, as a screen recorder
// or a screenshot tool does, and the X server answers everyone else late.
class BusyServer {
public:
    BusyServer();
    ~BusyServer();
    BusyServer(const BusyServer&) = delete;
    BusyServer& operator=(const BusyServer&) = delete;

    int Captures() const { return captures_; }

private:
    std::atomic<bool> stop_ { false };
    std::atomic<int> captures_ { 0 };
    std::thread thread_;
};

// How many windows of its own the window's children have (windows the X server knows inside
// it, as a child made native gets one).
int NativeChildWindowCount(const QWidget& window);

// While it lives, Qt does not hear that the window manager changed the window's state
// (WM_STATE, _NET_WM_STATE), and keeps the state it had: the window manager and Qt part as
// they did for the first message of a fresh client. Everything else still reaches Qt.
class StateChangesUnheard : public QAbstractNativeEventFilter {
public:
    explicit StateChangesUnheard(const QWidget& window);
    ~StateChangesUnheard() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint32_t window_;
    std::uint32_t wmState_;
    std::uint32_t netWmState_;
};

} // namespace desktoptest
