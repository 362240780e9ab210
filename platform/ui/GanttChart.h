#pragma once

#include "platform/ui/GanttScaler.h"

#include <QAbstractScrollArea>
#include <QColor>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace plat {

class GanttRow;

// The tooltip that shows the text as it is, line breaks kept.
QString TooltipOfPlainText(const QString& text);

// One bar or point on a row, linked to the record it shows.
class GanttTimeItem {
public:
    GanttRow* Row = nullptr;
    void* Data = nullptr; // not owned
    double Start = 0;
    double Stop = 0;
    bool Visible = true;
    bool Selected = false;
    bool Editable = true;
};

// One row of the chart under its parent row, linked to a node of the tree beside it.
class GanttRow {
public:
    GanttRow* Parent = nullptr;
    void* Node = nullptr; // not owned
    void* Record = nullptr; // what the node showed when the row was made; not owned
    std::vector<GanttTimeItem*> Items; // owned by the chart
    // Position among the shown rows, -1 while an ancestor is collapsed.
    int VisibleIndex = -1;
    bool Expanded = true;
    bool Selected = false;
    bool Editable = false;
};

// The Gantt chart: a date scale on top, a narrow grid of row cells on the left and the chart
// area with the rows' time items. The program paints the area's background, the items and the
// cells through the hooks; the chart owns scaling, scrolling, selection and mouse editing.
// Scrolling moves the pixels already painted and paints only the strip coming into view.
class GanttChart : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int TreeColumnWidth = 10;
    static constexpr int CellColumnWidth = 16;

    explicit GanttChart(QWidget* parent = nullptr);
    ~GanttChart() override;

    // Rows, added in the order they are shown (a parent before its children).
    GanttRow* AddRow(GanttRow* parent, void* node);
    GanttTimeItem* AddTimeItem(GanttRow* row, void* data, double start, double stop);
    void ClearRows();
    int RowCount() const { return static_cast<int>(rows_.size()); }
    GanttRow* Row(int index) const;
    int VisibleRowCount() const;
    GanttRow* VisibleRow(int visibleIndex) const;
    // Bulk updates: nested; the layout and the repaint wait for the outermost end.
    void BeginUpdate();
    void EndUpdate();
    void SetRowExpanded(GanttRow* row, bool expanded);

    // The shown range of dates.
    double VisibleStart() const;
    double VisibleStop() const;
    void SetVisibleRange(double start, double stop);
    void SetVisibleStart(double start) { SetVisibleRange(start, VisibleStop()); }
    void SetVisibleStop(double stop) { SetVisibleRange(VisibleStart(), stop); }
    const GanttScaler& DateScaler() const { return scaler_; }

    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int height);
    // The first shown row at the top of the area, and scrolling to put one there.
    GanttRow* TopRow() const;
    void SetTopRow(int visibleIndex);
    // Any row may stand at the top, the last ones with the area empty below them: a chart
    // taller than the list beside it keeps its top row level with the list's to the end.
    void SetTopReachesLastRow(bool reach);

    bool TodayLine = false;
    QColor TodayLineColor = QColor(255, 0, 0);

    // The chart area (the viewport): its size, font, hint and focus.
    QWidget* Area() const { return viewport(); }
    // The date scale above the area.
    QWidget* ScaleBar() const;
    QString HintText;
    bool ShowHint = false;

    // Repaints everything.
    void Refresh();
    // The item under a point of the area, and the row rectangle of a shown row.
    GanttTimeItem* ItemAt(const QPoint& pos) const;
    QRect RowRect(const GanttRow& row) const;
    QRect ItemRect(const GanttTimeItem& item) const;
    void SetItemSelected(GanttTimeItem* item, bool selected);

    // Hooks.
    std::function<void(QPainter& painter, const QRect& area)> OnUserDrawBackground;
    // rect: the item's x range on its row.
    std::function<void(QPainter& painter, GanttTimeItem& item, const QRect& rect)> OnUserDrawTime;
    std::function<void(QPainter& painter, GanttRow& row, const QRect& rect)> OnUserRenderCell;
    std::function<void(GanttTimeItem& item)> OnSelectionChanged_GantTime;
    // After a move or resize drag, the item holding its new start and stop.
    std::function<void(GanttTimeItem& item)> OnChangeDataEntity_GantTime;
    // Whether the item may be dragged; without a hook, editable item on an editable row.
    std::function<bool(GanttTimeItem& item)> OnBeforeCanEditItem_GantTime;
    std::function<void()> OnGridTopLeftChanged;
    // Before a hint shows: the item under the mouse or none; set HintText and ShowHint.
    std::function<void(GanttTimeItem* item)> OnHintInfo;
    // The date under the mouse in the area or on the scale.
    std::function<void(double date)> OnAreaMouseDown;
    std::function<void(double date)> OnAreaMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Scale;
    class Grid;
    enum class Drag { None, Move, ResizeStart, ResizeStop };

    void relayout();
    void updateVisibleRows();
    void updateScrollBars();
    void paintScale(QPainter& painter, const QRect& dirty);
    void paintGrid(QPainter& painter, const QRect& dirty);
    int rowTop(int visibleIndex) const;
    int firstShownRow() const;

    // Rows and items in the order they were added, in large blocks that never move: what
    // AddRow hands out stays valid, and a walk over all rows (line-up, selection) reads
    // memory in sequence instead of one allocation per row.
    template <typename T> class Store {
    public:
        T& Add() {
            if (size_ == chunks_.size() * ChunkSize) {
                chunks_.push_back(std::make_unique<T[]>(ChunkSize));
            }
            ++size_;
            return (*this)[size_ - 1];
        }
        T& operator[](size_t index) const { return chunks_[index / ChunkSize][index % ChunkSize]; }
        size_t size() const { return size_; }
        void clear() {
            chunks_.clear();
            size_ = 0;
        }

    private:
        static constexpr size_t ChunkSize = 1024;
        std::vector<std::unique_ptr<T[]>> chunks_;
        size_t size_ = 0;
    };

    Store<GanttRow> rows_;
    Store<GanttTimeItem> items_;
    std::vector<GanttRow*> visible_;
    bool visibleDirty_ = false;
    int updateDepth_ = 0;
    int rowHeight_ = 18;
    bool topReachesLast_ = false;
    double start_ = 0;
    double stop_ = 30;
    double dataMin_ = 0;
    double dataMax_ = 0;
    bool hasData_ = false;
    GanttScaler scaler_;
    bool settingScroll_ = false;
    Scale* scale_;
    Grid* grid_;

    Drag drag_ = Drag::None;
    GanttTimeItem* dragItem_ = nullptr;
    QPoint dragFrom_;
    double dragStart_ = 0;
    double dragStop_ = 0;
    bool dragMoved_ = false;
};

} // namespace plat
