#include "platform/ui/WindowFront.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace plat {

namespace {

bool Mapped(const QWidget& window) {
    return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
}

// The requests waiting for their window's map, one a window.
class FrontRequests : public QObject {
public:
    static FrontRequests& Instance() {
        static QPointer<FrontRequests> instance;
        if (instance == nullptr) {
            instance = new FrontRequests(QCoreApplication::instance());
        }
        return *instance;
    }

    void Ask(QWidget& window, bool raise, bool activate) {
        if (activate) {
            // What was asked of other windows before would come over this one.
            std::erase_if(waiting_, [&window](const Request& r) { return r.window != &window; });
        }
        const bool mapped = !window.isVisible() || Mapped(window);
        if (raise) {
            window.raise();
        }
        if (mapped) {
            // Nothing to wait for; a hidden window does what Qt does with it.
            if (activate) {
                window.activateWindow();
            }
            drop(window.windowHandle());
            return;
        }
        const auto it = std::find_if(waiting_.begin(), waiting_.end(),
            [&window](const Request& r) { return r.window == &window; });
        if (it != waiting_.end()) {
            it->raise = it->raise || raise;
            it->activate = it->activate || activate;
        } else {
            waiting_.push_back({ &window, window.windowHandle(), raise, activate });
            window.windowHandle()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* handle = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && handle->isExposed()) {
            const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                [handle](const Request& r) { return r.handle == handle; });
            if (it != waiting_.end() && it->window != nullptr) {
                const Request r = *it;
                drop(handle);
                if (r.raise) {
                    r.window->raise();
                }
                if (r.activate) {
                    r.window->activateWindow();
                }
            }
        } else if (event->type() == QEvent::Hide) {
            drop(handle);
        }
        return false;
    }

private:
    struct Request {
        QPointer<QWidget> window;
        QPointer<QWindow> handle;
        bool raise;
        bool activate;
    };

    explicit FrontRequests(QObject* parent)
        : QObject(parent) { }

    void drop(const QWindow* handle) {
        std::erase_if(waiting_, [handle](const Request& r) {
            return r.handle == handle || r.window == nullptr || r.handle == nullptr;
        });
    }

    std::vector<Request> waiting_;
};

} // namespace

void RaiseWindow(QWidget& window) {
    FrontRequests::Instance().Ask(*window.window(), true, false);
}

void ActivateWindow(QWidget& window) {
    FrontRequests::Instance().Ask(*window.window(), false, true);
}

void RaiseAndActivate(QWidget& window) {
    FrontRequests::Instance().Ask(*window.window(), true, true);
}

} // namespace plat
