#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <map>

namespace testsupport {

// A window freezes while its GUI thread does one long piece of work without going back to
// its event loop. From construction until Stop() this keeps the longest such stretch, from
// one turn of the loop to the next: the GUI thread's own work, and the time it slept, as in
// a blocking call or a wait for another thread. The loop turns where it looks for events
// (the dispatcher's aboutToBlock and awake, and a timer of the watch's own, which also ticks
// inside loops that pump events by hand); an event sent or delivered meanwhile is part of
// the work, and the first one after the loop went to sleep only ends the sleep. What a busy
// machine adds does not count: the time the GUI thread stood ready while other processes
// had the CPUs, the longest time one other thread of the process stood ready meanwhile (the
// one the GUI thread may have waited for), time lost without a sleep (a virtual machine's
// host running others), and the time the thread slept in the event loop with nothing to do;
// so the figure is the same on a loaded machine as on an idle one. That needs the kernel's
// scheduler figures of the thread: where they are missing the watch cannot tell a blocked
// thread from an idle one, and fails the test that made it.
class GuiThreadWatch : public QObject {
public:
    // On the GUI thread, with the application made; figures is where the thread's scheduler
    // figures are read.
    explicit GuiThreadWatch(const char* figures = "/proc/thread-self/schedstat");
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
    bool idle_ = false; // asleep in the loop, from aboutToBlock until it looks again
    Reading mark_;
    std::chrono::nanoseconds longest_ {};
    // The other threads' waits for a CPU at the last reading of them.
    std::map<int, std::chrono::nanoseconds> others_;
    std::chrono::nanoseconds othersAt_ {};
    QTimer beat_;
    QMetaObject::Connection aboutToBlock_;
    QMetaObject::Connection awake_;
};

// A stretch this long is a hitch the user sees: freeze tests keep below it, in every build.
inline constexpr qint64 kFreezeMs = 200;

} // namespace testsupport
