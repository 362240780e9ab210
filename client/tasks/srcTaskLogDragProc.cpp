/*
 * Moves and reorders container logs, started by a drop on the tree or a paste, and puts logs on
 * the clipboard. An entry point fills a shared drag state: source detail, both containers, source
 * project, drop position and List. After that snapshotLogs swaps the live logs for copies, run
 * takes a Send step to the worker, and releaseLogs frees the copies before pages reload. The steps
 * read the same state, so nothing else may change it until run returns.
 */
#include "client/tasks/srcTaskLogDragProc.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskLogDragRules.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataLog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

namespace {

constexpr uint16_t SubPrjReorderLog = 13;
constexpr uint16_t SubPrjMovTaskLog = 17;
const char* const CannotMoveLogs = "Cannot move Container Logs.";
const char* const FailMoveLogs = "Fail \"Move Container Logs\"";

} // namespace

// Both actions work on the state that DropLogsOnTree left behind. The menu is the context of the
// connections, so they end when it is destroyed.
TTaskLogDragProc::TTaskLogDragProc(TfrmCtrl* owner)
    : OwnerWindow(owner)
    , Project(std::make_unique<TPrjSvc>()) {
    popTaskLogDrop = new QMenu(owner);
    piDropLogMoveLogs = popTaskLogDrop->addAction(QStringLiteral("Move Logs"));
    piDropLogCreateTask = popTaskLogDrop->addAction(QStringLiteral("Create Container From Log"));
    QObject::connect(piDropLogMoveLogs, &QAction::triggered, popTaskLogDrop,
        [this] { MoveLogsTo(nullptr, 'U'); });
    QObject::connect(piDropLogCreateTask, &QAction::triggered, popTaskLogDrop,
        [this] { CreateContainerFromLogs(cmMove); });
    Reset();
}

TTaskLogDragProc::~TTaskLogDragProc() {
    Reset();
}

// List only borrows its entries, so clearing it frees no log; the copies in ownedLogs_ go in
// releaseLogs. SourceTask and TargetTask keep their values, and DropLogsOnTree sets both itself
// afterwards.
void TTaskLogDragProc::Reset() {
    SourceWindow = nullptr;
    SetSourceDetail(nullptr);
    Project->Clear();
    DropTargetLog = nullptr;
    List.clear();
}

// The guard tells apart two cases without a window pointer: a detail that never had a widget,
// returned as set, and one whose widget has been destroyed, given as null. Ask again after a run
// instead of trusting a pointer from before it.
TDetailWindowRoles* TTaskLogDragProc::SourceDetail() const {
    // A detail window with a widget is gone when its widget is.
    return guarded_ && !sourceDetailWindow_ ? nullptr : sourceDetail_;
}

void TTaskLogDragProc::SetSourceDetail(TDetailWindowRoles* detail) {
    sourceDetail_ = detail;
    QWidget* window = detail ? detail->Window() : nullptr;
    sourceDetailWindow_ = window;
    guarded_ = window != nullptr;
}

// Climbs to the nearest enclosing detail window and accepts only its log list itself. Another view
// in that window gives null, and so does the list's own viewport.
TDetailWindowRoles* TTaskLogDragProc::DetailOfLogList(const QObject* view) {
    const auto* widget = qobject_cast<const QWidget*>(view);
    if (!widget) {
        return nullptr;
    }
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* detail = dynamic_cast<TDetailWindowRoles*>(w)) {
            return detail->LogList() == widget ? detail : nullptr;
        }
    }
    return nullptr;
}

// Valid only while List holds logs; PasteContainersAsLogs fills it with containers, for which this
// cast would be wrong.
std::vector<TTaskLogHead*> TTaskLogDragProc::listedLogs() const {
    std::vector<TTaskLogHead*> logs;
    for (void* entry : List) {
        logs.push_back(static_cast<TTaskLogHead*>(entry));
    }
    return logs;
}

// Moving the unique pointers leaves the logs at their addresses, so List can point at them. It
// must be refilled here, because the assignment frees earlier owned logs that it may still point
// to.
void TTaskLogDragProc::takeLogs(std::vector<std::unique_ptr<TTaskLogHead>> logs) {
    ownedLogs_ = std::move(logs);
    List.clear();
    for (const auto& log : ownedLogs_) {
        List.push_back(log.get());
    }
}

// All copies are complete before takeLogs runs, since after a paste List points into ownedLogs_,
// which takeLogs replaces. The order is kept. Pair it with releaseLogs after the run.
void TTaskLogDragProc::snapshotLogs() {
    // The log list may reload while the worker runs: it works on copies.
    std::vector<std::unique_ptr<TTaskLogHead>> copies;
    for (TTaskLogHead* log : listedLogs()) {
        copies.push_back(std::make_unique<TTaskLogHead>(*log));
    }
    if (DropTargetLog) {
        ownedDropTarget_ = std::make_unique<TTaskLogHead>(*DropTargetLog);
        DropTargetLog = ownedDropTarget_.get();
    }
    takeLogs(std::move(copies));
}

// Can be called twice, as in a paste whose inner transfer has released already; the second call
// finds nothing to free. A drop target that isn't the owned copy stays in place.
void TTaskLogDragProc::releaseLogs() {
    List.clear();
    ownedLogs_.clear();
    if (DropTargetLog == ownedDropTarget_.get()) {
        DropTargetLog = nullptr;
    }
    ownedDropTarget_.reset();
}

// The user's number and ID are stored first, so that a step needn't ask the window for them.
// Callers free the snapshots right after this returns, so the step must be over by then.
uint8_t TTaskLogDragProc::run(
    const TSvrInfo& server, const char* caption, void (TTaskLogDragProc::*step)(TSockThread*)) {
    TDetailWindowRoles* detail = OwnerWindow->Detail();
    userNo_ = OwnerWindow->LoginUserNo();
    userId_ = OwnerWindow->LoginUserID();
    return RunTransferOnServer(
        nullptr, server, caption, [this, step](TSockThread* thread) { (this->*step)(thread); },
        [detail](TSockThread*) {
            if (detail) {
                detail->DisablePanels();
            }
        },
        [detail](TSockThread*) {
            if (detail) {
                detail->EnablePanels();
            }
        },
        nullptr);
}

void TTaskLogDragProc::reloadOwnerPage() {
    if (TDetailWindowRoles* detail = OwnerWindow->Detail()) {
        detail->ReloadPage(nullptr);
    }
}

void TTaskLogDragProc::applyCounts(const TLogCounts& counts) {
    counts.ApplyTo(*TargetTask, SourceTask);
    // Every view of the two containers, this window's other rows of them too, shows the
    // counts the server gave at once.
    std::vector<TTaskBase*> changed { TargetTask };
    if (counts.HasSource && SourceTask) {
        changed.push_back(SourceTask);
    }
    for (TTaskBase* task : changed) {
        OwnerWindow->ApplyLogCounts(*task);
    }
    if (TDetailWindowRoles* detail = OwnerWindow->Detail()) {
        detail->LogCountsChanged(changed);
    }
}

void TTaskLogDragProc::errorBox(const std::string& text) const {
    ShowMessageBox(QString::fromStdString(text), QString::fromLatin1(CaptionError), MB_ICONSTOP);
}

TTaskInfo* TTaskLogDragProc::currentTask() const {
    const TTaskViewNode* node = OwnerWindow->tvCtrlTasks->CurrentNode();
    return node ? node->Record() : nullptr;
}

// Needs a TargetTask. The target's host and port travel in the request because the connection goes
// to the source project's server. DropTarget is borrowed from DropTargetLog, so the result has to
// be used before releaseLogs.
TLogTransfer TTaskLogDragProc::transfer() const {
    TLogTransfer t;
    if (const TPrjSvc* prj = TargetTask->GetPrjSvc()) {
        t.TargetHost = prj->SvrInfo.Host;
        t.TargetPort = prj->SvrInfo.Port;
    }
    t.TargetPrjNo = TargetTask->GetPrjNo();
    t.TargetMainPrjNo = TargetTask->GetMainPrjNo();
    t.TargetTaskNo = TargetTask->No;
    t.DropTarget = DropTargetLog;
    t.Direction = Direction;
    t.SrcPrjNo = Project->PrjNo;
    t.SrcMainPrjNo = Project->MainPrjNo;
    return t;
}

// Starts with a space so that it can be appended directly: target project 12 and source project 7
// turn "Move Task Log" into "Move Task Log #12,#7".
std::string TTaskLogDragProc::projectsDetail() const {
    return " #" + std::to_string(TargetTask->GetPrjNo()) + ",#" + std::to_string(Project->PrjNo);
}

// Moves ----------------------------------------------------------------------------------

void TTaskLogDragProc::DropLogsOnTree(
    TTaskTreeView* target, QAbstractItemView* source, QPoint pos) {
    if (!OwnerWindow->Detail() || !target || !target->CurrentNode() || !source
        || !source->selectionModel() || !source->selectionModel()->hasSelection()) {
        return;
    }
    const TTaskViewNode* dropTarget = TTaskTreeModel::NodeOf(target->indexAt(pos));
    TDetailWindowRoles* detail = DetailOfLogList(source);
    TfrmCtrl* sourceCtrl = detail ? detail->GetCtrlForm() : nullptr;
    const TTaskViewNode* sourceNode = sourceCtrl ? sourceCtrl->tvCtrlTasks->CurrentNode() : nullptr;
    if (!dropTarget || !dropTarget->Task() || !sourceNode || !sourceNode->Task()) {
        errorBox(CannotMoveLogs);
        return;
    }
    // Has to come before the fields are filled, since it would wipe the source detail, Project and
    // List again.
    Reset();
    SetSourceDetail(detail);
    SourceTask = sourceNode->Task();
    if (const TPrjSvc* prj = SourceTask->GetPrjSvc()) {
        Project->Assign(*prj);
    }
    TargetTask = dropTarget->Task();
    const std::vector<TTaskLogHead*> selected = detail->SelectedLogs();
    // Filled back to front. CreateContainerFromLogs relies on this: the last entry of List is the
    // first selected log, and its title names the new container.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        List.push_back(*it);
    }
    if (List.empty()) {
        return;
    }
    // The popup call returns at once and a menu action continues later, so the state set above has
    // to last until then. Other kinds of window move straight away.
    if (OwnerWindow->Detail()->Kind() == TDetailWindowRoles::dkProject) {
        popTaskLogDrop->popup(target->viewport()->mapToGlobal(pos));
    } else {
        MoveLogsTo(nullptr, 'U');
    }
}

bool TTaskLogDragProc::MoveLogsTo(TTaskLogHead* item, char direction) {
    if (!SourceDetail() || !TargetTask || !SourceTask) {
        return false;
    }
    // Both numbers have to match: container 7 of project 3 dropped on container 7 of project 4 is
    // a real move. Project is the source project here. PasteCutLogs sends a paste into the same
    // container to ReorderLogsWithin, so it doesn't end in this error.
    if (TargetTask->GetPrjNo() == Project->PrjNo && TargetTask->No == SourceTask->No) {
        errorBox("Cannot move Container Logs.\r\nTarget is Same Container");
        return false;
    }
    DropTargetLog = item;
    Direction = direction;
    return PerformLogMove();
}

bool TTaskLogDragProc::PerformLogMove() {
    TDetailWindowRoles* source = SourceDetail();
    snapshotLogs();
    const uint8_t result
        = run(Project->SvrInfo, "Moving Container Logs...", &TTaskLogDragProc::SendMoveLogs);
    releaseLogs();
    // The detail window that gave the logs may have gone during the run.
    source = SourceDetail() == source ? source : nullptr;
    if (source) {
        source->ReloadPage(nullptr);
    }
    if (OwnerWindow->Detail() && OwnerWindow->Detail() != source) {
        OwnerWindow->Detail()->ReloadPage(nullptr);
    }
    return result == TTransThread::resDone;
}

bool TTaskLogDragProc::CanMoveLog(TSockThread* thread, const TTaskBase& source,
    const TTaskLogHead& log, const TTaskBase& target) {
    const std::string refusal = LogMoveRefusal(source, log, target, userNo_);
    if (!refusal.empty()) {
        SyncMessageBox(refusal, CaptionError, MB_ICONSTOP, thread);
    }
    return refusal.empty();
}

void TTaskLogDragProc::SendMoveLogs(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!TargetTask || !SourceTask) {
        return;
    }
    // Every listed log is checked before the connection is made, so one refusal means that nothing
    // has been moved. The checks cover the full list, the request only what ReduceMovedThreads
    // leaves of it.
    const std::vector<TTaskLogHead*> all = listedLogs();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!CanMoveLog(thread, *SourceTask, **it, *TargetTask)) {
            List.clear();
            return;
        }
    }
    const std::vector<TTaskLogHead*> logs = ReduceMovedThreads(all);
    if (logs.empty()) {
        return;
    }
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjMovTaskLog);
    request.GetParams().Clear();
    WriteMoveLogsRequest(request.GetParams(), transfer(), SourceTask->No, logs);
    TCmdPacket& reply = *thread->GetReplyPacket();
    const std::string projects = projectsDetail();
    if (!WorkerExchange(
            thread, { "SUB_PRJ_MOV_TASK_LOG", projects, "Move Task Log" + projects, FailMoveLogs })
        || thread->Terminated()) {
        // Failed, or cancelled: the user knows.
    } else if (const auto counts = ReadLogCounts(reply.GetParams(), true)) {
        thread->SyncMethod([this, counts] { applyCounts(*counts); });
        TTransThread::SetResult(thread, TTransThread::resDone);
    } else {
        // A reply without its counts leaves the records as they were.
        ReportReplyFailure(thread, -1, "Move Task Log" + projects, FailMoveLogs);
    }
    thread->Disconnect();
}

// TargetTask starts as the parent and is then replaced by the new container, so the transfer puts
// the logs there. A target without a full node in the tree gives false before anything is created.
bool TTaskLogDragProc::CreateContainerFromLogs(TCreateMode mode) {
    if (List.empty() || !TargetTask) {
        return false;
    }
    auto* tree = dynamic_cast<TTaskInfo*>(TargetTask);
    TTaskFullNode* parent = tree ? FullNodeOf(*tree) : nullptr;
    const std::string name = static_cast<TTaskLogHead*>(List.back())->Title;
    TTaskInfo* created = parent ? OwnerWindow->CreateSubTasks(parent, name, false) : nullptr;
    if (!created) {
        return false;
    }
    TargetTask = created;
    if (mode == cmCopy) {
        CopyLogsTo(nullptr, 'U');
    } else {
        // PerformLogMove is called directly: a container just created can't be the source, so the
        // same-container check of MoveLogsTo has nothing to find.
        DropTargetLog = nullptr;
        Direction = 'U';
        PerformLogMove();
    }
    OwnerWindow->ApplyFilter();
    return true;
}

// The clipboard --------------------------------------------------------------------------

void TTaskLogDragProc::CopyLogs(uint8_t kind) {
    if (!TaskClipBoard) {
        return;
    }
    TTaskClipBoard& clip = *TaskClipBoard;
    if (clip.IsLocked()) {
        ShowMessageBox(
            QStringLiteral("The Clipboard is locked by the other process, please try later"),
            QString::fromLatin1(CaptionError), MB_ICONEXCLAMATION);
        return;
    }
    TTaskInfo* current = currentTask();
    if (!current) {
        return;
    }
    // Each return lies above the lock, so no path leaves the clipboard locked. The old content is
    // cleared before the new kind and items go in.
    clip.Lock();
    clip.Clear();
    clip.Kind = kind;
    clip.SourceWindow = OwnerWindow;
    if (current->PrjSvc) {
        clip.Project.Assign(*current->PrjSvc);
    }
    auto* container = static_cast<TTaskClipItem*>(
        clip.Root()->AddChild(std::make_unique<TTaskClipItem>(current, nullptr)));
    const std::vector<TTaskLogHead*> selected = OwnerWindow->Detail()
        ? OwnerWindow->Detail()->SelectedLogs()
        : std::vector<TTaskLogHead*> {};
    // Back to front as in DropLogsOnTree. Each log is also written to a record, and a paste reads
    // its logs from there, so the log list may reload in between.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        TStreamData record;
        (*it)->WriteToStream(record);
        container->AddChild(std::make_unique<TTaskClipItem>(*it, &record));
    }
    clip.Unlock();
}

// Besides the logs it sets TargetTask, the source detail, Project and SourceTask, the state a
// paste works on. The target is the current container. False also when there are items but none
// has a record.
bool TTaskLogDragProc::CollectClipboardLogs(std::vector<std::unique_ptr<TTaskLogHead>>& list) {
    list.clear();
    TTaskInfo* current = currentTask();
    if (!TaskClipBoard || TaskClipBoard->HoldsContainers() || !current) {
        return false;
    }
    TTaskClipBoard& clip = *TaskClipBoard;
    TargetTask = current;
    SetSourceDetail(clip.SourceWindow ? clip.SourceWindow->Detail() : nullptr);
    Project->Assign(clip.Project);
    clip.Lock();
    TTaskClipItem* first = clip.First();
    SourceTask = first ? static_cast<TTaskInfo*>(first->Reference) : nullptr;
    for (TTaskClipItem* item = first ? first->FirstItem() : nullptr; item;
         item = item->NextItemInOrder()) {
        if (!item->Record) {
            continue;
        }
        auto head = std::make_unique<TTaskLogHead>();
        // Rewound on both sides of the read, since copied logs can be pasted more than once from
        // the same record.
        item->Record->Rewind();
        head->ReadFromStream(*item->Record);
        item->Record->Rewind();
        list.push_back(std::move(head));
    }
    clip.Unlock();
    return !list.empty();
}

void TTaskLogDragProc::PasteLogs(TTaskLogHead* item, char direction) {
    if (!TaskClipBoard || TaskClipBoard->IsEmpty()) {
        return;
    }
    switch (TaskClipBoard->Kind) {
    case TTaskClipBoard::ckContainersCut:
        PasteCutContainersAsLogs(item, direction);
        break;
    case TTaskClipBoard::ckContainersCopied:
        PasteCopiedContainersAsLogs(item, direction);
        break;
    case TTaskClipBoard::ckLogsCut:
        PasteCutLogs(item, direction);
        break;
    case TTaskClipBoard::ckLogsCopied:
        PasteCopiedLogs(item, direction);
        break;
    default:
        break;
    }
}

void TTaskLogDragProc::PasteCutLogs(TTaskLogHead* item, char direction) {
    std::vector<std::unique_ptr<TTaskLogHead>> logs;
    if (!CollectClipboardLogs(logs)) {
        return;
    }
    takeLogs(std::move(logs));
    // Project and SourceTask come from CollectClipboardLogs, so this test has to follow it. Logs
    // cut from container 7 of project 3 and pasted there are reordered; pasted into container 8
    // they are moved.
    const bool sameContainer = SourceTask && TargetTask->GetPrjNo() == Project->PrjNo
        && TargetTask->No == SourceTask->No;
    // A cut stays on the clipboard until its logs really went.
    const bool done
        = sameContainer ? ReorderLogsWithin(item, direction) : MoveLogsTo(item, direction);
    releaseLogs();
    if (done) {
        TaskClipBoard->Clear();
    }
}

void TTaskLogDragProc::PasteCreateContainer() {
    std::vector<std::unique_ptr<TTaskLogHead>> logs;
    if (!TaskClipBoard || !CollectClipboardLogs(logs)) {
        return;
    }
    const bool cut = TaskClipBoard->Kind == TTaskClipBoard::ckLogsCut;
    takeLogs(std::move(logs));
    CreateContainerFromLogs(cut ? cmMove : cmCopy);
    releaseLogs();
    if (cut) {
        TaskClipBoard->Clear();
    }
}

// Reorders -------------------------------------------------------------------------------

bool TTaskLogDragProc::CanReorderLogs(
    const std::string& rights, const TTaskLogHead& log, const TTaskLogHead* dropTarget) {
    const std::string refusal = LogReorderRefusal(rights, log, dropTarget);
    if (!refusal.empty()) {
        errorBox(refusal);
    }
    return refusal.empty();
}

// Unlike a move, a reorder needs a log to place the others at, so a null item is an error.
bool TTaskLogDragProc::ReorderLogsWithin(TTaskLogHead* item, char direction) {
    if (!item || !TargetTask) {
        errorBox(CannotMoveLogs);
        return false;
    }
    DropTargetLog = item;
    const std::string rights = TargetTask->GetRights();
    // A refused log shows its message through the callback. No value ends in false, and
    // PasteCutLogs then keeps the clipboard; an empty list has nothing to send and counts as done.
    const auto kept = ReorderedLogs(listedLogs(), item,
        [&](const TTaskLogHead& log) { return CanReorderLogs(rights, log, item); });
    if (!kept) {
        return false;
    }
    List.assign(kept->begin(), kept->end());
    if (!List.empty()) {
        ReorderLogs(direction);
    }
    return true;
}

bool TTaskLogDragProc::ReorderLogs(char direction) {
    Direction = direction;
    TDetailWindowRoles* detail = SourceDetail() ? SourceDetail() : OwnerWindow->Detail();
    TfrmCtrl* ctrl = detail ? detail->GetCtrlForm() : nullptr;
    if (!ctrl || !TargetTask || !DropTargetLog) {
        return false;
    }
    TSvrInfo server;
    ctrl->GetPrjSvrInfo(server);
    snapshotLogs();
    const uint8_t result = run(server, "Move", &TTaskLogDragProc::SendReorderLogs);
    releaseLogs();
    // Looked up again because windows can close during the run; the old pointer is used only if
    // the same choice comes out.
    if (TDetailWindowRoles* now = SourceDetail() ? SourceDetail() : OwnerWindow->Detail();
        now == detail) {
        detail->ReloadPage(nullptr);
    }
    return result == TTransThread::resDone;
}

void TTaskLogDragProc::SendReorderLogs(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    const std::vector<TTaskLogHead*> logs = listedLogs();
    bool allDone = true;
    // The direction decides the order of the requests: with X, Y, Z in List, 'U' sends X, Y, Z and
    // another direction sends Z, Y, X. The first failure stops the rest, but requests already
    // answered are not taken back here.
    if (Direction == 'U') {
        for (auto it = logs.begin(); it != logs.end() && allDone; ++it) {
            allDone = SendReorderLog(**it, thread);
        }
    } else {
        for (auto it = logs.rbegin(); it != logs.rend() && allDone; ++it) {
            allDone = SendReorderLog(**it, thread);
        }
    }
    if (allDone) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// One request packet serves every log in turn, so its parameters are cleared first. DropTargetLog
// must be set, which ReorderLogs checks before the run.
bool TTaskLogDragProc::SendReorderLog(const TTaskLogHead& log, TSockThread* thread) {
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjReorderLog);
    request.GetParams().Clear();
    WriteReorderLogRequest(request.GetParams(), Direction, TargetTask->GetPrjNo(), TargetTask->No,
        *DropTargetLog, log);
    TRequestTexts texts { "SUB_PRJ_REORDER_LOG", {}, {}, FailMoveLogs };
    // Every status, a lost sign-in too, is the same failure.
    texts.StatusFailure = [](int, TStreamData&) -> std::optional<TRequestFailure> {
        return TRequestFailure { "Error - Receive SUB_PRJ_REORDER_LOG CMD", FailMoveLogs };
    };
    return WorkerExchange(thread, texts);
}
