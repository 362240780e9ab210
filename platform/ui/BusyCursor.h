#pragma once

#include <memory>

namespace plat {

// The hourglass over the whole application from Show() until the scope ends. Only the GUI
// thread touches the cursor: on a worker it does nothing.
class BusyCursor {
public:
    BusyCursor() = default;
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Once per scope; later calls change nothing.
    void Show();
    // The hourglass shown until the pointer goes: what the layers without a cursor take
    // through a hook.
    static std::shared_ptr<void> Hold();
    // How often the hourglass has gone up in this process, for the checks that it did.
    static int TimesShown();

private:
    bool shown_ = false;
};

} // namespace plat
