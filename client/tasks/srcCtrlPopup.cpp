/*
 * Builds the task tree's context menu, decides which items show, and runs the commands behind
 * them. An item with a shortcut carries its index into ShortCutKeys as data, and RunTaskCommand
 * switches on the same numbers, so the two must stay in step. Dialogs that change containers go
 * through RunPropertyDialog, which has the row followers save first, then tells the detail window,
 * reloads or refreshes the tree, and last reads the history again. A change to one record is
 * carried to its other copies in the full tree, found by project and container number.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcShortCutKeys.h"
#include "client/tasks/srcChangeColor.h"
#include "client/tasks/srcChangeTaskIcon.h"
#include "client/tasks/srcCopyTaskDetailOption.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcNewTaskForms.h"
#include "client/tasks/srcSelectCoordinator.h"
#include "client/tasks/srcSelectOwner.h"
#include "client/tasks/srcTaskProperty.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "client/tasks/srcUserIcons.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ScreenSampler.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>

namespace {

// A key of the shortcut table as the menu shows it.
QKeySequence KeyOf(int entry) {
    const TShortCut code = ShortCutKeys[static_cast<std::size_t>(entry)];
    constexpr TShortCut vkF1 = 0x70;
    constexpr TShortCut vkDelete = 0x2E;
    // The key sits in the low twelve bits; the modifiers are tested on the whole code further
    // down. Keys are Windows virtual codes: 0x7B lies 11 above vkF1 and becomes Qt::Key_F1 + 11,
    // which is F12. Delete needs its own case because 0x2E is the period in Qt's numbering, while
    // letters and digits have the same value in both.
    const TShortCut key = code & 0x0FFF;
    int qtKey = 0;
    if (key >= vkF1 && key < vkF1 + 24) {
        qtKey = Qt::Key_F1 + (key - vkF1);
    } else if (key == vkDelete) {
        qtKey = Qt::Key_Delete;
    } else {
        qtKey = key;
    }
    int modifiers = 0;
    modifiers |= code & scShift ? int(Qt::ShiftModifier) : 0;
    modifiers |= code & scCtrl ? int(Qt::ControlModifier) : 0;
    modifiers |= code & scAlt ? int(Qt::AltModifier) : 0;
    return QKeySequence(qtKey | modifiers);
}

const plat::ImageList& UserImages() {
    // Built at the first call and kept until the program ends, so the pointers handed to the owner
    // and coordinator pickers stay valid.
    static const plat::ImageList images = MakeUserIconList();
    return images;
}

} // namespace

// An entry of 0 or more is an index into ShortCutKeys, -1 a command without a shortcut. Items are
// appended, so a second call would double the menu.
void TfrmCtrl::buildTaskPopup() {
    QMenu* m = popCtrlTasks;
    // Every command keeps the window's activation, whatever its boxes and dialogs do.
    const auto item = [this, m](const char* caption, int entry, auto handler) {
        QAction* a = m->addAction(
            QString::fromLatin1(caption), this, [this, handler] { RunKeepingActivation(handler); });
        if (entry >= 0) {
            // Shown on the item; the form's key handler takes the key itself.
            a->setData(entry);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        return a;
    };
    piNewTask = item("New", 17, [this] { NewSubTask(); });
    piModifyTask = item("Modify", 11, [this] { ModifyTask(); });
    piDeleteTask = item("Delete", 18, [this] { DeleteSelectedTasks(); });
    m->addSeparator();
    piRenameTask = item("Rename", 12, [this] { StartRename(); });
    piChangeColors = item("Change Colors", -1, [this] {
        TfrmChangeColor dialog(this);
        RunPropertyDialog(dialog, false, false);
    });
    piChangeStatus = item("Change Status/Icon", 13, [this] { RunTaskCommand(13); });
    piChangeOwner = item("Change Owner", 14, [this] { RunTaskCommand(14); });
    piChangeCoordinator = item("Change Coordinator", 15, [this] { RunTaskCommand(15); });
    m->addSeparator();
    piClearChanges = item("Clear Favourite Changes", -1, [this] { ClearChanges(); });
    piTopOfCoordinate = item("Top of Coordinate", -1, [this] { MoveToTopOfCoordinate(); });
    m->addSeparator();
    piCopyName = item("Copy Name", -1, [this] { CopyTaskNames(false); });
    piCopyNameWithLink = item("Copy Name with Link", -1, [this] { CopyTaskNames(true); });
    piCopyNameWithOption = item("Copy Name with Option", -1, [this] { ShowCopyNameOption(); });
    m->addSeparator();
    piMarkAsRead = item("Mark as Read", -1, [this] { MarkRead(true); });
    piMarkAsUnread = item("Mark as Unread", -1, [this] { MarkRead(false); });
    m->addSeparator();
    piSelectSubNodes = item("Select Sub Nodes", -1, [this] { SelectSubNodes(true); });
    piUnselectSubNodes = item("Unselect Sub Nodes", -1, [this] { SelectSubNodes(false); });
    m->addSeparator();
    const auto expandTree = [this](bool expand) {
        tvCtrlTasks->ExpandSelectedSubtrees(expand);
        tvCtrlTasks->setFocus();
    };
    // expandTree is copied into both handlers, since the local one is gone by the time an item is
    // chosen.
    piCollapse = item("Collapse", -1, [expandTree] { expandTree(false); });
    piExpand = item("Expand", -1, [expandTree] { expandTree(true); });
    m->addSeparator();
    piReload = item("&Reload", 16, [this] { ReloadClick(); });
}

bool TfrmCtrl::CopyHierarchyAllowed() const {
    return !DetailWindow || DetailWindow->Kind() != TDetailWindowRoles::dkCoordination;
}

// The dialog is not shown here: it only holds the copy options, and the link box is set before the
// text is made.
void TfrmCtrl::CopyTaskNames(bool withLink) {
    TfrmCopyTaskDetailOption dialog(this);
    dialog.chkHyperlink->setChecked(withLink);
    dialog.SetNodes(*tvCtrlTasks, CopyHierarchyAllowed());
    dialog.CopyToClipboard();
}

void TfrmCtrl::ShowCopyNameOption() {
    TfrmCopyTaskDetailOption dialog(this);
    dialog.SetNodes(*tvCtrlTasks, CopyHierarchyAllowed());
    dialog.ShowExample();
    dialog.ShowPseudoModal();
}

void TfrmCtrl::PrepareTaskPopup(TTaskViewNode* node) {
    for (QAction* a : popCtrlTasks->actions()) {
        // Separators are hidden too. What is not shown again below stays hidden unless
        // UpdateTaskPopup, which runs last, decides otherwise.
        a->setVisible(false);
        if (a->data().isValid()) {
            // Read from the table on each call, so a key changed since the menu was built is shown
            // correctly.
            a->setShortcut(KeyOf(a->data().toInt()));
        }
    }
    if (node && node->Task()) {
        for (QAction* a : { piNewTask, piModifyTask, piDeleteTask, piRenameTask, piChangeColors,
                 piChangeStatus, piCopyName, piCopyNameWithLink, piCopyNameWithOption, piMarkAsRead,
                 piMarkAsUnread }) {
            a->setVisible(true);
        }
        // Without a ClientConfig the owner commands stay hidden. RunTaskCommand tests the same
        // flag again, because it can be called without the menu.
        const bool owners = ClientConfig && ClientConfig->CanChangeOwners;
        piChangeOwner->setVisible(owners);
        piChangeCoordinator->setVisible(owners);
    }
    for (QAction* a : { piSelectSubNodes, piUnselectSubNodes, piCollapse, piExpand, piReload }) {
        a->setVisible(true);
    }
    UpdateTaskPopup(node);
}

// Entries 11, 16 and 17 also belong to menu items but do nothing here; their items call the
// methods directly.
void TfrmCtrl::RunTaskCommand(int entry) {
    switch (entry) {
    case 12:
        StartRename();
        break;
    case 13: {
        TfrmChangeTaskIcon dialog(this);
        RunPropertyDialog(dialog, false, true);
        break;
    }
    case 14:
    case 15:
        if (!ClientConfig || !ClientConfig->CanChangeOwners) {
            break;
        }
        if (entry == 14) {
            TCtrlMainServices* services = CtrlMainServices();
            TfrmSelectOwner dialog(
                this, services ? services->RoleGroups() : nullptr, &UserImages());
            RunPropertyDialog(dialog, true, true);
        } else {
            TfrmSelectCoordinator dialog(this, &UserImages());
            RunPropertyDialog(dialog, true, true);
        }
        break;
    case 18:
        DeleteSelectedTasks();
        break;
    default:
        break;
    }
}

void TfrmCtrl::ModifyTask() {
    // Does nothing when no factory is set or when the factory returns no dialog.
    if (const auto& make = NewTaskForms().MakeModifyTask) {
        if (std::unique_ptr<TTaskPropertyForm> dialog = make(*this)) {
            RunPropertyDialog(*dialog, true, true);
        }
    }
}

// Anything but mrOk leaves tree and history as they were, though the followers have already saved
// by then. reloadInCoordination matters only for a detail window of the coordination kind; other
// kinds get their targets refreshed in place.
void TfrmCtrl::RunPropertyDialog(
    TTaskPropertyForm& dialog, bool reloadInCoordination, bool reloadHistory) {
    if (!DetailWindow) {
        return;
    }
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
    if (ShowPropertyDialog(dialog, SelectionOf(*tvCtrlTasks), ProjectServer) != mrOk) {
        return;
    }
    // Only hidden, not destroyed: the caller owns the dialog, and its Targets are still read
    // below.
    dialog.hide();
    // While the targets are still this window's records.
    DetailWindow->ContainersChanged(dialog.Targets);
    if (reloadInCoordination && DetailWindow->Kind() == TDetailWindowRoles::dkCoordination) {
        Reload();
    } else {
        refreshTargets(dialog.Targets);
    }
    if (reloadHistory && DetailWindow->HistoryShown()) {
        DetailWindow->LoadHistory();
    }
}

// Needs a DetailWindow, which both callers here test first. An empty list still repaints the tree
// and tells the followers.
void TfrmCtrl::refreshTargets(const std::vector<TTaskBase*>& targets) {
    // The first record decides whether the mini tree is looked at; the cast in the loop then skips
    // single records of another kind.
    if (TreeProc && !targets.empty() && dynamic_cast<TTaskInfo*>(targets.front())) {
        const int32_t generation = GetMiniTreeGeneration();
        for (TTaskBase* target : targets) {
            auto* task = dynamic_cast<TTaskInfo*>(target);
            if (TTaskViewNode* mini = task ? MiniNodeOf(*task, generation) : nullptr) {
                TreeProc->MiniTree().NodeChanged(mini);
            }
        }
    }
    tvCtrlTasks->viewport()->update();
    ShowOwnerStatus();
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::RowValuesChanged);
}

// Walks the whole full tree, returning true each time so that the walk goes on past the first
// match. The pointers belong to the tree and must not be kept beyond its records.
std::vector<TTaskBase*> TfrmCtrl::CopiesOf(int32_t prjNo, int32_t taskNo) {
    std::vector<TTaskBase*> copies;
    if (TreeProc) {
        TreeProc->FullTree().ForEach([&](TTaskFullNode* n) {
            TTaskInfo* task = n->Record();
            if (task && task->No == taskNo && task->GetPrjNo() == prjNo) {
                copies.push_back(task);
            }
            return true;
        });
    }
    return copies;
}

// The result says whether the tree holds the container, and is true even when the changed record
// itself is the only copy.
bool TfrmCtrl::ApplyContainerChange(const TTaskBase& changed) {
    const std::vector<TTaskBase*> copies = CopiesOf(changed.GetPrjNo(), changed.No);
    for (TTaskBase* copy : copies) {
        if (copy != &changed) {
            TakeContainerValues(changed, *copy);
        }
    }
    if (!copies.empty() && DetailWindow) {
        refreshTargets(copies);
    }
    return !copies.empty();
}

void TfrmCtrl::ApplyLogCounts(const TTaskBase& changed) {
    for (TTaskBase* copy : CopiesOf(changed.GetPrjNo(), changed.No)) {
        if (copy != &changed) {
            TakeLogCounts(changed, *copy);
        }
    }
    tvCtrlTasks->viewport()->update();
}

// Selects or deselects everything below the selected nodes; those nodes themselves keep their
// state unless they lie below another selected one.
void TfrmCtrl::SelectSubNodes(bool select) {
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    const TTaskViewNode* current = tvCtrlTasks->CurrentNode();
    if (!DetailWindow || !model || !current) {
        return;
    }
    plat::BusyCursor wait;
    QItemSelectionModel& selection = *tvCtrlTasks->selectionModel();
    const QModelIndex currentIndex = selection.currentIndex();
    BeginBusy();
    QItemSelection rows;
    TTaskViewNode* n = model->FirstRoot();
    while (n) {
        if (!n->Selected) {
            n = NextNodeInTreeOrder(n);
            continue;
        }
        // The walk jumps past a selected node's subtree, as its rows are already gathered. With A
        // selected over B and C, and D next, B and C are added and the walk goes on at D, even if
        // B is selected too. A null end means the subtree reaches the end of the tree.
        TTaskViewNode* end = NextNodeAfterSubtree(n);
        for (TTaskViewNode* d = NextNodeInTreeOrder(n); d && d != end; d = NextNodeInTreeOrder(d)) {
            const QModelIndex index = model->IndexOf(d);
            rows.select(index, index);
        }
        n = end;
    }
    // One call for all gathered rows, made after the walk, so that the walk reads the Selected
    // flags as they were before.
    selection.select(rows,
        (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
            | QItemSelectionModel::Rows);
    // NoUpdate puts the current row back without touching the selection just made.
    selection.setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);
    EndBusy();
    SelectionProc->Remember(*tvCtrlTasks);
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::Refill);
}
