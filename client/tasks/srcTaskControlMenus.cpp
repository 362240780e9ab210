/*
 * Fills the container tree's context menu, connects the tool buttons, runs the tree's clipboard
 * keys and keeps commands enabled to match the current state. For a popup, PopupInput gathers
 * plain facts from the tree, the clipboard, the category picks and the user. TaskPopupState turns
 * them into flags, and UpdateTaskPopup writes those onto the actions. SelectionChanged does the
 * same for the tool buttons through TaskButtonsState. UpdateTaskPopup uses the actions without
 * null checks, so buildMenus has to run before it.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskControlRules.h"
#include "client/tasks/srcTaskDragProc.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

// The handlers capture this and read CtrlProc or LogDragProc when triggered, so those objects are
// needed by the first click, not while the menu is built. The popups and tool buttons themselves
// must already exist.
void TfrmTaskControl::buildMenus() {
    popMiniTree->addSeparator();
    piRemoveMiniTreeNode = popMiniTree->addAction(
        QStringLiteral("Remove"), this, [this] { CtrlProc->RemoveMiniTreeRoots(); });
    piClearMiniTree = popMiniTree->addAction(
        QStringLiteral("Clear All"), this, [this] { CtrlProc->ClearMiniTree(); });

    // Shown or hidden with the inherited items' separators.
    const auto separator = [this] { popCtrlTasks->addSeparator(); };
    // Every command keeps the window's activation, whatever its boxes and dialogs do.
    const auto item = [this](QMenu* menu, const char* caption, auto handler) {
        // The handler is captured by value because the action outlives this call. Passing this as
        // the context object makes Qt drop the connection when the window is destroyed.
        return menu->addAction(
            QString::fromLatin1(caption), this, [this, handler] { RunKeepingActivation(handler); });
    };
    separator();
    piMoveUp = item(popCtrlTasks, "Move Up", [this] { CtrlProc->DragProc->MoveUp(); });
    piMoveDown = item(popCtrlTasks, "Move Down", [this] { CtrlProc->DragProc->MoveDown(); });
    separator();
    piReorderSubTasks = popCtrlTasks->addMenu(QStringLiteral("Reorder Sub Containers"));
    piReorderByName = item(piReorderSubTasks, "By Name", [this] { CtrlProc->ReorderSubTasks(0); });
    piReorderByOwnerName
        = item(piReorderSubTasks, "By Owner, Name", [this] { CtrlProc->ReorderSubTasks(2); });
    piReorderByGantt
        = item(piReorderSubTasks, "By Gantt, Name", [this] { CtrlProc->ReorderSubTasks(3); });
    separator();
    piTaskCut = item(popCtrlTasks, "Cut",
        [this] { CtrlProc->DragProc->CopyToClipboard(TTaskClipBoard::ckContainersCut); });
    piTaskCopy = item(popCtrlTasks, "Copy",
        [this] { CtrlProc->DragProc->CopyToClipboard(TTaskClipBoard::ckContainersCopied); });
    piTaskPaste = popCtrlTasks->addMenu(QStringLiteral("Paste"));
    piTaskPasteUp = item(piTaskPaste, "Up", [this] { piTaskPasteSubClick(TTaskDragProc::ppUp); });
    piTaskPasteDown
        = item(piTaskPaste, "Down", [this] { piTaskPasteSubClick(TTaskDragProc::ppDown); });
    piTaskPasteSub
        = item(piTaskPaste, "Sub", [this] { piTaskPasteSubClick(TTaskDragProc::ppSub); });
    // The tree's own keys run these; the menu only shows them.
    piTaskCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    piTaskCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    piTaskPasteSub->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    for (QAction* a : { piTaskCut, piTaskCopy, piTaskPasteSub }) {
        // Under the default window-wide context these actions could compete with the tree's key
        // handling for the same keys. The widget context ties them to the menu.
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    separator();
    piPasteCreateTask = item(
        popCtrlTasks, "Create Container From Log", [this] { LogDragProc->PasteCreateContainer(); });
    piRemovefromCategory
        = item(popCtrlTasks, "Remove from Category", [this] { CtrlProc->RemoveFromCategory(); });
    // As an event filter, the window sees the tree's events before the tree handles them.
    tvCtrlTasks->installEventFilter(this);

    const auto button = [this](QToolButton* b, auto command) {
        connect(b, &QToolButton::clicked, this, [this, command] { RunKeepingActivation(command); });
    };
    button(btnNewTask, [this] { NewSubTask(); });
    button(btnDelTask, [this] { DeleteSelectedTasks(); });
    button(btnModifyTask, [this] { ModifyTask(); });
    button(btnReload, [this] { ReloadClick(); });
}

// Starts from the struct's defaults, which grant nothing, and overwrites what can be answered.
// With a null node the rights stay false and StateIndex stays -1.
TTaskPopupInput TfrmTaskControl::PopupInput(const TTaskViewNode* node) {
    TTaskPopupInput in;
    const QList<QTreeWidgetItem*> picked = tvCategory->selectedItems();
    // The size test comes first because front() must not be called on an empty list.
    in.OneCategoryPicked = picked.size() == 1 && FilterProc->IsCategoryNode(picked.front());
    in.OrderSort = FilterProc->IsOrderSort();
    // Counts rows, so a container with several selected columns counts once. Without a selection
    // model the count is 0, which TaskPopupState handles like a single selection.
    in.SelectedCount = tvCtrlTasks->selectionModel()
        ? static_cast<int>(tvCtrlTasks->selectionModel()->selectedRows().size())
        : 0;
    const TTaskTreeModel& shown = treeProc_->DisplayedTree();
    in.HasNode = node && shown.FirstRoot();
    // Without a clipboard object ClipboardEmpty keeps its default of true, which turns every paste
    // entry off.
    if (TaskClipBoard) {
        in.ClipboardEmpty = TaskClipBoard->IsEmpty();
        in.ClipboardHasContainers = TaskClipBoard->HoldsContainers();
        in.ClipboardHasLogs = TaskClipBoard->HoldsLogs();
    }
    in.ShowAllPicked = ShowAllNode()->isSelected();
    in.CanChangeOwners = ClientConfig && ClientConfig->CanChangeOwners;
    in.IsTopCoordinator = ClientConfig && ClientConfig->IsTopCoordinator;
    // A node without a record still counts as HasNode but keeps all its rights false, so rules
    // that ask for HasNode alone can still enable their commands for it.
    if (in.HasNode && node->Record()) {
        const TTaskInfo& task = *node->Record();
        const int32_t userNo = LoginUserNo();
        const std::string userId = LoginUserID();
        in.StateIndex = node->StateIndex;
        in.CanCreateChild = task.CanCreateChild();
        in.CanModify = task.CanModify(userNo, userId);
        in.CanDelete = task.CanDelete(userNo, userId);
        in.OwnedByUser = task.OwnerNo == userNo;
        // Siblings come from the displayed tree, so the move entries follow what the user sees.
        in.HasPrevSibling = node->PrevSibling() != nullptr;
        in.HasNextSibling = node->NextSibling() != nullptr;
        // The parent is looked up through the full tree, so its right does not depend on where the
        // display puts the node. A missing full node, parent or parent record all give false.
        const TTaskFullNode* full = FullNodeOf(task);
        const TTaskFullNode* parent = full ? full->Parent() : nullptr;
        in.ParentCanCreateChild = parent && parent->Record() && parent->Record()->CanCreateChild();
        const std::vector<TTaskInfo*> selected = CtrlProc->SelectedTasks();
        const auto any = [&selected](auto test) {
            return std::any_of(selected.begin(), selected.end(), test);
        };
        // One suitable container is enough: with three selected and one that may be copied, Copy
        // is enabled.
        in.SelectionCanCopy = any([](const TTaskInfo* t) {
            return HasClipRights(t->GetRights(), TTaskClipBoard::ckContainersCopied);
        });
        in.SelectionCanCut = any([](const TTaskInfo* t) {
            return HasClipRights(t->GetRights(), TTaskClipBoard::ckContainersCut);
        });
        in.SelectionCanModify
            = any([&](const TTaskInfo* t) { return t->CanModify(userNo, userId); });
        // all_of is true for an empty range, so the explicit test keeps an empty selection from
        // enabling the reorder menu.
        in.SelectionCanReorder = !selected.empty()
            && std::all_of(selected.begin(), selected.end(),
                [](const TTaskInfo* t) { return MayReorderSubTasks(t->GetRights()); });
    }
    return in;
}

// Serves Up, Down and Sub as well as Ctrl+V. The key does not pass through the menu's enabled
// state, so the clipboard is tested here again. A clipboard kind other than copied or cut
// containers pastes nothing.
void TfrmTaskControl::piTaskPasteSubClick(uint8_t position) {
    if (!TaskClipBoard || TaskClipBoard->IsEmpty()) {
        return;
    }
    if (TaskClipBoard->Kind == TTaskClipBoard::ckContainersCopied) {
        CtrlProc->DragProc->PasteCopy(position);
    } else if (TaskClipBoard->Kind == TTaskClipBoard::ckContainersCut) {
        CtrlProc->DragProc->PasteCut(position);
    }
}

// Returns true when the key was taken, and false to leave it to the caller.
bool TfrmTaskControl::tvCtrlTasksKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Only Ctrl is tested, so Ctrl+Shift+C copies just as Ctrl+C does.
    if (!modifiers.testFlag(Qt::ControlModifier)) {
        return false;
    }
    // The commands check the rights themselves; the menu items keep the state of the last
    // menu shown, so the keys go past them.
    std::function<void()> command;
    switch (key) {
    case Qt::Key_C:
        command
            = [this] { CtrlProc->DragProc->CopyToClipboard(TTaskClipBoard::ckContainersCopied); };
        break;
    case Qt::Key_X:
        command = [this] { CtrlProc->DragProc->CopyToClipboard(TTaskClipBoard::ckContainersCut); };
        break;
    case Qt::Key_V:
        command = [this] { piTaskPasteSubClick(TTaskDragProc::ppSub); };
        break;
    default:
        return false;
    }
    // The default case has already returned, so command is always set here. The key counts as
    // taken even if the command does nothing, as Ctrl+V does with an empty clipboard.
    RunKeepingActivation(command);
    return true;
}

// Writes each flag whether true or false, so nothing is left over from the menu shown before.
// Unavailable commands are mostly greyed; only the two moves and piTopOfCoordinate are hidden.
void TfrmTaskControl::UpdateTaskPopup(TTaskViewNode* node) {
    const TTaskPopupState state = TaskPopupState(PopupInput(node));
    piReorderByName->setVisible(true);
    // A submenu's entry in its parent menu is controlled through menuAction(); calling setVisible
    // on the QMenu would act on the popup itself.
    piReorderSubTasks->menuAction()->setVisible(true);
    piReorderSubTasks->menuAction()->setEnabled(state.ReorderSubTasks);
    piRemovefromCategory->setVisible(true);
    piRemovefromCategory->setEnabled(state.RemoveFromCategory);
    piClearChanges->setVisible(true);
    piClearChanges->setEnabled(state.ClearChanges);
    piTaskCut->setVisible(true);
    piTaskCut->setEnabled(state.Cut);
    piTaskCopy->setVisible(true);
    piTaskCopy->setEnabled(state.Copy);
    piTaskPaste->menuAction()->setVisible(true);
    // Any clipboard content opens this submenu, while its entries need containers. With only logs
    // on the clipboard it opens with Up, Down and Sub all greyed.
    piTaskPaste->menuAction()->setEnabled(state.Paste);
    piTaskPasteUp->setEnabled(state.PasteBeside);
    piTaskPasteDown->setEnabled(state.PasteBeside);
    piTaskPasteSub->setEnabled(state.PasteSub);
    piPasteCreateTask->setVisible(true);
    piPasteCreateTask->setEnabled(state.PasteCreateTask);
    piMoveUp->setVisible(state.MoveVisible);
    piMoveDown->setVisible(state.MoveVisible);
    piMoveUp->setEnabled(state.MoveUp);
    piMoveDown->setEnabled(state.MoveDown);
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
    // Returning here leaves the buttons and the Selected marks as they were and also skips the
    // base class handler.
    if (IsBusy() || !DetailWindow || !current) {
        return;
    }
    if (TTaskInfo* task = current->Record()) {
        if (TTaskFullNode* full = FullNodeOf(*task)) {
            // Clears the mark on the whole full tree before setting it on one node; in the other
            // order the sweep would erase the new mark. The comma expression resets the flag and
            // then returns true. If the record has no full node, the earlier mark stays.
            treeProc_->FullTree().ForEach(
                [](TTaskFullNode* n) { return n->Selected = false, true; });
            full->Selected = true;
        }
    }
    // The record can be null for a node without a container. The task && tests below then turn its
    // rights into false instead of dereferencing it.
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
