/*
 * Shows the containers of the coordinate teams in a tree, with a smaller team tree beside it, and
 * lets the user filter, reorder, cut, paste and create them. This class owns the controls and
 * their events, and hands most commands to a TCoordinateProcess. OpenView finds the project server
 * and then loads; later reloads and filter changes save the tree's state, rebuild the rows and
 * restore it. The rows point into the teams' own objects, so the displayed tree must be emptied
 * before those are freed, and Begin/EndBusy brackets these phases so that selection events do not
 * start a filter run.
 */
#include "client/tasks/srcCoordinateCtrl.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcCoordinateDraw.h"
#include "client/tasks/srcCoordinateProcess.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskControlRules.h"
#include "client/tasks/srcTaskTreeView.h"
#include "client/tasks/srcUserIcons.h"
#include "foundation/TaskRights.h"
#include "foundation/srcPrjDataLog.h"
#include "platform/ui/CategoryIcons.h"
#include "platform/ui/TaskIcons.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Built on first use and shared by the delegates of both trees and of later windows.
const plat::ImageList& CoordUserImages() {
    static const plat::ImageList images = MakeUserIconList();
    return images;
}

} // namespace

TfrmCoordinateCtrl::TfrmCoordinateCtrl(QWidget* parent)
    : TfrmCtrl(parent) {
    FormCreate();
}

// FormDestroy has already released process_ when the filters are removed, so an event reaching
// eventFilter after that would find no process to act on.
TfrmCoordinateCtrl::~TfrmCoordinateCtrl() {
    FormDestroy();
    // The controls go in the base's destructors, when their events must not reach this view.
    for (QObject* source : std::initializer_list<QObject*> { imgStateOnHold, ImgState24,
             imgState25, imgState26, imgState27, speTeamTask }) {
        source->removeEventFilter(this);
    }
}

// The order matters: the filter bar must exist before speTeamTask gets its value, and tvTempGroup
// before the process that receives it. Handlers connected earlier look process_ up when they run,
// so connecting them before it is created is fine as long as none fires during setup.
void TfrmCoordinateCtrl::FormCreate() {
    setWindowTitle(QStringLiteral("Coordinate"));
    lblMiniTree->setText(QStringLiteral("Teams"));
    tvTempGroup = new QTreeWidget(this);
    tvTempGroup->hide();
    buildFilterBar();

    const plat::ImageList& images = TaskImages();
    static const plat::ImageList overlays = plat::MakeOverlayIconList();
    tvMiniTree->SetTaskModel(&miniModel_);
    tvMiniTree->SetRowDelegate(
        new TCoordinateRowDelegate(true, images, overlays, CoordUserImages(), tvMiniTree));
    taskModel_.SetHeaderCaptions(QStringLiteral("Container"), QStringLiteral("Project"));
    tvCtrlTasks->SetTaskModel(&taskModel_);
    auto* rows = new TCoordinateRowDelegate(false, images, overlays, CoordUserImages(), tvCtrlTasks);
    // Asked anew at each call, so the delegate follows the detail window as it comes, goes or
    // switches tabs.
    rows->LogsTabActive = [this] { return DetailWindow && DetailWindow->LogsShown(); };
    tvCtrlTasks->SetRowDelegate(rows);
    hcTask->setSectionResizeMode(QHeaderView::Interactive);
    hcTask->setStretchLastSection(false);
    hcTask->resizeSection(0, 150);
    hcTask->resizeSection(1, 32);
    connect(tvCtrlTasks, &QTreeView::expanded, this,
        [this](const QModelIndex& i) { tvCtrlTasksExpanded(TTaskTreeModel::NodeOf(i)); });
    connect(tvCtrlTasks, &QTreeView::collapsed, this,
        [this](const QModelIndex& i) { tvCtrlTasksCollapsed(TTaskTreeModel::NodeOf(i)); });
    connect(tvMiniTree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Loading and clearing change the team tree's selection as well; without this test each
        // such change would rebuild the display in the middle of the work.
        if (!IsBusy()) {
            ApplyFilter();
        }
    });

    process_ = std::make_unique<TCoordinateProcess>(*this, tvTempGroup);
    // The spin box limits the value to its range of 2 to 100, so a configured 1 shows as 2.
    // Without a configuration it starts at 5.
    speTeamTask->setValue(ClientConfig ? ClientConfig->TeamTaskRow : 5);
    chkShowSubTasks->setEnabled(false);
    buildTeamPopup();
    enterQuickFilter();
}

// Takes things down from the display to the data: the rows go first, then the tasks they point to,
// and the process last. BeginBusy has no matching EndBusy, which keeps selection changes from
// filtering for the rest of the window's life.
void TfrmCoordinateCtrl::FormDestroy() {
    BeginBusy();
    ClearDisplayedTree();
    taskModel_.Clear();
    if (Teams) {
        Teams->ClearAllTasks();
    }
    miniModel_.Clear();
    process_.reset();
}

void TfrmCoordinateCtrl::ReleaseSharedRows() {
    // Both trees' rows point into the teams, which a sign-out frees while this window waits
    // to be freed; a paint in between would read them. Busy for good, so that the emptied
    // team tree's selection change does not filter the rows back in.
    BeginBusy();
    ClearDisplayedTree();
    miniModel_.Clear();
}

void TfrmCoordinateCtrl::buildFilterBar() {
    // Two rows, the states above the commands, so that a narrow window shows them all.
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* states = new QHBoxLayout;
    auto* commands = new QHBoxLayout;
    rows->addLayout(states);
    rows->addLayout(commands);
    // Owned by the bar's layout whatever it is, or the bar's own one when it has none.
    QLayout* toolbar = pnlToolbar->layout();
    if (auto* box = qobject_cast<QBoxLayout*>(toolbar)) {
        box->addLayout(rows, 1);
    } else if (toolbar) {
        toolbar->addItem(rows);
    } else {
        pnlToolbar->setLayout(rows);
    }
    QBoxLayout* bar = states;
    // Makes one state filter, a check box with a picture beside it. Both carry the same Tag, by
    // which a click on the picture finds its box.
    const auto stateBox = [this, bar](int tag, const char* hint, QLabel*& image, bool on) {
        auto* box = new QCheckBox(pnlToolbar);
        box->setToolTip(QString::fromLatin1(hint));
        box->setChecked(on);
        box->setProperty("Tag", tag);
        image = new QLabel(pnlToolbar);
        image->setToolTip(QString::fromLatin1(hint));
        const int icon = tag == 5 ? 5 : tag;
        image->setPixmap(TaskImages().Icon(icon).pixmap(16, 16));
        image->setProperty("Tag", tag);
        image->installEventFilter(this);
        bar->addWidget(box);
        bar->addWidget(image);
        // Connected after setChecked, because process_ does not exist yet and the box that starts
        // checked would call it. The signal is toggled, not clicked, since a click on the picture
        // goes through toggle(), which does not emit clicked.
        connect(box, &QCheckBox::toggled, this, [this, box] { chkState24Click(box); });
        return box;
    };
    chkStateOnHold = stateBox(5, "For later", imgStateOnHold, false);
    chkState24 = stateBox(24, "For later", ImgState24, false);
    chkState25 = stateBox(25, "Delete", imgState25, false);
    chkState26 = stateBox(26, "Finished", imgState26, false);
    chkState27 = stateBox(27, "Goal", imgState27, true);
    chkVirtual = new QCheckBox(QStringLiteral("Virtual Containers"), pnlToolbar);
    bar->addWidget(chkVirtual);
    connect(chkVirtual, &QCheckBox::clicked, this, [this] { chkVirtualClick(); });
    states->addStretch(1);
    // The lambdas copy bar when they are created, so it must point to the second row before button
    // is defined; stateBox keeps the first row.
    bar = commands;

    const auto button = [this, bar](const char* text, const char* hint) {
        auto* b = new QToolButton(pnlToolbar);
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        bar->addWidget(b);
        return b;
    };
    btnReloadCoordinate = button("Reload", "Reload");
    connect(btnReloadCoordinate, &QToolButton::clicked, this, [this] { ReloadClick(); });
    lblCoordinateRows = new QLabel(QStringLiteral("Rows :"), pnlToolbar);
    bar->addWidget(lblCoordinateRows);
    speTeamTask = new QSpinBox(pnlToolbar);
    speTeamTask->setRange(2, 100);
    speTeamTask->setSingleStep(5);
    speTeamTask->installEventFilter(this);
    bar->addWidget(speTeamTask);
    btnChangeTeamTaskRow = button("Change", "Change Rows");
    connect(btnChangeTeamTaskRow, &QToolButton::clicked, this, [this] { btnChangeTeamTaskRowClick(); });
    btnAdvTeamTaskFilter = button("Advanced...", "Advanced...");
    connect(btnAdvTeamTaskFilter, &QToolButton::clicked, this, [this] { btnAdvTeamTaskFilterClick(); });
    btnApplyTeamFilter = button("Apply", "Apply Filter");
    btnApplyTeamFilter->setCheckable(true);
    connect(btnApplyTeamFilter, &QToolButton::clicked, this, [this] { btnApplyTeamFilterClick(); });
    btnClearTeamTaskFilter = button("Clear", "Clear Filter");
    connect(btnClearTeamTaskFilter, &QToolButton::clicked, this,
        [this] { btnClearTeamTaskFilterClick(); });
    commands->addStretch(1);
}

// Enter in a name box and the two Me buttons start the quick filter even when none is on. The
// class box and the unread box only refresh a filter that is already active, so touching them
// alone does not switch it on.
void TfrmCoordinateCtrl::enterQuickFilter() {
    const auto apply = [this] { process_->ApplyQuickFilter(); };
    const auto applyWhileOn = [this] {
        if (process_->SearchOption().IsActive()) {
            process_->ApplyQuickFilter();
        }
    };
    for (QComboBox* box : { cmbTaskName, cmbOwnerID, cmbCoordinatorID }) {
        OnEnterIn(box, apply);
    }
    connect(cbTaskClassID, &QComboBox::activated, this, applyWhileOn);
    connect(chkUnread, &QCheckBox::clicked, this, applyWhileOn);
    connect(btnMeOwner, &QToolButton::clicked, this, apply);
    connect(btnMeCoordinator, &QToolButton::clicked, this, apply);
}

// Adds the team commands to the popup menu inherited from the base. Handlers that take a row ask
// for the current one when triggered, not when the menu is built. The first Move Up and Move Down
// pair completes a drag and calls Reorder; the later pair moves the current row.
void TfrmCoordinateCtrl::buildTeamPopup() {
    QMenu* m = popCtrlTasks;
    const auto separator = [this, m] { separators.push_back(m->addSeparator()); };
    const auto item = [this, m](const char* caption, auto handler) {
        QAction* a = m->addAction(QString::fromLatin1(caption));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    const auto current = [this] { return tvCtrlTasks->CurrentNode(); };
    separator();
    piDragTeamTaskUp = item("Move Up", [this] { process_->Reorder(false); });
    piDragTeamTaskDown = item("Move Down", [this] { process_->Reorder(true); });
    mnNewPrjTask = new QMenu(QStringLiteral("New in project"), m);
    piNewPrjTask = m->addMenu(mnNewPrjTask);
    // For the New in project items the Tag equals the number passed to NewTaskInProject: 0 above,
    // 1 below, 2 inside the container.
    const auto sub = [this](QMenu* menu, const char* caption, int tag, auto handler) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setProperty("Tag", tag);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    piNewTaskUp = sub(mnNewPrjTask, "Up", 0, [this] { process_->NewTaskInProject(0); });
    piNewTaskDown = sub(mnNewPrjTask, "Down", 1, [this] { process_->NewTaskInProject(1); });
    piNewTaskSub = sub(mnNewPrjTask, "Sub", 2, [this] { process_->NewTaskInProject(2); });
    piNewTaskSub->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    separator();
    piMoveUpTeamTask = item("Move Up", [this, current] { process_->MoveUp(current()); });
    piMoveDownTeamTask = item("Move Down", [this, current] { process_->MoveDown(current()); });
    piMoveTopTeamTask = item("Move to Top", [this, current] { process_->MoveToTop(current()); });
    piMoveBottomTeamTask
        = item("Move to Bottom", [this, current] { process_->MoveToBottom(current()); });
    piMoveVeryTopTeamTask
        = item("Move to Very Top", [this, current] { process_->MoveToVeryTop(current()); });
    piMoveVeryBottomTeamTask
        = item("Move to Very Bottom", [this, current] { process_->MoveToVeryBottom(current()); });
    separator();
    piCutTeamTask = item("Cut", [this] { process_->CutSelection(); });
    piCutTeamTask->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    mnPasteTeamTask = new QMenu(QStringLiteral("Paste"), m);
    piPasteTeamTask = m->addMenu(mnPasteTeamTask);
    // The same enabled state also decides whether eventFilter lets Ctrl+V paste.
    piPasteTeamTask->setEnabled(false);
    piPasteTeamTaskUp = sub(mnPasteTeamTask, "Up", 0,
        [this, current] { process_->Paste(current(), true); });
    piPasteTeamTaskDown = sub(mnPasteTeamTask, "Down", 1,
        [this, current] { process_->Paste(current(), false); });
    piPasteTeamTaskDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    separator();
    const auto order = [this, m](const char* caption, int key) {
        QAction* a = m->addAction(QString::fromLatin1(caption));
        a->setProperty("Tag", key);
        connect(a, &QAction::triggered, this, [this, key] { process_->ReorderSelectionBy(key); });
        return a;
    };
    piOrderTeamTaskName = order("Reorder by Name", tskName);
    piOrderTeamTaskIcon = order("Reorder by Icon", tskIcon);
    piOrderTeamTaskDate = order("Reorder by Gantt Date", tskGanttDate);
    separator();
    piGotoTeamTask = item("Go to Container", [this] { piGotoTeamTaskClick(); });
}

// The base answers first. What it accepts must still land on a container row, as group rows and
// empty space hold no task. What it refuses gets a second chance when the drag began in this tree,
// where CanDrop judges the move.
void TfrmCoordinateCtrl::tvCtrlTasksDragOver(QObject* source, QPoint pos, bool& accept) {
    TfrmCtrl::tvCtrlTasksDragOver(source, pos, accept);
    TTaskViewNode* target = TTaskTreeModel::NodeOf(tvCtrlTasks->indexAt(pos));
    if (accept) {
        accept = TCoordinateProcess::TaskOf(target) != nullptr;
    } else if (source == tvCtrlTasks) {
        accept = process_->CanDrop(tvCtrlTasks->CurrentNode(), target);
    }
}

// A drop from elsewhere is left to the base. For a drag within the tree, DropTeamTasks prepares
// the move and the popup then offers just Move Up and Move Down, whose Reorder call settles on
// which side the rows go.
void TfrmCoordinateCtrl::tvCtrlTasksDragDrop(QObject* source, QPoint pos) {
    if (source != tvCtrlTasks) {
        TfrmCtrl::tvCtrlTasksDragDrop(source, pos);
        return;
    }
    TTaskViewNode* target = TTaskTreeModel::NodeOf(tvCtrlTasks->indexAt(pos));
    if (!process_->DropTeamTasks(target)) {
        return;
    }
    for (QAction* a : popCtrlTasks->actions()) {
        a->setVisible(a == piDragTeamTaskUp || a == piDragTeamTaskDown);
    }
    // The position is relative to the viewport, as indexAt expects, so it is the viewport that
    // maps it to the screen.
    popCtrlTasks->popup(tvCtrlTasks->viewport()->mapToGlobal(pos));
}

// Turns a mouse release on a state picture into a toggle, Enter in the row count into a rebuild,
// and Ctrl+X or Ctrl+V on the tree into cut and paste. Handled events return true and go no
// further; the rest, including Ctrl+V while pasting is disabled, go to the base.
bool TfrmCoordinateCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (QLabel* image : { imgStateOnHold, ImgState24, imgState25, imgState26, imgState27 }) {
            if (watched == image) {
                ImgState24Click(image->property("Tag").toInt());
                return true;
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == speTeamTask && enter) {
            speTeamTaskKeyDown();
            return true;
        }
        if (watched == tvCtrlTasks && (key->modifiers() & Qt::ControlModifier)) {
            if (key->key() == Qt::Key_X) {
                process_->CutSelection();
                return true;
            }
            if (key->key() == Qt::Key_V && piPasteTeamTask->isEnabled()) {
                // False pastes below the current row, the same as the Down item of the Paste menu.
                process_->Paste(tvCtrlTasks->CurrentNode(), false);
                return true;
            }
        }
    }
    return TfrmCtrl::eventFilter(watched, event);
}

// Loading --------------------------------------------------------------------------------

void TfrmCoordinateCtrl::OpenView() {
    // Opens in two steps under one progress window: the main connection is asked for the project
    // server, and the teams are loaded from that server only if the lookup finished. Without a
    // main connection the view stays as it is.
    TSockClient* main = MainConnection();
    if (!main) {
        return;
    }
    TfrmProgress progress;
    const uint8_t result = RunTransferOnMain(
        &progress, *main, "Preparing...",
        [this](TSockThread* thread) { LookupProjectServer(thread); },
        PanelsOffStep(DetailWindow), PanelsOnStep(DetailWindow), nullptr);
    if (result == TTransThread::resDone) {
        LoadTeamTasks(&progress, true);
    }
}

uint8_t TfrmCoordinateCtrl::LoadTeamTasks(TfrmProgress* progress, bool firstLoad) {
    // Replaces the teams' data from the project server. Pending edits are saved first, while their
    // rows still exist; then the old rows are cleared and the worker fetches the new ones. Only a
    // finished transfer is taken over and displayed, so after a failure the tree stays empty. The
    // result is the transfer's own.
    TDetailWindowRoles* detail = DetailWindow;
    if (!detail) {
        return TTransThread::resFailed;
    }
    TellRowFollowers(*detail, &TTreeRowFollower::SavePending);
    BeginBusy();
    // The team tree is built once, on the first load. Later loads keep it and remember the
    // container tree's state, which is restored after the rebuild.
    if (firstLoad) {
        process_->BuildTeamTree();
    } else {
        treeStatus_.Save(*tvCtrlTasks);
    }
    if (TaskClipBoard) {
        // Done before the old rows go, so the clipboard no longer refers to this window's
        // containers.
        TaskClipBoard->ForgetSource(this);
    }
    ClearDisplayedTree();
    process_->PrepareLoad();
    const uint8_t result = RunTransferOnServer(
        progress, ProjectServer, "Loading Coordinate Teams...",
        [this](TSockThread* thread) { process_->LoadWorker(thread); }, PanelsOffStep(detail),
        PanelsOnStep(detail), nullptr);
    const bool taken = result == TTransThread::resDone && process_->TakeLoad();
    // Called before the result is tested, so a failed load does not leave the view busy for good.
    EndBusy();
    if (!taken) {
        return result;
    }
    process_->RebuildDisplay();
    if (!firstLoad) {
        // Restoring may move the current row several times. It is done while busy, and the final
        // selection is then reported once by hand.
        BeginBusy();
        treeStatus_.Restore(*tvCtrlTasks);
        EndBusy();
        if (tvCtrlTasks->CurrentNode()) {
            SelectionChanged(nullptr);
        }
        FollowTopRow();
    }
    // The status line shows the current row's people, or none.
    ShowOwnerStatus();
    return result;
}

// Overrides ------------------------------------------------------------------------------

void TfrmCoordinateCtrl::ApplyFilter() {
    // Rebuilds the rows from the data already loaded, without asking the server. Pending edits and
    // the tree's state are saved before the rebuild, which replaces the rows both depend on.
    // Without a detail window nothing happens.
    if (!DetailWindow) {
        return;
    }
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
    treeStatus_.Save(*tvCtrlTasks);
    DetailWindow->ClearLogs();
    process_->RebuildDisplay();
    BeginBusy();
    treeStatus_.Restore(*tvCtrlTasks);
    EndBusy();
    if (tvCtrlTasks->CurrentNode()) {
        SelectionChanged(nullptr);
    }
}

void TfrmCoordinateCtrl::UpdateTaskPopup(TTaskViewNode* node) {
    // Group rows are nodes without a task. With no node at all this is false too, so the subtree
    // commands are disabled over empty space.
    const bool group = node && !TCoordinateProcess::TaskOf(node);
    for (QAction* a : { piSelectSubNodes, piUnselectSubNodes, piCollapse, piExpand }) {
        a->setEnabled(group);
    }
    for (QAction* a : separators) {
        a->setVisible(false);
    }
    // The remaining items act on a container, so a group row or empty space stops here.
    if (!TCoordinateProcess::TaskOf(node)) {
        return;
    }
    piNewTask->setVisible(false);
    piNewPrjTask->setVisible(true);
    if (ClientConfig && ClientConfig->IsTopCoordinator) {
        for (QAction* a : { piMoveUpTeamTask, piMoveDownTeamTask, piMoveTopTeamTask,
                 piMoveBottomTeamTask, piMoveVeryTopTeamTask, piMoveVeryBottomTeamTask,
                 piCutTeamTask, piPasteTeamTask, piOrderTeamTaskName, piOrderTeamTaskIcon,
                 piOrderTeamTaskDate }) {
            a->setVisible(true);
        }
    }
    piClearChanges->setVisible(true);
    piGotoTeamTask->setVisible(true);
    enableByRights(*TCoordinateProcess::TaskOf(node));
}

// Fills the input of TaskPopupState from the clicked container and the signed-in user, then copies
// the answer to the items. The rights are those of this one container, even when several rows are
// selected; the selection adds only its count.
void TfrmCoordinateCtrl::enableByRights(const TTeamTask& task) {
    // The project window's rules: each item as its command checks the container's rights.
    TTaskPopupInput in;
    in.HasNode = true;
    in.SelectedCount = static_cast<int>(tvCtrlTasks->selectionModel()->selectedRows().size());
    in.CanModify = task.CanModify(LoginUserNo(), LoginUserID());
    in.CanDelete = task.CanDelete(LoginUserNo(), LoginUserID());
    in.OwnedByUser = task.OwnerNo == LoginUserNo();
    in.CanChangeOwners = ClientConfig && ClientConfig->CanChangeOwners;
    const TTaskPopupState state = TaskPopupState(in);
    piModifyTask->setEnabled(state.Modify);
    piDeleteTask->setEnabled(state.Delete);
    piRenameTask->setEnabled(state.Rename);
    piChangeColors->setEnabled(state.ChangeColors);
    piChangeStatus->setEnabled(state.ChangeStatusIcon);
    piChangeOwner->setEnabled(state.ChangeOwner);
    // New containers go under the container, or beside it under its parent.
    const TTaskPermitNode* node = task.PermitNode;
    const TTaskPermitNode* parent = node ? node->ParentNode() : nullptr;
    // Sub needs the create right on the container itself, Up and Down need it on the parent. A
    // container at the root with the right enables Sub alone, and one without a permit node
    // enables none of the three.
    piNewTaskSub->setEnabled(node && HasCreateInheritRight(node->Rights));
    for (QAction* a : { piNewTaskUp, piNewTaskDown }) {
        a->setEnabled(parent && HasCreateInheritRight(parent->Rights));
    }
}

void TfrmCoordinateCtrl::NewSubTask() {
    process_->NewTaskInProject(2);
}

void TfrmCoordinateCtrl::UpdateIconSelector() {
    TfrmCtrl::UpdateIconSelector();
    // The icon selector feeds the quick filter as well, so an active filter is applied again after
    // the base has updated the selector; an inactive one stays off.
    if (process_->SearchOption().IsActive()) {
        process_->ApplyQuickFilter();
    }
}

void TfrmCoordinateCtrl::Reload() {
    // Passing false keeps the team tree and restores the state of the container tree; no progress
    // window is handed over.
    LoadTeamTasks(nullptr, false);
}

// Looks the container up under each member of each team, since the same one can stand under
// several members. The visitor returns false to end the whole walk, not just the current team.
// Before the teams exist the loop does not run. The lookup counts on GetTask giving null for the
// index of a task not found.
void TfrmCoordinateCtrl::forEachTeamTask(
    int32_t prjNo, int32_t taskNo, const std::function<bool(TTeamTask*)>& visit) const {
    for (int t = 0; Teams && t < Teams->GetTeamCount(); ++t) {
        TTeam* team = Teams->GetTeam(t);
        for (int m = 0; m < team->GetMemberCount(); ++m) {
            TTeamMember* member = team->GetMember(m);
            TTeamTask* task = member->GetTask(member->FindTask(prjNo, taskNo));
            if (task && !visit(task)) {
                return;
            }
        }
    }
}

// Stops at the first match in team and member order; use CopiesOf when each occurrence has to
// change.
TTeamTask* TfrmCoordinateCtrl::FindTeamTask(int32_t prjNo, int32_t taskNo) const {
    TTeamTask* found = nullptr;
    forEachTeamTask(prjNo, taskNo, [&found](TTeamTask* task) {
        found = task;
        return false;
    });
    return found;
}

// Collects pointers to the teams' own objects, not new copies, so they must not be kept across a
// reload. A container listed under three members gives three entries; an unknown one gives an
// empty list.
std::vector<TTaskBase*> TfrmCoordinateCtrl::CopiesOf(int32_t prjNo, int32_t taskNo) {
    std::vector<TTaskBase*> copies;
    forEachTeamTask(prjNo, taskNo, [&copies](TTeamTask* task) {
        copies.push_back(task);
        return true;
    });
    return copies;
}

bool TfrmCoordinateCtrl::UpdateTaskLogInfo(
    int32_t prjNo, int32_t taskNo, const TTaskLogHead& head) {
    TTaskBase* current = GetSelectedTask();
    // Container numbers are compared together with the project number, since both are needed to
    // identify a container.
    const bool isCurrent = current && current->No == taskNo && current->GetPrjNo() == prjNo;
    // The current row's object is preferred, because a search could return the same container
    // under another member. Only this one object is updated, and the return value tells whether it
    // was the current one.
    TTaskBase* target = isCurrent ? current : FindTeamTask(prjNo, taskNo);
    if (target) {
        target->SelectedLogNo = head.LogNo;
        target->LastLogDate = head.Updated;
        tvCtrlTasks->viewport()->update();
    }
    return isCurrent;
}

TTaskBase* TfrmCoordinateCtrl::GetSelectedTask() {
    return TCoordinateProcess::TaskOf(tvCtrlTasks->CurrentNode());
}

const TSearchLogOption* TfrmCoordinateCtrl::AppliedLogOption() const {
    // Points into the process's search option, so it is valid only until FormDestroy releases the
    // process.
    return &process_->SearchOption().LogOption;
}

void TfrmCoordinateCtrl::tvCtrlTasksDblClick() {
    TfrmCtrl::tvCtrlTasksDblClick();
    piGotoTeamTaskClick();
}

// Does nothing when there are no main services or the selection has no address.
void TfrmCoordinateCtrl::piGotoTeamTaskClick() {
    const std::string address = GetSelectedTaskAddress();
    TCtrlMainServices* services = CtrlMainServices();
    if (services && !address.empty()) {
        services->GoToAddress(address);
    }
}

// Filter handlers ------------------------------------------------------------------------

void TfrmCoordinateCtrl::chkState24Click(QCheckBox* box) {
    process_->SetStateShown(box->property("Tag").toInt(), box->isChecked());
}

// Toggling the box emits its toggled signal, which leads to chkState24Click, so a click on the
// picture and one on the box take the same path.
void TfrmCoordinateCtrl::ImgState24Click(int tag) {
    for (QCheckBox* box : { chkStateOnHold, chkState24, chkState25, chkState26, chkState27 }) {
        if (box->property("Tag").toInt() == tag) {
            box->toggle();
        }
    }
}

void TfrmCoordinateCtrl::chkVirtualClick() {
    process_->SetVirtualShown(chkVirtual->isChecked());
}

// The spin box's value change is not connected to anything here; a new row count takes effect on
// Enter or with the Change button.
void TfrmCoordinateCtrl::speTeamTaskKeyDown() {
    process_->RebuildDisplay();
}

void TfrmCoordinateCtrl::btnChangeTeamTaskRowClick() {
    process_->RebuildDisplay();
}

void TfrmCoordinateCtrl::btnAdvTeamTaskFilterClick() {
    process_->AdvancedFilter();
}

// Works as a switch: with a filter active it is reset and the rows are rebuilt without it,
// otherwise the quick filter is applied. The option must be reset before the rebuild, which would
// otherwise still filter.
void TfrmCoordinateCtrl::btnApplyTeamFilterClick() {
    TSearchPrjOption& option = process_->SearchOption();
    if (option.IsActive()) {
        option.Reset();
        process_->RebuildDisplay();
        btnApplyTeamFilter->setChecked(false);
    } else {
        process_->ApplyQuickFilter();
    }
}

void TfrmCoordinateCtrl::btnClearTeamTaskFilterClick() {
    TSearchPrjOption& option = process_->SearchOption();
    option.Reset();
    process_->RebuildDisplay();
    ClearQuickSearch();
    // A checkable button flips on its own clicks only, so its mark is set here from the option's
    // real state.
    btnApplyTeamFilter->setChecked(option.IsActive());
}
