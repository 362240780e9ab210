/*
 * Brings a chosen container into view and keeps the mini tree, the category filter and the
 * displayed task tree in step. A jump runs from GotoTask through ShowTaskNode, which marks the
 * full-tree node, selects a mini-tree root that covers it and only then applies the filter. The
 * Selected flag on full-tree nodes carries the choice to ShowFullTreeSelection, which finds the
 * matching displayed node. The other methods rebuild the mini tree without losing its picks, keep
 * the category panel's height and wire the quick search.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcPositionConfig.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "platform/ui/AlignLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QToolButton>
#include <QTreeWidget>

// Looks through the full tree, so it also finds containers the current filter hides. The callback
// returns false once a match is stored, which ends the walk; null means no record carries the
// number.
TTaskFullNode* TfrmTaskControl::FindFullNode(int32_t taskNo) {
    TTaskFullNode* found = nullptr;
    treeProc_->FullTree().ForEach([&](TTaskFullNode* n) {
        if (n->Record() && n->Record()->No == taskNo) {
            found = n;
        }
        return found == nullptr;
    });
    return found;
}

TTaskInfo* TfrmTaskControl::GetRootTask() {
    TTaskFullNode* root = treeProc_->FullTree().FirstRoot();
    return root ? root->Record() : nullptr;
}

bool TfrmTaskControl::GotoTask(int32_t taskNo) {
    if (taskNo == GetSelectedTaskNo()) {
        return true;
    }
    TTaskFullNode* node = FindFullNode(taskNo);
    // The mode is read before it is cleared, so it governs a single jump; it is used up even when
    // the container is not found.
    const bool exclusive = OpenMode != 0;
    OpenMode = 0;
    if (!node) {
        return false;
    }
    ShowTaskNode(node, exclusive);
    return true;
}

void TfrmTaskControl::ShowTaskNode(TTaskFullNode* node, bool exclusive) {
    // The comma expression clears the flag and returns true, so the walk goes on to the last node
    // and just one node is marked afterwards.
    treeProc_->FullTree().ForEach([](TTaskFullNode* n) { return n->Selected = false, true; });
    node->Selected = true;
    CategoryEventsOn = false;
    FilterProc->SearchOption->SetEnabled(false);
    selectShowAll();
    SelectMiniTreeRoot(node, exclusive);
    FilterProc->Apply();
    CategoryEventsOn = true;
    tvCtrlTasks->ScrollNodeToThird(tvCtrlTasks->CurrentNode());
    FollowTopRow();
}

// Climbs from the node to the nearest container that has a mini-tree node of the current
// generation. If none has one, or the view has no selection model, the selection stays as it was.
void TfrmTaskControl::SelectMiniTreeRoot(TTaskFullNode* node, bool exclusive) {
    const int32_t generation = GetMiniTreeGeneration();
    TTaskViewNode* mini = nullptr;
    for (TTaskFullNode* n = node; n && !mini; n = n->Parent()) {
        mini = n->Record() ? MiniNodeOf(*n->Record(), generation) : nullptr;
    }
    TTaskTreeModel& model = treeProc_->MiniTree();
    QItemSelectionModel* selection = tvMiniTree->selectionModel();
    if (!mini || !selection) {
        return;
    }
    BeginBusy();
    const QModelIndex index = model.IndexOf(mini);
    if (exclusive) {
        if (!mini->Selected) {
            selection->select(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    } else {
        // A selected ancestor in the mini tree already covers this root. With A selected and B
        // below it, a jump into B leaves the selection alone; with only an unrelated C selected, B
        // is added beside C.
        bool covered = false;
        for (TTaskViewNode* n = mini; n && !covered; n = n->Parent()) {
            covered = n->Selected;
        }
        if (!covered) {
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    EndBusy();
}

void TfrmTaskControl::ShowDefaultView() {
    CategoryEventsOn = false;
    FilterProc->SearchOption->SetEnabled(false);
    selectShowAll();
    TTaskTreeModel& model = treeProc_->MiniTree();
    if (TTaskViewNode* first = model.FirstRoot(); first && tvMiniTree->selectionModel()) {
        BeginBusy();
        tvMiniTree->selectionModel()->select(
            model.IndexOf(first), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EndBusy();
    }
    FilterProc->Apply();
    CategoryEventsOn = true;
}

// Without a displayed node whose full-tree counterpart is marked, for instance when the filter
// hides it, the first root becomes current instead. An empty tree leaves the view untouched.
void TfrmTaskControl::ShowFullTreeSelection() {
    TTaskTreeModel& shown = treeProc_->DisplayedTree();
    TTaskViewNode* current = nullptr;
    shown.Tree().ForEach([&](TTaskViewNode* n) {
        if (n->Record() && n->Record()->FullTreeNode
            && static_cast<TTaskFullNode*>(n->Record()->FullTreeNode)->Selected) {
            current = n;
        }
        return current == nullptr;
    });
    if (!current) {
        current = shown.FirstRoot();
    }
    if (current && tvCtrlTasks->selectionModel()) {
        tvCtrlTasks->selectionModel()->setCurrentIndex(shown.IndexOf(current),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TfrmTaskControl::ApplyFilter() {
    FilterProc->Reapply();
}

int32_t TfrmTaskControl::GetMiniTreeGeneration() {
    return treeProc_->MiniTreeGeneration;
}

TTaskInfo* TfrmTaskControl::FindTask(int32_t, int32_t taskNo) {
    TTaskFullNode* node = FindFullNode(taskNo);
    return node ? node->Record() : nullptr;
}

bool TfrmTaskControl::UpdateTaskLogInfo(int32_t prjNo, int32_t taskNo, const TTaskLogHead& head) {
    return prjNo == Project.PrjNo && TfrmCtrl::UpdateTaskLogInfo(prjNo, taskNo, head);
}

bool TfrmTaskControl::IsCounted(const TTaskViewNode* node) {
    return node && node->StateIndex >= FilterProc->MatchThreshold;
}

// Hands out a pointer into the filter's own option, not a copy, so it follows later edits and must
// not outlive the filter.
const TSearchLogOption* TfrmTaskControl::AppliedLogOption() const {
    return FilterProc && FilterProc->SearchOption ? &FilterProc->SearchOption->LogOption : nullptr;
}

std::vector<int32_t> TfrmTaskControl::PickedMiniTreeNumbers() const {
    std::vector<int32_t> picked;
    treeProc_->MiniTree().Tree().ForEach([&](TTaskViewNode* n) {
        if (n->Selected && n->Record()) {
            picked.push_back(n->Record()->No);
        }
        return true;
    });
    return picked;
}

void TfrmTaskControl::RebuildMiniTree(bool applyFilter) {
    // The picks are kept as container numbers because the rebuild replaces the nodes that hold the
    // Selected flags; the numbers let BuildMiniTree pick the same containers again.
    const std::vector<int32_t> kept = PickedMiniTreeNumbers();
    BeginBusy();
    treeProc_->BuildMiniTree(kept);
    EndBusy();
    if (applyFilter) {
        FilterProc->Apply();
    }
}

void TfrmTaskControl::UpdateIconSelector() {
    TfrmCtrl::UpdateIconSelector();
    if (FilterProc->SearchOption->IsActive()) {
        FilterProc->ApplyQuickSearch();
    }
}

void TfrmTaskControl::LoadGeometry() {
    TfrmCtrl::LoadGeometry();
    if (PositionConfig && PositionConfig->TaskCateHeight > 0) {
        pnlCategory->resize(pnlCategory->width(), PositionConfig->TaskCateHeight);
        plat::Realign(pnlLeftBody);
    }
}

void TfrmTaskControl::SaveGeometry() {
    TfrmCtrl::SaveGeometry();
    if (PositionConfig) {
        PositionConfig->TaskCateHeight = pnlCategory->height();
    }
}

// Enter in a combo box and the two "me" buttons start a search even when none is on, whereas the
// class box and the check boxes only refresh a running one.
void TfrmTaskControl::connectQuickSearch() {
    const auto apply = [this] { FilterProc->ApplyQuickSearch(); };
    // These change the criteria of a search already on.
    const auto applyWhileOn = [this] {
        if (FilterProc->SearchOption->IsActive()) {
            FilterProc->ApplyQuickSearch();
        }
    };
    for (QComboBox* box : { cmbTaskName, cmbOwnerID, cmbCoordinatorID }) {
        OnEnterIn(box, apply);
    }
    connect(cbTaskClassID, &QComboBox::activated, this, applyWhileOn);
    connect(chkUnread, &QCheckBox::clicked, this, applyWhileOn);
    connect(chkShowSubTasks, &QCheckBox::clicked, this, applyWhileOn);
    connect(btnMeOwner, &QToolButton::clicked, this, apply);
    connect(btnMeCoordinator, &QToolButton::clicked, this, apply);
}
