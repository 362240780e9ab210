#pragma once

#include <QLabel>
#include <QPointer>
#include <QRect>

#include <chrono>

class QTimer;

enum class THintAnimation { None, Fade, SlideDown, SlideUp };

// The hint's bounds: the rectangle grown by 4 at the bottom, then kept inside the desktop.
QRect ClampHintRect(QRect rect, const QRect& desktop);

// Animated only when the last hint is more than 250 ms old, the text is under 100
// characters and the desktop animates tool tips; it slides down when the hint's top is at
// or below the mouse row.
THintAnimation ChooseHintAnimation(qint64 msSinceLast, qsizetype textLength, bool animateTips,
    bool fadeTips, int hintTop, int cursorY);

// The program's hint window: a top-level tool tip of its own, shown without activation.
class TMyHintwindow : public QLabel {
    Q_OBJECT
public:
    TMyHintwindow();

    // The hint for control hides when the pointer leaves it or on a click or key in it, and
    // at the latest after the hide pause.
    void ActivateHint(const QRect& rect, const QString& text, QWidget* control = nullptr);
    // The text-change handling: outside ActivateHint the window takes the text's size.
    void SetHintText(const QString& text);

    // Shows every widget's tool tip through the one hint window (installed at start-up).
    static void Install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancelHint();
    void watchControl(QWidget* control);

    bool activating_ = false;
    std::chrono::steady_clock::time_point lastActivation_ {};
    QTimer* hideTimer_;
    QPointer<QWidget> control_;
};
