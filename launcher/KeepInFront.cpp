#include "launcher/KeepInFront.h"

#include "platform/ui/WindowState.h"

#include <QWidget>

namespace {

constexpr int RetryMs = 500;
constexpr int Tries = 20;
constexpr int SettledTicks = 2;

} // namespace

TKeepInFront::TKeepInFront(QWidget& window)
    : QObject(&window)
    , window_(window) {
    timer_.setInterval(RetryMs);
    connect(&timer_, &QTimer::timeout, this, &TKeepInFront::tick);
}

void TKeepInFront::Start() {
    bringForward();
    tries_ = 0;
    activeTicks_ = 0;
    timer_.start();
}

void TKeepInFront::Stop() {
    timer_.stop();
}

void TKeepInFront::bringForward() {
    if (window_.isVisible()) {
        plat::RestoreAndActivate(window_);
    }
}

void TKeepInFront::tick() {
    if (!window_.isVisible() || ++tries_ > Tries) {
        timer_.stop();
    } else if (!window_.isActiveWindow()) {
        activeTicks_ = 0;
        bringForward();
    } else if (++activeTicks_ >= SettledTicks) {
        timer_.stop();
    }
}
