#include "platform/core/Synchronize.h"

#include <QCoreApplication>
#include <QThread>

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

bool WaitPumping(const std::function<bool()>& done, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool gui = IsGuiThread();
    Hub& h = hub();
    for (;;) {
        if (gui) {
            RunPendingSynchronize();
            QCoreApplication::processEvents();
        }
        if (done()) {
            return true;
        }
        if (timeoutMs >= 0 && Clock::now() >= deadline) {
            return false;
        }
        // Wakes at once for new work; the short slice bounds how late done() is noticed.
        std::unique_lock lock(h.mutex);
        h.changed.wait_for(
            lock, std::chrono::milliseconds(2), [&] { return gui && !h.jobs.empty(); });
    }
}

bool WaitForThread(QThread& thread, int timeoutMs) {
    // isRunning() is also false for a thread never started, which has nothing to wait for.
    if (!WaitPumping([&] { return !thread.isRunning(); }, timeoutMs)) {
        return false;
    }
    thread.wait();
    return true;
}

} // namespace plat
