#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class TMessengerTree;
class TfrmCtrl;
class TfrmProgress;
class TPrjUsersList;
class TSockThread;
class TStreamData;
class TTaskBase;
class TTaskInfo;
class TTaskLogHead;

// The detail window as the task-tree windows see it: the parts of the window and of its
// Logs, Gantt, Formula and History tabs that they drive. The detail window implements it;
// the task tree never reaches further into it. GUI thread, except SaveTaskUsers.
class TDetailWindowParts {
public:
    virtual ~TDetailWindowParts() = default;

    // Window kinds, fixed at creation.
    static constexpr uint8_t dkCoordination = 0;
    static constexpr uint8_t dkSearch = 1;
    static constexpr uint8_t dkProject = 2;
    // Body tabs.
    static constexpr int tabLogs = 0;
    static constexpr int tabGantt = 1;
    static constexpr int tabFormula = 2;
    static constexpr int tabPermissions = 3;
    static constexpr int tabHistory = 4;
    static constexpr int tabRepository = 5;

    virtual uint8_t Kind() const = 0;
    // While set, focus does not move.
    virtual bool Busy() const = 0;
    // Start and finish step of every request a task-tree window runs: both windows' tool
    // bars and bodies off (and busy), then on again.
    virtual void DisablePanels() = 0;
    virtual void EnablePanels() = 0;
    // The container became current (none: no container); the caption and the active tab
    // follow it.
    virtual void SelectTask(TTaskBase* task, TfrmProgress* progress) = 0;
    // The containers were changed on the server from this window: the caption follows the
    // current one, and the other windows that show them take the new values.
    virtual void ContainersChanged(const std::vector<TTaskBase*>& changed) = 0;
    // Logs moved or copied from this window changed the containers' log counts: the other
    // windows that show them take the counts, and nothing else of them.
    virtual void LogCountsChanged(const std::vector<TTaskBase*>& changed) = 0;
    virtual bool IsActiveTab(int tab) const = 0;
    // At the end of every drag of the displayed tree.
    virtual void HideDropTargetCtrl() = 0;
    virtual TfrmCtrl* GetCtrlForm() const = 0;
    // The window itself: the task-tree window docks to it and focuses it.
    virtual QWidget* Window() = 0;
    // Tabs of the opened-windows strip.
    virtual int ProjectTabCount() const = 0;
    // The log list's selected logs, in list order; the list keeps them.
    virtual std::vector<TTaskLogHead*> SelectedLogs() const = 0;
    // The log list's view, where logs are dragged from; none without one.
    virtual QWidget* LogList() const { return nullptr; }

    // Gantt tab.
    // Returns the sender unchanged; saves the chart's pending changes when the Gantt tab is
    // active, before every reload, filter change, move and paste.
    virtual void* GanttSavePending(void* sender) = 0;
    virtual void GanttActivate() = 0;
    virtual void GanttClear() = 0;
    virtual void GanttClearChart() = 0;
    virtual void GanttRebuild() = 0;
    virtual int GanttRowCount() const = 0;
    // The chart row of the container, -1 when it has none.
    virtual int GanttRowOf(const TTaskBase& task) const = 0;
    virtual int GanttTopRow() const = 0;
    virtual void GanttScrollToRow(int row) = 0;
    virtual void GanttExpandRow(const TTaskBase& task, bool expand) = 0;
    // Off while the task tree drives the chart, so the chart does not drive the tree back.
    virtual void SetGanttScrollFeedback(bool on) = 0;

    // Formula tab.
    virtual void FormulaActivate() = 0;
    virtual void FormulaHideCellEditor() = 0;
    virtual bool FormulaIsUpdating() const = 0;
    virtual void FormulaBeginUpdate() = 0;
    // Never lowers the counter below 0.
    virtual void FormulaEndUpdate() = 0;
    virtual bool FormulaBuilt() const = 0;
    virtual int FormulaTopRow() const = 0;
    virtual void FormulaSetTopRow(int row) = 0;
    virtual void FormulaSetRowHeight(int row, int height) = 0;
    virtual int FormulaRowHeight(int row) const = 0;
    virtual int FormulaDefaultRowHeight() const = 0;
    virtual void FormulaRebuild() = 0;
    virtual void FormulaReset() = 0;

    // Logs and History tabs.
    virtual void ClearLogs() = 0;
    // The result byte of the page load.
    virtual uint8_t ReloadPage(TfrmProgress* progress) = 0;
    virtual void LoadHistory() = 0;
    // The organisation's people, as the main window shows them; none without a session.
    virtual TMessengerTree* UserTree() const { return nullptr; }

    // Worker step on the caller's connected worker: (8,11) with the container's entries;
    // true on status 1. Reports its own failures; neither connects nor disconnects.
    virtual bool SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries,
        TStreamData& scratch, TSockThread* thread)
        = 0;
};

// The start and finish steps of a run that keeps the window's panels off meanwhile; they do
// nothing without a window.
inline std::function<void(TSockThread*)> PanelsOffStep(TDetailWindowParts* detail) {
    return [detail](TSockThread*) {
        if (detail) {
            detail->DisablePanels();
        }
    };
}
inline std::function<void(TSockThread*)> PanelsOnStep(TDetailWindowParts* detail) {
    return [detail](TSockThread*) {
        if (detail) {
            detail->EnablePanels();
        }
    };
}
