#include "tests/client/NetTransferSupport.h"

#include "client/shell/srcTransProgress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace nettest {

BoxAnswerer::BoxAnswerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

void BoxAnswerer::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
        return;
    }
    boxes_.push_back({ box->text().toStdString(), box->windowTitle().toStdString() });
    QAbstractButton* answer = box->button(answerNo_ ? QMessageBox::No : QMessageBox::Yes);
    if (answer == nullptr) {
        answer = box->defaultButton();
    }
    answer->click();
}

Heartbeat::Heartbeat() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const qint64 now = clock_.elapsed();
        maxGap_ = std::max(maxGap_, now - last_);
        last_ = now;
    });
    clock_.start();
    timer_.start();
}

Watchdog::Watchdog(int seconds)
    : thread_([this, seconds] {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
            std::fprintf(stderr, "watchdog: test still running after %d s\n", seconds);
            std::abort();
        }
    }) { }

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    thread_.join();
}

std::vector<TfrmProgress*> LiveProgressWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<TfrmProgress*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<TfrmProgress*>(widget)) {
            windows.push_back(window);
        }
    }
    return windows;
}

} // namespace nettest
