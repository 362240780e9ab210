#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace uitest {

// Runs act on the first shown top-level window of the type, from inside the wait that
// shows it; not after it has gone.
template <class Form> class WhenShown {
public:
    explicit WhenShown(std::function<void(Form*)> act) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, act] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<Form*>(widget);
                if (form != nullptr && form->isVisible() && form->isEnabled()) {
                    timer_.stop();
                    act(form);
                    return;
                }
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

} // namespace uitest
