/*
 * Fills the coordination view's displayed tree, loads the containers behind it and stores their
 * new order. A load has three steps in fixed order: PrepareLoad copies what the worker needs,
 * LoadWorker talks to the server, and TakeLoad hands the finished lists to the members.
 * RebuildDisplay makes the tree from the nodes selected in the team tree and the current filter. A
 * move sets anchor_ and moved_, then Reorder sends the changed values and reloads on success. Both
 * hold plain pointers to containers, so they are emptied before a load replaces these.
 */
#include "client/tasks/srcCoordinateProcess.h"

#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcAdvSearch.h"
#include "client/tasks/srcCoordinateCtrl.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcNewTask.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/CmdPacket.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "platform/ui/TreeNodes.h"

#include <QAction>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <unordered_set>

namespace {

constexpr uint16_t CmdCoordinate = 10;
constexpr uint16_t SubCorGetTasks = 1;
constexpr uint16_t SubPrjReorderTeamTask = 2;
constexpr uint16_t SubCorGetPermission = 3;
constexpr char LoadOperation[] = "Load Coordinate Team Tasks";
constexpr char LoadFailure[] = "Loading Fail";
constexpr char MoveFailure[] = "Fail \"Move Container\"";

// Adds the member's node and its passing containers; returns the number added, or -1 when
// the member was dropped.
int AddMember(TTaskViewTree& out, TTaskViewNode* parent, TTeamMember& member, bool all,
    const TCoordinateFilter& filter, TCoordinateCounts& counts) {
    // The node goes in before its containers are tested because they need it as parent; it is
    // taken out again below if none was added under an active filter.
    TTaskViewNode* node = out.Add(parent, false);
    node->Item = &member;
    int added = 0;
    for (int i = 0; i < member.GetTaskCount(); ++i) {
        TTeamTask* task = member.GetTask(i);
        if (!PassesCoordinateFilter(*task, filter)) {
            continue;
        }
        // Total counts every passing container, also those beyond the row limit: with Rows 5 and 8
        // passing under a selected team, Total grows by 8 and Shown by 5.
        ++counts.Total;
        if (all || added < filter.Rows) {
            TTaskViewNode* child = out.Add(node, false);
            child->Item = task;
            counts.Deepest = std::max(counts.Deepest, child->Level());
            ++added;
        }
    }
    if (filter.Option && filter.Option->IsActive() && added == 0) {
        out.Delete(node);
        return -1;
    }
    counts.Deepest = std::max(counts.Deepest, node->Level());
    node->Expanded = true;
    counts.Shown += added;
    return added;
}

} // namespace

bool PassesCoordinateFilter(const TTeamTask& task, const TCoordinateFilter& filter) {
    return IsStateShown(filter.ShownStates, task.Status) && (filter.VirtualShown || !task.Virtual)
        && (!filter.Option || filter.Option->MatchTeamTask(task));
}

// Walks the team tree for selected nodes. A selected team shows at most filter.Rows containers per
// member; a member selected on its own shows all that pass and becomes a root row.
TCoordinateCounts BuildCoordinateTree(
    const TTaskViewTree& mini, TTaskViewTree& out, const TCoordinateFilter& filter) {
    TCoordinateCounts counts;
    out.Clear();
    const bool active = filter.Option && filter.Option->IsActive();
    TTaskViewNode* node = mini.FirstRoot();
    while (node) {
        // An unselected team is walked into, so members selected beneath it are still found.
        if (!node->Selected) {
            node = NextNodeInTreeOrder(node);
            continue;
        }
        if (auto* team = dynamic_cast<TTeam*>(node->Item)) {
            TTaskViewNode* teamNode = out.Add(nullptr, false);
            teamNode->Item = team;
            bool anyMember = false;
            for (int i = 0; i < team->GetMemberCount(); ++i) {
                // |= makes the call for every member; a short-circuit || would stop adding members
                // after the first success.
                anyMember |= AddMember(out, teamNode, *team->GetMember(i), false, filter, counts) >= 0;
            }
            if (active && !anyMember) {
                out.Delete(teamNode);
            } else {
                teamNode->Expanded = true;
            }
        } else if (auto* member = dynamic_cast<TTeamMember*>(node->Item)) {
            AddMember(out, nullptr, *member, true, filter, counts);
        }
        // Skipping the subtree keeps a member selected along with its team from appearing twice.
        node = NextNodeAfterSubtree(node);
    }
    return counts;
}

TCoordinateProcess::TCoordinateProcess(TfrmCoordinateCtrl& view, QTreeWidget* tempGroupView)
    : view_(view)
    , permitTrees_(std::make_unique<TPermitTreeList>())
    , roleGroups_(std::make_unique<TRoleGroupTree>(tempGroupView))
    , option_(std::make_unique<TSearchPrjOption>(view.LoginUserID())) {
    // A copy of the picker's groups: the load reads it while the picker may reload its own.
    if (TCtrlMainServices* services = CtrlMainServices(); services && services->RoleGroups()) {
        TStreamData record;
        services->RoleGroups()->SaveToStream(record);
        record.Rewind();
        roleGroups_->LoadFromStream(record);
    }
}

TCoordinateProcess::~TCoordinateProcess() = default;

// Null for a missing node and for team and member rows, so callers use it as the test for a
// container row.
TTeamTask* TCoordinateProcess::TaskOf(const TTaskViewNode* node) {
    return node ? dynamic_cast<TTeamTask*>(node->Item) : nullptr;
}

// Option is borrowed from option_ and must not outlive it. RebuildDisplay stores the spin box
// value in ClientConfig first, so both sources of Rows agree there.
TCoordinateFilter TCoordinateProcess::Filter() const {
    TCoordinateFilter filter;
    filter.ShownStates = shownStates_;
    filter.VirtualShown = virtualShown_;
    filter.Option = option_.get();
    filter.Rows = ClientConfig ? ClientConfig->TeamTaskRow : view_.speTeamTask->value();
    return filter;
}

void TCoordinateProcess::ForgetMove() {
    anchor_ = nullptr;
    moved_.clear();
}

// Filters --------------------------------------------------------------------------------

void TCoordinateProcess::SetStateShown(int tag, bool shown) {
    shownStates_ = ToggleShownState(shownStates_, tag, shown);
    RebuildDisplay();
}

void TCoordinateProcess::SetVirtualShown(bool shown) {
    virtualShown_ = shown;
    RebuildDisplay();
}

void TCoordinateProcess::ApplyQuickFilter() {
    if (view_.ReadQuickSearch(*option_)) {
        option_->Evaluate();
        RebuildDisplay();
    }
    // Set even when nothing was read, so that the button shows whether a filter is active.
    view_.btnApplyTeamFilter->setChecked(option_->IsActive());
}

void TCoordinateProcess::AdvancedFilter() {
    const std::unique_ptr<TfrmAdvSearch> dialog
        = TfrmAdvSearch::CreateForCoordinate(&view_, *option_);
    if (dialog->ShowPseudoModal() != mrOk) {
        return;
    }
    option_->SetEnabled(false);
    view_.ClearQuickSearch();
    dialog->ReadOption(*option_);
    option_->Evaluate();
    // A log condition needs the server. It gets the project numbers of the loaded permit trees and
    // must finish before RebuildDisplay, which matches containers against the same option.
    if (option_->LogOption.Enabled) {
        TStreamData input;
        input.WriteLongString(permitTrees_->JoinProjectNumbers());
        TSearchPrjOption* option = option_.get();
        RunTransferOnServer(
            nullptr, view_.ProjectServer, "Searching...",
            [option](TSockThread* thread) { option->SearchLogs(thread); }, nullptr, nullptr,
            &input);
    }
    RebuildDisplay();
    view_.btnApplyTeamFilter->setChecked(option_->IsActive());
}

void TCoordinateProcess::RebuildDisplay() {
    TDetailWindowRoles* detail = view_.DetailWindow;
    if (!detail || view_.IsBusy()) {
        return;
    }
    view_.piPasteTeamTask->setEnabled(false);
    // Pending input has to be saved while the row it belongs to still exists; the tree is emptied
    // below.
    TellRowFollowers(*detail, &TTreeRowFollower::SavePending);
    // Filter() reads TeamTaskRow, so the spin box value must be stored before it is called.
    if (ClientConfig) {
        ClientConfig->TeamTaskRow = static_cast<uint16_t>(view_.speTeamTask->value());
    }
    // Emptied before the rebuild's bracket opens: inside it the view still names the old
    // nodes as current, and the detail window asks for the current container as it clears.
    view_.ClearDisplayedTree();
    TTaskTreeModel& model = view_.TaskModel();
    model.BeginUpdate();
    const TCoordinateCounts counts
        = BuildCoordinateTree(view_.MiniModel().Tree(), model.EditTree(), Filter());
    shownCount_ = counts.Shown;
    totalCount_ = counts.Total;
    view_.DeepestLevel = std::max(view_.DeepestLevel, counts.Deepest);
    view_.FitHeaderSections(true, false);
    model.EndUpdate();
    TellRowFollowers(*detail, &TTreeRowFollower::Refill);
    view_.pnlFilteredCaption->setText(
        QStringLiteral("Show: %1, Total: %2 Container(s)  ").arg(shownCount_).arg(totalCount_));
}

void TCoordinateProcess::BuildTeamTree() {
    TTaskTreeModel& mini = view_.MiniModel();
    mini.BeginUpdate();
    TTaskViewTree& tree = mini.EditTree();
    tree.Clear();
    if (Teams) {
        // Each team is selected but its members are not; BuildCoordinateTree still shows them
        // through the team. Without CanChangeOwners or without a ClientConfig, just the first
        // member of the first team is listed, selected by itself and hence without a row limit.
        if (ClientConfig && ClientConfig->CanChangeOwners) {
            for (int t = 0; t < Teams->GetTeamCount(); ++t) {
                TTeam* team = Teams->GetTeam(t);
                TTaskViewNode* node = tree.Add(nullptr, false);
                node->Item = team;
                for (int m = 0; m < team->GetMemberCount(); ++m) {
                    tree.Add(node, false)->Item = team->GetMember(m);
                }
                node->Expanded = true;
                node->Selected = true;
            }
        } else if (TTeam* team = Teams->GetTeam(0); team && team->GetMember(0)) {
            TTaskViewNode* node = tree.Add(nullptr, false);
            node->Item = team->GetMember(0);
            node->Selected = true;
        }
    }
    mini.EndUpdate();
}

// Loading --------------------------------------------------------------------------------

void TCoordinateProcess::PrepareLoad() {
    // loadMembers_ and loadQuery_ grow in step: entry i of one belongs to entry i of the other and
    // to list i of the loaded tasks, which TakeLoad relies on. A user in two teams has two
    // entries.
    loadMembers_.clear();
    loadQuery_.clear();
    loaded_.reset();
    if (Teams) {
        for (int t = 0; t < Teams->GetTeamCount(); ++t) {
            TTeam* team = Teams->GetTeam(t);
            for (int m = 0; m < team->GetMemberCount(); ++m) {
                TTeamMember* member = team->GetMember(m);
                member->FillGroups(*roleGroups_);
                TCoordMember query;
                query.UserNo = member->UserNo;
                if (const TIntArray* groups = member->GetGroups()) {
                    for (int g = 0; g < groups->Count(); ++g) {
                        query.Groups.push_back(groups->GetItem(g));
                    }
                }
                loadMembers_.push_back(member);
                loadQuery_.push_back(std::move(query));
            }
        }
    }
    loadLogin_ = TLoginIdentity {};
    loadLogin_.UserNo = view_.LoginUserNo();
    loadLogin_.IsAdmin = ClientConfig && ClientConfig->IsAdmin;
    if (TCtrlMainServices* services = CtrlMainServices()) {
        loadLogin_.GroupNos = services->OwnGroups();
    }
}

void TCoordinateProcess::LoadWorker(TSockThread* thread) {
    view_.RefreshClassFile(thread);
    // Set to failed up front, so that each early exit counts as a failure; done is set once the
    // result has been handed over.
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    auto load = std::make_unique<TTeamTaskLoad>();
    if (RequestTeamTasks(thread, *load)) {
        RequestPermissions(thread, *load->Trees);
        CalcPermitTrees(*load->Trees, loadLogin_);
        // loaded_ is also used by PrepareLoad and TakeLoad, so the result is passed over through
        // SyncMethod. The lambda holds load by reference and therefore has to be finished before
        // this function leaves.
        thread->SyncMethod([&] { loaded_ = std::move(load); });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

bool TCoordinateProcess::RequestTeamTasks(TSockThread* thread, TTeamTaskLoad& load) {
    if (loadQuery_.empty()) {
        return false;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdCoordinate, SubCorGetTasks);
    WriteTeamTaskRequest(request.GetParams(), BuildTeamTaskQuery(loadQuery_));
    if (!WorkerExchange(thread, { "SUB_COR_GET_TASKS", {}, LoadOperation, LoadFailure })) {
        return false;
    }
    const bool read = ReadTeamTasksReply(thread->GetReplyPacket()->GetParams(), loadQuery_, load);
    if (!read && !thread->Terminated()) {
        // A reply without its containers fails as any other status does.
        ReportReplyFailure(thread, 0, LoadOperation, LoadFailure);
    }
    return read;
}

void TCoordinateProcess::RequestPermissions(TSockThread* thread, TPermitTreeList& trees) {
    if (trees.Count() == 0) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    TCmdPacket& reply = *thread->GetReplyPacket();
    // The number list is a short string of at most 255 characters, so 600 characters of numbers
    // take at least three exchanges. A failed one ends the loop.
    for (const std::string& prjNos : SplitProjectNumbers(trees)) {
        request.Init(CmdCoordinate, SubCorGetPermission);
        // Request and reply reader need the same flag, as it decides whether permission entries
        // are read. For administrators it is project data alone.
        WritePermissionRequest(request.GetParams(), !loadLogin_.IsAdmin, prjNos);
        if (!WorkerExchange(thread, { "SUB_COR_GET_PERMISSION", {}, LoadOperation, LoadFailure })) {
            return;
        }
        ReadPermissionReply(reply.GetParams(), trees, !loadLogin_.IsAdmin, loadLogin_);
    }
}

bool TCoordinateProcess::TakeLoad() {
    if (!loaded_ || !Teams) {
        loaded_.reset();
        return false;
    }
    // anchor_ and moved_ point at containers that ClearAllTasks removes, so they are emptied
    // first.
    ForgetMove();
    Teams->ClearAllTasks();
    // The teams may have been loaded anew meanwhile (a sign-out and in): only members that
    // are still there take their lists.
    std::unordered_set<const TTeamMember*> current;
    for (int t = 0; t < Teams->GetTeamCount(); ++t) {
        for (int m = 0; m < Teams->GetTeam(t)->GetMemberCount(); ++m) {
            current.insert(Teams->GetTeam(t)->GetMember(m));
        }
    }
    for (size_t i = 0; i < loadMembers_.size() && i < loaded_->Tasks.size(); ++i) {
        if (!current.count(loadMembers_[i])) {
            continue;
        }
        for (auto& task : loaded_->Tasks[i]) {
            loadMembers_[i]->AddTask(std::move(task));
        }
    }
    // The old trees go only after the old containers, which point to them through PermitTree, have
    // been cleared.
    permitTrees_ = std::move(loaded_->Trees);
    loaded_.reset();
    Teams->Sort();
    return true;
}

// Ordering -------------------------------------------------------------------------------

void TCoordinateProcess::SetMove(TTeamTask* anchor, std::vector<TTeamTask*> moved) {
    anchor_ = anchor;
    moved_ = std::move(moved);
}

bool TCoordinateProcess::Collect() {
    // Takes the selected containers of the anchor's member but leaves out the anchor, which is the
    // fixed point the others are placed against.
    moved_.clear();
    if (!anchor_) {
        return false;
    }
    view_.TaskModel().Tree().ForEach([this](TTaskViewNode* node) {
        TTeamTask* task = TaskOf(node);
        if (node->Selected && task && task != anchor_ && task->Member == anchor_->Member) {
            moved_.push_back(task);
        }
        return true;
    });
    return !moved_.empty();
}

void TCoordinateProcess::Reorder(bool below) {
    TTeamMember* member = anchor_ ? anchor_->Member : nullptr;
    if (!member) {
        return;
    }
    // For a list A B C D with values 4 3 2 1, moving D above B gives A D B C; D, B and C now need
    // 3, 2 and 1, while A keeps 4 and is not sent.
    const TReorderPlan plan = PlanReorder(*member, anchor_, moved_, below);
    lastEntries_ = plan.Entries;
    TStreamData record;
    WriteReorderRequest(record, member->UserNo, plan.Entries);
    const uint8_t result = RunTransferOnServer(
        nullptr, view_.ProjectServer, "Moving Container...",
        [this](TSockThread* thread) { ReorderWorker(thread); },
        PanelsOffStep(view_.DetailWindow), PanelsOnStep(view_.DetailWindow), &record);
    // The teams are not reordered here; the new order arrives with the reload. After a failure the
    // old order simply stays.
    if (result == TTransThread::resDone) {
        view_.LoadTeamTasks(nullptr, false);
    }
}

void TCoordinateProcess::ReorderWorker(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdCoordinate, SubPrjReorderTeamTask);
    request.GetParams().Assign(TTransThread::GetInputData(thread));
    if (WorkerExchange(
            thread, { "SUB_PRJ_REORDER_TEAMTASK", {}, "Reorder Coordinate Task", MoveFailure })) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// The nearest unselected container above or below the current row becomes the anchor; team and
// member rows are stepped over. With rows A B C D, C and D selected and D current, moving up
// passes C, anchors on B and gives A C D B.
void TCoordinateProcess::moveTo(TTaskViewNode* current, bool up) {
    anchor_ = nullptr;
    for (TTaskViewNode* node = current; node;
         node = up ? PrevNodeInTreeOrder(node) : NextNodeInTreeOrder(node)) {
        if (node != current && !node->Selected && TaskOf(node)) {
            anchor_ = TaskOf(node);
            break;
        }
    }
    // The nearest free container may be another member's: Collect then finds nothing.
    if (Collect()) {
        Reorder(!up);
    }
}

void TCoordinateProcess::MoveUp(TTaskViewNode* current) {
    moveTo(current, true);
}
void TCoordinateProcess::MoveDown(TTaskViewNode* current) {
    moveTo(current, false);
}

// The ends are those of the displayed rows under the same parent; a filter or the row limit may
// hide containers beyond them.
void TCoordinateProcess::moveToEnd(TTaskViewNode* current, bool top) {
    TTaskViewNode* parent = current ? current->Parent() : nullptr;
    TTaskViewNode* end = parent ? (top ? parent->FirstChild() : parent->LastChild()) : nullptr;
    anchor_ = TaskOf(end);
    if (Collect()) {
        Reorder(!top);
    }
}

void TCoordinateProcess::MoveToTop(TTaskViewNode* current) {
    moveToEnd(current, true);
}
void TCoordinateProcess::MoveToBottom(TTaskViewNode* current) {
    moveToEnd(current, false);
}

// Anchors on the member's own list: with 8 containers of which the first 5 are shown, the bottom
// is the eighth, where moveToEnd stops at the fifth.
void TCoordinateProcess::moveToVeryEnd(TTaskViewNode* current, bool top) {
    TTeamTask* task = TaskOf(current);
    TTeamMember* member = task ? task->Member : nullptr;
    if (!member || member->GetTaskCount() == 0) {
        return;
    }
    // Hidden containers count: the anchor is the end of the whole list.
    anchor_ = member->GetTask(top ? 0 : member->GetTaskCount() - 1);
    if (Collect()) {
        Reorder(!top);
    }
}

void TCoordinateProcess::MoveToVeryTop(TTaskViewNode* current) {
    moveToVeryEnd(current, true);
}
void TCoordinateProcess::MoveToVeryBottom(TTaskViewNode* current) {
    moveToVeryEnd(current, false);
}

// False without a ClientConfig. A reorder works within one member's list, hence both rows must
// belong to the same member.
bool TCoordinateProcess::CanDrop(TTaskViewNode* current, TTaskViewNode* target) const {
    const TTeamTask* a = TaskOf(current);
    const TTeamTask* b = TaskOf(target);
    return ClientConfig && ClientConfig->IsTopCoordinator && a && b && a != b
        && a->Member == b->Member;
}

// Only prepares the move. True means that anchor_ and moved_ are ready; Reorder still has to be
// called with the side to drop on.
bool TCoordinateProcess::DropTeamTasks(TTaskViewNode* target) {
    anchor_ = TaskOf(target);
    return anchor_ && Collect();
}

// Takes containers of all members, since the target is not known yet; Paste sorts out the ones
// that do not fit. The rows themselves stay in place.
int TCoordinateProcess::CutSelection() {
    moved_.clear();
    view_.TaskModel().Tree().ForEach([this](TTaskViewNode* node) {
        if (TTeamTask* task = TaskOf(node); task && node->Selected) {
            moved_.push_back(task);
        }
        return true;
    });
    view_.piPasteTeamTask->setEnabled(!moved_.empty());
    return static_cast<int>(moved_.size());
}

void TCoordinateProcess::Paste(TTaskViewNode* current, bool above) {
    // One cut allows one paste, even when the target turns out not to be a container.
    view_.piPasteTeamTask->setEnabled(false);
    TTeamTask* anchor = TaskOf(current);
    if (!anchor) {
        return;
    }
    anchor_ = anchor;
    // PlanReorder works on one member's list, so containers of other members are dropped, and the
    // anchor cannot be moved next to itself.
    std::erase_if(moved_, [anchor](TTeamTask* t) { return t == anchor || t->Member != anchor->Member; });
    if (!moved_.empty()) {
        Reorder(!above);
    }
}

void TCoordinateProcess::ReorderSelectionBy(int key) {
    TTaskViewNode* first = nullptr;
    view_.TaskModel().Tree().ForEach([&](TTaskViewNode* node) {
        // Returning false ends the walk, so first keeps the first selected container.
        first = node->Selected && TaskOf(node) ? node : nullptr;
        return first == nullptr;
    });
    if (!first) {
        return;
    }
    TTaskViewNode* above = first->PrevSibling();
    const bool below = TaskOf(above) != nullptr;
    // The block stays where its first container was: below the container above it, or above the
    // first itself if there is none. With A B C D, B and D selected and D sorting before B, the
    // result is A D B C.
    anchor_ = below ? TaskOf(above) : TaskOf(first);
    moved_.clear();
    view_.TaskModel().Tree().ForEach([this](TTaskViewNode* node) {
        TTeamTask* task = TaskOf(node);
        if (node->Selected && task && task->Member == anchor_->Member) {
            moved_.push_back(task);
        }
        return true;
    });
    if (moved_.size() < 2 || !anchor_->Member) {
        return;
    }
    SortTeamTasksBy(moved_, key);
    Reorder(below);
}

void TCoordinateProcess::NewTaskInProject(uint8_t position) {
    TTeamTask* task = dynamic_cast<TTeamTask*>(view_.GetSelectedTask());
    if (!view_.DetailWindow || !task) {
        return;
    }
    TTaskPermitNode* node = task->PermitNode;
    // Position 2 checks the container's own node, every other position its parent. A container
    // without a node, or without a parent where one is needed, ends in the message below.
    if (node && position != 2) {
        node = node->ParentNode();
    }
    if (!node || !HasCreateInheritRight(node->Rights)) {
        ShowMessageBox(QStringLiteral("You don't have a Create or Inherit Permission"),
            QStringLiteral("Error"), MB_ICONSTOP);
        return;
    }
    TfrmNewTask dialog(&view_);
    dialog.PrepareRelativeContainer(*task, node->ContainerNo, position);
    if (dialog.ShowPseudoModal() == mrOk) {
        view_.LoadTeamTasks(nullptr, false);
    }
}
