/*
 * Implements a fixed-size grid widget that tracks a current cell and an anchor cell and leaves the
 * painting of cells to its owner. Presses, drags, keys and SetCurrentCell all go through moveTo,
 * which clamps the cell, decides whether the anchor follows and asks for a repaint. The selection
 * is not stored but worked out from the two cells. Mouse handlers update the selection first and
 * call the owner's event afterwards, so the owner reads the new state.
 */
#include "platform/ui/DrawGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// Counts and sizes are at least 1, because the cell sizes are divisors and the clamps need an
// upper bound of 0 or more.
TDrawGrid::TDrawGrid(int cols, int rows, int cellWidth, int cellHeight, QWidget* parent)
    : QWidget(parent)
    , cols_(std::max(cols, 1))
    , rows_(std::max(rows, 1))
    , cellWidth_(std::max(cellWidth, 1))
    , cellHeight_(std::max(cellHeight, 1)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt then skips clearing the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(sizeHint());
}

QSize TDrawGrid::sizeHint() const {
    return { cols_ * cellWidth_, rows_ * cellHeight_ };
}

void TDrawGrid::SetRangeSelect(bool on) {
    rangeSelect_ = on;
    if (!on) {
        anchor_ = current_;
        update();
    }
}

// Either cell may be the further one: current (1, 4) with anchor (3, 2) gives left 1, top 2, right
// 3, bottom 4.
QRect TDrawGrid::Selection() const {
    return QRect(QPoint(std::min(current_.x(), anchor_.x()), std::min(current_.y(), anchor_.y())),
        QPoint(std::max(current_.x(), anchor_.x()), std::max(current_.y(), anchor_.y())));
}

void TDrawGrid::SetCurrentCell(int col, int row) {
    moveTo({ col, row }, false);
}

bool TDrawGrid::MouseToCell(QPoint pos, int& col, int& row) const {
    // Tested before dividing, since integer division rounds towards zero and -5 / 20 would pass
    // for column 0. Past the right or bottom edge the result is false, yet col and row have been
    // written.
    if (pos.x() < 0 || pos.y() < 0) {
        return false;
    }
    col = pos.x() / cellWidth_;
    row = pos.y() / cellHeight_;
    return col < cols_ && row < rows_;
}

QRect TDrawGrid::CellRect(int col, int row) const {
    return { col * cellWidth_, row * cellHeight_, cellWidth_, cellHeight_ };
}

// With 5 columns of 20 pixels, x = 130 gives 6 and is held to column 4.
QPoint TDrawGrid::clampedCell(QPoint pos) const {
    return { std::clamp(pos.x() / cellWidth_, 0, cols_ - 1),
        std::clamp(pos.y() / cellHeight_, 0, rows_ - 1) };
}

void TDrawGrid::moveTo(QPoint cell, bool extend) {
    cell = { std::clamp(cell.x(), 0, cols_ - 1), std::clamp(cell.y(), 0, rows_ - 1) };
    current_ = cell;
    // The anchor stays behind only when extending with range selection on; otherwise the selection
    // shrinks to the one cell.
    if (!extend || !rangeSelect_) {
        anchor_ = cell;
    }
    update();
}

void TDrawGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect selection = Selection();
    for (int row = 0; row < rows_; ++row) {
        for (int col = 0; col < cols_; ++col) {
            CellState state;
            state.selected = selection.contains(col, row);
            state.focused = hasFocus() && current_ == QPoint(col, row);
            if (OnDrawCell) {
                // Keeps a pen, font or clip set by the owner for one cell from reaching the next.
                painter.save();
                OnDrawCell(this, col, row, CellRect(col, row), state, painter);
                painter.restore();
            }
        }
    }
}

void TDrawGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        int col = 0;
        int row = 0;
        if (MouseToCell(pos, col, row)) {
            moveTo({ col, row }, event->modifiers().testFlag(Qt::ShiftModifier));
            selecting_ = true;
        }
    }
    // Reported for any button and also outside the cells, so the owner has to check the position.
    if (OnMouseDown) {
        OnMouseDown(this, event->button(), event->modifiers(), pos);
    }
}

void TDrawGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (selecting_ && event->buttons().testFlag(Qt::LeftButton)) {
        const QPoint cell = clampedCell(pos);
        // Moves within the same cell cause no repaint.
        if (cell != current_) {
            moveTo(cell, true);
        }
    }
    if (OnMouseMove) {
        OnMouseMove(this, pos);
    }
}

void TDrawGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        selecting_ = false;
    }
    if (OnMouseUp) {
        OnMouseUp(this, event->button(), event->modifiers(), event->position().toPoint());
    }
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press as well, then the double click.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnDblClick) {
        OnDblClick(this);
    }
}

// Steps may leave the grid here, as moveTo clamps them: Left in column 0 gives -1 and stays at 0.
// Other keys go to QWidget, which lets the parent have them.
void TDrawGrid::keyPressEvent(QKeyEvent* event) {
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    QPoint cell = current_;
    switch (event->key()) {
    case Qt::Key_Left:
        cell.rx() -= 1;
        break;
    case Qt::Key_Right:
        cell.rx() += 1;
        break;
    case Qt::Key_Up:
        cell.ry() -= 1;
        break;
    case Qt::Key_Down:
        cell.ry() += 1;
        break;
    case Qt::Key_Home:
        cell.rx() = 0;
        break;
    case Qt::Key_End:
        cell.rx() = cols_ - 1;
        break;
    case Qt::Key_PageUp:
        cell.ry() = 0; // every row is in view
        break;
    case Qt::Key_PageDown:
        cell.ry() = rows_ - 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    moveTo(cell, extend);
}

void TDrawGrid::keyReleaseEvent(QKeyEvent* event) {
    // A held key sends repeated releases; skipping them leaves OnKeyUp with the one real release.
    if (event->isAutoRepeat()) {
        return;
    }
    if (OnKeyUp) {
        OnKeyUp(this, event->key(), event->modifiers());
    }
}

void TDrawGrid::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TDrawGrid::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// Must list the same keys that keyPressEvent handles.
bool IsGridNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}
