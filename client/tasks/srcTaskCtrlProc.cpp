/*
 * Runs the project window's commands on mini-tree roots, sub-container order and category
 * membership. A command checks rights and selection on the GUI thread, collects the containers and
 * hands a Send method to RunTransferOnServer, which runs it on a worker with the detail panels
 * disabled meanwhile. The Send method reports failure until the server has accepted the request.
 * Local records and categories change only after that success, and the trees are afterwards
 * rebuilt, reloaded or filtered again.
 */
#include "client/tasks/srcTaskCtrlProc.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskControlRules.h"
#include "client/tasks/srcTaskDragProc.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/CmdPacket.h"
#include "foundation/TaskRights.h"
#include "foundation/srcClientSock.h"

#include <QItemSelectionModel>
#include <QTreeWidget>

namespace {

// Second half of the command that request.Init puts in the packet, next to CmdProject. The server
// picks the operation by it, so a value cannot be changed on this side alone.
constexpr uint16_t SubPrjReorderSubtask = 12;
constexpr uint16_t SubPrjRemoveCateTasks = 28;
constexpr uint16_t SubPrjSetMiniTree = 45;
constexpr uint16_t SubPrjClearMiniTree = 46;

bool Confirm(const char* text, const char* caption) {
    return ShowMessageBox(
               QString::fromLatin1(text), QString::fromLatin1(caption), MB_YESNO | MB_ICONQUESTION)
        == IDYES;
}

} // namespace

TTaskCtrlProc::TTaskCtrlProc(TfrmTaskControl* window)
    : DragProc(std::make_unique<TTaskDragProc>(window))
    , window_(window) { }

TTaskCtrlProc::~TTaskCtrlProc() = default;

bool TTaskCtrlProc::HasRootCreateRight() const {
    const TTaskInfo* root = window_->GetRootTask();
    return root && HasRight(root->GetRights(), trTC);
}

// Gives pointers to the window's own records, not copies, so the list is good only until the next
// reload. Rows without a node or record are passed over.
std::vector<TTaskInfo*> TTaskCtrlProc::SelectedTasks() const {
    std::vector<TTaskInfo*> tasks;
    if (QItemSelectionModel* selection = window_->tvCtrlTasks->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows()) {
            if (TTaskViewNode* node = TTaskTreeModel::NodeOf(index); node && node->Record()) {
                tasks.push_back(node->Record());
            }
        }
    }
    return tasks;
}

// Detail() must not be null here, as the two panel callbacks use it unchecked; the commands test
// it first. Callers pass lambdas that hold their local list by reference, so the call has to last
// until the worker is done.
uint8_t TTaskCtrlProc::run(const char* caption, const std::function<void(TSockThread*)>& work) {
    TDetailWindowRoles* detail = window_->Detail();
    return RunTransferOnServer(
        nullptr, window_->Project.SvrInfo, caption, work,
        [detail](TSockThread*) { detail->DisablePanels(); },
        [detail](TSockThread*) { detail->EnablePanels(); }, nullptr);
}

void TTaskCtrlProc::AddMiniTreeRoots() {
    if (!window_->Detail()) {
        return;
    }
    if (!HasRootCreateRight()) {
        ErrorBox(NoPermission);
        return;
    }
    const std::vector<TTaskInfo*> selected = SelectedTasks();
    if (selected.empty()) {
        ErrorBox("Please Select other Container");
        return;
    }
    TellRowFollowers(*window_->Detail(), &TTreeRowFollower::SavePending);
    std::vector<TTaskInfo*> list;
    for (TTaskInfo* task : selected) {
        // Number 0 is not made a mini-tree root, and a container that already is one is not sent
        // again.
        if (task->No != 0 && !task->MiniTreeRoot) {
            list.push_back(task);
        }
    }
    run("Adding Mini-Tree Containers...",
        [this, &list](TSockThread* thread) { SendMiniTreeRoots(list, true, thread); });
    // The result of the run is not needed: the records change only on success, so after a failure
    // the rebuild shows the roots as they were. The filter is not applied, unlike after a removal.
    window_->RebuildMiniTree(false);
}

void TTaskCtrlProc::RemoveMiniTreeRoots() {
    if (!window_->Detail()) {
        return;
    }
    if (!HasRootCreateRight()) {
        ErrorBox(NoPermission);
        return;
    }
    std::vector<TTaskInfo*> list;
    // Kept apart from the list so that the message appears only when nothing is picked, not when
    // the picks are mere path nodes.
    bool any = false;
    window_->TreeProc->MiniTree().Tree().ForEach([&](TTaskViewNode* n) {
        if (n->Selected && n->Record()) {
            any = true;
            // Ancestors shown only as the path to a root are not roots themselves.
            if (n->Record()->No != 0 && n->Record()->MiniTreeRoot) {
                list.push_back(n->Record());
            }
        }
        return true;
    });
    if (!any) {
        ErrorBox("Please Select other Container");
        return;
    }
    if (!Confirm("Would you like to remove?", "Delete")) {
        return;
    }
    TellRowFollowers(*window_->Detail(), &TTreeRowFollower::SavePending);
    run("Removing Mini-Tree Containers...",
        [this, &list](TSockThread* thread) { SendMiniTreeRoots(list, false, thread); });
    window_->RebuildMiniTree(true);
}

void TTaskCtrlProc::ClearMiniTree() {
    if (!window_->Detail()) {
        return;
    }
    if (!HasRootCreateRight()) {
        ErrorBox(NoPermission);
        return;
    }
    if (window_->TreeProc->MiniTree().Tree().Count() <= 1
        || !Confirm("Would you like to clear all?", "Clear")) {
        return;
    }
    TellRowFollowers(*window_->Detail(), &TTreeRowFollower::SavePending);
    run("Clear", [this](TSockThread* thread) { SendClearMiniTree(thread); });
    window_->RebuildMiniTree(true);
}

// Runs on the worker. The result starts as failed, so an early return or a refused exchange needs
// no further step to report it; only a successful exchange turns it into done.
void TTaskCtrlProc::SendMiniTreeRoots(
    const std::vector<TTaskInfo*>& list, bool value, TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjSetMiniTree);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(window_->Project.PrjNo, "PRJNO");
    params.WriteBoolByName(value, "VALUE");
    // The count goes before the bare numbers, which have no names of their own: containers 7 and 9
    // are written as CNT 2, then 7, then 9.
    params.WriteIntegerByName(static_cast<int32_t>(list.size()), "CNT");
    for (const TTaskInfo* task : list) {
        params.WriteInteger(task->No);
    }
    if (!ConnectWorker(thread)) {
        return;
    }
    if (WorkerExchange(
            thread, { "SUB_PRJ_SET_MINI_TREE", {}, "SUB_PRJ_SET_MINI_TREE", "Cannot remove" })) {
        // The records are the window's: they change on the GUI thread.
        thread->SyncMethod([&list, value] {
            // MiniTreeNode points into the mini tree that RebuildMiniTree is about to replace, so
            // it is dropped along with the change of the flag.
            for (TTaskInfo* task : list) {
                task->MiniTreeRoot = value;
                task->MiniTreeNode = nullptr;
            }
        });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TTaskCtrlProc::SendClearMiniTree(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjClearMiniTree);
    request.GetParams().WriteIntegerByName(window_->Project.PrjNo, "PRJNO");
    if (WorkerExchange(
            thread, { "SUB_PRJ_CLEAR_MINI_TREE", {}, "SUB_PRJ_CLEAR_MINI_TREE", "Cannot clear" })) {
        thread->SyncMethod([this] {
            // Walks the full tree because the flags sit on the records, including those the filter
            // hides. A record with number 0 keeps its values, just as it is left out when roots
            // are added or removed.
            window_->TreeProc->FullTree().ForEach([](TTaskFullNode* n) {
                if (n->Record() && n->Record()->No != 0) {
                    n->Record()->MiniTreeRoot = false;
                    n->Record()->MiniTreeNode = nullptr;
                }
                return true;
            });
        });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TTaskCtrlProc::ReorderSubTasks(uint8_t orderType) {
    if (!window_->Detail()) {
        return;
    }
    const std::vector<TTaskInfo*> selected = SelectedTasks();
    if (selected.empty()) {
        return;
    }
    // One container without the right stops the whole command before anything is sent. Numbers are
    // gathered rather than records, so the worker has no need to touch the records.
    std::vector<int32_t> numbers;
    for (const TTaskInfo* task : selected) {
        if (!MayReorderSubTasks(task->GetRights())) {
            ErrorBox("Sorry, You do not have TM and IP Permission : (" + task->Name + ")");
            return;
        }
        numbers.push_back(task->No);
    }
    TfrmProgress progress;
    TDetailWindowRoles* detail = window_->Detail();
    TStreamData input;
    // The byte is widened to a word because the worker reads it back with ReadWordByName.
    input.WriteWordByName(orderType, "ORDTYPE");
    const uint8_t result = RunTransferOnServer(
        &progress, window_->Project.SvrInfo, "Moving Container...",
        [this, &numbers](TSockThread* thread) { SendReorderSubTasks(numbers, thread); },
        [detail](TSockThread*) { detail->DisablePanels(); },
        [detail](TSockThread*) { detail->EnablePanels(); }, &input);
    if (result == TTransThread::resDone) {
        // The new order is fetched by a reload, and only after success. The same progress window
        // serves the transfer and the reload, so it must outlive both.
        TellRowFollowers(*detail, &TTreeRowFollower::SavePending);
        window_->ReloadTasks(&progress, -1);
    }
}

void TTaskCtrlProc::SendReorderSubTasks(const std::vector<int32_t>& taskNos, TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (taskNos.empty()) {
        return;
    }
    TStreamData* input = TTransThread::GetInputData(thread);
    // ReorderSubTasks has just filled this stream, so it is set back to the start before the order
    // type is read.
    input->Rewind();
    const uint16_t orderType = input->ReadWordByName("ORDTYPE");
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjReorderSubtask);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(window_->Project.PrjNo, "PRJNO");
    params.WriteIntegerByName(window_->Project.MainPrjNo, "PARENT");
    params.WriteWordByName(orderType, "ORDTYPE");
    params.WriteIntegerByName(static_cast<int32_t>(taskNos.size()), "CNT");
    for (int32_t no : taskNos) {
        params.WriteInteger(no);
    }
    // For project 7 and three containers the text becomes "Reorder Sub Task #7,Total:3".
    const std::string detail = " #" + std::to_string(window_->Project.PrjNo)
        + ",Total:" + std::to_string(taskNos.size());
    const char* failure = "Fail \"Reorder Sub Containers\"";
    if (WorkerExchange(
            thread, { "SUB_PRJ_REORDER_SUBTASK", detail, "Reorder Sub Task" + detail, failure })) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TTaskCtrlProc::RemoveFromCategory() {
    TDetailWindowRoles* detail = window_->Detail();
    if (!detail) {
        return;
    }
    TellRowFollowers(*detail, &TTreeRowFollower::SavePending);
    QTreeWidgetItem* node = window_->tvCategory->currentItem();
    TTaskCategory* category
        = window_->FilterProc->IsCategoryNode(node) ? TfrmTaskControl::CategoryOf(node) : nullptr;
    if (!category) {
        return;
    }
    if (category->IsPublic() && !HasRootCreateRight()) {
        ErrorBox(NoPermission);
        return;
    }
    std::vector<int32_t> numbers;
    if (QItemSelectionModel* selection = window_->tvCtrlTasks->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows()) {
            // StateIndex holds more than the category mark; only its remainder by 4 is compared,
            // so 2, 6 and 10 would count alike.
            const TTaskViewNode* n = TTaskTreeModel::NodeOf(index);
            // A search replaces the category marks, so then nothing qualifies.
            if (n && n->Record() && n->StateIndex % 4 == tnsMarked) {
                numbers.push_back(n->Record()->No);
            }
        }
    }
    if (numbers.empty()) {
        ErrorBox("Please Select other Container");
        return;
    }
    // This stream is the request itself: SendRemoveFromCategory copies it unchanged into the
    // packet, so the names, types and order used here are what the server reads.
    TStreamData input;
    input.WriteIntegerByName(window_->Project.PrjNo, "PrjNO");
    input.WriteIntegerByName(category->Number, "CateNO");
    input.WriteIntegerByName(static_cast<int32_t>(numbers.size()), "CNT");
    for (int32_t no : numbers) {
        input.WriteInteger(no);
    }
    const uint8_t result = RunTransferOnServer(
        nullptr, window_->Project.SvrInfo, "Deleting Container...",
        [this](TSockThread* thread) { SendRemoveFromCategory(thread); },
        [detail](TSockThread*) { detail->DisablePanels(); },
        [detail](TSockThread*) { detail->EnablePanels(); }, &input);
    if (result == TTransThread::resDone) {
        // The local category is changed only once the server has agreed, so a failure leaves its
        // members as they were.
        for (int32_t no : numbers) {
            category->Remove(no);
        }
    }
    node->setText(0, QString::fromStdString(category->GetDisplayText()));
    window_->FilterProc->Apply();
    window_->tvCtrlTasks->setFocus();
}

void TTaskCtrlProc::SendRemoveFromCategory(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjRemoveCateTasks);
    request.GetParams().Assign(TTransThread::GetInputData(thread));
    if (WorkerExchange(thread,
            { "SUB_PRJ_REMOVE_CATE_TASKS", {}, "SUB_PRJ_REMOVE_CATE_TASKS", "Cannot remove" })) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
