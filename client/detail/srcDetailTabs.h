#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TTaskBase;
class TTaskLogHead;
class TfrmProgress;
class TfrmPrjDetail;
struct TDetailEnvironment;

// The tab controllers of a detail window as the window (and, through it, the task tree)
// drives them. Each controller is made by the window with the window itself and lives as
// long as it; a tab whose controller does not exist yet is shown empty and its handlers do
// nothing. GUI thread only.

// Sizes of the Logs tab's panes and list columns, as "Position.cfg" keeps them.
struct TLogsTabGeometry {
    int32_t ListHeight = 200; // the log list above the preview
    bool ListOpen = true; // the list/preview splitter is not collapsed
    int32_t AttachWidth = 230; // the attachment list beside the preview
    bool AttachOpen = true;
    std::array<int32_t, 7> ColumnWidths { 24, 30, 220, 120, 50, 70, 100 };
};

// The log shown in the preview: its number (-1 for none) and where it belongs.
struct TShownLog {
    int32_t LogNo = -1;
    int32_t MainPrjNo = -1;
    int32_t PrjNo = -1;
    int32_t TaskNo = -1;
    bool operator==(const TShownLog&) const = default;
};

// Logs tab (TTaskLogProcess).
class TLogsTab {
public:
    virtual ~TLogsTab() = default;
    // The tab was shown or the container changed: load its log list.
    virtual void ActivateLogsTab(TfrmProgress* progress) = 0;
    virtual void ClearLogs() = 0;
    // Reloads the current page; the request's result (0 done, 1 failed, 2 cancelled).
    virtual uint8_t ReloadPage(TfrmProgress* progress) = 0;
    // The log list's selected logs in list order; the list keeps them.
    virtual std::vector<TTaskLogHead*> SelectedLogs() const = 0;
    virtual TShownLog ShownLog() const = 0;
    // A log jump follows the container's selection: the first page load must not pick a log.
    virtual void SetLogTargetPending(bool pending) = 0;
    // Selects the log, loading the page that holds it; false when there is none.
    virtual bool GotoLog(int32_t logNo) = 0;
    // Find dialog over the preview (find options as the dialog gives them).
    virtual void FindInPreview(const std::string& text, int options) = 0;
    // The log list: drags from it may go over the opened-windows strip.
    virtual QWidget* LogList() const = 0;
    virtual void LoadGeometry(const TLogsTabGeometry& geometry) = 0;
    virtual TLogsTabGeometry SaveGeometry() const = 0;
};

// Gantt tab (TGanttProcess).
class TGanttTab {
public:
    virtual ~TGanttTab() = default;
    virtual void Activate() = 0;
    virtual void Rebuild() = 0;
    virtual void Clear() = 0;
    virtual void ClearChart() = 0;
    // Saves the edited bars; the window calls it before it leaves the tab or closes.
    virtual void SavePending() = 0;
    // Every second while the tab is shown.
    virtual void AutoSaveTick() = 0;
    virtual void ToggleEditMode() = 0;
    virtual void ToggleSnapMode() = 0;
    // Reloading without keeping the shown range ("Reload Gantt Chart & Rescale").
    virtual void ClearRangeKept() = 0;
    // Lines the Period bars up on their start (true) or end dates.
    virtual void LineUp(bool onStart) = 0;
    // The today line follows the options; refresh repaints at once.
    virtual void ApplyOptions(bool refresh) = 0;
    virtual bool ChartHasFocus() const = 0;
    virtual void RepaintChart() = 0;
    // The visible date range (day numbers); setting it refreshes the chart.
    virtual double ChartStart() const = 0;
    virtual double ChartStop() const = 0;
    virtual void SetChartRange(double start, double stop) = 0;
    // Rows in step with the task tree.
    virtual int RowCount() const = 0;
    virtual int RowOf(const TTaskBase& task) const = 0; // -1 for none
    virtual int TopRow() const = 0;
    virtual void ScrollToRow(int row) = 0;
    virtual void ExpandRow(const TTaskBase& task, bool expand) = 0;
    // Off while the task tree scrolls the chart, so the chart does not scroll the tree back.
    virtual void SetScrollFeedback(bool on) = 0;
};

// Formula tab (TFormulaProcess).
class TFormulaTab {
public:
    virtual ~TFormulaTab() = default;
    virtual void Activate() = 0;
    virtual void Rebuild() = 0;
    virtual void Reset() = 0;
    // The tree's rows were added, removed or reordered; values typed and not saved stay
    // with their containers.
    virtual void FollowRows() = 0;
    // Before the grid is rebuilt or cleared with values typed and not saved: the person saves
    // them, drops them, or keeps them (false: nothing may rebuild it now).
    virtual bool LetGoPending() = 0;
    // While Ctrl is held the summaries show the selected rows' results.
    virtual void SetShowSelected(bool show) = 0;
    virtual void HideCellEditor() = 0;
    virtual bool IsBuilt() const = 0;
    virtual bool IsUpdating() const = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0; // never below 0
    virtual int TopRow() const = 0;
    virtual void SetTopRow(int row) = 0;
    virtual int RowHeight(int row) const = 0;
    virtual void SetRowHeight(int row, int height) = 0;
    virtual int DefaultRowHeight() const = 0;
};

// History tab (TTaskHistoryProcess).
class THistoryTab {
public:
    virtual ~THistoryTab() = default;
    virtual void LoadHistory() = 0;
    // Find dialog over the history list (find options as the dialog gives them).
    virtual void FindText(const std::string& text, int options) = 0;
};

// Sizes the project window keeps for its Repository tab besides the file lists' columns.
struct TRepoTabGeometry {
    int32_t ServerTreeHeight = 247;
    std::array<int32_t, 5> QueueColumnWidths {};
    std::array<int32_t, 6> FileColumnWidths {}; // both file lists; 0 keeps the default
};

// Repository tab of a project window (TRepoProcess and its view side).
class TRepositoryTab {
public:
    virtual ~TRepositoryTab() = default;
    // The tab's page, made by the controller; the window takes it into its tabs and owns it
    // from then. The window shows tab 5 only with one.
    virtual QWidget* Page() = 0;
    virtual void RepositoryTabShown() = 0;
    // Every second while the tab is shown.
    virtual void DirChangeCheckTick() = 0;
    // While transfers run the window refuses to close.
    virtual bool IsTransferRunning() const = 0;
    // Ctrl held on the tab switches the transfer buttons to their "different files" kind.
    virtual void SetSmartTransferImages(bool ctrlHeld) = 0;
    // Goes to a repository address (the first part names the project); false when not found.
    virtual bool GotoAddress(const std::vector<std::string>& parts) = 0;
    virtual void ApplyLockChange(int32_t mainPrjNo, int32_t rootNo, bool locked) = 0;
    // The window closes: workers stopped, events detached, nothing started any more.
    virtual void Shutdown() = 0;
    // The file lists' column widths go with these.
    virtual void LoadGeometry(const TRepoTabGeometry& geometry) = 0;
    virtual TRepoTabGeometry SaveGeometry() const = 0;
};

// Makes a project window's Repository tab. The repository folder, above this one, has the
// maker; the composition root hands it to the detail windows' factory.
using TRepositoryTabFactory = std::function<std::unique_ptr<TRepositoryTab>(
    TfrmPrjDetail& window, const TDetailEnvironment& env)>;
