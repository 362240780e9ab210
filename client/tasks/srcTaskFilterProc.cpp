#include "client/tasks/srcTaskFilterProc.h"

#include "client/session/srcTransProgress.h"
#include "client/tasks/srcAdvSearch.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <unordered_set>

void MarkCategoryMembers(TTaskViewTree& tree, const std::vector<int32_t>& members) {
    const std::unordered_set<int32_t> in(members.begin(), members.end());
    const auto isMember
        = [&](const TTaskViewNode* n) { return n->Record() && in.count(n->Record()->No) > 0; };
    TTaskViewNode* node = tree.FirstRoot();
    while (node) {
        if (!isMember(node)) {
            node = NextNodeInTreeOrder(node);
            continue;
        }
        node->StateIndex = tnsMarked;
        TTaskViewNode* after = NextNodeAfterSubtree(node);
        for (TTaskViewNode* n = NextNodeInTreeOrder(node); n && n != after;
             n = NextNodeInTreeOrder(n)) {
            n->StateIndex = isMember(n) ? tnsMarked : tnsBelowCategory;
        }
        node = after;
    }
}

int PruneUnmarked(TTaskViewTree& tree, int32_t& deepestLevel) {
    int filtered = 0;
    if (tree.IsEmpty()) {
        return filtered;
    }
    deepestLevel = 1;
    // Children come after their parent, so a walk from the end sees a branch's leaves first.
    TTaskViewNode* node = tree.LastNode();
    while (node) {
        TTaskViewNode* previous = PrevNodeInTreeOrder(node);
        if (node->HasChildren() || node->StateIndex != tnsPlain) {
            deepestLevel = std::max(deepestLevel, node->Level());
            filtered += node->StateIndex == tnsMatch ? 1 : 0;
        } else {
            tree.Delete(node);
        }
        node = previous;
    }
    return filtered;
}

TTaskFilterProc::TTaskFilterProc(TfrmTaskControl* window, std::string_view userId)
    : SearchOption(std::make_unique<TSearchPrjOption>(userId))
    , window_(window) { }

TTaskFilterProc::~TTaskFilterProc() = default;

bool TTaskFilterProc::IsCategoryNode(const QTreeWidgetItem* node) const {
    return node && node != ShowAllNode && node != PublicNode && node != PrivateNode;
}

bool TTaskFilterProc::IsOrderSort() const {
    return window_->TreeProc && window_->TreeProc->SortColumn == 2;
}

void TTaskFilterProc::MarkCategories(TTaskViewTree& tree) {
    if (ShowAllNode && ShowAllNode->isSelected()) {
        return;
    }
    TTaskCategory merged;
    for (QTreeWidgetItem* item : window_->tvCategory->selectedItems()) {
        if (const TTaskCategory* category
            = IsCategoryNode(item) ? TfrmTaskControl::CategoryOf(item) : nullptr) {
            merged.AddMembersFrom(*category);
        }
    }
    std::vector<int32_t> members;
    for (int i = 0; i < merged.Count(); ++i) {
        members.push_back(merged.GetMember(i));
    }
    MarkCategoryMembers(tree, members);
    Prune(tree);
}

int TTaskFilterProc::Prune(TTaskViewTree& tree) {
    window_->FilteredCount = PruneUnmarked(tree, window_->DeepestLevel);
    return window_->FilteredCount;
}

void TTaskFilterProc::Apply() {
    TfrmTaskControl& w = *window_;
    w.HideRenameEditor(false);
    TTaskTreeProc* proc = w.TreeProc;
    if (w.IsBusy() || !proc || !w.tvMiniTree->FirstSelectedNode()) {
        return;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    w.BeginBusy();
    w.ClearDisplayedTree();
    w.tvCtrlTasks->hide();
    TTaskTreeModel& shown = proc->DisplayedTree();
    proc->BuildDisplayedTree(w.DeepestLevel);
    shown.BeginUpdate();
    TTaskViewTree& tree = shown.EditTree();
    if (!tree.IsEmpty()) {
        MarkCategories(tree);
        if (SearchOption->IsActive()) {
            MatchThreshold = 4;
            SearchOption->MarkTree(tree);
            Prune(tree);
        } else {
            MatchThreshold = 3;
        }
    }
    shown.EndUpdate();
    w.ShowTreeCounts();
    w.ShowFullTreeSelection();
    w.tvCtrlTasks->show();
    w.EndBusy();
    w.SelectionChanged(nullptr);
    shown.SortAll([proc](TTaskViewNode* a, TTaskViewNode* b) { return proc->Compare(a, b); });
    // Scrolled in the order and the height the user sees: the hidden tree's scroll went with
    // the sort and the showing.
    w.tvCtrlTasks->ScrollNodeToThird(w.tvCtrlTasks->CurrentNode());
    w.FitHeaderSections(true, false);
    QApplication::restoreOverrideCursor();
}

void TTaskFilterProc::Reapply() {
    if (!window_->Detail() || !window_->CategoryEventsOn) {
        return;
    }
    TellRowFollowers(*window_->Detail(), &TTreeRowFollower::SavePending);
    Apply();
}

void TTaskFilterProc::ApplyQuickSearch() {
    if (!RowFollowersLetGo(window_->Detail())) {
        return;
    }
    if (window_->ReadQuickSearch(*SearchOption)) {
        SearchOption->Evaluate();
        Reapply();
    }
    showApplyState();
}

void TTaskFilterProc::ApplyToggle() {
    if (!RowFollowersLetGo(window_->Detail())) {
        showApplyState();
        return;
    }
    if (!SearchOption->IsActive()) {
        ApplyQuickSearch();
        return;
    }
    SearchOption->Reset();
    Reapply();
    showApplyState();
}

void TTaskFilterProc::ClearSearch() {
    if (!RowFollowersLetGo(window_->Detail())) {
        return;
    }
    SearchOption->Reset();
    Reapply();
    window_->ClearQuickSearch();
    showApplyState();
}

void TTaskFilterProc::ShowAdvancedFilter() {
    TTaskInfo* root = window_->GetRootTask();
    if (!root) {
        return;
    }
    const std::unique_ptr<TfrmAdvSearch> dialog
        = TfrmAdvSearch::CreateForProject(window_, *root, *SearchOption);
    if (dialog->ShowPseudoModal() != mrOk || !RowFollowersLetGo(window_->Detail())) {
        return;
    }
    SearchOption->SetEnabled(false);
    window_->ClearQuickSearch();
    dialog->ReadOption(*SearchOption);
    SearchOption->Evaluate();
    if (SearchOption->LogOption.Enabled && window_->Detail()) {
        TStreamData input;
        input.WriteLongString(std::to_string(window_->Project.PrjNo));
        TDetailWindowRoles* detail = window_->Detail();
        TSearchPrjOption* option = SearchOption.get();
        RunTransferOnServer(
            nullptr, window_->Project.SvrInfo, "Searching...",
            [option](TSockThread* thread) { option->SearchLogs(thread); },
            [detail](TSockThread*) { detail->DisablePanels(); },
            [detail](TSockThread*) { detail->EnablePanels(); }, &input);
    }
    Reapply();
    showApplyState();
}

void TTaskFilterProc::showApplyState() {
    window_->btnApplyFilter->setChecked(SearchOption->IsActive());
}
