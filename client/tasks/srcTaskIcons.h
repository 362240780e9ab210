#pragma once

#include "platform/ui/ControlEvents.h"
#include "platform/ui/DrawGrid.h"

#include <QWidget>

#include <memory>
#include <vector>

class TPageControlEx;
namespace plat {
class ImageList;
}

// The stage of a state: 0-5 for the levels of the six stages, the special states as they
// are, def for anything else.
int StateStage(int state, int def);
// A change that needs no manage right: within To-Do and Review, or within Signed II and
// Complete, at any levels.
bool IsFreeStateChange(int from, int to);

// One cell of an icon grid. A disabled cell is never selected.
class TIconCell {
public:
    bool Enabled() const { return enabled_; }
    bool Selected() const { return selected_; }
    void SetSelected(bool value) { selected_ = value && enabled_; }
    void SetEnabled(bool value) {
        enabled_ = value;
        if (!value) {
            selected_ = false;
        }
    }

private:
    bool enabled_ = true;
    bool selected_ = false;
};

// The cells of one grid, all enabled and none selected at first.
class TIconCells {
public:
    explicit TIconCells(int count);

    // Null outside the list.
    TIconCell* GetCell(int index);
    const TIconCell* GetCell(int index) const;
    int Count() const { return static_cast<int>(cells_.size()); }
    void Clear() { cells_.clear(); }
    void DeselectAll();
    void SetAllEnabled(bool value);
    void EnableAll() { SetAllEnabled(true); }
    void DisableAll() { SetAllEnabled(false); }
    int SelectedCount() const;
    // Emptied, then the selected indexes in ascending order.
    void GetSelectedIndexes(std::vector<int>& list) const;
    // Indexes outside the list are passed over; disabled cells stay unselected.
    void SelectIndexes(const std::vector<int>& list);
    int FirstSelected() const;

    // The cell the mouse is over, -1 none; the hint changes only when it does.
    int HintIndex = -1;

private:
    std::vector<TIconCell> cells_;
};

// The picker of a container's status icon (28 states on the first page) and supportive
// icon (27 icons on the second). Only the shown page is read by the selection queries.
class TfrTaskIcons : public QWidget {
    Q_OBJECT
public:
    static constexpr int StatusPage = 0;
    static constexpr int SupportivePage = 1;
    static constexpr int CellSize = 25;

    explicit TfrTaskIcons(QWidget* parent = nullptr);
    ~TfrTaskIcons() override;

    // Must come first. The image list stays the caller's. Clears both events.
    void Initialize(int page, const plat::ImageList* images, bool multiSelect);
    void FreeCells();

    void SetIconPage(int page);
    int GetIconPage() const;
    void SetDimmed(bool dimmed);
    bool Dimmed() const { return dimmed_; }

    bool HasSelection() const;
    int SelectedCount() const;
    void GetSelectedIcons(std::vector<int>& list) const;
    void SetSelectedIcons(const std::vector<int>& list);
    void ClearSelection();
    int GetStatusIcon() const;
    int GetSupportiveIcon() const;
    // No repaint and no OnChange: these are the code's own changes.
    void SetStatusIcon(int index);
    void SetSupportiveIcon(int index);
    void DisableStatusIcons();
    void EnableStatusIcons();
    void EnableToDoIcons();
    void EnableReviewIcons();
    void EnableSignedIIIcons();
    void EnableCompleteIcons();

    static int StatusCellIndex(int col, int row);
    static int SupportiveCellIndex(int col, int row);

    // The cells, for the owner's checks; null before Initialize.
    TIconCells* StatusCells() const { return statusCells_.get(); }
    TIconCells* SupportiveCells() const { return supportiveCells_.get(); }

    TPageControlEx* pgIcons;
    QWidget* tabStatus;
    TDrawGrid* dgStatus;
    QWidget* tabSupportive;
    TDrawGrid* dgSupportive;

    // Sender: the grid. Only after a change by the mouse or the keyboard.
    TNotifyEvent OnChange;
    TNotifyEvent OnDblClick;

    void dgStatusDrawCell(TDrawGrid* grid, int col, int row, const QRect& rect,
        TDrawGrid::CellState state, QPainter& painter);
    void dgSupportiveDrawCell(TDrawGrid* grid, int col, int row, const QRect& rect,
        TDrawGrid::CellState state, QPainter& painter);
    void dgStatusMouseMove(TDrawGrid* grid, QPoint pos);
    void dgSupportiveMouseMove(TDrawGrid* grid, QPoint pos);
    void dgSupportiveMouseDown(
        TDrawGrid* grid, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void dgSupportiveMouseUp(
        TDrawGrid* grid, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void dgSupportiveKeyUp(TDrawGrid* grid, int key, Qt::KeyboardModifiers modifiers);
    void dgStatusDblClick(TDrawGrid* grid);

private:
    bool isStatus(const TDrawGrid* grid) const { return grid == dgStatus; }
    TIconCells* cellsOf(const TDrawGrid* grid) const;
    TIconCells* visibleCells() const;
    int cellIndex(const TDrawGrid* grid, int col, int row) const;
    void enableStage(int stage);
    void DrawIconCell(TDrawGrid* grid, int col, int row, const QRect& rect,
        TDrawGrid::CellState state, QPainter& painter);
    void ApplyGridSelection(TDrawGrid* grid, bool ctrl);
    void showCellHint(TDrawGrid* grid, QPoint pos);
    void repaintGrids();

    bool leftButtonHeld_ = false;
    bool dimmed_ = false;
    const plat::ImageList* images_ = nullptr;
    std::unique_ptr<TIconCells> statusCells_;
    std::unique_ptr<TIconCells> supportiveCells_;
};
