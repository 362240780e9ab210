/*
 * Shows the tool tips of the whole program in one window of its own. Install puts a filter on the
 * application, which turns each tool-tip request with a text into a call of ActivateHint. That
 * call fits the rectangle to the desktop, picks an animation, shows the window and starts the hide
 * timer, while a second filter on the control watches for the events that end the hint.
 * ClampHintRect and ChooseHintAnimation work from their arguments alone, so they can be called
 * without a window.
 */
#include "client/session/srcMyHintWindow.h"

#include "platform/ui/WindowFront.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHelpEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

constexpr int AnimationMs = 100;
// The application's hint hide pause.
constexpr int HidePauseMs = 5000;

// The virtual geometry spans all the screens of one desktop, so a hint may cross from one monitor
// to the next. The primary screen serves when the pointer is on no screen, and a fixed size when
// there is none at all.
QRect desktopRect() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
}

// Hands every tool-tip request to the hint window, with the widget's tool tip as text.
class HintFilter : public QObject {
public:
    // Returning true keeps Qt from showing its own tool tip as well. A widget without a text
    // returns false, and the event takes its normal course.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) {
            return QObject::eventFilter(watched, event);
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->toolTip().isEmpty()) {
            hint_.hide();
            return false;
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        // The text goes in before sizeHint is asked, since the label's size comes from its text.
        hint_.setText(widget->toolTip());
        const QSize size = hint_.sizeHint();
        const QPoint at = help->globalPos() + QPoint(0, 20);
        hint_.ActivateHint(QRect(at, size), widget->toolTip(), widget);
        return true;
    }

private:
    TMyHintwindow hint_;
};

} // namespace

QRect ClampHintRect(QRect rect, const QRect& desktop) {
    rect.setBottom(rect.bottom() + 4);
    // Uses top plus height because QRect::bottom() is one less than that sum. On a desktop 800
    // high, a hint at 790 with height 20 grows to 24 and moves up to 776.
    if (rect.top() + rect.height() > desktop.top() + desktop.height()) {
        rect.moveTop(desktop.top() + desktop.height() - rect.height());
    }
    if (rect.left() + rect.width() > desktop.left() + desktop.width()) {
        rect.moveLeft(desktop.left() + desktop.width() - rect.width());
    }
    // Comes after the right-edge step, so a hint wider than the desktop keeps its left edge in
    // view.
    if (rect.left() < desktop.left()) {
        rect.moveLeft(desktop.left());
    }
    if (rect.bottom() < desktop.top()) {
        rect.setBottom(desktop.top());
    }
    return rect;
}

// The limits themselves do not animate: 250 ms or 100 characters gives None. Fade wins over
// sliding. Without fade, a hint top of 520 with the cursor at 500 slides down, and a top of 460
// slides up.
THintAnimation ChooseHintAnimation(qint64 msSinceLast, qsizetype textLength, bool animateTips,
    bool fadeTips, int hintTop, int cursorY) {
    if (msSinceLast <= 250 || textLength >= 100 || !animateTips) {
        return THintAnimation::None;
    }
    if (fadeTips) {
        return THintAnimation::Fade;
    }
    return hintTop >= cursorY ? THintAnimation::SlideDown : THintAnimation::SlideUp;
}

TMyHintwindow::TMyHintwindow()
    // Transparent for input: a hint pushed under the pointer must not take it from the control.
    : QLabel(nullptr,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput)
    , hideTimer_(new QTimer(this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Hints carry names and texts from the server: never markup.
    setTextFormat(Qt::PlainText);
    setMargin(2);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setPalette(QToolTip::palette());
    hideTimer_->setSingleShot(true);
    hideTimer_->setInterval(HidePauseMs);
    connect(hideTimer_, &QTimer::timeout, this, &TMyHintwindow::cancelHint);
}

// At most one control carries the filter. control_ becomes null by itself when the control is
// destroyed, and then there is nothing to remove.
void TMyHintwindow::watchControl(QWidget* control) {
    if (control_ == control) {
        return;
    }
    if (control_ != nullptr) {
        control_->removeEventFilter(this);
    }
    control_ = control;
    if (control_ != nullptr) {
        control_->installEventFilter(this);
    }
}

void TMyHintwindow::cancelHint() {
    hideTimer_->stop();
    watchControl(nullptr);
    hide();
}

// Passes the event on even when it ends the hint, so the click or key still reaches the control.
bool TMyHintwindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            cancelHint();
            break;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}

void TMyHintwindow::SetHintText(const QString& text) {
    setText(text);
    if (!activating_) {
        adjustSize();
    }
}

void TMyHintwindow::ActivateHint(const QRect& rect, const QString& text, QWidget* control) {
    // While this is set, SetHintText leaves the size alone, because setGeometry below applies the
    // caller's rectangle.
    activating_ = true;
    watchControl(control);
    SetHintText(text);
    const QRect bounds = ClampHintRect(rect, desktopRect());
    setGeometry(bounds);

    const auto now = std::chrono::steady_clock::now();
    // Measured from the last activation, not from the moment the last hint was hidden.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastActivation_);
    const THintAnimation animation = ChooseHintAnimation(since.count(), text.size(),
        QApplication::isEffectEnabled(Qt::UI_AnimateTooltip),
        QApplication::isEffectEnabled(Qt::UI_FadeTooltip), bounds.top(), QCursor::pos().y());
    setWindowOpacity(1.0);
    show();
    plat::RaiseWindow(*this);
    if (animation == THintAnimation::Fade) {
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(AnimationMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (animation != THintAnimation::None) {
        // The slide covers half the height: a hint 40 high that slides down starts 20 above its
        // final place.
        const int shift
            = animation == THintAnimation::SlideDown ? -bounds.height() / 2 : bounds.height() / 2;
        auto* slide = new QPropertyAnimation(this, "pos", this);
        slide->setDuration(AnimationMs);
        slide->setStartValue(bounds.topLeft() + QPoint(0, shift));
        slide->setEndValue(bounds.topLeft());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    update();
    // Starting a running timer restarts it, so each activation gets the full pause.
    hideTimer_->start();
    lastActivation_ = now;
    activating_ = false;
}

// Does nothing before the application object exists, and a later call can still install. Once
// installed, further calls have no effect, and the application owns the filter.
void TMyHintwindow::Install() {
    static HintFilter* filter = nullptr;
    if (filter == nullptr && QCoreApplication::instance() != nullptr) {
        filter = new HintFilter;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}
