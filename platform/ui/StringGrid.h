#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace plat {

// A grid of text cells in the form library's manner: fixed rows at the top that stay while
// the rest scrolls by whole rows and columns, a height per row (0 hides a row and keeps its
// number), a text and an object per cell, a current cell with a selected rectangle, and an
// owner-draw hook that is called for the visible cells only. Rectangles in cells are
// inclusive: left/top the first column/row, right/bottom the last.
class StringGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    using DrawCellEvent = std::function<void(
        StringGrid* grid, int col, int row, const QRect& rect, bool selected, QPainter& painter)>;
    using CellEvent = std::function<void(StringGrid* grid, int col, int row)>;
    using MouseEvent = std::function<void(
        StringGrid* grid, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)>;
    using KeyEvent = std::function<void(
        StringGrid* grid, int key, Qt::KeyboardModifiers modifiers, const QString& text)>;
    using GridEvent = std::function<void(StringGrid* grid)>;

    explicit StringGrid(QWidget* parent = nullptr);

    int ColCount() const { return static_cast<int>(colWidths_.size()); }
    int RowCount() const { return static_cast<int>(rowHeights_.size()); }
    // New cells are empty; the current cell and the rectangle stay inside the grid.
    void SetColCount(int count);
    void SetRowCount(int count);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);

    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int height);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    void* Object(int col, int row) const;
    void SetObject(int col, int row, void* object);
    // Every text and object emptied; sizes stay.
    void ClearCells();

    int Col() const { return col_; }
    int Row() const { return row_; }
    QRect Selection() const { return selection_; }
    void SetSelection(const QRect& cells);
    // Makes the cell current and the rectangle that cell alone; tells OnSelectCell.
    void SelectCell(int col, int row);
    // The rectangle over every scrolling cell.
    void SelectAll();

    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    int LeftCol() const { return leftCol_; }
    void SetLeftCol(int col);

    // The cell's rectangle in the viewport; empty when it is not visible.
    QRect CellRect(int col, int row) const;
    bool MouseToCell(QPoint pos, int& col, int& row) const;
    // Repaints one cell (or nothing when it is not visible).
    void InvalidateCell(int col, int row);

    DrawCellEvent OnDrawCell;
    CellEvent OnSelectCell;
    GridEvent OnTopLeftChanged;
    GridEvent OnColumnResize;
    MouseEvent OnMouseDown;
    MouseEvent OnMouseUp;
    KeyEvent OnKeyDown;
    KeyEvent OnKeyUp;
    GridEvent OnDblClick;

protected:
    // Called with every change of a column's width, by the user or the program.
    virtual void ColumnWidthChanged(int col);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    struct CellData {
        QString text;
        void* object = nullptr;
    };
    const CellData* data(int col, int row) const;
    CellData& data(int col, int row);
    int fixedHeight() const;
    int rowTop(int row) const; // -1 when not visible
    int colLeft(int col) const; // -1 when not visible
    // The column whose right edge lies under x in the fixed rows, for resizing; -1 none.
    int borderAt(QPoint pos) const;
    void updateScrollBars();
    void moveCurrent(int col, int row, bool extend);
    void makeVisible(int col, int row);
    void setTopLeft(int top, int left);
    int lastVisibleRowFrom(int top) const;
    int pageRows() const;

    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    std::vector<CellData> cells_; // row-major, resized with the counts
    int fixedRows_ = 0;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 18;
    int col_ = 0;
    int row_ = 0;
    QRect selection_;
    QPoint anchor_;
    int topRow_ = 0;
    int leftCol_ = 0;
    bool selecting_ = false;
    int resizing_ = -1; // the column being resized
    int resizeStartX_ = 0;
    int resizeStartWidth_ = 0;
    bool syncingBars_ = false;
};

} // namespace plat
