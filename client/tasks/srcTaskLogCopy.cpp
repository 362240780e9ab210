// Copies of logs and containers pasted as logs: the part of the drag state that leaves the
// sources where they are, or makes one log of each container.

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "client/tasks/srcTaskLogDragRules.h"
#include "foundation/CmdPacket.h"
#include "foundation/TaskRights.h"
#include "foundation/srcClientSock.h"

#include <cstdio>

namespace {

constexpr uint16_t SubPrjCopyTaskLog = 55;
constexpr uint16_t SubPrjPasteTaskAsLog = 56;
const char* const FailCopyLogs = "Fail \"Copy Container Logs\"";
const char* const CannotPaste = "Cannot paste";

} // namespace

// CollectClipboardLogs comes first because it also sets TargetTask, SourceTask, Project and the
// source detail, and CopyLogsTo does nothing without the two containers and the detail. The
// clipboard stays filled, so the same logs can be pasted again.
void TTaskLogDragProc::PasteCopiedLogs(TTaskLogHead* item, char direction) {
    std::vector<std::unique_ptr<TTaskLogHead>> logs;
    if (!CollectClipboardLogs(logs)) {
        return;
    }
    takeLogs(std::move(logs));
    CopyLogsTo(item, direction);
    releaseLogs();
}

// Runs before the worker starts, so a refusal can go straight to a message box. CanMoveLog, which
// runs inside a step, has to use SyncMessageBox.
bool TTaskLogDragProc::CanCopyLog(
    const TTaskBase& source, const TTaskBase& target, const TTaskLogHead& log) {
    const std::string refusal = LogCopyRefusal(source, target, log, OwnerWindow->LoginUserNo());
    if (!refusal.empty()) {
        errorBox(refusal);
    }
    return refusal.empty();
}

// Copies the entries of List to TargetTask. All checks are done here, before the server is
// contacted, and the step then works on snapshots. Every way out past the first check leaves List
// empty.
void TTaskLogDragProc::CopyLogsTo(TTaskLogHead* item, char direction) {
    if (!SourceDetail() || !TargetTask || !SourceTask) {
        return;
    }
    DropTargetLog = item;
    Direction = direction;
    const std::vector<TTaskLogHead*> logs = listedLogs();
    // DropLogsOnTree fills List back to front: a selection of A, B, C is listed as C, B, A, and
    // this reverse walk checks A first.
    for (auto it = logs.rbegin(); it != logs.rend(); ++it) {
        // One log the user may not copy stops the whole copy.
        if (!CanCopyLog(*SourceTask, *TargetTask, **it)) {
            List.clear();
            return;
        }
    }
    if (List.empty()) {
        return;
    }
    snapshotLogs();
    run(Project->SvrInfo, "Copy Container Logs...", &TTaskLogDragProc::SendCopyLogs);
    releaseLogs();
    reloadOwnerPage();
}

// The failed result is set first, so that each early return counts as a failure and only counts
// read from a reply turn it into done.
void TTaskLogDragProc::SendCopyLogs(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!TargetTask || !SourceTask) {
        return;
    }
    const bool attach
        = HasRight(SourceTask->GetRights(), trAD) && HasRight(TargetTask->GetRights(), trAD);
    const bool manifest = DropTargetLog && DropTargetLog->Manifest;
    std::vector<const TTaskLogHead*> sources;
    // Turned round like the checks in CopyLogsTo, so C, B, A in List goes out as A, B, C. The
    // pointers lead to the snapshots, which live until releaseLogs after the run.
    for (void* entry : std::vector<void*>(List.rbegin(), List.rend())) {
        sources.push_back(static_cast<const TTaskLogHead*>(entry));
    }
    const std::vector<TTaskLogHead> heads = CopiedLogHeads(sources, manifest, userId_, userNo_);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjCopyTaskLog);
    request.GetParams().Clear();
    WriteCopyLogsRequest(request.GetParams(), transfer(), SourceTask->No, attach, sources, heads);
    TCmdPacket& reply = *thread->GetReplyPacket();
    const std::string projects = projectsDetail();
    if (!WorkerExchange(
            thread, { "SUB_PRJ_COPY_TASK_LOG", projects, "Copy Task Log" + projects, FailCopyLogs })
        || thread->Terminated()) {
        // Failed, or cancelled: the user knows.
    } else if (const auto counts = ReadLogCounts(reply.GetParams(), false)) {
        thread->SyncMethod([this, counts] { applyCounts(*counts); });
        TTransThread::SetResult(thread, TTransThread::resDone);
    } else {
        ReportReplyFailure(thread, -1, "Copy Task Log" + projects, FailCopyLogs);
    }
    thread->Disconnect();
}

// Containers as logs ---------------------------------------------------------------------

bool TTaskLogDragProc::CanPasteContainersAsLogs() {
    SourceWindow = TaskClipBoard ? TaskClipBoard->SourceWindow.data() : nullptr;
    TTaskInfo* current = currentTask();
    if (!current) {
        return false;
    }
    TargetTask = current;
    // A container can't become a log of itself, so a target that is on the clipboard is refused,
    // whatever else is there with it.
    if (TaskClipBoard && TaskClipBoard->Contains(TargetTask->GetPrjNo(), TargetTask->No)) {
        errorBox("Cannot paste\r\nthe source and destination are same");
        return false;
    }
    if (!HasRight(TargetTask->GetRights(), trIR)) {
        errorBox("Cannot paste\r\nYou don't have write permission\r\nTask : " + TargetTask->Name);
        return false;
    }
    return true;
}

// Rebuilds the containers from their clipboard records into objects the caller owns. False when
// the clipboard holds logs or when no item has a record. Project becomes the source project, whose
// server the paste then connects to.
bool TTaskLogDragProc::CollectClipboardContainers(std::vector<std::unique_ptr<TTaskInfo>>& list) {
    list.clear();
    if (!TaskClipBoard || TaskClipBoard->HoldsLogs()) {
        return false;
    }
    TTaskClipBoard& clip = *TaskClipBoard;
    SourceWindow = clip.SourceWindow.data();
    Project->Assign(clip.Project);
    clip.Lock();
    for (TTaskClipItem* item = clip.First(); item; item = item->NextItemInOrder()) {
        if (!item->Record) {
            continue;
        }
        auto task = std::make_unique<TTaskInfo>();
        // Rewound before the read to start at the beginning, and afterwards so that the next paste
        // finds the whole record. The permissions follow the container in the stream, so the two
        // reads can't be swapped.
        item->Record->Rewind();
        task->ReadFromStream(*item->Record);
        task->Permissions.ReadFromStream(*item->Record);
        item->Record->Rewind();
        list.push_back(std::move(task));
    }
    clip.Unlock();
    return !list.empty();
}

// List holds containers here, not logs, so listedLogs and snapshotLogs, which cast its entries to
// TTaskLogHead, must not be used. The drop target is therefore copied by hand. The local vector
// owns the containers, and List is emptied before it goes.
void TTaskLogDragProc::PasteContainersAsLogs(TTaskLogHead* item, char direction) {
    DropTargetLog = nullptr;
    Direction = 'U';
    // A manifest log gives no position.
    if (item && !item->Manifest) {
        DropTargetLog = item;
        Direction = direction;
    }
    std::vector<std::unique_ptr<TTaskInfo>> containers;
    if (CollectClipboardContainers(containers)) {
        List.clear();
        for (const auto& c : containers) {
            List.push_back(c.get());
        }
        pasteCut_ = TaskClipBoard->Kind == TTaskClipBoard::ckContainersCut;
        if (DropTargetLog) {
            ownedDropTarget_ = std::make_unique<TTaskLogHead>(*DropTargetLog);
            DropTargetLog = ownedDropTarget_.get();
        }
        run(Project->SvrInfo, "Paste", &TTaskLogDragProc::SendPasteContainersAsLogs);
        List.clear();
        if (DropTargetLog == ownedDropTarget_.get()) {
            DropTargetLog = nullptr;
        }
        ownedDropTarget_.reset();
    }
    reloadOwnerPage();
}

void TTaskLogDragProc::SendPasteContainersAsLogs(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!TargetTask) {
        return;
    }
    std::vector<const TTaskInfoData*> containers;
    for (void* entry : List) {
        // The entries were stored as TTaskInfo pointers, so the void pointer must go back to that
        // type before it converts to the base class.
        containers.push_back(static_cast<const TTaskInfo*>(entry));
    }
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjPasteTaskAsLog);
    request.GetParams().Clear();
    WritePasteContainersRequest(request.GetParams(), transfer(), pasteCut_, containers);
    TCmdPacket& reply = *thread->GetReplyPacket();
    const std::string projects = projectsDetail();
    TRequestTexts texts { "SUB_PRJ_PASTE_TASK_AS_LOG", projects, "Paste task as log" + projects,
        CannotPaste };
    // Lets a reply with this status through as a success of the exchange, so that the code below
    // can name the container that stayed.
    texts.Accepted = { -42 };
    if (WorkerExchange(thread, texts)) {
        TStreamData& params = reply.GetParams();
        if (reply.Status == -42) {
            // The logs were made; one cut container has children and stays.
            const int32_t skipped = params.ReadIntegerByName("SKIP_TASK");
            // Finds the name for the number the server gave; a number that isn't in the list shows
            // no message. The result still depends only on the counts read below.
            for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
                if ((*it)->No == skipped) {
                    SyncMessageBox("Cannot finish cutting Container\r\n\"" + (*it)->Name
                            + "\" Container has children.",
                        CaptionError, MB_ICONSTOP, thread);
                    break;
                }
            }
        }
        if (const auto counts = ReadLogCounts(params, false)) {
            thread->SyncMethod([this, counts] { applyCounts(*counts); });
            TTransThread::SetResult(thread, TTransThread::resDone);
        } else if (!thread->Terminated()) {
            ReportReplyFailure(thread, -1, "Paste task as log" + projects, CannotPaste);
        }
    }
    thread->Disconnect();
}

void TTaskLogDragProc::PasteCopiedContainersAsLogs(TTaskLogHead* item, char direction) {
    if (CanPasteContainersAsLogs()) {
        PasteContainersAsLogs(item, direction);
    }
}

void TTaskLogDragProc::PasteCutContainersAsLogs(TTaskLogHead* item, char direction) {
    if (!CanPasteContainersAsLogs()) {
        return;
    }
    PasteContainersAsLogs(item, direction);
    TaskClipBoard->Clear();
    // Uses the member that CanPasteContainersAsLogs filled, not the clipboard, which has just been
    // cleared. It is null when the source window is unknown.
    if (SourceWindow) {
        SourceWindow->Reload();
    }
}
