#include "client/shell/srcClientConfig.h"
#include "client/shell/srcSyncProcs.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskControlRules.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/srcClientSock.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

void TfrmTaskControl::buildMenus() {
    popMiniTree->addSeparator();
    piRemoveMiniTreeNode = popMiniTree->addAction(
        QStringLiteral("Remove"), this, [this] { CtrlProc->RemoveMiniTreeRoots(); });
    piClearMiniTree = popMiniTree->addAction(
        QStringLiteral("Clear All"), this, [this] { CtrlProc->ClearMiniTree(); });

    piReorderSubTasks = popCtrlTasks->addMenu(QStringLiteral("Reorder Sub Containers"));
    piReorderByName = piReorderSubTasks->addAction(
        QStringLiteral("By Name"), this, [this] { CtrlProc->ReorderSubTasks(0); });
    piReorderByOwnerName = piReorderSubTasks->addAction(
        QStringLiteral("By Owner, Name"), this, [this] { CtrlProc->ReorderSubTasks(2); });
    piReorderByGantt = piReorderSubTasks->addAction(
        QStringLiteral("By Gantt, Name"), this, [this] { CtrlProc->ReorderSubTasks(3); });
    piRemovefromCategory = popCtrlTasks->addAction(
        QStringLiteral("Remove from Category"), this, [this] { CtrlProc->RemoveFromCategory(); });

    connect(btnNewTask, &QToolButton::clicked, this, [this] { NewSubTask(); });
    connect(btnDelTask, &QToolButton::clicked, this, [this] { DeleteSelectedTasks(); });
    connect(btnModifyTask, &QToolButton::clicked, this, [this] { ModifyTask(); });
    connect(btnReload, &QToolButton::clicked, this, [this] { Reload(); });
}

TTaskPopupInput TfrmTaskControl::PopupInput(const TTaskViewNode* node) {
    TTaskPopupInput in;
    const QList<QTreeWidgetItem*> picked = tvCategory->selectedItems();
    in.OneCategoryPicked = picked.size() == 1 && FilterProc->IsCategoryNode(picked.front());
    in.OrderSort = FilterProc->IsOrderSort();
    in.SelectedCount = tvCtrlTasks->selectionModel()
        ? static_cast<int>(tvCtrlTasks->selectionModel()->selectedRows().size())
        : 0;
    const TTaskTreeModel& shown = treeProc_->DisplayedTree();
    in.HasNode = node && shown.FirstRoot();
    if (TaskClipBoard) {
        in.ClipboardEmpty = TaskClipBoard->IsEmpty();
        in.ClipboardHasContainers = TaskClipBoard->HoldsContainers();
        in.ClipboardHasLogs = TaskClipBoard->HoldsLogs();
    }
    in.ShowAllPicked = ShowAllNode()->isSelected();
    in.CanChangeOwners = ClientConfig && ClientConfig->CanChangeOwners;
    in.IsTopCoordinator = ClientConfig && ClientConfig->IsTopCoordinator;
    if (in.HasNode && node->Record()) {
        const TTaskInfo& task = *node->Record();
        const int32_t userNo = LoginUserNo();
        const std::string userId = LoginUserID();
        in.StateIndex = node->StateIndex;
        in.CanCreateChild = task.CanCreateChild();
        in.CanModify = task.CanModify(userNo, userId);
        in.CanDelete = task.CanDelete(userNo, userId);
        in.OwnedByUser = task.OwnerNo == userNo;
        in.HasPrevSibling = node->PrevSibling() != nullptr;
        in.HasNextSibling = node->NextSibling() != nullptr;
    }
    return in;
}

void TfrmTaskControl::UpdateTaskPopup(TTaskViewNode* node) {
    const TTaskPopupState state = TaskPopupState(PopupInput(node));
    piReorderByName->setVisible(true);
    piReorderSubTasks->menuAction()->setVisible(true);
    piReorderSubTasks->menuAction()->setEnabled(state.ReorderSubTasks);
    piRemovefromCategory->setVisible(true);
    piRemovefromCategory->setEnabled(state.RemoveFromCategory);
    piClearChanges->setVisible(true);
    piNewTask->setEnabled(state.NewTask);
    piModifyTask->setEnabled(state.Modify);
    piDeleteTask->setEnabled(state.Delete);
    piChangeColors->setEnabled(state.ChangeColors);
    piChangeStatus->setEnabled(state.ChangeStatusIcon);
    piRenameTask->setEnabled(state.Rename);
    piChangeOwner->setEnabled(state.ChangeOwner);
    piTopOfCoordinate->setVisible(state.TopOfCoordinateVisible);
}

void TfrmTaskControl::SelectionChanged(TfrmProgress* progress) {
    const TTaskViewNode* current = tvCtrlTasks->CurrentNode();
    if (IsBusy() || !DetailWindow || !current) {
        return;
    }
    if (TTaskInfo* task = current->Record()) {
        if (TTaskFullNode* full = FullNodeOf(*task)) {
            treeProc_->FullTree().ForEach(
                [](TTaskFullNode* n) { return n->Selected = false, true; });
            full->Selected = true;
        }
    }
    const TTaskInfo* task = current->Record();
    const int32_t userNo = LoginUserNo();
    const std::string userId = LoginUserID();
    const TTaskButtonsState buttons
        = TaskButtonsState(treeProc_->DisplayedTree().FirstRoot() != nullptr,
            static_cast<int>(tvCtrlTasks->selectionModel()->selectedRows().size()),
            ShowAllNode()->isSelected(), current->StateIndex, task && task->CanCreateChild(),
            task && task->CanModify(userNo, userId), task && task->CanDelete(userNo, userId));
    btnNewTask->setEnabled(buttons.NewTask);
    btnModifyTask->setEnabled(buttons.ModifyTask);
    btnDelTask->setEnabled(buttons.DelTask);
    TfrmCtrl::SelectionChanged(progress);
}
