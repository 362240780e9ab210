#include "platform/ui/InputHold.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace plat {

TInputHold::TInputHold(QWidget* editor)
    : editor_(editor)
    , window_(editor->window()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor)) {
        viewport_ = area->viewport();
        viewport_->installEventFilter(this);
    }
    editor->installEventFilter(this);
    if (window_ != editor) {
        window_->installEventFilter(this);
    }
}

TInputHold::~TInputHold() {
    for (QObject* watched : { static_cast<QObject*>(editor_), static_cast<QObject*>(viewport_),
             static_cast<QObject*>(window_) }) {
        if (watched) {
            watched->removeEventFilter(this);
        }
    }
    for (std::unique_ptr<QEvent>& key : keys_) {
        if (editor_) {
            QCoreApplication::postEvent(editor_, key.release());
        }
    }
    if (closeAsked_ && window_) {
        QMetaObject::invokeMethod(
            window_, [window = window_.data()] { window->close(); }, Qt::QueuedConnection);
    }
}

bool TInputHold::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        if (watched == editor_) {
            keys_.emplace_back(event->clone());
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (watched == viewport_ || watched == editor_) {
            event->ignore();
            return true;
        }
        break;
    case QEvent::Close:
        if (watched == window_) {
            closeAsked_ = true;
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace plat
