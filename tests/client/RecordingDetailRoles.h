/*
 * Stands in for a detail window so that a test can check which calls the code under test makes and
 * in what order. Queries answer from public fields that the test sets beforehand, while calls that
 * act append lines to one journal. RowFollowers hands out two nested followers, a chart and a
 * grid, which write to the same journal through a reference to the owning object. What they do
 * depends on activeTab and on the row state kept in the owner, so a test switches tabs by setting
 * that field. The mutex guards the journal alone; the plain fields have no lock.
 */
#pragma once

#include "client/tasks/srcDetailWindowRoles.h"
#include "foundation/srcPrjDataTask.h"

#include <mutex>
#include <string>
#include <vector>

// A detail window for tests: every call is written to the journal as its name with its
// arguments; the answers are fields the test sets.
class RecordingDetailRoles : public TDetailWindowRoles {
public:
    // The detail window's tabs, as activeTab names them.
    static constexpr int tabLogs = 0;
    static constexpr int tabGantt = 1;
    static constexpr int tabFormula = 2;
    static constexpr int tabPermissions = 3;
    static constexpr int tabHistory = 4;

    uint8_t kind = dkProject;
    // A plain flag, not a count: after two DisablePanels calls one EnablePanels clears it.
    bool busy = false;
    int activeTab = tabLogs;
    TfrmCtrl* ctrlForm = nullptr;
    QWidget* window = nullptr;
    int projectTabs = 1;
    std::vector<TTaskLogHead*> selectedLogs;
    // At 0 the chart follower reports that it is not following, even with the Gantt tab active.
    int ganttRows = 0;
    // The row last scrolled to. A request for the same row is dropped, so a test expecting a
    // scroll to row 4 must start from another value.
    int ganttTopRow = 0;
    bool formulaBuilt = false;
    // While this is above 0 the grid ignores new top rows. Nothing in this class changes it, so
    // the test has to.
    int formulaUpdates = 0;
    int formulaTopRow = 0;
    int formulaRowHeight = 18;
    uint8_t reloadResult = 0;
    bool saveTaskUsersResult = true;

    // Calls in order, e.g. "DisablePanels", "SelectTask 12", "GanttScrollToRow 4".
    std::vector<std::string> Journal() const {
        // The copy is made under the lock, so the caller can walk it while another thread adds
        // calls.
        std::lock_guard lock(mutex_);
        return journal_;
    }
    // Empties the journal only: busy, ganttTopRow and formulaTopRow keep what earlier calls left
    // in them.
    void ClearJournal() {
        std::lock_guard lock(mutex_);
        journal_.clear();
    }

    uint8_t Kind() const override { return kind; }
    bool Busy() const override { return busy; }
    void DisablePanels() override {
        busy = true;
        log("DisablePanels");
    }
    void EnablePanels() override {
        busy = false;
        log("EnablePanels");
    }
    void ContainersChanged(const std::vector<TTaskBase*>& changed) override {
        // Numbers follow in the order of the list: tasks 3 and 5 give "ContainersChanged 3 5", an
        // empty list the bare name. The entries must not be null.
        std::string line = "ContainersChanged";
        for (const TTaskBase* task : changed) {
            line += " " + std::to_string(task->No);
        }
        log(line);
    }
    void LogCountsChanged(const std::vector<TTaskBase*>& changed) override {
        std::string line = "LogCountsChanged";
        for (const TTaskBase* task : changed) {
            line += " " + std::to_string(task->No);
        }
        log(line);
    }
    void SelectTask(TTaskBase* task, TfrmProgress*) override {
        log("SelectTask " + (task ? std::to_string(task->No) : std::string("none")));
    }
    bool LogsShown() const override { return activeTab == tabLogs; }
    bool HistoryShown() const override { return activeTab == tabHistory; }
    void HideDropTargetCtrl() override { log("HideDropTargetCtrl"); }
    TfrmCtrl* GetCtrlForm() const override { return ctrlForm; }
    QWidget* Window() override { return window; }
    int ProjectTabCount() const override { return projectTabs; }
    std::vector<TTaskLogHead*> SelectedLogs() const override { return selectedLogs; }

    // The pointers lead to members of this object and are good only as long as it lives.
    std::vector<TTreeRowFollower*> RowFollowers() override { return { &gantt_, &formula_ }; }

    void ClearLogs() override { log("ClearLogs"); }
    uint8_t ReloadPage(TfrmProgress*) override {
        log("ReloadPage");
        return reloadResult;
    }
    void LoadHistory() override { log("LoadHistory"); }
    bool SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries, TStreamData&,
        TSockThread*) override {
        // Only the number of entries is journaled, so a test cannot see from this line which users
        // were sent.
        log("SaveTaskUsers " + std::to_string(prjNo) + " " + std::to_string(taskNo) + " "
            + std::to_string(entries.Count()));
        return saveTaskUsersResult;
    }

private:
    // The Gantt tab's chart: a row for each container, the container's chart row its row.
    class Gantt : public TTreeRowFollower {
    public:
        explicit Gantt(RecordingDetailRoles& roles)
            : roles_(roles) { }
        bool Following() const override {
            return roles_.activeTab == tabGantt && roles_.ganttRows > 0;
        }
        void FollowTopRow(const TTaskBase* task, int) override {
            // ChartRow carries the row number itself in a pointer, not an address to follow. A
            // null task or a null ChartRow gives -1 and leaves the chart alone.
            const int row = task && task->ChartRow
                ? static_cast<int>(reinterpret_cast<intptr_t>(task->ChartRow))
                : -1;
            if (row < 0 || row == roles_.ganttTopRow) {
                return;
            }
            // The off and on lines frame the scroll, so a test can see that feedback is off while
            // the chart moves.
            roles_.log("SetGanttScrollFeedback off");
            roles_.ganttTopRow = row;
            roles_.log("GanttScrollToRow " + std::to_string(row));
            roles_.log("SetGanttScrollFeedback on");
        }
        void FollowExpand(
            const TTaskBase* task, bool expand, int, const std::vector<bool>&) override {
            if (task) {
                roles_.log(std::string(expand ? "GanttExpandRow " : "GanttCollapseRow ")
                    + std::to_string(task->No));
            }
        }
        // The real tabs stand their rows anew; the journal keeps the named steps.
        void FollowRows() override { }
        void SavePending() override { roles_.log("GanttSavePending"); }
        void Refill() override {
            if (roles_.activeTab == tabGantt) {
                roles_.log("GanttActivate");
            }
        }
        void RowsChanged() override {
            if (roles_.activeTab == tabGantt) {
                roles_.log("GanttRebuild");
            }
        }
        // New values rebuild the chart just as new rows do; the grid below rebuilds for values
        // only.
        void RowValuesChanged() override { RowsChanged(); }
        void TreeClearing() override { roles_.log("GanttClearChart"); }
        void TreeCleared() override { roles_.log("GanttClear"); }

    private:
        RecordingDetailRoles& roles_;
    };
    // The formula tab's grid: a row for each row of the tree.
    class Formula : public TTreeRowFollower {
    public:
        explicit Formula(RecordingDetailRoles& roles)
            : roles_(roles) { }
        bool Following() const override {
            return roles_.activeTab == tabFormula && roles_.formulaBuilt;
        }
        void FollowTopRow(const TTaskBase*, int row) override {
            // The grid takes the tree's row number as its own and needs no task.
            if (roles_.formulaUpdates > 0 || row < 0 || row == roles_.formulaTopRow) {
                return;
            }
            roles_.log("FormulaHideCellEditor");
            roles_.formulaTopRow = row;
            roles_.log("FormulaSetTopRow " + std::to_string(row));
        }
        void FollowExpand(
            const TTaskBase*, bool, int row, const std::vector<bool>& shown) override {
            // The flags belong to the rows below the given one, hence the increment before use:
            // row 4 with { true, false } and the default height writes "5 18" and then "6 0".
            for (const bool visible : shown) {
                roles_.log("FormulaSetRowHeight " + std::to_string(++row) + " "
                    + std::to_string(visible ? roles_.formulaRowHeight : 0));
            }
        }
        void FollowRows() override { }
        void SavePending() override { }
        void Refill() override {
            if (roles_.activeTab == tabFormula) {
                roles_.log("FormulaActivate");
            }
        }
        void RowsChanged() override { }
        void RowValuesChanged() override {
            if (Following()) {
                roles_.log("FormulaRebuild");
            }
        }
        void TreeClearing() override { roles_.log("FormulaReset"); }
        void TreeCleared() override { }

    private:
        RecordingDetailRoles& roles_;
    };

    // Takes the lock itself, and std::mutex is not recursive, so it must not be called with mutex_
    // held.
    void log(std::string call) {
        std::lock_guard lock(mutex_);
        journal_.push_back(std::move(call));
    }

    // Mutable so that the const Journal can lock it. It also keeps the class from being copied,
    // which would leave the followers referring to the source object.
    mutable std::mutex mutex_;
    std::vector<std::string> journal_;
    Gantt gantt_ { *this };
    Formula formula_ { *this };
};
