#pragma once

#include <QSize>
#include <QWidget>

namespace plat {

// The table-size grid: moving over it picks rows and columns, a click inserts. It grows
// as the mouse reaches its last row or column.
class TTableSizeGrid : public QWidget {
    Q_OBJECT
public:
    explicit TTableSizeGrid(QWidget* parent = nullptr);
    // The rows and columns under a point (0 x 0 outside the cells).
    static QSize CellsAt(const QPoint& pos, const QSize& shown);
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

private:
    QSize chosen_; // width = columns, height = rows
    QSize shown_ { kStart, kStart };
};

} // namespace plat
