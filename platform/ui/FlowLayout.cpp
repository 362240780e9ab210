#include "platform/ui/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace plat {

FlowLayout::FlowLayout(QWidget* parent)
    : QLayout(parent) { }

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    if (item->spacerItem()) {
        delete item;
        return;
    }
    items_.append(item);
    invalidate();
}

int FlowLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // The widest control alone on a row.
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->sizeHint().expandedTo(item->minimumSize()));
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one row.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            width += item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
            ++shown;
        }
    }
    const QMargins m = contentsMargins();
    return { width + std::max(shown - 1, 0) * spacing() + m.left() + m.right(),
        height + m.top() + m.bottom() };
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(spacing(), 0);
    // One row at a time: its items first, then placed with the row's height.
    int top = area.top();
    int index = 0;
    const int n = static_cast<int>(items_.size());
    while (index < n) {
        int end = index;
        int used = 0;
        int height = 0;
        for (; end < n; ++end) {
            const QLayoutItem* item = items_.at(end);
            if (item->isEmpty()) {
                continue;
            }
            const int w = std::min(item->sizeHint().width(), area.width());
            if (used > 0 && used + gap + w > area.width()) {
                break;
            }
            used += (used > 0 ? gap : 0) + w;
            height = std::max(height, item->sizeHint().height());
        }
        if (used == 0) {
            break; // only hidden controls are left
        }
        if (place) {
            int expanding = 0;
            for (int i = index; i < end; ++i) {
                expanding += !items_.at(i)->isEmpty()
                    && (items_.at(i)->expandingDirections() & Qt::Horizontal);
            }
            const int extra = expanding > 0 ? (area.width() - used) / expanding : 0;
            int x = area.left();
            for (int i = index; i < end; ++i) {
                QLayoutItem* item = items_.at(i);
                if (item->isEmpty()) {
                    continue;
                }
                int w = std::min(item->sizeHint().width(), area.width());
                if (item->expandingDirections() & Qt::Horizontal) {
                    w += extra;
                }
                const int h = std::min(item->sizeHint().height(), height);
                item->setGeometry(QRect(x, top + (height - h) / 2, w, h));
                x += w + gap;
            }
        }
        top += height + gap;
        index = end;
    }
    const QMargins m = contentsMargins();
    return std::max(top - gap - area.top(), 0) + m.top() + m.bottom();
}

} // namespace plat
