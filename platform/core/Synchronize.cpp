#include "platform/core/Synchronize.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace plat {

namespace {

struct Job {
    std::function<void()> work;
    bool done = false;
    std::exception_ptr error;
};

// One queue for the process: jobs run on the GUI thread in the order they were handed over.
struct Hub {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> jobs;
    bool drainPosted = false;
    // Counts WakeWaiters calls, so a wait beside the GUI thread cannot miss one.
    uint64_t wakes = 0;
};

Hub& hub() {
    static Hub instance;
    return instance;
}

void enqueue(std::shared_ptr<Job> job) {
    Hub& h = hub();
    bool post = false;
    {
        std::lock_guard lock(h.mutex);
        h.jobs.push_back(std::move(job));
        post = !h.drainPosted;
        h.drainPosted = true;
    }
    h.changed.notify_all();
    if (post) {
        // One posted call drains everything queued until it runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { RunPendingSynchronize(); }, Qt::QueuedConnection);
    }
}

int activeWaits = 0; // GUI thread only

using Clock = std::chrono::steady_clock;

bool waitBeside(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    Hub& h = hub();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint64_t seen = 0;
        {
            std::lock_guard lock(h.mutex);
            seen = h.wakes;
        }
        if (done()) {
            return true;
        }
        const auto now = Clock::now();
        if (timeoutMs >= 0 && now >= deadline) {
            return false;
        }
        auto until = pollMs >= 0 ? now + std::chrono::milliseconds(pollMs) : Clock::time_point::max();
        if (timeoutMs >= 0) {
            until = std::min(until, deadline);
        }
        std::unique_lock lock(h.mutex);
        h.changed.wait_until(lock, until, [&] { return h.wakes != seen; });
    }
}

} // namespace

bool IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void Synchronize(const std::function<void()>& work) {
    if (QCoreApplication::instance() == nullptr || IsGuiThread()) {
        work();
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = work;
    enqueue(job);
    Hub& h = hub();
    {
        std::unique_lock lock(h.mutex);
        h.changed.wait(lock, [&] { return job->done; });
    }
    if (job->error) {
        std::rethrow_exception(job->error);
    }
}

void Queue(std::function<void()> work) {
    if (QCoreApplication::instance() == nullptr) {
        try {
            work();
        } catch (...) { }
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    enqueue(std::move(job));
}

void RunPendingSynchronize() {
    Hub& h = hub();
    for (;;) {
        // One job at a time, so a job that waits (and drains) inside keeps the order.
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(h.mutex);
            if (h.jobs.empty()) {
                h.drainPosted = false;
                return;
            }
            job = std::move(h.jobs.front());
            h.jobs.pop_front();
        }
        try {
            job->work();
        } catch (...) {
            job->error = std::current_exception();
        }
        {
            std::lock_guard lock(h.mutex);
            job->done = true;
        }
        h.changed.notify_all();
    }
}

bool WaitPumping(const std::function<bool()>& done, int timeoutMs, int pollMs,
    QEventLoop::ProcessEventsFlags flags) {
    if (!IsGuiThread()) {
        return waitBeside(done, timeoutMs, pollMs);
    }
    // A condition that holds already needs no events: a wait inside a destroy step then runs
    // nothing of the program under the object going.
    if (done()) {
        return true;
    }
    const WaitScope counted;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Timers that only end the sleep: the deadline's, and the polling slice's.
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    QTimer pollTimer;
    if (pollMs >= 0) {
        pollTimer.start(pollMs);
    }
    for (;;) {
        RunPendingSynchronize();
        QCoreApplication::processEvents(flags);
        if (done()) {
            return true;
        }
        if (timeoutMs >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            if (!deadlineTimer.isActive()) {
                deadlineTimer.start(static_cast<int>(left.count()));
            }
        }
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    }
}

void WakeWaiters() {
    Hub& h = hub();
    {
        std::lock_guard lock(h.mutex);
        ++h.wakes;
    }
    h.changed.notify_all();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread())) {
            // Kept until the GUI thread next looks for events, so it cannot be missed.
            dispatcher->wakeUp();
        }
    }
}

WaitScope::WaitScope() {
    ++activeWaits;
}

WaitScope::~WaitScope() {
    --activeWaits;
}

int ActiveWaits() {
    return activeWaits;
}

bool NothingWaits() {
    return activeWaits == 0 && QThread::currentThread()->loopLevel() <= 1;
}

bool WaitForThread(QThread& thread, int timeoutMs) {
    // isRunning() is also false for a thread never started, which has nothing to wait for.
    // The thread says nothing when it is gone, so this wait looks often; it is only used for
    // threads that are already ending.
    if (!WaitPumping([&] { return !thread.isRunning(); }, timeoutMs, 1)) {
        return false;
    }
    thread.wait();
    return true;
}

} // namespace plat
