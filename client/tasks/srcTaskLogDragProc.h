#pragma once

#include "foundation/srcPrjData.h"

#include <QPointer>

#include <memory>
#include <vector>

class QWidget;
class TfrmCtrl;
class TTaskInfo;
class TTaskLogHead;

// The drag state of one task-tree window: what a drop of logs or containers, and the
// commands of the log list, act on. The log moves and the clipboard paste fill it.
class TTaskLogDragProc {
public:
    explicit TTaskLogDragProc(TfrmCtrl* owner);
    ~TTaskLogDragProc();
    TTaskLogDragProc(const TTaskLogDragProc&) = delete;
    TTaskLogDragProc& operator=(const TTaskLogDragProc&) = delete;

    // Source, project record, drop-target log and list are cleared.
    void Reset();

    TfrmCtrl* const OwnerWindow;
    // 'U' up (the default), 'D' down or 'R' a reply, next to the drop-target log.
    char Direction = 'U';
    // The detail window of the logs, or the project window of dragged containers.
    QPointer<QWidget> SourceWindow;
    std::unique_ptr<TPrjSvc> Project;
    TTaskInfo* TargetTask = nullptr;
    TTaskInfo* SourceTask = nullptr;
    // Log headers, or the full-tree nodes of dragged containers; not owned.
    std::vector<void*> List;
    TTaskLogHead* DropTargetLog = nullptr;
};
