#include "platform/core/Disposal.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Notes where and in which order it is destroyed.
struct Noted {
    struct Log {
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::thread::id> threads;
    };
    Noted(int n, std::shared_ptr<Log> log)
        : n(n)
        , log(std::move(log)) { }
    Noted(Noted&& other) noexcept
        : n(other.n)
        , log(std::move(other.log)) { }
    ~Noted() {
        if (log) {
            std::lock_guard lock(log->mutex);
            log->order.push_back(n);
            log->threads.push_back(std::this_thread::get_id());
        }
    }
    int n;
    std::shared_ptr<Log> log;
};

} // namespace

// What the caller hands over is freed on another thread, in the order handed over, and a
// wait returns once all of it is freed; a value held up in its destructor holds the rest.
TEST(Disposal, FreesOnItsOwnThreadInOrderAndTheWaitSeesItDone) {
    auto log = std::make_shared<Noted::Log>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Holds the disposer's thread; on this one it would hold the test itself.
    struct Holding {
        Holding(std::shared_future<void> until, std::thread::id caller)
            : until(std::move(until))
            , caller(caller) { }
        Holding(Holding&&) = default;
        ~Holding() {
            if (until.valid() && std::this_thread::get_id() != caller) {
                until.wait();
            }
        }
        std::shared_future<void> until;
        std::thread::id caller;
    };
    plat::DisposeLater(Holding(released, std::this_thread::get_id()));
    std::vector<Noted> batch;
    batch.emplace_back(1, log);
    plat::DisposeLater(std::move(batch));
    plat::DisposeLater(Noted(2, log));
    {
        std::lock_guard lock(log->mutex);
        EXPECT_TRUE(log->order.empty()) << "freed at once, on the caller's thread";
    }
    release.set_value();
    plat::WaitDisposed();
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->order, (std::vector<int> { 1, 2 }));
    for (const std::thread::id& id : log->threads) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
}
