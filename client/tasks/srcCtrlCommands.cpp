/*
 * Runs the task tree's commands that need only a confirmation: delete, mark read or unread, clear
 * changes, move to the top of coordination. Each command filters the selection on the GUI thread
 * and passes a worker function to runOnServer. The worker sets its result to failed, connects,
 * sends its CmdProject request (one per container for a delete) and sets the result to done on
 * success. Trees and tasks are touched on the GUI thread only, so workers return there through
 * SyncMethod or RunSyncProc. LogDragProc->List is shared state: it takes the delete targets to the
 * worker and shrinks as containers go.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcCtrlCommandRules.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskProperty.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "client/tasks/srcTeams.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace {

// Sub-commands sent under CmdProject. They are wire values the server tells requests apart by, so
// they cannot be renumbered on this side alone.
constexpr uint16_t SubPrjDelTask = 15;
constexpr uint16_t SubPrjMarkTaskAsRead = 29;
constexpr uint16_t SubPrjClearChanges = 33;
constexpr uint16_t SubPrjReorderTopTask = 44;

// What a delete needs of a target, read on the GUI thread before the run.
struct TDeleteTarget {
    // The worker only carries this pointer; it is followed on the GUI thread alone.
    TTaskViewNode* Node = nullptr;
    // Stays default-constructed when the container has no project service.
    TSvrInfo Server;
    int32_t PrjNo = 0;
    int32_t MainPrjNo = 0;
    int32_t TaskNo = 0;
    std::string Name;
};

// Orders by project, then by path without regard to case. A path is the beginning of its
// descendants' paths, so a parent sorts before its children: "Plan" comes before "Plan\Draft".
// Containers that are not both team tasks compare as equal within a project, and the stable sort
// then leaves them in tree order.
bool ByProjectAndPath(const TTaskBase* a, const TTaskBase* b) {
    if (a->GetPrjNo() != b->GetPrjNo()) {
        return a->GetPrjNo() < b->GetPrjNo();
    }
    const auto* ta = dynamic_cast<const TTeamTask*>(a);
    const auto* tb = dynamic_cast<const TTeamTask*>(b);
    if (!ta || !tb) {
        return false;
    }
    const QString pa = QString::fromStdString(ta->GetPath());
    const QString pb = QString::fromStdString(tb->GetPath());
    return pa.compare(pb, Qt::CaseInsensitive) < 0;
}

} // namespace

// The read marks of a run, set on the GUI thread once the server took them.
class TMarkAsReadSync : public TSyncProc {
public:
    // Pointers to the live tasks, followed only inside the event on the GUI thread.
    std::vector<TTaskBase*> Targets;
    bool Read = false;
};

// Walks the displayed tree rather than the selection model, so the result is in tree order and not
// in the order of clicking. Nodes without a task are left out, which is why the callers use Task()
// without a null check. The vector is a copy, so a caller may change the selection while it loops
// over it.
std::vector<TTaskViewNode*> TfrmCtrl::selectedNodesInOrder() const {
    std::vector<TTaskViewNode*> nodes;
    if (TTaskTreeModel* model = tvCtrlTasks->TaskModel()) {
        model->Tree().ForEach([&](TTaskViewNode* n) {
            if (n->Selected && n->Task()) {
                nodes.push_back(n);
            }
            return true;
        });
    }
    return nodes;
}

// Needs a DetailWindow, since both callbacks use it unchecked; the commands here return early
// without one. The pointer is copied first, so the same window that had its panels disabled gets
// them enabled again. Callers pass work that refers to their local variables, and so depend on
// this call not returning before the work is over.
uint8_t TfrmCtrl::runOnServer(const TSvrInfo& server, const char* caption,
    const std::function<void(TSockThread*)>& work, const TStreamData* input) {
    TDetailWindowRoles* detail = DetailWindow;
    return RunTransferOnServer(
        nullptr, server, caption, work, [detail](TSockThread*) { detail->DisablePanels(); },
        [detail](TSockThread*) { detail->EnablePanels(); }, input);
}

// Delete ---------------------------------------------------------------------------------

void TfrmCtrl::DeleteSelectedTasks() {
    if (!DetailWindow) {
        return;
    }
    // Emptied before anything can return, so a refused or cancelled delete leaves no nodes of an
    // earlier drag behind.
    LogDragProc->List.clear();
    const int32_t userNo = LoginUserNo();
    const std::string userId = LoginUserID();
    std::vector<TTaskViewNode*> targets;
    for (TTaskViewNode* node : selectedNodesInOrder()) {
        if (IsDeleteTarget(*node->Task(), userNo, userId)) {
            targets.push_back(node);
        }
    }
    if (targets.empty()) {
        ErrorBox("Please Select other Container");
        return;
    }
    if (ShowMessageBox(QStringLiteral("The selected container(s) will be deleted.\r\n"
                                      "Are you sure you want to delete?"),
            QStringLiteral("Delete"), MB_YESNO | MB_ICONWARNING)
        != IDYES) {
        return;
    }
    // Comes after the confirmation, so answering No saves nothing, and before the run, while the
    // rows being edited still exist.
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
    // The coordination list can mix projects and need not show a child below its parent. Sorting
    // gathers each project's containers and restores parent before child, which the worker relies
    // on when it goes through the list backwards.
    if (DetailWindow->Kind() == TDetailWindowRoles::dkCoordination) {
        std::stable_sort(targets.begin(), targets.end(), [](TTaskViewNode* a, TTaskViewNode* b) {
            return ByProjectAndPath(a->Task(), b->Task());
        });
    }
    for (TTaskViewNode* node : targets) {
        LogDragProc->List.push_back(node);
    }
    // Both trees stay hidden during the run because the worker removes their nodes one at a time.
    tvCtrlTasks->hide();
    tvMiniTree->hide();
    BeginBusy();
    runOnServer(ProjectServer, "Deleting Container...",
        [this](TSockThread* thread) { DeleteTasksWorker(thread); });
    EndBusy();
    tvCtrlTasks->show();
    tvMiniTree->show();
    if (DetailWindow->Kind() == TDetailWindowRoles::dkCoordination) {
        Reload();
    } else {
        ApplyFilter();
    }
}

// Takes a snapshot of the targets, then deletes them from last to first and stops at the first
// failure. What is still in LogDragProc->List at the end is what could not be deleted.
void TfrmCtrl::DeleteTasksWorker(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    std::vector<TDeleteTarget> targets;
    std::string cacheBase;
    // Nodes and tasks belong to the GUI thread, so their values are copied there once and the loop
    // below works from the copies.
    thread->SyncMethod([this, &targets] {
        for (void* entry : LogDragProc->List) {
            auto* node = static_cast<TTaskViewNode*>(entry);
            const TTaskBase* task = node->Task();
            const TPrjSvc* prj = task->GetPrjSvc();
            targets.push_back({ node, prj ? prj->SvrInfo : TSvrInfo {}, task->GetPrjNo(),
                task->GetMainPrjNo(), task->No, task->Name });
        }
    });
    TSockClient& client = *thread->GetSockClient();
    TCmdPacket& request = *thread->GetRequestPacket();
    bool connected = false;
    int32_t lastPrjNo = 0;
    bool first = true;
    // Children follow their parents in document order: the last goes first.
    for (auto t = targets.rbegin(); t != targets.rend() && !thread->Terminated(); ++t) {
        // Reset for each target, so the result is that of the last one tried: two containers
        // deleted and a third refused end as failed.
        TTransThread::SetResult(thread, TTransThread::resFailed);
        // Reconnects only when the project changes, because each project may live on another
        // server. Targets of projects 7, 7, 9 are taken as 9, 7, 7 and need two connections. The
        // first flag forces the initial connection even if the project number equals the starting
        // value of lastPrjNo.
        if (first || t->PrjNo != lastPrjNo) {
            thread->Disconnect();
            client.SetHost(t->Server.Host);
            client.SetPort(t->Server.Port);
            connected = ConnectWorker(thread);
            lastPrjNo = t->PrjNo;
            first = false;
        }
        bool deleted = false;
        const std::string detail = t->Name + ",Prj #" + std::to_string(t->PrjNo);
        if (connected) {
            request.Init(CmdProject, SubPrjDelTask);
            request.GetParams().WriteIntegerByName(t->PrjNo, "PRJNO");
            request.GetParams().WriteIntegerByName(t->MainPrjNo, "PARENT");
            request.GetParams().WriteIntegerByName(t->TaskNo, "TASKNO");
            // Only a sign-in lost shows a box: the rest are in the log.
            TRequestTexts texts { "SUB_PRJ_DEL_TASK", " :" + detail, "Delete Task :" + detail };
            // Status -42 gets its own log text. Going backwards keeps selected children from
            // causing it, but a child that was not selected still can.
            texts.StatusFailure = StatusFailures(
                { { -42, { "Error : Delete Task : has sub Task" + detail, {} } } });
            deleted = WorkerExchange(thread, texts);
        }
        // A failed connection ends here too, because deleted then stays false. With five targets
        // and a failure on the third, two have left the list and the message below reports three.
        if (!deleted) {
            break;
        }
        // The local cache goes only after the server has confirmed the delete. The number check
        // keeps the project root (0) out.
        if (ClientConfig && t->TaskNo > 0) {
            const std::string folder
                = ClientConfig->GetCacheFolder(t->PrjNo, t->MainPrjNo, 'T', -1, t->TaskNo);
            // Without this check, an empty folder would make size() - 1 wrap around.
            if (!folder.empty()) {
                client.DeleteDirTree(folder.substr(0, folder.size() - 1));
            }
        }
        // The node leaves the list even when there is no tree to remove it from, because the
        // server has already deleted the container. After RemoveTaskNodes the pointer is only
        // compared as an address, never followed.
        thread->SyncMethod([this, node = t->Node] {
            if (TreeProc && node->Record() && FullNodeOf(*node->Record())) {
                RemoveTaskNodes(node);
            }
            std::erase(LogDragProc->List, static_cast<void*>(node));
        });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
    std::size_t left = 0;
    // Counts before clearing; the list must not keep node pointers after the run.
    thread->SyncMethod([this, &left] {
        left = LogDragProc->List.size();
        LogDragProc->List.clear();
    });
    // A run the user ended shows no box, although containers may be left.
    if (left > 0 && !thread->Terminated()) {
        SyncMessageBox("Cannot delete " + std::to_string(left)
                + " Container(s)\r\nIf it has children, please delete children first",
            "Delete", MB_ICONSTOP, thread);
    }
}

// Takes a container out of the mini tree, the displayed tree and the full tree, in that order. The
// full node goes last because the task record is still needed until then. Must run on the GUI
// thread.
void TfrmCtrl::RemoveTaskNodes(TTaskViewNode* node) {
    TTaskInfo* task = node->Record();
    TTaskFullNode* full = task ? FullNodeOf(*task) : nullptr;
    if (!TreeProc || !full) {
        return;
    }
    if (TTaskViewNode* mini = MiniNodeOf(*task, GetMiniTreeGeneration())) {
        TreeProc->MiniTree().DeleteNode(mini);
        task->MiniTreeNode = nullptr;
    }
    // The node is gone after this line, which is why the record and the full node were fetched
    // from it at the top.
    TreeProc->DisplayedTree().DeleteNode(node);
    // Nothing may keep pointing at the container once its record goes.
    if (TaskClipBoard) {
        TaskClipBoard->ForgetNode(full);
    }
    if (LogDragProc->TargetTask == task) {
        LogDragProc->TargetTask = nullptr;
    }
    if (LogDragProc->SourceTask == task) {
        LogDragProc->SourceTask = nullptr;
    }
    // The list may hold the full node as well as the displayed one; the delete worker erases the
    // displayed one itself.
    std::erase(LogDragProc->List, static_cast<void*>(full));
    TreeProc->FullTree().Delete(full);
}

// Read marks, favourite changes, top of coordination --------------------------------------

void TfrmCtrl::MarkRead(bool read) {
    // Sends only the selected containers whose state would change. Those too old to become unread
    // are dropped with one warning, and the others still go to the server.
    if (!DetailWindow) {
        return;
    }
    // The age limit applies to marking as unread only, so the reference is not needed for marking
    // as read.
    const double reference
        = read ? 0 : (CtrlMainServices() ? CtrlMainServices()->ChangesCheckTime() : 0.0);
    std::vector<TTaskBase*> targets;
    bool refused = false;
    for (TTaskViewNode* node : selectedNodesInOrder()) {
        TTaskBase* task = node->Task();
        if (task->Read == read) {
            continue;
        }
        // With the limit of 30 days, a container changed 31 days before the reference is refused.
        if (!read && !MayMarkUnread(task->LastLogDate, reference)) {
            refused = true;
            continue;
        }
        targets.push_back(task);
    }
    if (refused) {
        ShowMessageBox(
            QStringLiteral("Cannot mark as unread a container which is older then %1 days")
                .arg(MarkUnreadDays),
            QStringLiteral("Warning"), MB_ICONWARNING);
    }
    if (targets.empty()) {
        return;
    }
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
    TStreamData input;
    input.WriteBoolByName(read, "READ");
    TSvrInfo server;
    GetPrjSvrInfo(server);
    // Built from targets in the same order and number; the worker writes the count from one and
    // the entries from the other, so they must stay in step.
    const std::vector<TTaskKey> keys = TaskKeysOf(targets);
    runOnServer(
        server, "Mark as Read",
        [this, &targets, &keys](TSockThread* thread) {
            TStreamData* in = TTransThread::GetInputData(thread);
            // The stream was just written, so reading has to start again from its beginning.
            in->Rewind();
            markReadWorker(thread, targets, keys, in->ReadBoolByName("READ"));
        },
        &input);
    // The run sets Read directly on the tasks, so the view has to be told to repaint.
    tvCtrlTasks->viewport()->update();
    tvCtrlTasks->setFocus();
}

// Sends all containers in one packet and changes the local marks only if the exchange succeeds;
// after a failure the tree shows the old state.
void TfrmCtrl::markReadWorker(TSockThread* thread, const std::vector<TTaskBase*>& targets,
    const std::vector<TTaskKey>& keys, bool read) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (targets.empty() || !ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjMarkTaskAsRead);
    TStreamData& params = request.GetParams();
    params.WriteBoolByName(read, "READ");
    params.WriteIntegerByName(static_cast<int32_t>(targets.size()), "CNT");
    // These values carry no names, so the server can tell them apart only by order: project,
    // number, modification time, repeated as often as CNT says.
    for (const TTaskKey& key : keys) {
        params.WriteInteger(key.PrjNo);
        params.WriteInteger(key.No);
        params.WriteDateTime(key.Modified);
    }
    const char* failure = "Fail \"Mark as Read\"";
    if (WorkerExchange(
            thread, { "SUB_PRJ_MARK_TASK_AS_READ", " ", "Mark as Read/Unread", failure })) {
        TMarkAsReadSync marks;
        marks.Targets = targets;
        marks.Read = read;
        marks.Event = [](TSyncProc* proc) {
            auto* m = static_cast<TMarkAsReadSync*>(proc);
            for (TTaskBase* task : m->Targets) {
                task->Read = m->Read;
                // Marking as read also settles the container's entries in the main window's
                // changes; marking as unread leaves those alone.
                if (m->Read && CtrlMainServices()) {
                    CtrlMainServices()->MarkContainerChangesRead(task->GetPrjNo(), task->No);
                }
            }
        };
        RunSyncProc(thread, marks);
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// Narrows the visible selection to what the user may modify before asking, so the question refers
// to the rows still highlighted. Answering No does not bring the deselected rows back.
void TfrmCtrl::ClearChanges() {
    if (!DetailWindow) {
        return;
    }
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    QItemSelectionModel& selection = *tvCtrlTasks->selectionModel();
    const QModelIndex remembered = selection.currentIndex();
    const int32_t userNo = LoginUserNo();
    const std::string userId = LoginUserID();
    BeginBusy();
    for (TTaskViewNode* node : selectedNodesInOrder()) {
        if (model && !node->Task()->CanModify(userNo, userId)) {
            selection.select(
                model->IndexOf(node), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
    }
    EndBusy();
    std::vector<TTaskBase*> targets;
    for (TTaskBase* task : SelectionOf(*tvCtrlTasks)) {
        if (task) {
            targets.push_back(task);
        }
    }
    // Nothing modifiable was selected, so the row that was current at the start is selected again
    // and the user does not end up with an empty selection.
    if (targets.empty()) {
        BeginBusy();
        selection.setCurrentIndex(
            remembered, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EndBusy();
        SelectionProc->Remember(*tvCtrlTasks);
        ErrorBox("Please Select other Container");
        return;
    }
    SelectionProc->Remember(*tvCtrlTasks);
    if (ShowMessageBox(QStringLiteral("Would you like to clear changes?"),
            QStringLiteral("Clear Changes"), MB_YESNO | MB_ICONWARNING)
        != IDYES) {
        return;
    }
    TSvrInfo server;
    GetPrjSvrInfo(server);
    BeginBusy();
    const std::vector<TTaskKey> keys = TaskKeysOf(targets);
    runOnServer(server, "Clear Changes",
        [this, &keys](TSockThread* thread) { clearChangesWorker(thread, keys); });
    EndBusy();
    tvCtrlTasks->setFocus();
}

// Sends the count and then a project and container number for each key.
void TfrmCtrl::clearChangesWorker(TSockThread* thread, const std::vector<TTaskKey>& targets) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjClearChanges);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(static_cast<int32_t>(targets.size()), "COUNT");
    for (const TTaskKey& key : targets) {
        params.WriteInteger(key.PrjNo);
        params.WriteInteger(key.No);
    }
    // The server sends no answer to this one.
    if (thread->GetSockClient()->SendPacket(request) == 1) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    } else if (!thread->Terminated()) {
        ReportSendFailure(thread, "SUB_PRJ_CLEAR_CHANGES", "Fail \"Clear Changes\"");
    }
    thread->Disconnect();
}

// Keeps the selected containers that IsTopCoordinateTarget allows for this user and sends them in
// tree order. Without a ClientConfig all three rights count as missing.
void TfrmCtrl::MoveToTopOfCoordinate() {
    if (!DetailWindow) {
        return;
    }
    TTopCoordinateUser user;
    user.UserNo = LoginUserNo();
    user.IsAdmin = ClientConfig && ClientConfig->IsAdmin;
    user.CanChangeOwners = ClientConfig && ClientConfig->CanChangeOwners;
    user.IsTopCoordinator = ClientConfig && ClientConfig->IsTopCoordinator;
    if (TCtrlMainServices* services = CtrlMainServices()) {
        user.OwnGroups = services->OwnGroups();
    }
    std::vector<TTaskBase*> targets;
    for (TTaskViewNode* node : selectedNodesInOrder()) {
        TTaskBase* task = node->Task();
        // A group's number must not be looked up among team members, so containers owned by a
        // group never count as in a team.
        const bool inTeams = Teams && !task->OwnerIsGroup && Teams->FindMember(task->OwnerNo);
        if (IsTopCoordinateTarget(*task, user, inTeams)) {
            targets.push_back(task);
        }
    }
    if (targets.empty()) {
        ErrorBox("You don't have a Manage Permission");
    } else {
        TSvrInfo server;
        GetPrjSvrInfo(server);
        const std::vector<TTaskKey> keys = TaskKeysOf(targets);
        runOnServer(server, "Moving Container...",
            [this, &keys](TSockThread* thread) { topOfCoordinateWorker(thread, keys); });
    }
    tvCtrlTasks->setFocus();
}

// Sends every container in one request, so a single answer decides the result for the whole
// selection.
void TfrmCtrl::topOfCoordinateWorker(TSockThread* thread, const std::vector<TTaskKey>& targets) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (targets.empty() || !ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjReorderTopTask);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(static_cast<int32_t>(targets.size()), "CNT");
    for (const TTaskKey& key : targets) {
        params.WriteInteger(key.PrjNo);
        params.WriteInteger(key.No);
    }
    if (WorkerExchange(thread,
            { "SUB_PRJ_REORDER_TOP_TASK", {}, "Reorder to Top Coordinate", "Fail Re-order" })) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
