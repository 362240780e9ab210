#include "platform/ui/TableSizeGrid.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace plat {

namespace {
constexpr int kCaption = 20;
}

TTableSizeGrid::TTableSizeGrid(QWidget* parent)
    : QWidget(parent) {
    setMouseTracking(true);
}

QSize TTableSizeGrid::CellsAt(const QPoint& pos, const QSize& shown) {
    if (pos.x() < 0 || pos.y() < 0) {
        return {};
    }
    const int col = pos.x() / kCell + 1;
    const int row = pos.y() / kCell + 1;
    if (col > shown.width() || row > shown.height()) {
        return {};
    }
    return { col, row };
}

void TTableSizeGrid::Reset() {
    chosen_ = {};
    shown_ = { kStart, kStart };
    updateGeometry();
    update();
}

QSize TTableSizeGrid::sizeHint() const {
    return { shown_.width() * kCell + 1, shown_.height() * kCell + kCaption };
}

void TTableSizeGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    for (int r = 0; r < shown_.height(); ++r) {
        for (int c = 0; c < shown_.width(); ++c) {
            const QRect cell(c * kCell + 1, r * kCell + 1, kCell - 2, kCell - 2);
            const bool picked = c < chosen_.width() && r < chosen_.height();
            p.fillRect(cell, picked ? palette().highlight() : palette().base());
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell);
        }
    }
    p.setPen(palette().color(QPalette::Text));
    const QString caption = chosen_.isEmpty() ? tr("Cancel")
                                              : tr("%1 x %2 Table").arg(chosen_.height()).arg(chosen_.width());
    p.drawText(QRect(0, shown_.height() * kCell, width(), kCaption), Qt::AlignCenter, caption);
}

void TTableSizeGrid::mouseMoveEvent(QMouseEvent* event) {
    const QSize cells = CellsAt(event->position().toPoint(), shown_);
    if (cells != chosen_) {
        chosen_ = cells;
        // Reaching the last row or column shows one more, up to the largest table.
        const QSize grown(std::clamp(cells.width() + 1, shown_.width(), kMax),
            std::clamp(cells.height() + 1, shown_.height(), kMax));
        if (grown != shown_) {
            shown_ = grown;
            updateGeometry();
            resize(sizeHint());
            if (QWidget* top = window(); top != this) {
                top->adjustSize();
            }
        }
        update();
    }
}

void TTableSizeGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QSize cells = CellsAt(event->position().toPoint(), shown_);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (cells.isEmpty()) {
        emit Cancelled();
    } else {
        emit TableChosen(cells.height(), cells.width());
    }
}

void TTableSizeGrid::leaveEvent(QEvent* event) {
    chosen_ = {};
    update();
    QWidget::leaveEvent(event);
}

} // namespace plat
