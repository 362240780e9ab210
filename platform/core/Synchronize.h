#pragma once

#include <QEventLoop>

#include <functional>

class QThread;

namespace plat {

// The thread of the application object; false on every thread when there is none.
bool IsGuiThread();

// Runs work on the GUI thread and returns when it has run; an exception it raises is raised
// again here. Called on the GUI thread, or with no application object, it runs at once.
// Only a GUI thread that keeps processing events (or waits through WaitPumping) drains it.
void Synchronize(const std::function<void()>& work);

// Hands work to the GUI thread without waiting; it runs after everything handed over before
// it. Exceptions it raises are swallowed. With no application object it runs at once.
void Queue(std::function<void()> work);

// GUI thread: runs the work handed over so far.
void RunPendingSynchronize();

// A wait's pollMs for a condition that only changes on the GUI thread or with WakeWaiters.
inline constexpr int NoPoll = -1;

// Waits until done() is true or timeoutMs (negative: no limit) has passed, returning done().
// When done() holds at once it returns without running anything.
// On the GUI thread it keeps running handed-over work and processing events meanwhile, so a
// thread inside Synchronize can always finish, and it sleeps until something happens: done()
// is looked at after each event, after each WakeWaiters and, unless pollMs is NoPoll, every
// pollMs (for conditions outside the program, such as a file or another process).
bool WaitPumping(const std::function<bool()>& done, int timeoutMs = -1, int pollMs = 10,
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// Any thread: a condition some wait looks at may have changed; the waits look again.
void WakeWaiters();

// GUI thread: how many waits are under way, nested in each other: WaitPumping calls and
// the code that processes events itself while a WaitScope lives.
int ActiveWaits();

// GUI thread: counts its caller as waiting for its life (code that processes events itself).
class WaitScope {
public:
    WaitScope();
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};

// GUI thread: nothing of the program waits below the caller: no WaitPumping and no event loop
// (a box, a dialog, a pseudo-modal run) but the program's own.
bool NothingWaits();

// Waits for the thread to end as WaitPumping does; true when it has ended.
bool WaitForThread(QThread& thread, int timeoutMs = -1);

} // namespace plat
