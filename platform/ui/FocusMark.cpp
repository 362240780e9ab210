#include "platform/ui/FocusMark.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWindow>

#include <utility>

namespace plat {

namespace {

constexpr int MarkWidth = 2;

} // namespace

FocusMark::FocusMark(QWidget* area)
    : QWidget(area) {
    setObjectName(QStringLiteral("focusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        QWidget* area = parentWidget();
        mark(now != nullptr && area->isAncestorOf(now) ? now : nullptr);
    });
}

void FocusMark::mark(QWidget* control) {
    if (control == marked_) {
        return;
    }
    for (QWidget* w : std::as_const(path_)) {
        if (w != nullptr) {
            w->removeEventFilter(this);
        }
    }
    path_.clear();
    marked_ = control;
    // The control and its parents up to the area: a move of any of them moves the mark.
    for (QWidget* w = control; w != nullptr && w != parentWidget(); w = w->parentWidget()) {
        w->installEventFilter(this);
        path_.append(w);
    }
    follow();
}

void FocusMark::follow() {
    if (marked_ == nullptr || !marked_->isVisible()) {
        hide();
        return;
    }
    setGeometry(QRect(marked_->mapTo(parentWidget(), QPoint()), marked_->size()));
    raise(); // over siblings made after it
    show();
    update();
}

bool FocusMark::event(QEvent* event) {
    // Made a native window (Qt makes every child of a window native once one is), the mark
    // would take the clicks meant for the control under it: the window system does not know
    // the attribute that lets them through.
    if (event->type() == QEvent::WinIdChange && windowHandle() != nullptr) {
        windowHandle()->setFlag(Qt::WindowTransparentForInput);
    }
    return QWidget::event(event);
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Active, QPalette::Highlight));
    for (int i = 0; i < MarkWidth; ++i) {
        painter.drawRect(rect().adjusted(i, i, -1 - i, -1 - i));
    }
}

} // namespace plat
