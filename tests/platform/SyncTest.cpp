#include "platform/core/Synchronize.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace plat;

namespace {

QThread* guiThread() {
    return QCoreApplication::instance()->thread();
}

// A worker running body; waited for by pumping, so hand-offs inside it can complete.
struct Worker {
    explicit Worker(std::function<void()> body)
        : thread(QThread::create(std::move(body))) {
        thread->start();
    }
    ~Worker() {
        if (!WaitForThread(*thread, 5000)) {
            ADD_FAILURE() << "worker did not end";
            thread->wait();
        }
    }
    std::unique_ptr<QThread> thread;
};

} // namespace

TEST(Synchronize, RunsOnTheGuiThreadAndWaitsForIt) {
    std::atomic<bool> ranOnGui { false };
    std::atomic<bool> doneBeforeReturn { false };
    {
        Worker w([&] {
            bool done = false;
            Synchronize([&] {
                ranOnGui = QThread::currentThread() == guiThread();
                done = true;
            });
            doneBeforeReturn = done;
        });
    }
    EXPECT_TRUE(ranOnGui);
    EXPECT_TRUE(doneBeforeReturn);
}

TEST(Synchronize, OnTheGuiThreadRunsAtOnce) {
    bool ran = false;
    Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Synchronize, AnExceptionReachesTheWorker) {
    std::atomic<bool> caught { false };
    {
        Worker w([&] {
            try {
                Synchronize([] { throw std::runtime_error("boom"); });
            } catch (const std::runtime_error&) {
                caught = true;
            }
        });
    }
    EXPECT_TRUE(caught);
}

TEST(Synchronize, QueuedWorkKeepsItsOrderWithWaitedWork) {
    std::vector<int> order;
    {
        Worker w([&] {
            Queue([&] { order.push_back(1); });
            Queue([&] { throw std::runtime_error("swallowed"); });
            Synchronize([&] { order.push_back(2); });
            Queue([&] { order.push_back(3); });
        });
    }
    WaitPumping([&] { return order.size() == 3; }, testsupport::kHangGuardMs);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST(Synchronize, QueueFromTheGuiThreadRunsLater) {
    bool ran = false;
    Queue([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(WaitPumping([&] { return ran; }, testsupport::kHangGuardMs));
}

TEST(Synchronize, NestedWaitInsideHandedOverWorkCompletes) {
    // A GUI step that itself waits for a second worker, which also hands work over.
    std::atomic<int> steps { 0 };
    {
        Worker outer([&] {
            Synchronize([&] { Worker inner([&] { Synchronize([&] { ++steps; }); }); });
            ++steps;
        });
    }
    EXPECT_EQ(steps.load(), 2);
}

// A destroy step that waits for what has already ended must not run the program's pending
// work under the object going.
TEST(Synchronize, AWaitWhoseConditionHoldsRunsNothing) {
    bool handedOver = false;
    bool posted = false;
    Queue([&] { handedOver = true; });
    QTimer::singleShot(0, [&] { posted = true; });
    EXPECT_TRUE(WaitPumping([] { return true; }));
    EXPECT_FALSE(handedOver);
    EXPECT_FALSE(posted);
    EXPECT_TRUE(WaitPumping([&] { return handedOver && posted; }, testsupport::kHangGuardMs));
}

TEST(Synchronize, WaitPumpingGivesUpAtItsTimeOut) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitPumping([] { return false; }, 50));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(50));
    EXPECT_LT(elapsed, std::chrono::milliseconds(testsupport::kHangGuardMs)); // not for ever
}

// A wait that does not poll sleeps until it is woken, on the GUI thread and beside it; a wake
// that comes between its look at the condition and its sleep is not lost.
TEST(Synchronize, AWaitWithoutPollingEndsWhenWoken) {
    for (const bool onGui : { true, false }) {
        SCOPED_TRACE(onGui ? "GUI thread" : "worker");
        std::atomic<bool> flag { false };
        std::atomic<bool> result { false };
        std::promise<void> looked;
        std::once_flag once;
        const auto wait = [&] {
            result = WaitPumping(
                [&] {
                    std::call_once(once, [&] { looked.set_value(); });
                    return flag.load();
                },
                20000, NoPoll);
        };
        Worker setter([&, lookedAt = looked.get_future().share()] {
            lookedAt.wait();
            flag = true;
            WakeWaiters();
        });
        if (onGui) {
            wait();
        } else {
            Worker waiter(wait);
        }
        EXPECT_TRUE(result);
    }
}

TEST(Synchronize, AnIdleWaitLooksAtItsConditionOnlyWhenSomethingHappens) {
    int looks = 0;
    EXPECT_FALSE(WaitPumping([&] { return ++looks < 0; }, 300, NoPoll));
    // Once at the start and once at the deadline, give or take a stray event; polling would
    // have looked a hundred times.
    EXPECT_LT(looks, 20);
}

TEST(Synchronize, NestedWaitsAreCountedWhileTheyRun) {
    EXPECT_EQ(ActiveWaits(), 0);
    EXPECT_TRUE(NothingWaits());
    std::vector<int> seen;
    bool nothingWaitsInside = true;
    bool done = false;
    Queue([&] {
        seen.push_back(ActiveWaits());
        nothingWaitsInside = NothingWaits();
        bool inner = false;
        Queue([&] {
            seen.push_back(ActiveWaits());
            inner = true;
        });
        WaitPumping([&] { return inner; }, 5000, NoPoll);
        seen.push_back(ActiveWaits());
        done = true;
    });
    EXPECT_TRUE(WaitPumping([&] { return done; }, 5000, NoPoll));
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 1 }));
    EXPECT_FALSE(nothingWaitsInside);
    EXPECT_EQ(ActiveWaits(), 0);
}
