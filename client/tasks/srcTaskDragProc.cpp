/*
 * Moves containers within a project's tree or from another project window, by a drop with its menu
 * or by single steps up and down. The entry points fill the window's shared drag state; MoveAbove,
 * MoveBelow or MoveInto then check it and set the new parent, its number and the order value,
 * while moveNeighbour does both for single steps. These paths end in PerformMove, which writes the
 * request, sends it through sendMove and reloads the trees. After a run the node pointers in the
 * state are cleared, because a reload replaces the nodes.
 */
#include "client/tasks/srcTaskDragProc.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/ui/TaskPaths.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace {

constexpr uint16_t SubPrjMoveTask = 16;
// Counted in bytes with the closing separator included: a path of 254 bytes still fits, one of 255
// does not.
constexpr std::size_t ShortStringLimit = 255;
const char* const CannotMove = "Cannot move Container.";

const std::string& NameOf(const TTaskFullNode* node) {
    return node->Record()->Name;
}

} // namespace

// ReadFromStream takes the fields in this same order and with the matching string kinds; both have
// to change together.
void TTaskAddrInfo::WriteToStream(TStreamData& data) const {
    data.WriteInteger(TaskNo);
    data.WriteString(TaskName);
    data.WriteLongString(NamePath);
    data.WriteLongString(NoPath);
}

void TTaskAddrInfo::ReadFromStream(TStreamData& data) {
    TaskNo = data.ReadInteger();
    TaskName = data.ReadString();
    NamePath = data.ReadLongString();
    NoPath = data.ReadLongString();
}

// Checks the target and its paths before the first write, so a false result leaves params
// untouched. PerformMove reports it as a path that is too long.
bool WriteMoveRequest(TStreamData& params, const TMoveRequest& move) {
    if (!move.NewParent || !move.NewParent->Record()) {
        return false;
    }
    const TTaskInfo& parent = *move.NewParent->Record();
    const std::string numbers = GetTaskNumberPath<TTaskFullNode>(parent) + "|";
    const std::string names = GetTaskNamePath<TTaskFullNode>(parent) + "\\";
    // A cut path would name another place on the server.
    if (numbers.size() > ShortStringLimit || names.size() > ShortStringLimit) {
        return false;
    }
    params.WriteIntegerByName(move.SrcPrjNo, "SRC_PRJ");
    params.WriteIntegerByName(move.TargetPrjNo, "TARGET_PRJ");
    params.WriteBoolByName(move.OwnerDonor != nullptr, "NEW_OWNER");
    if (move.OwnerDonor) {
        params.WriteIntegerByName(move.OwnerDonor->OwnerNo, "OWNERNO");
        params.WriteStringByName(move.OwnerDonor->OwnerID, "OWNERID");
        params.WriteBoolByName(move.OwnerDonor->OwnerIsGroup, "GRPOWNER");
    }
    params.WriteStringByName(numbers, "Tar_ADDR_NOs");
    params.WriteStringByName(names, "Tar_ADDRESS");
    params.WriteIntegerByName(move.ParentNo, "Tar_Parent");
    params.WriteIntegerByName(move.Order, "Tar_Order");
    params.WriteIntegerByName(static_cast<int32_t>(move.List.size()), "CNT");
    // Written last to first: a selection A, B, C goes out as C, B, A. The source paths are written
    // as long strings, so the limit above is not applied to them.
    for (auto it = move.List.rbegin(); it != move.List.rend(); ++it) {
        const TTaskInfo& task = *(*it)->Record();
        TTaskAddrInfo address;
        address.TaskNo = task.No;
        address.TaskName = task.Name;
        address.NamePath = GetTaskNamePath<TTaskFullNode>(task) + "\\";
        address.NoPath = GetTaskNumberPath<TTaskFullNode>(task) + "|";
        address.WriteToStream(params);
    }
    return true;
}

TTaskDragProc::TTaskDragProc(TfrmTaskControl* window)
    : window_(window) {
    popTaskMove = new QMenu(window);
    miMoveUp = popTaskMove->addAction(QStringLiteral("&Up"));
    miMoveDown = popTaskMove->addAction(QStringLiteral("&Down"));
    miMoveSub = popTaskMove->addAction(QStringLiteral("&Sub"));
    // The menu's command runs after the drop has returned: the activation goes back to the
    // window the person works in once the command's boxes and progress window are gone, and
    // so it does when the menu closes without one.
    const auto chosen = [this](bool (TTaskDragProc::*move)()) {
        return [this, move] {
            menuChosen_ = true;
            // Copied before the move, since a later drop may point menuHome_ at another window.
            // The guarded pointer turns null if the window is destroyed meanwhile.
            const QPointer<TfrmTaskControl> home = menuHome_;
            (this->*move)();
            if (home) {
                home->TakeActivationBack();
            }
        };
    };
    QObject::connect(miMoveUp, &QAction::triggered, window, chosen(&TTaskDragProc::MoveAbove));
    QObject::connect(miMoveDown, &QAction::triggered, window, chosen(&TTaskDragProc::MoveBelow));
    QObject::connect(miMoveSub, &QAction::triggered, window, chosen(&TTaskDragProc::MoveInto));
    // A chosen item triggers right after the menu hides, before the loop runs again.
    QObject::connect(popTaskMove, &QMenu::aboutToHide, window, [this] {
        // Hiding clears the flag, a chosen item then sets it, and the zero timer runs after both.
        // So the timer acts only if no item was chosen; otherwise the command itself gives the
        // activation back.
        menuChosen_ = false;
        QTimer::singleShot(0, window_, [this] {
            if (!menuChosen_ && menuHome_) {
                menuHome_->TakeActivationBack();
            }
        });
    });
}

void TTaskDragProc::DropFromTree(QTreeView* source, QPoint pos) {
    // Placing a container by its order value makes sense only while siblings are shown in that
    // order, so another sort refuses the drop.
    if (!window_->FilterProc->IsOrderSort()) {
        ErrorBox("If \"Owner\" or \"Name\" ordering is active,\r\nmanagement is not possible");
        return;
    }
    DropContainers(window_->tvCtrlTasks, qobject_cast<TTaskTreeView*>(source), pos);
}

TTaskDragProc::~TTaskDragProc() = default;

// The state belongs to the window's LogDragProc, not to this object, which is why the entry points
// reset it before filling it.
TTaskLogDragProc& TTaskDragProc::state() const {
    return *window_->LogDragProc;
}

// The target is stored as a more general type; when it is not a container, the cast gives null and
// the move methods give up.
TTaskFullNode* TTaskDragProc::targetNode() const {
    auto* target = dynamic_cast<TTaskInfo*>(state().TargetTask);
    return target ? FullNodeOf(*target) : nullptr;
}

// The list holds untyped pointers. The cast is valid because CollectSelection, moveNeighbour and
// PasteCut put full-tree nodes in it, so nothing else may be added.
std::vector<TTaskFullNode*> TTaskDragProc::listed() const {
    std::vector<TTaskFullNode*> nodes;
    for (void* node : state().List) {
        nodes.push_back(static_cast<TTaskFullNode*>(node));
    }
    return nodes;
}

// Drops and checks ---------------------------------------------------------------------

void TTaskDragProc::DropContainers(TTaskTreeView* target, TTaskTreeView* source, QPoint pos) {
    state().Reset();
    state().TargetTask = nullptr;
    TfrmTaskControl* sourceWindow = nullptr;
    // The tree sits somewhere inside its window, so the parents are climbed until one is a project
    // window. A null source finds none, and the drop is refused below.
    for (QWidget* w = source ? source->parentWidget() : nullptr; w && !sourceWindow;
         w = w->parentWidget()) {
        sourceWindow = qobject_cast<TfrmTaskControl*>(w);
    }
    if (sourceWindow) {
        state().SourceWindow = sourceWindow;
        state().Project->Assign(sourceWindow->Project);
    }
    const TTaskViewNode* selected = source ? source->CurrentNode() : nullptr;
    if (selected && !selected->Selected) {
        selected = source->FirstSelectedNode();
    }
    const TTaskViewNode* dropTarget = TTaskTreeModel::NodeOf(target->indexAt(pos));
    if (!sourceWindow || !selected || !selected->Record() || !dropTarget || !dropTarget->Record()
        || dropTarget == selected) {
        state().Reset();
        ErrorBox(CannotMove);
        return;
    }
    state().TargetTask = dropTarget->Record();
    CollectSelection(*source);
    const TTaskFullNode* node = targetNode();
    // A root has no parent to hold a sibling, so only Sub is offered on it.
    const bool belowRoot = node && node->Level() > 0;
    miMoveUp->setEnabled(belowRoot);
    miMoveDown->setEnabled(belowRoot);
    miMoveSub->setEnabled(true);
    menuHome_ = sourceWindow;
    // popup returns at once; the move starts later from the menu and finds its data in the state
    // filled here.
    popTaskMove->popup(target->viewport()->mapToGlobal(pos));
}

void TTaskDragProc::CollectSelection(const TTaskTreeView& source) {
    state().List.clear();
    if (!source.TaskModel()) {
        return;
    }
    source.TaskModel()->Tree().ForEach([this](TTaskViewNode* n) {
        if (n->Selected && n->Record() && FullNodeOf(*n->Record())) {
            state().List.push_back(FullNodeOf(*n->Record()));
        }
        return true;
    });
}

// The climb starts at the new parent itself, so it refuses both moving a container into itself and
// moving it into its own subtree, which would close a loop in the tree.
bool TTaskDragProc::CheckNotDescendant(const TTaskFullNode* newParent, const TTaskFullNode* moved) {
    for (const TTaskFullNode* n = newParent; n; n = n->Parent()) {
        if (n == moved) {
            ErrorBox(std::string(CannotMove) + "\r\n(" + NameOf(moved) + ")");
            return false;
        }
    }
    return true;
}

// A move is a creation at the new parent and a deletion at the old place, so both rights are asked
// for. A missing parent is refused without a message.
bool TTaskDragProc::CanMoveInto(const TTaskFullNode* newParent, const TTaskFullNode* moved) {
    if (!newParent || !newParent->Record()) {
        return false;
    }
    if (!newParent->Record()->CanCreateChild()) {
        ErrorBox(std::string(CannotMove) + "\r\nYou don't have a Create Permission("
            + NameOf(newParent) + ")");
        return false;
    }
    if (!moved->Record()->CanDelete(window_->LoginUserNo(), window_->LoginUserID())) {
        ErrorBox(std::string(CannotMove) + "\r\nYou don't have a Delete Permission(" + NameOf(moved)
            + ")");
        return false;
    }
    return true;
}

// True means refused, with the message already shown. With siblings A and B, moving A above B
// finds A just before B, and nothing would change.
bool TTaskDragProc::IsOwnPlace(
    const TTaskFullNode* target, const TTaskFullNode* moved, bool upward) {
    const TTaskFullNode* neighbour = upward ? target->PrevSibling() : target->NextSibling();
    if (neighbour == moved) {
        ErrorBox(std::string(CannotMove) + "\r\n(" + NameOf(moved) + ")");
        return true;
    }
    return false;
}

// Moves ----------------------------------------------------------------------------------

bool TTaskDragProc::moveBeside(bool upward) {
    const TTaskFullNode* target = targetNode();
    if (!target || !target->Parent()) {
        return false;
    }
    const std::vector<TTaskFullNode*> list = listed();
    for (const TTaskFullNode* moved : list) {
        if (!CheckNotDescendant(target->Parent(), moved) || !CanMoveInto(target->Parent(), moved)) {
            return false;
        }
    }
    NewParent = target->Parent();
    NewParentNo = target->Record()->ParentNo;
    // Siblings show by descending order: one more lands above the target.
    OrderValue = target->Record()->Order + (upward ? 1 : 0);
    for (const TTaskFullNode* moved : list) {
        if (IsOwnPlace(target, moved, upward)) {
            return false;
        }
    }
    return PerformMove();
}

bool TTaskDragProc::MoveAbove() {
    return moveBeside(true);
}

bool TTaskDragProc::MoveBelow() {
    return moveBeside(false);
}

bool TTaskDragProc::MoveInto() {
    const TTaskFullNode* target = targetNode();
    if (!target) {
        return false;
    }
    for (const TTaskFullNode* moved : listed()) {
        if (!CheckNotDescendant(target, moved) || !CanMoveInto(target, moved)) {
            return false;
        }
    }
    NewParent = target;
    NewParentNo = target->Record()->No;
    // The first child has the highest order, so one more lands above it: 7 gives 8. An empty
    // container starts at 1.
    OrderValue = target->HasChildren() ? target->FirstChild()->Record()->Order + 1 : 1;
    return PerformMove();
}

// Works among displayed siblings, so a container hidden by the filter is stepped over. At either
// end of the row it stops without a message.
void TTaskDragProc::moveNeighbour(bool upward) {
    state().Reset();
    state().TargetTask = nullptr;
    const TTaskViewNode* current = window_->tvCtrlTasks->CurrentNode();
    if (!current || !current->Record()) {
        return;
    }
    const TTaskViewNode* neighbour = upward ? current->PrevSibling() : current->NextSibling();
    if (!neighbour || !neighbour->Record()) {
        return;
    }
    TTaskFullNode* moved = FullNodeOf(*current->Record());
    TTaskFullNode* beside = FullNodeOf(*neighbour->Record());
    // Top-level displayed nodes may stand under different parents: that would be a re-parent.
    if (!moved || !beside || moved->Parent() != beside->Parent()
        || !CanMoveInto(beside->Parent(), moved)) {
        return;
    }
    state().SourceWindow = window_;
    state().Project->Assign(window_->Project);
    state().TargetTask = neighbour->Record();
    state().List = { moved };
    NewParent = beside->Parent();
    NewParentNo = neighbour->Record()->ParentNo;
    // With a neighbour order of 4, up sends 5 and down sends 4, the same rule as in moveBeside.
    OrderValue = neighbour->Record()->Order + (upward ? 1 : 0);
    PerformMove();
}

void TTaskDragProc::MoveUp() {
    moveNeighbour(true);
}

void TTaskDragProc::MoveDown() {
    moveNeighbour(false);
}

// Expects the state, NewParent, NewParentNo and OrderValue to be set by the caller. It returns
// true only when the server reported done, which PasteCut uses to decide about emptying the
// clipboard.
bool TTaskDragProc::PerformMove() {
    TDetailWindowRoles* detail = window_->Detail();
    if (!detail) {
        return false;
    }
    TMoveRequest move;
    move.SrcPrjNo = state().Project->PrjNo;
    move.TargetPrjNo = window_->Project.PrjNo;
    move.OwnerDonor = TfrmCtrl::FindCopyOwnerTask(NewParent);
    move.NewParent = NewParent;
    move.ParentNo = NewParentNo;
    move.Order = OrderValue;
    move.List = listed();
    TStreamData params;
    if (!WriteMoveRequest(params, move)) {
        ErrorBox(std::string(CannotMove) + "\r\nThe path of the target Container is too long.");
        return false;
    }
    auto* source = qobject_cast<TfrmTaskControl*>(state().SourceWindow.data());
    // Null when source and target are the same window. The guarded pointer also turns null if the
    // other window is destroyed while the transfer runs.
    const QPointer<TfrmTaskControl> other = source != window_ ? source : nullptr;
    if (other && other->Detail()) {
        TellRowFollowers(*other->Detail(), &TTreeRowFollower::SavePending);
        other->Detail()->DisablePanels();
    }
    auto progress = std::make_unique<TfrmProgress>();
    const uint8_t result = RunTransferOnServer(
        progress.get(), window_->Project.SvrInfo, "Moving Container...",
        [this, &params, prjNo = move.TargetPrjNo](
            TSockThread* thread) { sendMove(params, prjNo, thread); },
        [detail](TSockThread*) { detail->DisablePanels(); },
        [detail](TSockThread*) { detail->EnablePanels(); }, nullptr);
    // The listed nodes go with the reloads.
    state().List.clear();
    state().TargetTask = nullptr;
    NewParent = nullptr;
    const bool moved = result == TTransThread::resDone;
    if (moved) {
        TellRowFollowers(*detail, &TTreeRowFollower::SavePending);
        window_->ReloadTasks(progress.get(), -1);
    }
    // The progress window goes before the other window reloads; that reload also follows a failed
    // move.
    progress.reset();
    if (other) {
        other->Reload();
    }
    return moved;
}

void TTaskDragProc::sendMove(const TStreamData& params, int32_t prjNo, TSockThread* thread) const {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    const std::string project = " - Prj #" + std::to_string(prjNo);
    const char* const failed = "Fail \"Move Container\"";
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjMoveTask);
    request.GetParams().Assign(&params);
    TRequestTexts texts { "SUB_PRJ_MOV_TASK", project, "Move Task" + project, failed };
    // Status -41 has a text of its own, telling the user that the parent is gone and the tree
    // needs a reload.
    texts.StatusFailure = StatusFailures({ { -41,
        { "Error - Parent does not exist",
            "Fail \"Move Container\"\r\nParent Container does not exist!\r\n\r\nPlease "
            "Reload Container Tree" } } });
    if (WorkerExchange(thread, texts)) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
