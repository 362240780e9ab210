#include "tests/support/GuiThreadWatch.h"

#include "tests/support/TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

// The second figure of the thread's schedstat: the nanoseconds it has stood ready to run,
// waiting for a CPU. Negative when the system does not keep it.
long long RunQueueWait(int fd) {
    char text[128];
    const ssize_t n = fd < 0 ? -1 : ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) {
        return -1;
    }
    text[n] = '\0';
    unsigned long long ran = 0;
    unsigned long long waited = 0;
    return std::sscanf(text, "%llu %llu", &ran, &waited) == 2 ? static_cast<long long>(waited) : -1;
}

} // namespace

GuiThreadWatch::GuiThreadWatch() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) {
        throw std::logic_error("GuiThreadWatch belongs on the GUI thread");
    }
    // Opened here, on the GUI thread: the file stays that thread's.
    schedFd_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (RunQueueWait(schedFd_) < 0 && schedFd_ >= 0) {
        ::close(schedFd_);
        schedFd_ = -1;
    }
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    aboutToBlock_ = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        turn();
        idle_ = true;
    });
    awake_ = QObject::connect(loop, &QAbstractEventDispatcher::awake, this, [this] { turn(); });
    app->installEventFilter(this);
    beat_.setTimerType(Qt::PreciseTimer);
    beat_.setInterval(10);
    beat_.start();
    mark_ = held();
}

GuiThreadWatch::~GuiThreadWatch() {
    Stop();
    if (schedFd_ >= 0) {
        ::close(schedFd_);
    }
}

void GuiThreadWatch::Stop() {
    if (!watching_) {
        return;
    }
    turn();
    watching_ = false;
    // Beside the test's result, where a report gathers the figures of every run.
    ::testing::Test::RecordProperty("gui_longest_stretch_ms", static_cast<int>(LongestMs()));
    beat_.stop();
    QObject::disconnect(aboutToBlock_);
    QObject::disconnect(awake_);
    QCoreApplication::instance()->removeEventFilter(this);
}

qint64 GuiThreadWatch::LongestMs() const {
    if (watching_ && !idle_) {
        longest_ = std::max(longest_, held() - mark_);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest_).count();
}

bool GuiThreadWatch::eventFilter(QObject*, QEvent*) {
    turn();
    return false;
}

std::chrono::nanoseconds GuiThreadWatch::held() const {
    if (schedFd_ < 0) {
        return ThreadCpuTime();
    }
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(wall)
        - std::chrono::nanoseconds(RunQueueWait(schedFd_));
}

// The loop took its turn: one stretch ends and the next begins, or the sleep is over.
void GuiThreadWatch::turn() {
    if (!watching_) {
        return;
    }
    const std::chrono::nanoseconds now = held();
    if (!idle_) {
        longest_ = std::max(longest_, now - mark_);
    }
    idle_ = false;
    mark_ = now;
}

} // namespace testsupport
