#pragma once

#include "client/detail/srcDetailTabs.h"
#include "client/detail/srcGanttRules.h"
#include "client/session/srcSyncProcs.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;
class QProgressBar;
class QRect;
class TGantData;
class TTaskBase;
class TfrGantt;
namespace plat {
class GanttRow;
class GanttTimeItem;
class ImageList;
} // namespace plat

// The left form's tree as the Gantt chart mirrors it. Nodes are the tree's own handles.
class TGanttTree {
public:
    virtual ~TGanttTree() = default;
    // Every node, in pre-order.
    virtual std::vector<void*> Nodes() const = 0;
    virtual int Level(void* node) const = 0;
    virtual bool Expanded(void* node) const = 0;
    virtual bool Selected(void* node) const = 0;
    virtual bool Focused(void* node) const = 0;
    // The record the node's row links to; a container record, or none for a team row.
    virtual TGantData* Record(void* node) const = 0;
    virtual TTaskBase* Task(void* node) const = 0;
    // 0 container, 1 team, 2 team member.
    virtual int RowKind(void*) const { return 0; }
    virtual TTaskBase* GetSelectedTask() = 0;
    // Toggles the node as a Ctrl-click does.
    virtual void SelectTaskNode(void* node) = 0;
    virtual void SyncGanttScroll() = 0;
    virtual void SetTopNode(void* node) = 0;
    virtual void Repaint() = 0;
    // The height of the tree's rows, so that chart rows stand beside them; 0 unknown.
    virtual int RowHeight() const { return 0; }
};

struct TGanttOptions {
    bool Name = true;
    bool Color = true;
    bool Today = true;
    bool Save = true;
    int32_t SaveTime = 5;
};

// The window the Gantt tab sits in, as its controller sees it.
class TGanttHost {
public:
    virtual ~TGanttHost() = default;
    // None while the window has no left form.
    virtual TGanttTree* GanttTree() = 0;
    virtual bool IsGanttTabActive() const = 0;
    virtual bool IsWindowShown() const = 0;
    virtual bool IsCoordination() const = 0;
    virtual void DisablePanels() = 0;
    virtual void EnablePanels() = 0;
    virtual void ShowProgressBar(bool show) = 0;
    virtual QProgressBar* ProgressBar() = 0;
    // The signed-in user may change the container; by default from the session.
    virtual bool CanModify(const TTaskBase& task) const;
    // By default the client settings.
    virtual TGanttOptions Options() const;
};

// One container's values as a save sends them.
struct TGanttSaveEntry {
    int32_t PrjNo = 0;
    int32_t TaskNo = 0;
    TDateTime Start = 0;
    TDateTime End = 0;
    bool UseWorkingDays = false;
    uint16_t WorkingDays = 0;
    bool UseActual = false;
    TDateTime ActualEnd = 0;
    uint16_t ActualDays = 0;
    uint8_t Type = 0;
};
// The (8,18) parameters: "CNT" and each run of one container once.
void WriteGanttSaveParams(const std::vector<TGanttSaveEntry>& entries, TStreamData& params);

// Carries the saved entries to AfterSave on the GUI thread.
class TAfterSaveGantProc : public TSyncProc {
public:
    std::vector<TGanttSaveEntry> Saved;
};

// The logic of the Gantt tab: mirrors the left form's tree into the chart, paints bars,
// labels and bands, applies edits to the containers' edited copies and saves them.
class TGanttProcess : public QObject, public TGanttTab {
    Q_OBJECT
public:
    TGanttProcess(TGanttHost& host, TfrGantt& frame);
    ~TGanttProcess() override;

    void Rebuild() override;
    void Activate() override;
    void Clear() override;
    void ClearChart() override;
    void ApplyOptions(bool refresh) override;
    // Rescale: the next rebuild sets the range from the dates again.
    void ClearRangeKept() override { rangeKept_ = false; }
    bool RangeKept() const { return rangeKept_; }

    void SelectionChanged(plat::GanttTimeItem& item);
    void ShowValues(TTaskBase* task);
    void ClearEditPanel();
    TTaskBase* CurrentTask() const { return current_; }

    void DrawBackground(QPainter& painter, const QRect& area);
    void DrawTimeItem(QPainter& painter, plat::GanttTimeItem& item, const QRect& rect);
    void DrawRowCell(QPainter& painter, plat::GanttRow& row, const QRect& rect);
    void UpdateHint(plat::GanttTimeItem* item);
    void SyncTreeScroll();

    bool HasChanges() const;
    void SetChanged(bool changed);
    bool IsBusy() const { return busy_ > 0; }
    void Lock() { ++busy_; }
    void Unlock() {
        if (busy_ > 0) {
            --busy_;
        }
    }

    // Editing.
    void ToggleEditMode() override;
    void ToggleSnapMode() override;
    bool EditMode() const { return editMode_; }
    bool SnapMode() const { return snapMode_; }
    void ApplyEditValues(int change);
    void ItemChanged(plat::GanttTimeItem& item);
    bool CanEditItem(const plat::GanttTimeItem& item) const;
    void CopyToTwins(TTaskBase& task);
    void LineUp(bool forward) override;

    // Saving.
    void SavePending() override;
    void AutoSaveTick() override;
    bool AutoSaveRunning() const { return autoSaveRunning_; }
    void AfterSave(const std::vector<TGanttSaveEntry>& saved);
    // The changed containers in tree order, twins of the coordination view next to each
    // other; count is the number of distinct containers.
    std::vector<TGanttSaveEntry> CollectChanged(int& count) const;

    // The chart rows as the task tree addresses them: shown rows, top first.
    int RowCount() const override;
    int RowOf(const TTaskBase& task) const override;
    int TopRow() const override;
    void ScrollToRow(int row) override;
    void ExpandRow(const TTaskBase& task, bool expand) override;
    void SetScrollFeedback(bool on) override { scrollFeedback_ = on; }
    bool ChartHasFocus() const override;
    void RepaintChart() override;
    double ChartStart() const override;
    double ChartStop() const override;
    void SetChartRange(double start, double stop) override;

    TfrGantt& Frame() { return frame_; }

private:
    struct AutoSaveRun;

    void bindControls();
    void showModes();
    void addRows(TGanttTree& tree);
    TGanttPanelValues readPanel() const;
    void setPanelEnabled(bool editable, uint8_t type);
    void drawLabel(
        QPainter& painter, const TTaskBase& task, const QRect& row, int barLeft, int barRight);
    void endAutoSave();
    using TAfterSave = std::function<void(const std::vector<TGanttSaveEntry>& saved)>;
    // The worker of both ways of saving; it reaches the controller only through afterSave,
    // on the GUI thread.
    static void SaveWorker(TSockThread* thread, const std::vector<TGanttSaveEntry>& entries,
        const std::shared_ptr<AutoSaveRun>& run, const TAfterSave& afterSave);
    void AutoSaveDone(const std::shared_ptr<AutoSaveRun>& run);
    // Empty for a container without a row.
    const std::vector<void*>& twinsOf(const TTaskBase& task) const;
    void copyToTwins(TTaskBase& task, const std::vector<void*>& twins);
    static int64_t taskKey(int32_t prjNo, int32_t taskNo);
    // Through the maps of the last build only: a record's own links may be left from an
    // earlier one.
    plat::GanttRow* rowOf(const TGantData* record) const;
    plat::GanttTimeItem* itemOf(const TGantData* record) const;
    // The row of the index-th node in pre-order: while the tree is as it was built, the
    // chart's row at the same index (asBuilt set), else through the map.
    plat::GanttRow* rowAt(
        size_t index, void* node, const TGantData* record, bool* asBuilt = nullptr) const;

    TGanttHost& host_;
    TfrGantt& frame_;
    bool editMode_ = false;
    bool snapMode_ = false;
    int busy_ = 0;
    bool rangeKept_ = false;
    bool scrollFeedback_ = true;
    TTaskBase* current_ = nullptr;
    bool autoSaveRunning_ = false;
    int autoSaveSeconds_ = 0;
    std::shared_ptr<AutoSaveRun> autoSave_;
    // Rows of each (project, container), in tree order: the coordination view's twins.
    std::unordered_map<int64_t, std::vector<void*>> rowsByTask_;
    // For each chart row of the last build, its container's rows when there is more than one:
    // a line-up of many bars reaches the few twins without a look-up per bar.
    std::vector<const std::vector<void*>*> twinsOfRow_;
    std::unordered_map<const TGantData*, plat::GanttRow*> rowOfRecord_;
    std::unique_ptr<plat::ImageList> ownImages_;
    std::unique_ptr<plat::ImageList> overlays_;
};
