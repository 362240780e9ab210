#include "platform/ui/ToolRow.h"

#include "platform/ui/FlowLayout.h"

#include <QActionEvent>
#include <QFrame>
#include <QToolButton>
#include <QWidgetAction>

namespace plat {

ToolRow::ToolRow(const QString& title, QWidget* parent)
    : QWidget(parent)
    , layout_(new FlowLayout(this)) {
    setWindowTitle(title);
    layout_->setContentsMargins(2, 1, 2, 1);
    layout_->setSpacing(0);
}

QAction* ToolRow::addWidget(QWidget* widget) {
    return insertWidget(nullptr, widget);
}

QAction* ToolRow::insertWidget(QAction* before, QWidget* widget) {
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(widget);
    insertAction(before, action);
    return action;
}

QWidget* ToolRow::widgetForAction(QAction* action) const {
    return widgets_.value(action, nullptr);
}

void ToolRow::actionEvent(QActionEvent* event) {
    QAction* action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded: {
        QWidget* widget = nullptr;
        if (auto* control = qobject_cast<QWidgetAction*>(action)) {
            widget = control->requestWidget(this);
        } else if (action->isSeparator()) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            widget = line;
        } else {
            auto* button = new QToolButton(this);
            button->setAutoRaise(true);
            button->setDefaultAction(action);
            widget = button;
        }
        widget->setVisible(action->isVisible());
        widgets_.insert(action, widget);
        arrange();
        break;
    }
    case QEvent::ActionRemoved: {
        QWidget* widget = widgets_.take(action);
        if (auto* control = qobject_cast<QWidgetAction*>(action)) {
            control->releaseWidget(widget);
        } else {
            delete widget;
        }
        arrange();
        break;
    }
    case QEvent::ActionChanged:
        if (QWidget* widget = widgets_.value(action, nullptr)) {
            widget->setVisible(action->isVisible());
        }
        break;
    default:
        break;
    }
    QWidget::actionEvent(event);
}

void ToolRow::arrange() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item;
    }
    for (QAction* action : actions()) {
        if (QWidget* widget = widgets_.value(action, nullptr)) {
            layout_->addWidget(widget);
        }
    }
}

} // namespace plat
