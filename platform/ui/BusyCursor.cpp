#include "platform/ui/BusyCursor.h"

#include "platform/core/Synchronize.h"

#include <QCursor>
#include <QGuiApplication>

namespace plat {

namespace {

int timesShown = 0; // GUI thread only

} // namespace

BusyCursor::~BusyCursor() {
    if (shown_) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void BusyCursor::Show() {
    // A program without a GUI application has no cursor to change.
    if (shown_ || !IsGuiThread()
        || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown_ = true;
    ++timesShown;
}

std::shared_ptr<void> BusyCursor::Hold() {
    auto busy = std::make_shared<BusyCursor>();
    busy->Show();
    return busy;
}

int BusyCursor::TimesShown() {
    return timesShown;
}

} // namespace plat
