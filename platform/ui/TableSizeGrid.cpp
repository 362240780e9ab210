#include "platform/ui/TableSizeGrid.h"

#include <QKeyEvent>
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
    setFocusPolicy(Qt::StrongFocus);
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

QSize TTableSizeGrid::Stepped(const QSize& chosen, int key) {
    if (chosen.isEmpty()) {
        return { 1, 1 };
    }
    const int columns = chosen.width() + (key == Qt::Key_Right) - (key == Qt::Key_Left);
    const int rows = chosen.height() + (key == Qt::Key_Down) - (key == Qt::Key_Up);
    return { std::clamp(columns, 1, kMax), std::clamp(rows, 1, kMax) };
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

void TTableSizeGrid::choose(const QSize& cells) {
    if (cells == chosen_) {
        return;
    }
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

void TTableSizeGrid::mouseMoveEvent(QMouseEvent* event) {
    choose(CellsAt(event->position().toPoint(), shown_));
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

void TTableSizeGrid::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        choose(Stepped(chosen_, event->key()));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (chosen_.isEmpty()) {
            emit Cancelled();
        } else {
            emit TableChosen(chosen_.height(), chosen_.width());
        }
        break;
    case Qt::Key_Escape:
        emit Cancelled();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TTableSizeGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The keys come here as soon as the drop-down opens, not after a first mouse move.
    setFocus(Qt::PopupFocusReason);
}

void TTableSizeGrid::leaveEvent(QEvent* event) {
    chosen_ = {};
    update();
    QWidget::leaveEvent(event);
}

} // namespace plat
