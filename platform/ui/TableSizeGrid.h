#pragma once

#include <QSize>
#include <QWidget>

namespace plat {

// The table-size grid: moving over it or the arrow keys pick rows and columns, a click,
// Enter or Space inserts, Escape cancels. It grows as the choice reaches its last row or
// column.
class TTableSizeGrid : public QWidget {
    Q_OBJECT
public:
    explicit TTableSizeGrid(QWidget* parent = nullptr);
    // The rows and columns under a point (0 x 0 outside the cells).
    static QSize CellsAt(const QPoint& pos, const QSize& shown);
    // The choice after an arrow key (columns by width, rows by height), at least 1 x 1 and
    // at most the largest table; nothing chosen becomes 1 x 1.
    static QSize Stepped(const QSize& chosen, int key);
    QSize Chosen() const { return chosen_; }
    QSize Shown() const { return shown_; }
    // Back to nothing chosen and the starting size.
    void Reset();
    QSize sizeHint() const override;

    static constexpr int kCell = 18;
    static constexpr int kStart = 5;
    static constexpr int kMax = 20;

signals:
    void TableChosen(int rows, int cols);
    // A click off the cells (on "Cancel").
    void Cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Picks the cells, showing one more row and column past them while the largest allows.
    void choose(const QSize& cells);

    QSize chosen_; // width = columns, height = rows
    QSize shown_ { kStart, kStart };
};

} // namespace plat
