#include "tests/support/GuiThreadWatch.h"

#include "tests/support/TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

using std::chrono::nanoseconds;

// The second figure of a thread's schedstat: the nanoseconds it has stood ready to run,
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

nanoseconds Wall() {
    return std::chrono::duration_cast<nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

constexpr nanoseconds kOthersEvery = std::chrono::milliseconds(5);

} // namespace

GuiThreadWatch::GuiThreadWatch(const char* figures) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) {
        throw std::logic_error("GuiThreadWatch belongs on the GUI thread");
    }
    guiThread_ = ThreadId();
    // Opened here, on the GUI thread: the file stays that thread's.
    schedFd_ = ::open(figures, O_RDONLY | O_CLOEXEC);
    if (RunQueueWait(schedFd_) < 0) {
        if (schedFd_ >= 0) {
            ::close(schedFd_);
            schedFd_ = -1;
        }
        // Its CPU time alone would read a GUI thread blocked in a call as free.
        ADD_FAILURE() << "GuiThreadWatch cannot measure: no scheduler figures of the GUI thread in "
                      << figures << ", so a stretch it spends blocked would read as none";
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
    QObject::connect(&beat_, &QTimer::timeout, this, [this] { turn(); });
    beat_.start();
    mark_ = read();
    if (schedFd_ >= 0) {
        others_ = readOthers();
        othersAt_ = mark_.wall;
    }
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
    nanoseconds longest = longest_;
    if (watching_ && !idle_) {
        longest = std::max(longest, stretch(mark_, read(), nanoseconds {}));
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
}

// Events sent and delivered are part of the work; only the first after the loop went to
// sleep says that it has woken.
bool GuiThreadWatch::eventFilter(QObject*, QEvent*) {
    if (idle_) {
        turn();
    }
    return false;
}

GuiThreadWatch::Reading GuiThreadWatch::read() const {
    Reading r;
    r.wall = Wall();
    r.cpu = ThreadCpuTime();
    r.runQueue = schedFd_ < 0 ? nanoseconds {} : nanoseconds(RunQueueWait(schedFd_));
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    r.sleeps = usage.ru_nvcsw;
    return r;
}

// How long each other thread of the process has stood ready for a CPU.
std::map<int, nanoseconds> GuiThreadWatch::readOthers() const {
    std::map<int, nanoseconds> waits;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return waits;
    }
    while (const dirent* entry = ::readdir(tasks)) {
        const int id = std::atoi(entry->d_name);
        if (id <= 0 || id == guiThread_) {
            continue;
        }
        const std::string path = "/proc/self/task/" + std::to_string(id) + "/schedstat";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const long long waited = RunQueueWait(fd);
        if (fd >= 0) {
            ::close(fd);
        }
        if (waited >= 0) {
            waits[id] = nanoseconds(waited);
        }
    }
    ::closedir(tasks);
    return waits;
}

// A stretch from one reading to the next: the GUI thread's own work, and the time it slept
// less othersWait, the time a thread it may have waited for stood ready for a CPU. Time that
// is neither work nor a wait for a CPU but passed without a sleep, as when the machine's
// host runs other machines, is not the thread's either.
nanoseconds GuiThreadWatch::stretch(
    const Reading& from, const Reading& to, nanoseconds othersWait) const {
    const nanoseconds work = to.cpu - from.cpu;
    if (schedFd_ < 0 || to.sleeps == from.sleeps) {
        return work;
    }
    const nanoseconds held = (to.wall - from.wall) - (to.runQueue - from.runQueue);
    const nanoseconds slept = std::max(nanoseconds {}, held - work);
    return work + std::max(nanoseconds {}, slept - othersWait);
}

// The loop took its turn: one stretch ends and the next begins, or the sleep is over.
void GuiThreadWatch::turn() {
    if (!watching_) {
        return;
    }
    const Reading now = read();
    // The other threads are read again once the last reading is kOthersEvery old: a stretch
    // shorter than that is too short for their waits to matter, a longer one ends on a fresh
    // reading and began at most kOthersEvery after the one it is compared with.
    nanoseconds othersWait {};
    if (schedFd_ >= 0 && now.wall - othersAt_ >= kOthersEvery) {
        std::map<int, nanoseconds> others = readOthers();
        for (const auto& [id, waited] : others) {
            const auto before = others_.find(id);
            othersWait = std::max(
                othersWait, waited - (before == others_.end() ? nanoseconds {} : before->second));
        }
        others_ = std::move(others);
        othersAt_ = now.wall;
    }
    if (!idle_) {
        longest_ = std::max(longest_, stretch(mark_, now, othersWait));
    }
    idle_ = false;
    mark_ = now;
}

} // namespace testsupport
