#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>

namespace plat {

// Milliseconds since the last keyboard or mouse input of the desktop session. On X11 the
// screen-saver extension knows it for every program; elsewhere only input to our own
// windows is seen, through InputWatcher.
std::uint32_t IdleMilliseconds();

// Notes the time of every key and mouse event the application receives: the fallback clock
// where the desktop does not tell the session's idle time. One per application.
class InputWatcher : public QObject {
public:
    static InputWatcher& instance();

    std::uint32_t millisecondsSinceInput() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InputWatcher();

    std::chrono::steady_clock::time_point lastInput_;
};

} // namespace plat
