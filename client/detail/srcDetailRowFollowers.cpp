#include "client/detail/srcDetailRowFollowers.h"

#include "client/detail/srcDetailForm.h"

namespace {

// A chart row for each container row of the tree.
class TGanttRowFollower : public TTreeRowFollower {
public:
    explicit TGanttRowFollower(TfrmDetail& window)
        : window_(window) { }

    bool Following() const override { return shown() && window_.GanttProc->RowCount() > 0; }

    void FollowTopRow(const TTaskBase* task, int) override {
        TGanttTab& chart = *window_.GanttProc;
        const int row = task ? chart.RowOf(*task) : -1;
        if (row < 0 || row == chart.TopRow()) {
            return;
        }
        // The chart must not scroll the tree back.
        chart.SetScrollFeedback(false);
        chart.ScrollToRow(row);
        chart.SetScrollFeedback(true);
    }

    void FollowExpand(
        const TTaskBase* task, bool expanded, int, const std::vector<bool>&) override {
        // The chart shows or hides the bars below the container itself.
        if (task) {
            window_.GanttProc->ExpandRow(*task, expanded);
        }
    }

    void FollowRows() override {
        TGanttTab* chart = window_.GanttProc.get();
        if (!chart || chart->RowCount() == 0) {
            return;
        }
        chart->Rebuild();
        if (shown()) {
            window_.GanttActivate();
        }
    }

    void SavePending() override {
        if (shown()) {
            window_.GanttProc->SavePending();
        }
    }

    void Refill() override {
        if (shown()) {
            window_.GanttActivate();
        }
    }

    void RowsChanged() override {
        if (shown()) {
            window_.GanttProc->Rebuild();
        }
    }

    void RowValuesChanged() override { RowsChanged(); }

    void TreeClearing() override {
        if (window_.GanttProc) {
            window_.GanttProc->ClearChart();
        }
    }

    void TreeCleared() override { window_.GanttClear(); }

private:
    bool shown() const { return window_.GanttProc && window_.IsActiveTab(TfrmDetail::tabGantt); }

    TfrmDetail& window_;
};

// A grid row for each row of the tree, in the tree's order.
class TFormulaRowFollower : public TTreeRowFollower {
public:
    explicit TFormulaRowFollower(TfrmDetail& window)
        : window_(window) { }

    bool Following() const override { return shown() && window_.FormulaProc->IsBuilt(); }

    void FollowTopRow(const TTaskBase*, int row) override {
        TFormulaTab& grid = *window_.FormulaProc;
        if (grid.IsUpdating() || row < 0 || row == grid.TopRow()) {
            return;
        }
        grid.HideCellEditor();
        grid.BeginUpdate();
        grid.SetTopRow(row);
        grid.EndUpdate();
    }

    void FollowExpand(const TTaskBase*, bool, int row, const std::vector<bool>& shown) override {
        if (row < 0) {
            return;
        }
        // A hidden row keeps its place in the grid, at no height.
        TFormulaTab& grid = *window_.FormulaProc;
        const int height = grid.DefaultRowHeight();
        for (const bool visible : shown) {
            grid.SetRowHeight(++row, visible ? height : 0);
        }
    }

    void FollowRows() override {
        if (window_.FormulaProc && window_.FormulaProc->IsBuilt()) {
            window_.FormulaProc->FollowRows();
        }
    }

    // Typed values stay with their containers through a change of the tree's rows.
    void SavePending() override { }

    bool LetGoPending() override {
        return !window_.FormulaProc || window_.FormulaProc->LetGoPending();
    }

    void Refill() override {
        if (shown()) {
            window_.FormulaActivate();
        }
    }

    // Added and renamed containers reach the grid when it is filled again.
    void RowsChanged() override { }

    void RowValuesChanged() override {
        if (Following()) {
            window_.FormulaProc->Rebuild();
        }
    }

    void TreeClearing() override {
        if (window_.FormulaProc) {
            window_.FormulaProc->Reset();
        }
    }

    // Reset before the tree was emptied.
    void TreeCleared() override { }

private:
    bool shown() const {
        return window_.FormulaProc && window_.IsActiveTab(TfrmDetail::tabFormula);
    }

    TfrmDetail& window_;
};

} // namespace

std::unique_ptr<TTreeRowFollower> MakeGanttRowFollower(TfrmDetail& window) {
    return std::make_unique<TGanttRowFollower>(window);
}

std::unique_ptr<TTreeRowFollower> MakeFormulaRowFollower(TfrmDetail& window) {
    return std::make_unique<TFormulaRowFollower>(window);
}
