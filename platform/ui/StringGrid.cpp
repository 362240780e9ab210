/*
 * Shows a table of text cells with fixed rows at the top, cell selection by mouse and keyboard,
 * and columns that can be dragged to a new width. The cells lie row after row in one vector whose
 * size must match the column widths and row heights. Scrolling goes by whole rows and columns:
 * topRow_ and leftCol_ name the first cell below the fixed rows, and keys, drags and scroll bars
 * change them through setTopLeft. Clicks and keys meet in moveCurrent, which updates the current
 * cell, the selection and the scroll position before it calls the host.
 */
#include "platform/ui/StringGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace plat {

namespace {

constexpr int ResizeGrip = 3; // pixels either side of a column's edge that resize it

} // namespace

StringGrid::StringGrid(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is down, and the pointer could not
    // change shape over a column's edge.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The bars count columns and rows, not pixels, so one step is one column or row.
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
}

// Null for a cell outside the grid. With 4 columns, column 1 of row 2 is at index 2 * 4 + 1 = 9.
const StringGrid::CellData* StringGrid::data(int col, int row) const {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) {
        return nullptr;
    }
    return &cells_[static_cast<size_t>(row) * colWidths_.size() + static_cast<size_t>(col)];
}

// This one checks no range; callers test the cell with the const overload first.
StringGrid::CellData& StringGrid::data(int col, int row) {
    return cells_[static_cast<size_t>(row) * colWidths_.size() + static_cast<size_t>(col)];
}

void StringGrid::SetColCount(int count) {
    count = std::max(0, count);
    if (count == ColCount()) {
        return;
    }
    // A new column count moves the start of each row, so the cells are copied into a new vector.
    // Going from 3 to 5 columns, column 1 of row 2 moves from index 7 to 11.
    std::vector<CellData> cells(static_cast<size_t>(count) * rowHeights_.size());
    const int keep = std::min(count, ColCount());
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = 0; c < keep; ++c) {
            cells[static_cast<size_t>(r) * static_cast<size_t>(count) + static_cast<size_t>(c)]
                = data(c, r);
        }
    }
    cells_ = std::move(cells);
    // Only now may the widths change: data() computes the old indexes from their number during the
    // copy.
    colWidths_.resize(static_cast<size_t>(count), defaultColWidth_);
    col_ = std::clamp(col_, 0, std::max(0, count - 1));
    leftCol_ = std::clamp(leftCol_, 0, std::max(0, count - 1));
    selection_ = selection_.intersected(QRect(0, 0, count, RowCount()));
    updateScrollBars();
    viewport()->update();
}

void StringGrid::SetRowCount(int count) {
    count = std::max(0, count);
    if (count == RowCount()) {
        return;
    }
    rowHeights_.resize(static_cast<size_t>(count), defaultRowHeight_);
    // Rows are added and removed at the end, so the remaining cells keep their indexes and a plain
    // resize is enough.
    cells_.resize(static_cast<size_t>(count) * colWidths_.size());
    row_ = std::clamp(row_, 0, std::max(0, count - 1));
    // With one fixed row and 5 rows left, a top row of 20 becomes 4. With no more rows than the
    // fixed ones, topRow_ may name a row that does not exist, and the loops that start from it do
    // not run.
    topRow_ = std::clamp(
        topRow_, std::min(fixedRows_, std::max(0, count - 1)), std::max(fixedRows_, count - 1));
    selection_ = selection_.intersected(QRect(0, 0, ColCount(), count));
    updateScrollBars();
    viewport()->update();
}

void StringGrid::SetFixedRows(int count) {
    fixedRows_ = std::max(0, count);
    // The scrolled part starts below the fixed rows; a smaller topRow_ would paint a fixed row
    // twice.
    topRow_ = std::max(topRow_, fixedRows_);
    row_ = std::max(row_, std::min(fixedRows_, std::max(0, RowCount() - 1)));
    updateScrollBars();
    viewport()->update();
}

int StringGrid::ColWidth(int col) const {
    return col >= 0 && col < ColCount() ? colWidths_[static_cast<size_t>(col)] : 0;
}

void StringGrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= ColCount()) {
        return;
    }
    width = std::max(0, width);
    // Setting the same width again does not call OnColumnResize, so a handler that sets the width
    // it finds does not call itself without end.
    if (colWidths_[static_cast<size_t>(col)] == width) {
        return;
    }
    colWidths_[static_cast<size_t>(col)] = width;
    updateScrollBars();
    viewport()->update();
    ColumnWidthChanged(col);
}

void StringGrid::ColumnWidthChanged(int) {
    if (OnColumnResize) {
        OnColumnResize(this);
    }
}

int StringGrid::RowHeight(int row) const {
    return row >= 0 && row < RowCount() ? rowHeights_[static_cast<size_t>(row)] : 0;
}

void StringGrid::SetRowHeight(int row, int height) {
    if (row < 0 || row >= RowCount()) {
        return;
    }
    rowHeights_[static_cast<size_t>(row)] = std::max(0, height);
    updateScrollBars();
    viewport()->update();
}

void StringGrid::SetDefaultColWidth(int width) {
    // Existing columns lose their own widths, and OnColumnResize is not called for them.
    defaultColWidth_ = std::max(0, width);
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    updateScrollBars();
    viewport()->update();
}

void StringGrid::SetDefaultRowHeight(int height) {
    defaultRowHeight_ = std::max(0, height);
    std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
    updateScrollBars();
    viewport()->update();
}

QString StringGrid::Cell(int col, int row) const {
    const CellData* d = data(col, row);
    return d ? d->text : QString();
}

void StringGrid::SetCell(int col, int row, const QString& text) {
    // as_const selects the overload that checks the range; cells outside the grid are ignored.
    if (std::as_const(*this).data(col, row)) {
        data(col, row).text = text;
        InvalidateCell(col, row);
    }
}

void* StringGrid::Object(int col, int row) const {
    const CellData* d = data(col, row);
    return d ? d->object : nullptr;
}

void StringGrid::SetObject(int col, int row, void* object) {
    if (std::as_const(*this).data(col, row)) {
        // The grid stores the pointer and does not draw it, so no repaint is needed.
        data(col, row).object = object;
    }
}

void StringGrid::ClearCells() {
    // The object pointers are cleared with the texts. Nothing here deletes what they point to;
    // that stays with whoever set them.
    std::fill(cells_.begin(), cells_.end(), CellData {});
    viewport()->update();
}

void StringGrid::SetSelection(const QRect& cells) {
    // The rectangle may be given from any two opposite corners. If nothing of it lies in the grid,
    // the selection becomes empty and the current cell stays. Unlike SelectCell, this neither
    // scrolls nor calls OnSelectCell.
    selection_ = cells.normalized().intersected(QRect(0, 0, ColCount(), RowCount()));
    if (!selection_.isEmpty()) {
        col_ = selection_.left();
        row_ = selection_.top();
        anchor_ = selection_.topLeft();
    }
    viewport()->update();
}

void StringGrid::SelectCell(int col, int row) {
    // A cell outside the grid or in a fixed row is refused here, whereas moveCurrent would move to
    // the nearest valid one.
    if (col < 0 || row < fixedRows_ || col >= ColCount() || row >= RowCount()) {
        return;
    }
    moveCurrent(col, row, false);
}

void StringGrid::SelectAll() {
    if (ColCount() == 0 || RowCount() <= fixedRows_) {
        return;
    }
    // The current cell and the anchor stay, so a later Shift+arrow extends from the old anchor and
    // not from a corner.
    selection_ = QRect(QPoint(0, fixedRows_), QPoint(ColCount() - 1, RowCount() - 1));
    viewport()->update();
}

void StringGrid::SetTopRow(int row) {
    setTopLeft(row, leftCol_);
}

void StringGrid::SetLeftCol(int col) {
    setTopLeft(topRow_, col);
}

void StringGrid::setTopLeft(int top, int left) {
    top = std::clamp(top, fixedRows_, std::max(fixedRows_, RowCount() - 1));
    left = std::clamp(left, 0, std::max(0, ColCount() - 1));
    if (top == topRow_ && left == leftCol_) {
        return;
    }
    topRow_ = top;
    leftCol_ = left;
    {
        // setValue comes back through scrollContentsBy while the other bar still has its old
        // value. Going from row 5, column 2 to row 9, column 4, the first call would set the
        // column back to 2 if the flag did not stop it.
        syncingBars_ = true;
        verticalScrollBar()->setValue(topRow_);
        horizontalScrollBar()->setValue(leftCol_);
        syncingBars_ = false;
    }
    viewport()->update();
    if (OnTopLeftChanged) {
        OnTopLeftChanged(this);
    }
}

int StringGrid::fixedHeight() const {
    int h = 0;
    for (int r = 0; r < std::min(fixedRows_, RowCount()); ++r) {
        h += RowHeight(r);
    }
    return h;
}

// The row's y in the viewport, or -1 when it is scrolled away or starts below the bottom. A row
// that is only partly visible still has a top. With a fixed row and other rows 20 high and topRow_
// 5, row 7 starts at 20 + 2 * 20 = 60.
int StringGrid::rowTop(int row) const {
    if (row < 0 || row >= RowCount()) {
        return -1;
    }
    int y = 0;
    if (row < fixedRows_) {
        for (int r = 0; r < row; ++r) {
            y += RowHeight(r);
        }
        return y;
    }
    if (row < topRow_) {
        return -1;
    }
    y = fixedHeight();
    for (int r = topRow_; r < row; ++r) {
        y += RowHeight(r);
        if (y >= viewport()->height()) {
            return -1;
        }
    }
    return y < viewport()->height() ? y : -1;
}

// Like rowTop, but no column is fixed, so leftCol_ starts at x 0.
int StringGrid::colLeft(int col) const {
    if (col < leftCol_ || col >= ColCount()) {
        return -1;
    }
    int x = 0;
    for (int c = leftCol_; c < col; ++c) {
        x += ColWidth(c);
        if (x >= viewport()->width()) {
            return -1;
        }
    }
    return x < viewport()->width() ? x : -1;
}

QRect StringGrid::CellRect(int col, int row) const {
    const int x = colLeft(col);
    const int y = rowTop(row);
    // A row of height 0 is hidden and has no rectangle, which also keeps InvalidateCell from
    // repainting for it.
    if (x < 0 || y < 0 || RowHeight(row) == 0) {
        return {};
    }
    return QRect(x, y, ColWidth(col), RowHeight(row));
}

bool StringGrid::MouseToCell(QPoint pos, int& col, int& row) const {
    // Column and row are searched independently, so one may be set although the result is false:
    // right of the last column, col stays -1 while row can be valid.
    col = -1;
    row = -1;
    int x = 0;
    for (int c = leftCol_; c < ColCount() && x < viewport()->width(); ++c) {
        if (pos.x() >= x && pos.x() < x + ColWidth(c)) {
            col = c;
            break;
        }
        x += ColWidth(c);
    }
    int y = 0;
    for (int r = 0; r < RowCount() && y < viewport()->height(); ++r) {
        // Rows scrolled out between the fixed rows and topRow_ take up no height on screen.
        if (r >= fixedRows_ && r < topRow_) {
            continue;
        }
        if (pos.y() >= y && pos.y() < y + RowHeight(r)) {
            row = r;
            break;
        }
        y += RowHeight(r);
    }
    return col >= 0 && row >= 0;
}

void StringGrid::InvalidateCell(int col, int row) {
    const QRect rect = CellRect(col, row);
    if (!rect.isEmpty()) {
        viewport()->update(rect);
    }
}

void StringGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    const auto paintRow = [&](int r, int y) {
        int x = 0;
        for (int c = leftCol_; c < ColCount() && x < viewport()->width(); ++c) {
            const QRect rect(x, y, ColWidth(c), RowHeight(r));
            x += ColWidth(c);
            if (rect.width() == 0) {
                continue;
            }
            // Saving and clipping for each cell keeps long text inside it, and keeps a pen or font
            // set by OnDrawCell from reaching the next cell.
            painter.save();
            painter.setClipRect(rect);
            // Fixed rows are drawn unselected even where SetSelection has included them.
            const bool selected = r >= fixedRows_ && selection_.contains(c, r);
            if (OnDrawCell) {
                OnDrawCell(this, c, r, rect, selected, painter);
            } else {
                painter.drawText(
                    rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, Cell(c, r));
            }
            painter.restore();
        }
    };
    int y = 0;
    for (int r = 0; r < std::min(fixedRows_, RowCount()); ++r) {
        if (RowHeight(r) > 0) {
            paintRow(r, y);
        }
        y += RowHeight(r);
    }
    for (int r = topRow_; r < RowCount() && y < viewport()->height(); ++r) {
        if (RowHeight(r) > 0) {
            paintRow(r, y);
        }
        y += RowHeight(r);
    }
}

// The last row that fits completely when top is the first scrolled row, or top itself when not
// even that fits. In a viewport of 100 with a fixed height of 20 and rows of 30, top 5 gives 50,
// 80 and 110, so the answer is 6.
int StringGrid::lastVisibleRowFrom(int top) const {
    int y = fixedHeight();
    int last = top;
    for (int r = top; r < RowCount(); ++r) {
        y += RowHeight(r);
        if (y > viewport()->height()) {
            break;
        }
        last = r;
    }
    return last;
}

int StringGrid::pageRows() const {
    int rows = 0;
    for (int r = topRow_; r <= lastVisibleRowFrom(topRow_); ++r) {
        // Hidden rows do not count, and the result is at least 1, so the page keys move even in a
        // very low viewport.
        rows += RowHeight(r) > 0 ? 1 : 0;
    }
    return std::max(1, rows);
}

void StringGrid::updateScrollBars() {
    // The largest top row that still fills the page, so the last row can be reached.
    int maxTop = std::max(fixedRows_, RowCount() - 1);
    // Adds up rows from the last one upwards until the page is full. With 10 rows of 20, one of
    // them fixed, and a height of 100, rows 9 to 6 bring h to 100 and row 5 would exceed it, so
    // maxTop is 6. The columns below work the same way.
    int h = fixedHeight();
    for (int r = RowCount() - 1; r >= fixedRows_; --r) {
        h += RowHeight(r);
        if (h > viewport()->height()) {
            break;
        }
        maxTop = r;
    }
    int maxLeft = std::max(0, ColCount() - 1);
    int w = 0;
    for (int c = ColCount() - 1; c >= 0; --c) {
        w += ColWidth(c);
        if (w > viewport()->width()) {
            break;
        }
        maxLeft = c;
    }
    // setRange can change a bar's value by itself, and that would scroll the grid. Under the flag
    // the bars follow topRow_ and leftCol_ instead.
    syncingBars_ = true;
    verticalScrollBar()->setRange(std::min(fixedRows_, maxTop), maxTop);
    verticalScrollBar()->setPageStep(std::max(1, pageRows()));
    horizontalScrollBar()->setRange(0, maxLeft);
    verticalScrollBar()->setValue(topRow_);
    horizontalScrollBar()->setValue(leftCol_);
    syncingBars_ = false;
}

void StringGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The ranges and the page step depend on the viewport's size.
    updateScrollBars();
}

// The pixel offsets are ignored because the bars hold row and column numbers. The base class is
// not called; setTopLeft repaints the whole viewport.
void StringGrid::scrollContentsBy(int, int) {
    if (!syncingBars_) {
        setTopLeft(verticalScrollBar()->value(), horizontalScrollBar()->value());
    }
}

void StringGrid::makeVisible(int col, int row) {
    int top = topRow_;
    int left = leftCol_;
    // Fixed rows are on screen already, so for them only the column may need scrolling.
    if (row >= fixedRows_) {
        if (row < top) {
            top = row;
        } else {
            // Moves down only as far as needed for the row to fit completely.
            while (top < row && lastVisibleRowFrom(top) < row) {
                ++top;
            }
        }
    }
    if (col < left) {
        left = col;
    } else {
        // colLeft goes by leftCol_, which does not change in this loop, so the break is what
        // usually ends it. With columns 50 wide and a viewport of 120, going from leftCol_ 0 to
        // column 4 tries widths 200, 150 and 100 and stops at left 3. A column whose left edge
        // already shows is not scrolled.
        while (left < col && colLeft(col) < 0) {
            ++left;
            int x = 0;
            for (int c = left; c <= col; ++c) {
                x += ColWidth(c);
            }
            if (x <= viewport()->width()) {
                break;
            }
        }
    }
    setTopLeft(top, left);
}

void StringGrid::moveCurrent(int col, int row, bool extend) {
    // The arrow and page keys may ask for a cell beyond the edge; clamping makes them stop at the
    // last valid one.
    col = std::clamp(col, 0, std::max(0, ColCount() - 1));
    row = std::clamp(row, fixedRows_, std::max(fixedRows_, RowCount() - 1));
    if (ColCount() == 0 || RowCount() <= fixedRows_) {
        return;
    }
    col_ = col;
    row_ = row;
    // The anchor is the corner that stays while Shift or a drag extends the selection: from column
    // 1, row 2 to column 3, row 5 it covers columns 1 to 3 and rows 2 to 5. normalized() allows
    // extending up or left.
    if (!extend) {
        anchor_ = QPoint(col, row);
    }
    selection_ = QRect(anchor_, QPoint(col, row)).normalized();
    makeVisible(col, row);
    viewport()->update();
    // Called last, so the handler sees the new state, and also when the clamped cell is the one
    // that was current before.
    if (OnSelectCell) {
        OnSelectCell(this, col, row);
    }
}

int StringGrid::borderAt(QPoint pos) const {
    // Edges can be gripped in the fixed rows only, so a grid without them offers no resizing.
    if (pos.y() >= fixedHeight()) {
        return -1;
    }
    int x = 0;
    for (int c = leftCol_; c < ColCount() && x < viewport()->width(); ++c) {
        x += ColWidth(c);
        // With columns 50 wide, x 47 to 53 grips the first visible one. Where a column of width 0
        // follows, both edges coincide and the column before it is taken.
        if (std::abs(pos.x() - x) <= ResizeGrip) {
            return c;
        }
    }
    return -1;
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        resizing_ = borderAt(pos);
        // A press on an edge starts a resize and is kept from the host; the matching release is
        // kept back too.
        if (resizing_ >= 0) {
            resizeStartX_ = pos.x();
            resizeStartWidth_ = ColWidth(resizing_);
            return;
        }
        int col = 0;
        int row = 0;
        if (MouseToCell(pos, col, row) && row >= fixedRows_) {
            moveCurrent(col, row, event->modifiers().testFlag(Qt::ShiftModifier));
            selecting_ = true;
        }
    }
    // The host hears of the press after the selection has changed, and for the other buttons as
    // well.
    if (OnMouseDown) {
        OnMouseDown(this, event->button(), event->modifiers(), pos);
    }
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (resizing_ >= 0) {
        // Measured from the press and not from the last move, so rounding at the limit does not
        // add up: width 80 gripped at x 200 becomes 110 at x 230. The minimum of 4 keeps a drag
        // from hiding the column.
        SetColWidth(resizing_, std::max(4, resizeStartWidth_ + pos.x() - resizeStartX_));
        return;
    }
    viewport()->setCursor(borderAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (!selecting_) {
        return;
    }
    int col = 0;
    int row = 0;
    // A pointer outside the viewport is pulled to its nearest edge below the fixed rows, so a drag
    // that leaves the grid goes on selecting.
    const QPoint inside(std::clamp(pos.x(), 0, viewport()->width() - 1),
        std::clamp(pos.y(), fixedHeight(), std::max(fixedHeight(), viewport()->height() - 1)));
    if (MouseToCell(inside, col, row) && row >= fixedRows_
        && QPoint(col, row) != QPoint(col_, row_)) {
        moveCurrent(col, row, true);
    }
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        selecting_ = false;
        if (resizing_ >= 0) {
            resizing_ = -1;
            return;
        }
    }
    if (OnMouseUp) {
        OnMouseUp(this, event->button(), event->modifiers(), event->position().toPoint());
    }
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    int col = 0;
    int row = 0;
    // Qt sends the second press of a double click here and not to mousePressEvent; the first press
    // has already made the cell current.
    if (event->button() == Qt::LeftButton && MouseToCell(event->position().toPoint(), col, row)
        && row >= fixedRows_ && OnDblClick) {
        OnDblClick(this);
    }
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The host hears of each key before the grid acts on it, so the current cell is still the old
    // one, and the grid moves afterwards in any case.
    if (OnKeyDown) {
        OnKeyDown(this, key, modifiers, event->text());
    }
    const bool extend = modifiers.testFlag(Qt::ShiftModifier);
    switch (key) {
    case Qt::Key_Up:
        moveCurrent(col_, row_ - 1, extend);
        break;
    case Qt::Key_Down:
        moveCurrent(col_, row_ + 1, extend);
        break;
    case Qt::Key_Left:
        moveCurrent(col_ - 1, row_, extend);
        break;
    case Qt::Key_Right:
        moveCurrent(col_ + 1, row_, extend);
        break;
    case Qt::Key_PageUp:
        moveCurrent(col_, row_ - pageRows(), extend);
        break;
    case Qt::Key_PageDown:
        moveCurrent(col_, row_ + pageRows(), extend);
        break;
    default:
        return;
    }
    event->accept();
}

void StringGrid::keyReleaseEvent(QKeyEvent* event) {
    // A held key produces repeated releases; skipping them leaves one OnKeyUp for the real one,
    // while OnKeyDown gets the repeats.
    if (!event->isAutoRepeat() && OnKeyUp) {
        OnKeyUp(this, event->key(), event->modifiers(), event->text());
    }
}

} // namespace plat
