#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace testsupport {

// A window freezes while its GUI thread does one long piece of work without going back to
// its event loop. From construction until Stop() this keeps the longest such stretch: the
// time from one event to the next that the thread spent running or blocked. The time it
// stood ready while a busy machine's other processes had the CPUs does not count, nor the
// time it slept in the event loop with nothing to do; so the figure is the same on a loaded
// machine as on an idle one (where the system keeps no such figures, the thread's CPU time
// stands in). A timer of its own gives the loop a turn every few milliseconds, also inside
// loops that pump events by hand.
class GuiThreadWatch : public QObject {
public:
    GuiThreadWatch(); // on the GUI thread, with the application made
    ~GuiThreadWatch() override;
    GuiThreadWatch(const GuiThreadWatch&) = delete;
    GuiThreadWatch& operator=(const GuiThreadWatch&) = delete;

    void Stop();
    // The longest stretch so far, the one still running included.
    qint64 LongestMs() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The thread's clock: wall time less its waits for a CPU.
    std::chrono::nanoseconds held() const;
    void turn();

    int schedFd_ = -1; // the thread's scheduler figures, when the system has them
    bool watching_ = true;
    bool idle_ = false;
    std::chrono::nanoseconds mark_ {};
    mutable std::chrono::nanoseconds longest_ {};
    QTimer beat_;
    QMetaObject::Connection aboutToBlock_;
    QMetaObject::Connection awake_;
};

// A stretch this long is a hitch the user sees: freeze tests keep below it.
inline constexpr qint64 kFreezeMs = 200;

} // namespace testsupport
