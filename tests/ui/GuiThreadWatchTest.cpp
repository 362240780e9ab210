// The freeze measure itself: half a second of work or blocking on the GUI thread reads as
// one stretch of that length, whatever events the work sends on the way, and a wait that
// keeps the loop turning reads as none.
#include "platform/core/Synchronize.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
using testsupport::GuiThreadWatch;

constexpr auto kBlock = 500ms;
constexpr qint64 kBlockMs = std::chrono::milliseconds(kBlock).count();

// Runs step until the GUI thread has spent the block's time of its own CPU on it, so that
// a loaded machine does not shorten the work.
void SpendBlock(const std::function<void()>& step) {
    const auto until = testsupport::ThreadCpuTime() + kBlock;
    while (testsupport::ThreadCpuTime() < until) {
        step();
    }
}

void Spin() {
    SpendBlock([] {});
}

void SpinSendingEvents() {
    QObject receiver;
    auto next = testsupport::ThreadCpuTime();
    SpendBlock([&] {
        if (testsupport::ThreadCpuTime() >= next) {
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&receiver, &event);
            next += 1ms;
        }
    });
}

void MakeChildWidgets() {
    auto parent = std::make_unique<QWidget>();
    int made = 0;
    SpendBlock([&] {
        new QWidget(parent.get());
        if (++made % 500 == 0) {
            parent = std::make_unique<QWidget>();
        }
    });
}

void SleepsWithEventsBetween() {
    QObject receiver;
    for (int i = 0; i < 50; ++i) {
        QThread::msleep(10);
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&receiver, &event);
    }
}

void PumpedWait() {
    QElapsedTimer clock;
    clock.start();
    plat::WaitPumping([&clock] { return clock.elapsed() >= kBlockMs; });
}

// The longest stretch while the loop runs what from an event of its own.
qint64 LongestStretchOf(const std::function<void()>& what) {
    GuiThreadWatch watch;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        what();
        loop.quit();
    });
    loop.exec();
    watch.Stop();
    return watch.LongestMs();
}

TEST(GuiThreadWatch, ABlockReadsAsItsLengthAndAPumpedWaitAsNone) {
    const struct {
        const char* what;
        void (*run)();
        bool freezes;
    } cases[] = {
        { "a sleep", [] { QThread::msleep(kBlockMs); }, true },
        { "a spin", Spin, true },
        { "a spin sending an event every millisecond", SpinSendingEvents, true },
        { "making child widgets", MakeChildWidgets, true },
        { "fifty 10 ms sleeps with an event sent between", SleepsWithEventsBetween, true },
        { "a wait that pumps events", PumpedWait, false },
        { "the test library's wait", [] { QTest::qWait(kBlockMs); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 longest = LongestStretchOf(c.run);
        if (c.freezes) {
            EXPECT_GE(longest, kBlockMs * 9 / 10);
            EXPECT_LT(longest, kBlockMs * 2) << "one block, not two";
        } else {
            EXPECT_LT(longest, kBlockMs / 10);
        }
    }
}

// Without the thread's scheduler figures only its CPU time is known, which a blocked thread
// does not spend: the watch says so rather than pass what it cannot see.
TEST(GuiThreadWatch, WithoutTheSchedulerFiguresItFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(GuiThreadWatch watch("/proc/self/no-such-figures"), "cannot measure");
}

} // namespace
