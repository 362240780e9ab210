#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

// Brings a window that waits for the person in front of the one they work in, and asks again
// at an interval until it has been the active window for a settled count of them, within a
// bound: the window manager refuses an activation while the person is at work in another
// window, and their next click there takes the window back under.
class TKeepInFront : public QObject {
public:
    explicit TKeepInFront(QWidget& window);

    // Brings the window forward now and keeps at it; again from the start when running.
    void Start();
    void Stop();

private:
    void bringForward();
    void tick();

    QWidget& window_;
    QTimer timer_;
    int tries_ = 0;
    int activeTicks_ = 0;
};
