// The key events a window hears, apart from the X requests of DesktopWindow.cpp: Xlib's
// KeyPress and KeyRelease macros would take the place of Qt's event types.
#include "tests/support/DesktopWindow.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace desktoptest {

namespace {

// Counts a key's presses and releases alike, so one full keystroke makes two, and ends the loop at
// the wanted count or when the window hides.
class KeyCounter : public QObject {
public:
    KeyCounter(const QWidget& window, Qt::Key key, int count, QEventLoop& loop)
        : window_(window)
        , key_(key)
        , count_(count)
        , loop_(loop) {
        // Keys go to the widget with the focus, so a filter on the window alone would miss those
        // meant for its children.
        qApp->installEventFilter(this);
    }
    ~KeyCounter() override { qApp->removeEventFilter(this); }
    int Seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt also sends key events to the QWindow behind the widget; the cast gives null for it,
        // so that delivery is not counted.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            && widget != nullptr && widget->window() == &window_
            && static_cast<const QKeyEvent*>(event)->key() == key_ && ++seen_ >= count_) {
            loop_.quit();
        }
        if (watched == &window_ && event->type() == QEvent::Hide) {
            loop_.quit();
        }
        return false;
    }

private:
    const QWidget& window_;
    Qt::Key key_;
    int count_;
    QEventLoop& loop_;
    int seen_ = 0;
};

} // namespace

int KeyEventsReaching(const QWidget& window, Qt::Key key, int count) {
    QEventLoop loop;
    const KeyCounter counter(window, key, count, loop);
    // A window hidden already sends no further Hide event, and the loop would run until the hang
    // guard.
    if (!window.isVisible()) {
        return 0;
    }
    // With the loop as its context, the timer is dropped when the loop object goes, so an early
    // end leaves nothing behind.
    QTimer::singleShot(testsupport::kHangGuardMs, &loop, &QEventLoop::quit);
    loop.exec();
    return counter.Seen();
}

} // namespace desktoptest
