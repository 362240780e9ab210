#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <map>

namespace testsupport {

// A window freezes while its GUI thread does one long piece of work without going back to
// its event loop. From construction until Stop() this keeps the longest such stretch, from
// one event to the next: the GUI thread's own work, and the time it slept, as in a blocking
// call or a wait for another thread. What a busy machine adds does not count: the time the
// GUI thread stood ready while other processes had the CPUs, the longest time one other
// thread of the process stood ready meanwhile (the one the GUI thread may have waited for),
// time lost without a sleep (a virtual machine's host running others), and the time the
// thread slept in the event loop with nothing to do; so the figure is the same on a loaded
// machine as on an idle one. Where the system keeps no scheduler figures, the GUI thread's
// CPU time stands in. A timer of its own gives the loop a turn every few milliseconds, also
// inside loops that pump events by hand.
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
    // The GUI thread's clocks at one moment.
    struct Reading {
        std::chrono::nanoseconds wall {};
        std::chrono::nanoseconds cpu {};
        std::chrono::nanoseconds runQueue {}; // stood ready for a CPU
        long sleeps = 0; // times it gave up the CPU to wait
    };
    Reading read() const;
    std::map<int, std::chrono::nanoseconds> readOthers() const;
    std::chrono::nanoseconds stretch(
        const Reading& from, const Reading& to, std::chrono::nanoseconds othersWait) const;
    void turn();

    int guiThread_ = 0;
    int schedFd_ = -1; // the GUI thread's scheduler figures, when the system has them
    bool watching_ = true;
    bool idle_ = false;
    Reading mark_;
    std::chrono::nanoseconds longest_ {};
    // The other threads' waits for a CPU at the last reading of them.
    std::map<int, std::chrono::nanoseconds> others_;
    std::chrono::nanoseconds othersAt_ {};
    QTimer beat_;
    QMetaObject::Connection aboutToBlock_;
    QMetaObject::Connection awake_;
};

// A stretch this long is a hitch the user sees: freeze tests keep below it. The sanitizers
// make the GUI thread's own work two to three times slower, so their builds allow three times.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_TEST_SLOW_CODE 1
#endif
#endif
#ifdef SUITE_TEST_SLOW_CODE
inline constexpr qint64 kFreezeMs = 600;
#else
inline constexpr qint64 kFreezeMs = 200;
#endif

} // namespace testsupport
