#include "platform/ui/AlignLayout.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace plat {

namespace {

const char* const AlignProperty = "platAlign";

QSize DockedSize(const QWidget* w) {
    return w->size().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
}

} // namespace

void SetAlign(QWidget* control, TAlign align) {
    control->setProperty(AlignProperty, static_cast<int>(align));
    if (QWidget* parent = control->parentWidget()) {
        Realign(parent);
    }
}

TAlign GetAlign(const QWidget* control) {
    const QVariant v = control->property(AlignProperty);
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

AlignLayout::AlignLayout(QWidget* parent)
    : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

AlignLayout::~AlignLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void AlignLayout::addWidget(QWidget* control, TAlign align) {
    control->setProperty(AlignProperty, static_cast<int>(align));
    QLayout::addWidget(control);
}

void AlignLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    if (QWidget* w = item->widget()) {
        w->installEventFilter(this);
    }
}

int AlignLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* AlignLayout::itemAt(int index) const {
    return items_.value(index);
}

QLayoutItem* AlignLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    QLayoutItem* item = items_.takeAt(index);
    if (QWidget* w = item->widget()) {
        w->removeEventFilter(this);
    }
    return item;
}

void AlignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QRect free = contentsRect();
    applying_ = true;
    for (TAlign pass : { alTop, alBottom, alLeft, alRight, alClient }) {
        for (QLayoutItem* item : std::as_const(items_)) {
            QWidget* w = item->widget();
            if (!w || w->isHidden() || GetAlign(w) != pass) {
                continue;
            }
            const QSize own = DockedSize(w);
            switch (pass) {
            case alTop:
                w->setGeometry(free.left(), free.top(), free.width(), own.height());
                free.setTop(free.top() + own.height());
                break;
            case alBottom:
                w->setGeometry(
                    free.left(), free.bottom() + 1 - own.height(), free.width(), own.height());
                free.setBottom(free.bottom() - own.height());
                break;
            case alLeft:
                w->setGeometry(free.left(), free.top(), own.width(), free.height());
                free.setLeft(free.left() + own.width());
                break;
            case alRight:
                w->setGeometry(
                    free.right() + 1 - own.width(), free.top(), own.width(), free.height());
                free.setRight(free.right() - own.width());
                break;
            default:
                w->setGeometry(free);
                break;
            }
        }
    }
    applying_ = false;
}

QSize AlignLayout::sizeHint() const {
    return minimumSize();
}

QSize AlignLayout::minimumSize() const {
    QSize size(0, 0);
    for (QLayoutItem* item : items_) {
        const QWidget* w = item->widget();
        if (!w || w->isHidden()) {
            continue;
        }
        const TAlign a = GetAlign(w);
        if (a == alLeft || a == alRight) {
            size.rwidth() += w->minimumWidth();
        } else if (a == alTop || a == alBottom) {
            size.rheight() += w->minimumHeight();
        }
    }
    return size;
}

void AlignLayout::Realign() {
    if (QWidget* parent = parentWidget()) {
        setGeometry(parent->rect());
    }
}

// A docked control resized by its owner moves its neighbours, as the form library does.
bool AlignLayout::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (!applying_ && (t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)) {
        invalidate();
    }
    return QLayout::eventFilter(watched, event);
}

void Realign(QWidget* parent) {
    if (auto* layout = qobject_cast<AlignLayout*>(parent->layout())) {
        layout->Realign();
    }
}

} // namespace plat
