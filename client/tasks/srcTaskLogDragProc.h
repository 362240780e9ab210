#pragma once

#include "foundation/srcPrjData.h"

#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAbstractItemView;
class QAction;
class QMenu;
class QObject;
class QWidget;
class TDetailWindowRoles;
class TSockThread;
class TTaskBase;
class TTaskInfo;
struct TLogCounts;
struct TLogTransfer;
class TTaskLogHead;
class TTaskTreeView;
class TfrmCtrl;

// The drag state of one task-tree window and what it carries: logs dropped from a detail
// window's log list onto the displayed tree, the log list's cut, copy, paste and reorder,
// containers pasted into a log list as logs. The container drag borrows the state too.
// GUI thread, but for the worker steps, which read only the state composed before the run.
class TTaskLogDragProc {
public:
    enum TCreateMode { cmMove, cmCopy };

    explicit TTaskLogDragProc(TfrmCtrl* owner);
    ~TTaskLogDragProc();
    TTaskLogDragProc(const TTaskLogDragProc&) = delete;
    TTaskLogDragProc& operator=(const TTaskLogDragProc&) = delete;

    // Source, project record, drop-target log and list are cleared.
    void Reset();

    // The detail window whose log list the view is; none for any other view.
    static TDetailWindowRoles* DetailOfLogList(const QObject* view);

    // Moves of logs.
    void DropLogsOnTree(TTaskTreeView* target, QAbstractItemView* source, QPoint pos);
    bool MoveLogsTo(TTaskLogHead* item, char direction);
    // Whether the move went through; both log pages reload whatever the outcome.
    bool PerformLogMove();
    void SendMoveLogs(TSockThread* thread);
    bool CanMoveLog(TSockThread* thread, const TTaskBase& source, const TTaskLogHead& log,
        const TTaskBase& target);
    bool CreateContainerFromLogs(TCreateMode mode);

    // The log list's clipboard: kinds 2 cut and 3 copy.
    void CopyLogs(uint8_t kind);
    // Fresh headers of the clipboard's logs, depth first; false when there are none.
    bool CollectClipboardLogs(std::vector<std::unique_ptr<TTaskLogHead>>& list);
    // By the clipboard's kind; the item is the drop-target log (none: no position).
    void PasteLogs(TTaskLogHead* item, char direction);
    void PasteCutLogs(TTaskLogHead* item, char direction);
    void PasteCreateContainer();

    // Reorders within the container.
    bool CanReorderLogs(
        const std::string& rights, const TTaskLogHead& log, const TTaskLogHead* dropTarget);
    bool ReorderLogsWithin(TTaskLogHead* item, char direction);
    // The listed logs next to the drop-target log of the target container; whether every
    // reorder went through (the log page reloads either way).
    bool ReorderLogs(char direction);
    // Success only when every reorder went through.
    void SendReorderLogs(TSockThread* thread);
    bool SendReorderLog(const TTaskLogHead& log, TSockThread* thread);

    // Copies of logs.
    void PasteCopiedLogs(TTaskLogHead* item, char direction);
    void CopyLogsTo(TTaskLogHead* item, char direction);
    bool CanCopyLog(const TTaskBase& source, const TTaskBase& target, const TTaskLogHead& log);
    void SendCopyLogs(TSockThread* thread);

    // Containers pasted as logs.
    bool CanPasteContainersAsLogs();
    bool CollectClipboardContainers(std::vector<std::unique_ptr<TTaskInfo>>& list);
    void PasteContainersAsLogs(TTaskLogHead* item, char direction);
    void PasteCopiedContainersAsLogs(TTaskLogHead* item, char direction);
    void PasteCutContainersAsLogs(TTaskLogHead* item, char direction);
    void SendPasteContainersAsLogs(TSockThread* thread);

    // The log drop's menu of project windows.
    QMenu* popTaskLogDrop;
    QAction* piDropLogMoveLogs;
    QAction* piDropLogCreateTask;

    TfrmCtrl* const OwnerWindow;
    // 'U' up (the default), 'D' down or 'R' a reply, next to the drop-target log.
    char Direction = 'U';
    // The project window of dragged containers; the clipboard's source window.
    QPointer<TfrmCtrl> SourceWindow;
    // The detail window of the logs; none when it went.
    TDetailWindowRoles* SourceDetail() const;
    void SetSourceDetail(TDetailWindowRoles* detail);
    std::unique_ptr<TPrjSvc> Project;
    // Tree containers, or team tasks of a coordination view.
    TTaskBase* TargetTask = nullptr;
    TTaskBase* SourceTask = nullptr;
    // Log headers, container records or the full-tree nodes of dragged containers; not owned.
    std::vector<void*> List;
    TTaskLogHead* DropTargetLog = nullptr;

private:
    std::vector<TTaskLogHead*> listedLogs() const;
    // The list holds these headers from here.
    void takeLogs(std::vector<std::unique_ptr<TTaskLogHead>> logs);
    // The list and the drop-target log become copies the state owns; released after the run.
    void snapshotLogs();
    void releaseLogs();
    TTaskInfo* currentTask() const;
    TLogTransfer transfer() const;
    // " #" + target project + ",#" + source project, as the failure lines name them.
    std::string projectsDetail() const;
    // A run on the server with the owning window's detail window's panels off meanwhile.
    uint8_t run(
        const TSvrInfo& server, const char* caption, void (TTaskLogDragProc::*step)(TSockThread*));
    void reloadOwnerPage();
    // The reply's counts into the target (and source) container, shown wherever they are.
    void applyCounts(const TLogCounts& counts);
    void errorBox(const std::string& text) const;

    TDetailWindowRoles* sourceDetail_ = nullptr;
    QPointer<QWidget> sourceDetailWindow_;
    bool guarded_ = false;
    std::vector<std::unique_ptr<TTaskLogHead>> ownedLogs_;
    std::unique_ptr<TTaskLogHead> ownedDropTarget_;
    // The signed-in user, taken before each run.
    int32_t userNo_ = 0;
    std::string userId_;
    // Set by the paste steps for the worker: the clipboard held cut containers.
    bool pasteCut_ = false;
};
