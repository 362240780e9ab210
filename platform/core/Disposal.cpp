#include "platform/core/Disposal.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace plat {

namespace {

// One thread frees in the order of hand-over; it ends with the program, after freeing the rest.
class Disposer {
public:
    ~Disposer() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void add(std::unique_ptr<detail::Disposable> value) {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) {
                thread_ = std::thread([this] { run(); });
            }
            pending_.push_back(std::move(value));
            ++handed_;
        }
        wake_.notify_all();
    }

    void wait() {
        std::unique_lock lock(mutex_);
        const uint64_t upTo = handed_;
        freedWake_.wait(lock, [&] { return freed_ >= upTo; });
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return ending_ || !pending_.empty(); });
            if (pending_.empty()) {
                return;
            }
            std::unique_ptr<detail::Disposable> next = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            next.reset();
            lock.lock();
            ++freed_;
            freedWake_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable freedWake_;
    std::deque<std::unique_ptr<detail::Disposable>> pending_;
    uint64_t handed_ = 0;
    uint64_t freed_ = 0;
    bool ending_ = false;
    std::thread thread_;
};

Disposer& TheDisposer() {
    static Disposer disposer;
    return disposer;
}

} // namespace

void detail::DisposeLater(std::unique_ptr<Disposable> value) {
    TheDisposer().add(std::move(value));
}

void WaitDisposed() {
    TheDisposer().wait();
}

} // namespace plat
