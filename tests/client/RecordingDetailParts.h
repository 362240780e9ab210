#pragma once

#include "client/tasks/srcDetailWindowParts.h"
#include "foundation/srcPrjDataTask.h"

#include <mutex>
#include <string>
#include <vector>

// A detail window for tests: every call is written to the journal as its name with its
// arguments; the answers are fields the test sets.
class RecordingDetailParts : public TDetailWindowParts {
public:
    uint8_t kind = dkProject;
    bool busy = false;
    int activeTab = tabLogs;
    TfrmCtrl* ctrlForm = nullptr;
    QWidget* window = nullptr;
    int projectTabs = 1;
    std::vector<TTaskLogHead*> selectedLogs;
    int ganttRows = 0;
    int ganttTopRow = 0;
    bool formulaBuilt = false;
    int formulaUpdates = 0;
    int formulaTopRow = 0;
    int formulaRowHeight = 18;
    uint8_t reloadResult = 0;
    bool saveTaskUsersResult = true;

    // Calls in order, e.g. "DisablePanels", "SelectTask 12", "GanttScrollToRow 4".
    std::vector<std::string> Journal() const {
        std::lock_guard lock(mutex_);
        return journal_;
    }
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
    bool IsActiveTab(int tab) const override { return tab == activeTab; }
    void HideDropTargetCtrl() override { log("HideDropTargetCtrl"); }
    TfrmCtrl* GetCtrlForm() const override { return ctrlForm; }
    QWidget* Window() override { return window; }
    int ProjectTabCount() const override { return projectTabs; }
    std::vector<TTaskLogHead*> SelectedLogs() const override { return selectedLogs; }

    void* GanttSavePending(void* sender) override {
        log("GanttSavePending");
        return sender;
    }
    void GanttActivate() override { log("GanttActivate"); }
    void GanttClear() override { log("GanttClear"); }
    void GanttClearChart() override { log("GanttClearChart"); }
    void GanttRebuild() override { log("GanttRebuild"); }
    int GanttRowCount() const override { return ganttRows; }
    int GanttRowOf(const TTaskBase& task) const override {
        return task.ChartRow ? static_cast<int>(reinterpret_cast<intptr_t>(task.ChartRow)) : -1;
    }
    int GanttTopRow() const override { return ganttTopRow; }
    void GanttScrollToRow(int row) override {
        ganttTopRow = row;
        log("GanttScrollToRow " + std::to_string(row));
    }
    void GanttExpandRow(const TTaskBase& task, bool expand) override {
        log(std::string(expand ? "GanttExpandRow " : "GanttCollapseRow ")
            + std::to_string(task.No));
    }
    void SetGanttScrollFeedback(bool on) override {
        log(std::string("SetGanttScrollFeedback ") + (on ? "on" : "off"));
    }

    void FormulaActivate() override { log("FormulaActivate"); }
    void FormulaHideCellEditor() override { log("FormulaHideCellEditor"); }
    bool FormulaIsUpdating() const override { return formulaUpdates > 0; }
    void FormulaBeginUpdate() override { ++formulaUpdates; }
    void FormulaEndUpdate() override {
        formulaUpdates = formulaUpdates > 0 ? formulaUpdates - 1 : 0;
    }
    bool FormulaBuilt() const override { return formulaBuilt; }
    int FormulaTopRow() const override { return formulaTopRow; }
    void FormulaSetTopRow(int row) override {
        formulaTopRow = row;
        log("FormulaSetTopRow " + std::to_string(row));
    }
    void FormulaSetRowHeight(int row, int height) override {
        log("FormulaSetRowHeight " + std::to_string(row) + " " + std::to_string(height));
    }
    int FormulaRowHeight(int) const override { return formulaRowHeight; }
    int FormulaDefaultRowHeight() const override { return formulaRowHeight; }
    void FormulaRebuild() override { log("FormulaRebuild"); }
    void FormulaReset() override { log("FormulaReset"); }

    void ClearLogs() override { log("ClearLogs"); }
    uint8_t ReloadPage(TfrmProgress*) override {
        log("ReloadPage");
        return reloadResult;
    }
    void LoadHistory() override { log("LoadHistory"); }
    bool SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries, TStreamData&,
        TSockThread*) override {
        log("SaveTaskUsers " + std::to_string(prjNo) + " " + std::to_string(taskNo) + " "
            + std::to_string(entries.Count()));
        return saveTaskUsersResult;
    }

private:
    void log(std::string call) {
        std::lock_guard lock(mutex_);
        journal_.push_back(std::move(call));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> journal_;
};
