#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

class QPainter;

// A grid of equally sized cells that its owner paints, without fixed cells, lines or
// scroll bars. Like the form library's draw grid it always has a current cell and a
// selection rectangle (in cells): a press makes the pressed cell current; dragging with the
// left button then extends the rectangle from there when range selection is on, and only
// moves the current cell when it is off; arrows, Home, End, Page Up and Page Down move the
// current cell (Shift extends the rectangle with range selection).
class TDrawGrid : public QWidget {
    Q_OBJECT
public:
    struct CellState {
        bool selected = false; // inside the selection rectangle
        bool focused = false; // the current cell of the focused grid
    };
    using DrawCellEvent = std::function<void(
        TDrawGrid* grid, int col, int row, const QRect& rect, CellState state, QPainter& painter)>;
    using MouseEvent = std::function<void(
        TDrawGrid* grid, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)>;
    using MoveEvent = std::function<void(TDrawGrid* grid, QPoint pos)>;
    using KeyEvent = std::function<void(TDrawGrid* grid, int key, Qt::KeyboardModifiers modifiers)>;
    using GridEvent = std::function<void(TDrawGrid* grid)>;

    TDrawGrid(int cols, int rows, int cellWidth, int cellHeight, QWidget* parent = nullptr);

    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    bool RangeSelect() const { return rangeSelect_; }
    // Taking range selection away shrinks the rectangle to the current cell.
    void SetRangeSelect(bool on);

    // Left/top are the first column/row, right/bottom the last (inclusive).
    QRect Selection() const;
    QPoint CurrentCell() const { return current_; }
    void SetCurrentCell(int col, int row);
    // False outside the cells.
    bool MouseToCell(QPoint pos, int& col, int& row) const;
    QRect CellRect(int col, int row) const;

    QSize sizeHint() const override;

    DrawCellEvent OnDrawCell;
    MouseEvent OnMouseDown;
    MouseEvent OnMouseUp;
    MoveEvent OnMouseMove;
    KeyEvent OnKeyUp;
    GridEvent OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The nearest cell, for drags that leave the grid.
    QPoint clampedCell(QPoint pos) const;
    void moveTo(QPoint cell, bool extend);

    int cols_;
    int rows_;
    int cellWidth_;
    int cellHeight_;
    bool rangeSelect_ = false;
    bool selecting_ = false; // the left button went down on a cell and is still held
    QPoint current_ { 0, 0 };
    QPoint anchor_ { 0, 0 };
};

// The navigation keys whose release applies a keyboard selection.
bool IsGridNavigationKey(int key);
