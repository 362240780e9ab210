/*
 * Puts the selected containers on the task clipboard and pastes them, either by moving the
 * originals or by making copies. CopyToClipboard stores each permitted container as a serialized
 * record plus a reference to its full-tree node. PasteCut works from the references: it fills the
 * window's drag state and goes through the same move methods as a drop. PasteCopy works from the
 * records: it takes a private copy of the clipboard and lets pasteItems recreate the containers on
 * the server, each parent before its children.
 */
#include "client/tasks/srcTaskDragProc.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcAddContainer.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/TaskRights.h"
#include "platform/ui/TaskPaths.h"

namespace {

const char* const SelectOther = "Please Select other Container";

// Strict: a node is not its own ancestor, and a null node has none.
bool IsAncestor(const TTaskFullNode* ancestor, const TTaskFullNode* node) {
    for (const TTaskFullNode* n = node ? node->Parent() : nullptr; n; n = n->Parent()) {
        if (n == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

// Copying needs three rights; cutting needs five more, since the paste then takes the containers
// away from their old place. One missing right refuses the container.
bool HasClipRights(std::string_view rights, uint8_t kind) {
    const auto all = [rights](std::initializer_list<int> list) {
        return std::all_of(
            list.begin(), list.end(), [rights](int r) { return HasRight(rights, r); });
    };
    if (!all({ trMR, trIR, trAD })) {
        return false;
    }
    return kind != TTaskClipBoard::ckContainersCut || all({ trTM, trTD, trMC, trID, trIM });
}

// The first refused name stands for the rest: with A first and three refused, the text ends in "A"
// and 2 more containers. A count of zero gives an empty text.
std::string ClipRefusalText(uint8_t kind, const std::string& firstName, int refusedCount) {
    if (refusedCount <= 0) {
        return {};
    }
    const std::string what = kind == TTaskClipBoard::ckContainersCut
        ? "You don't have read or delete permission for \""
        : "You don't have read permission for \"";
    if (refusedCount == 1) {
        return what + firstName + "\" container";
    }
    return what + firstName + "\" and " + std::to_string(refusedCount - 1) + " more containers";
}

// Climbs from the item added last to the nearest one whose container is an ancestor of the node,
// so unselected levels are skipped: with A and its grandchild C selected but not B between them, C
// goes under A. This needs parents to be visited before their children. Without such an item the
// root is the parent.
TTaskClipItem* TTaskDragProc::FindParentItem(
    TTaskClipItem* lastAdded, const TTaskFullNode* node, TTaskClipItem* root) {
    for (TTaskClipItem* item = lastAdded; item && item != root;
         item = static_cast<TTaskClipItem*>(item->Parent())) {
        if (IsAncestor(static_cast<const TTaskFullNode*>(item->Reference), node)) {
            return item;
        }
    }
    return root;
}

void TTaskDragProc::CopyToClipboard(uint8_t kind) {
    TTaskClipBoard* clip = TaskClipBoard.get();
    if (!clip) {
        return;
    }
    if (clip->IsLocked()) {
        ShowMessageBox(
            QStringLiteral("The Clipboard is locked by the other process, please try later"),
            QString::fromLatin1(CaptionError), MB_ICONEXCLAMATION);
        return;
    }
    clip->Lock();
    clip->Clear();
    clip->Kind = kind;
    clip->SourceWindow = window_;
    clip->Project.Assign(window_->Project);
    // Without a configuration the user counts as unable to change owners, and the copies become
    // the user's own.
    const bool ownCopies = !ClientConfig || !ClientConfig->CanChangeOwners;
    std::string firstRefused;
    int refused = 0;
    TTaskClipItem* lastAdded = nullptr;
    window_->tvCtrlTasks->TaskModel()->Tree().ForEach([&](TTaskViewNode* n) {
        TTaskInfo* task = n->Record();
        if (!n->Selected || !task) {
            return true;
        }
        if (!HasClipRights(task->Rights, kind)) {
            if (refused++ == 0) {
                firstRefused = task->Name;
            }
            return true;
        }
        TTaskInfo copy;
        copy.Assign(*task);
        if (!HasRight(task->Rights, trGR)) {
            copy.Permissions.Clear();
        }
        if (ownCopies) {
            copy.OwnerNo = window_->LoginUserNo();
            copy.OwnerID = window_->LoginUserID();
            // Else a group's copy would name the group whose number is the user's.
            copy.OwnerIsGroup = false;
        }
        // pasteItems reads the permissions right after the record, so the two writes may not be
        // swapped.
        TStreamData stream;
        copy.WriteToStream(stream);
        copy.Permissions.WriteToStream(stream);
        TTaskFullNode* node = FullNodeOf(*task);
        // Copied containers keep their nesting for the paste; cut ones lie side by side under the
        // root, as the move works from a plain list.
        TTaskClipItem* parent = kind == TTaskClipBoard::ckContainersCopied
            ? FindParentItem(lastAdded, node, clip->Root())
            : clip->Root();
        lastAdded = static_cast<TTaskClipItem*>(
            parent->AddChild(std::make_unique<TTaskClipItem>(node, &stream)));
        return true;
    });
    // Refusals do not stop the others: the permitted containers are already on the clipboard when
    // the warning shows.
    if (refused > 0) {
        ShowMessageBox(QString::fromStdString(ClipRefusalText(kind, firstRefused, refused)),
            QString::fromLatin1(CaptionWarning), MB_ICONEXCLAMATION);
    }
    clip->Unlock();
}

void TTaskDragProc::PasteCut(uint8_t position) {
    TTaskClipBoard* clip = TaskClipBoard.get();
    if (!clip || clip->IsEmpty()) {
        return;
    }
    const TTaskViewNode* current = window_->tvCtrlTasks->CurrentNode();
    if (!current || !current->Record()) {
        ErrorBox(SelectOther);
        return;
    }
    // A project and its sub-projects share their main project and may exchange containers.
    if (clip->Project.MainPrjNo != window_->Project.MainPrjNo) {
        ErrorBox("Can not move Containers between differnt projects.");
        return;
    }
    state().Reset();
    state().TargetTask = current->Record();
    state().SourceWindow = clip->SourceWindow.data();
    state().Project->Assign(clip->Project);
    PastePosition = position;
    // A lock that was already there is left in place; only one taken here is released.
    const bool wasLocked = clip->IsLocked();
    clip->Lock();
    for (TTaskClipItem* item = clip->First(); item; item = item->NextItemInOrder()) {
        if (item->Reference) {
            state().List.push_back(item->Reference);
        }
    }
    if (!wasLocked) {
        clip->Unlock();
    }
    bool moved = false;
    switch (position) {
    case ppUp:
        moved = MoveAbove();
        break;
    case ppDown:
        moved = MoveBelow();
        break;
    default:
        moved = MoveInto();
        break;
    }
    // The clipboard is emptied only after a successful move, so a refused paste can be tried again
    // at another place.
    if (moved) {
        TaskClipBoard->Clear();
    }
}

// Carries what the worker needs for one paste, gathered on the GUI thread so that the parent's
// record need not be read during the run.
struct TTaskDragProc::TPasteJob {
    // Taken from the clipboard before the run: the worker never reads the shared one.
    TTaskClipBoard Clip;
    bool CopyPermissions = false;
    std::string ParentRights;
    int32_t PrjNo = 0;
    int32_t MainPrjNo = 0;
    TDetailWindowRoles* Detail = nullptr;
};

void TTaskDragProc::PasteCopy(uint8_t position) {
    TTaskClipBoard* clip = TaskClipBoard.get();
    TDetailWindowRoles* detail = window_->Detail();
    if (!clip || clip->IsEmpty() || !detail) {
        return;
    }
    const TTaskViewNode* current = window_->tvCtrlTasks->CurrentNode();
    TTaskFullNode* target = current && current->Record() ? FullNodeOf(*current->Record()) : nullptr;
    if (!target) {
        ErrorBox(SelectOther);
        return;
    }
    PastePosition = position;
    // Sub pastes into the target, the other positions beside it. A root has no parent, so pasting
    // beside it is refused.
    NewParent = position == ppSub ? target : target->Parent();
    if (!NewParent) {
        ErrorBox(SelectOther);
        return;
    }
    const TTaskInfo& parent = *NewParent->Record();
    if (!parent.CanCreateChild()) {
        ErrorBox("You don't have a Create Permission(" + parent.Name + ")");
        return;
    }
    // The copies are made in this window's project, whatever their source.
    state().Project->Assign(window_->Project);
    NewParentNo = parent.No;
    auto job = std::make_unique<TPasteJob>();
    job->Clip.Assign(*clip);
    // Permissions are carried over only when the parent grants both rights; otherwise pasteItems
    // does not call SaveTaskUsers.
    job->CopyPermissions = HasRight(parent.Rights, trGR) && HasRight(parent.Rights, trIP);
    job->ParentRights = parent.Rights;
    job->PrjNo = window_->Project.PrjNo;
    job->MainPrjNo = window_->Project.MainPrjNo;
    job->Detail = detail;
    const std::string namePath = GetTaskNamePath<TTaskFullNode>(parent) + "\\";
    const std::string numberPath = GetTaskNumberPath<TTaskFullNode>(parent) + "|";
    const int32_t order = target->Record()->Order;
    RunTransferOnServer(
        nullptr, window_->Project.SvrInfo, "Paste",
        [&](TSockThread* thread) {
            TTransThread::SetResult(thread, TTransThread::resFailed);
            if (job->Clip.IsEmpty() || !ConnectWorker(thread)) {
                return;
            }
            TStreamData scratch;
            const bool pasted = pasteItems(*job, *job->Clip.Root(), position, order, NewParentNo,
                namePath, numberPath, scratch, thread);
            thread->Disconnect();
            if (pasted) {
                TTransThread::SetResult(thread, TTransThread::resDone);
            }
        },
        [detail](TSockThread*) { detail->DisablePanels(); },
        [detail](TSockThread*) { detail->EnablePanels(); }, nullptr);
    NewParent = nullptr;
    // Also after a failure: what was made before it shows.
    TellRowFollowers(*detail, &TTreeRowFollower::SavePending);
    window_->ReloadTasks(nullptr, -1);
}

// Recreates the children of one item and, through recursion, their subtrees. False ends the run at
// once; containers already made stay on the server.
bool TTaskDragProc::pasteItems(const TPasteJob& job, const TTaskClipItem& item, uint8_t position,
    int32_t order, int32_t parentNo, const std::string& namePath, const std::string& numberPath,
    TStreamData& scratch, TSockThread* thread) const {
    // Last to first: each one lands above the one pasted before it.
    for (auto* child = static_cast<const TTaskClipItem*>(item.LastChild()); child;
         child = static_cast<const TTaskClipItem*>(child->PrevSibling())) {
        if (thread->Terminated()) {
            return false;
        }
        if (!child->Record) {
            continue;
        }
        TStreamData stream;
        stream.Assign(child->Record.get());
        stream.Rewind();
        TTaskInfo task;
        task.ReadFromStream(stream);
        task.Permissions.ReadFromStream(stream);
        task.Order = position == ppSub ? 0 : order;
        task.ParentNo = parentNo;
        const TAddContainerPlace place { position, job.PrjNo, job.MainPrjNo, true, namePath,
            numberPath };
        // The code below uses task.No and task.Order as those of the new container, so they must
        // be read after this call, not before.
        if (!SendAddContainer(thread, task, place)) {
            return false;
        }
        if (job.CopyPermissions) {
            // Deeper levels too are capped by the top parent's rights.
            for (int i = 0; i < task.Permissions.Count(); ++i) {
                TPrjUser* entry = task.Permissions.GetUser(i);
                entry->Rights = AndRights(entry->Rights, job.ParentRights);
                entry->OwnerNo = task.No;
            }
            if (!job.Detail->SaveTaskUsers(job.PrjNo, task.No, task.Permissions, scratch, thread)) {
                return false;
            }
        }
        // A subtree goes into its new parent, so the recursion starts afresh with ppSub, order 0
        // and the number of the container just created.
        if (child->HasChildren()
            && !pasteItems(job, *child, ppSub, 0, task.No, namePath + task.Name + "\\",
                numberPath + std::to_string(task.No) + "|", scratch, thread)) {
            return false;
        }
        // Only the first paste goes below the target. With A, B and C pasted Down, C lands under
        // the target, then B above C and A above B, which restores the original order.
        order = task.Order;
        if (position == ppDown) {
            position = ppUp;
        }
    }
    return true;
}
