#include "platform/core/Synchronize.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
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

TEST(Synchronize, WaitPumpingGivesUpAtItsTimeOut) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitPumping([] { return false; }, 50));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(50));
    EXPECT_LT(elapsed, std::chrono::milliseconds(testsupport::kHangGuardMs)); // not for ever
}
