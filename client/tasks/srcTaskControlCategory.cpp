/*
 * Builds the category panel and the toolbar buttons, and handles everything done with categories:
 * loading, creating, renaming, deleting, filtering by them and dropping containers on them. Server
 * work follows one pattern: the GUI side calls RunTransferOnServer, a worker function exchanges
 * one request and sets the result, and the nodes and records are changed after the worker has
 * ended. Worker results wait in loadedCategories_ and loadedMembers_ until then. categories_ owns
 * the records, while the tree nodes hold plain pointers to them, so a node has to go before its
 * record. Selecting a category or "Show All" first asks the views to let go of unsaved edits, then
 * applies the filter.
 */
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcCategory.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcPropertyRequest.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskDragProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/CategoryIcons.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/ViewDrag.h"
#include "platform/ui/ZQSpliter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr uint16_t SubPrjCateTasks = 21;
constexpr uint16_t SubPrjCateList = 25;
constexpr uint16_t SubPrjDelCategory = 24;
constexpr uint16_t SubPrjAddCateTasks = 26;
// The item data under this role is a plain TTaskCategory pointer, set by AddCategoryNode and read
// by CategoryOf. The fixed nodes carry none.
constexpr int CategoryRole = Qt::UserRole + 1;

// A node's image and its selected image from the category list.
QIcon CategoryIcon(int image, int selectedImage) {
    // The image list is built on the first call and then reused. Fixed nodes use images 0 and 1,
    // category nodes 2 and 3, the second of each pair being the selected look.
    static const plat::ImageList images = plat::MakeCategoryIconList();
    QIcon icon;
    icon.addPixmap(images.Pixmap(image), QIcon::Normal);
    icon.addPixmap(images.Pixmap(selectedImage), QIcon::Selected);
    return icon;
}

} // namespace

// Rebuilds the left body: the existing mini-tree and its label move into a pane of their own, and
// the category panel and a splitter are docked above it. FilterProc must exist already, because
// the closing ResetCategoryTree hands it the fixed nodes.
void TfrmTaskControl::buildCategoryPanel() {
    pnlCategory = new QWidget(pnlLeftBody);
    auto* layout = new QVBoxLayout(pnlCategory);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral(" Categories"), pnlCategory);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    tvCategory = new QTreeWidget(pnlCategory);
    tvCategory->setHeaderHidden(true);
    tvCategory->setRootIsDecorated(false);
    tvCategory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvCategory->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(tvCategory);
    tvCategory->setIconSize(QSize(16, 16));
    // Above the mini-tree, behind a splitter: the left body docks its parts, so the panel
    // keeps the height the user gives it.
    auto* miniPane = new QWidget(pnlLeftBody);
    auto* mini = new QVBoxLayout(miniPane);
    mini->setContentsMargins(0, 0, 0, 0);
    mini->setSpacing(0);
    mini->addWidget(lblMiniTree);
    mini->addWidget(tvMiniTree, 1);
    // A widget can have just one layout, so the old one goes before the docking layout is
    // installed. The label and the mini-tree have already moved to the new pane.
    delete pnlLeftBody->layout();
    auto* docks = new plat::AlignLayout(pnlLeftBody);
    // The starting height; top docking keeps a widget's height and stretches its width.
    pnlCategory->resize(pnlCategory->width(), 150);
    spCategory = new TZqSplitter(pnlLeftBody);
    spCategory->resize(spCategory->width(), 4);
    // The order of these calls gives the order from top to bottom: panel, splitter, then the pane
    // that fills the rest.
    docks->addWidget(pnlCategory, plat::alTop);
    docks->addWidget(spCategory, plat::alTop);
    docks->addWidget(miniPane, plat::alClient);
    spCategory->SetAlign(plat::alTop);
    spCategory->SetActiveControl(pnlCategory);
    popCateTree = new QMenu(this);
    piNewCategory
        = popCateTree->addAction(QStringLiteral("New..."), this, [this] { piNewCategoryClick(); });
    piModifyCategory = popCateTree->addAction(
        QStringLiteral("Modify..."), this, [this] { piModifyCategoryClick(); });
    piDeleteCategory = popCateTree->addAction(
        QStringLiteral("Delete"), this, [this] { piDeleteCategoryClick(); });
    popCateTree->addSeparator();
    piReloadCateTree = popCateTree->addAction(
        QStringLiteral("Reload"), this, [this] { piReloadCateTreeClick(); });
    // The actions are enabled or disabled each time the menu is about to open, so they follow the
    // current node.
    connect(popCateTree, &QMenu::aboutToShow, this, [this] { popCateTreePopup(); });
    ResetCategoryTree();
}

// "New..." works on every node but "Show All", since a category node stands for its group there.
// With "Public" current, "New..." is on while "Modify..." and "Delete" are off.
void TfrmTaskControl::popCateTreePopup() {
    QTreeWidgetItem* selected = tvCategory->currentItem();
    piNewCategory->setEnabled(selected && selected != ShowAllNode());
    const bool category = FilterProc->IsCategoryNode(selected);
    piModifyCategory->setEnabled(category);
    piDeleteCategory->setEnabled(category);
}

// Returns true when the server has taken at least one new member. The selection and the rights are
// checked first, then the numbers are gathered, sent, and added to the local record.
bool TfrmTaskControl::AddSelectedToCategory(TTaskCategory* category) {
    const std::vector<TTaskInfo*> selected = CtrlProc->SelectedTasks();
    if (selected.empty()) {
        ShowMessageBox(QStringLiteral("Please Select other Container"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return false;
    }
    // Changing a public category needs the create right on the root; a private one is not checked
    // here.
    if (category->IsPublic() && !CtrlProc->HasRootCreateRight()) {
        ShowMessageBox(QStringLiteral("Sorry, You don't have a Permission"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return false;
    }
    TStreamData input;
    input.WriteIntegerByName(Project.PrjNo, "PrjNO");
    input.WriteIntegerByName(category->Number, "CateNO");
    // Reserves the count's place in front of the untagged numbers; the real value is filled in
    // once they are known.
    input.WriteIntegerByName(0, "CNT");
    std::vector<int32_t> added;
    for (const TTaskInfo* task : selected) {
        // Skips members and numbers already gathered. With 5 a member and 5, 9, 9 selected, just 9
        // is sent and CNT becomes 1.
        if (category->IndexOf(task->No) < 0
            && std::find(added.begin(), added.end(), task->No) == added.end()) {
            added.push_back(task->No);
            input.WriteInteger(task->No);
        }
    }
    // Everything selected is a member already: no request is sent and no message is shown.
    if (added.empty()) {
        return false;
    }
    input.SetIntegerByName(static_cast<int32_t>(added.size()), "CNT");
    const uint8_t result = RunTransferOnServer(
        nullptr, Project.SvrInfo, "Add Container",
        [this](TSockThread* thread) { AddCategoryTasks(thread); },
        [this](TSockThread*) {
            if (DetailWindow) {
                DetailWindow->DisablePanels();
            }
        },
        [this](TSockThread*) {
            if (DetailWindow) {
                DetailWindow->EnablePanels();
            }
        },
        &input);
    if (result != TTransThread::resDone) {
        return false;
    }
    // The local record changes after the server's success, so a failed request leaves the members
    // as they were.
    for (int32_t no : added) {
        category->Add(no);
    }
    category->Loaded = true;
    return true;
}

void TfrmTaskControl::AddCategoryTasks(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjAddCateTasks);
    // The parameters were fully written by AddSelectedToCategory; the worker copies them unchanged
    // into the request.
    request.GetParams().Assign(TTransThread::GetInputData(thread));
    if (WorkerExchange(
            thread, { "SUB_PRJ_ADD_CATE_TASKS", {}, "SUB_PRJ_ADD_CATE_TASKS", "Cannot add" })) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TfrmTaskControl::tvCategoryDragDrop(QTreeWidgetItem* target) {
    // The fixed nodes give no category here, so a drop on them ends with "Cannot add".
    TTaskCategory* category = FilterProc->IsCategoryNode(target) ? CategoryOf(target) : nullptr;
    if (!category) {
        ShowMessageBox(
            QStringLiteral("Cannot add"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    if (AddSelectedToCategory(category)) {
        // The forced load replaces the members just added locally with the server's own list.
        LoadCategoryContainers(nullptr, "Loading Category Containers...", true, category);
    }
    // A selected target takes part in the current filter, so the tree must be filtered again;
    // pending edits are saved before the rows can change.
    if (target->isSelected()) {
        if (DetailWindow) {
            TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
        }
        FilterProc->Apply();
    }
    target->setText(0, plat::FromAnsi(category->GetDisplayText()));
}

void TfrmTaskControl::piNewCategoryClick() {
    if (!DetailWindow) {
        return;
    }
    TfrmCategory dialog(this);
    QTreeWidgetItem* group = tvCategory->currentItem();
    if (!group) {
        return;
    }
    // A new category goes beside the current one, so a category node is replaced by its group.
    if (FilterProc->IsCategoryNode(group)) {
        group = group->parent();
    }
    if (group == ShowAllNode()) {
        ShowMessageBox(
            QStringLiteral("Cannot add"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    // The kind follows from the group: 1 below "Private", 0 below "Public". Kind 0 needs the
    // create right on the root.
    const uint8_t kind = group == PrivateNode() ? 1 : 0;
    if (kind == 0 && !CtrlProc->HasRootCreateRight()) {
        ShowMessageBox(QStringLiteral("Sorry, You don't have a Permission"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    dialog.PrepareNew(Project.SvrInfo, Project.PrjNo, kind);
    if (dialog.ShowPseudoModal() == mrOk) {
        auto category
            = std::make_unique<TTaskCategory>(dialog.CategoryNo, kind, dialog.Name().value_or(""));
        // A category made just now has no members to fetch, so selecting it does not start a load.
        category->Loaded = true;
        AddCategoryNode(group, std::move(category));
        group->setExpanded(true);
    }
}

void TfrmTaskControl::piModifyCategoryClick() {
    if (!DetailWindow) {
        return;
    }
    QTreeWidgetItem* node = tvCategory->currentItem();
    TTaskCategory* category = FilterProc->IsCategoryNode(node) ? CategoryOf(node) : nullptr;
    if (!category) {
        ShowMessageBox(
            QStringLiteral("Cannot modify"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    if (category->IsPublic() && !CtrlProc->HasRootCreateRight()) {
        ShowMessageBox(QStringLiteral("Sorry, You don't have a Permission"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    TfrmCategory dialog(this);
    dialog.PrepareModify(Project.SvrInfo, Project.PrjNo, category->Name,
        static_cast<uint8_t>(category->Kind), category->Number);
    // The record and the node's text change once the dialog ends with OK. If the dialog gives no
    // name, the old one stays.
    if (dialog.ShowPseudoModal() == mrOk) {
        category->Name = dialog.Name().value_or(category->Name);
        node->setText(0, plat::FromAnsi(category->GetDisplayText()));
    }
}

void TfrmTaskControl::piDeleteCategoryClick() {
    if (!DetailWindow
        || ShowMessageBox(QStringLiteral("Would you like to delete?"), QStringLiteral("Delete"),
               MB_YESNO | MB_ICONQUESTION)
            != IDYES) {
        return;
    }
    // The node is looked up after the question has been answered, so the one that is current at
    // that moment is deleted.
    QTreeWidgetItem* node = tvCategory->currentItem();
    TTaskCategory* category = FilterProc->IsCategoryNode(node) ? CategoryOf(node) : nullptr;
    if (!category) {
        ShowMessageBox(
            QStringLiteral("Cannot delete"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    if (category->IsPublic() && !CtrlProc->HasRootCreateRight()) {
        ShowMessageBox(QStringLiteral("Sorry, You don't have a Permission"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    TStreamData input;
    input.WriteIntegerByName(category->Number, "CNO");
    const uint8_t result = RunTransferOnServer(
        nullptr, Project.SvrInfo, "Delete Category",
        [this](TSockThread* thread) { DeleteCategory(thread); },
        [this](TSockThread*) { DetailWindow->DisablePanels(); },
        [this](TSockThread*) { DetailWindow->EnablePanels(); }, &input);
    if (result == TTransThread::resDone) {
        // Forgets the node before it is freed; otherwise a later item at the same address could
        // pass for a second Ctrl click.
        if (ctrlClickedNode_ == node) {
            ctrlClickedNode_ = nullptr;
        }
        // The node goes before its record, since deleting it can change the selection and run
        // handlers that still read the record through a node.
        delete node;
        std::erase_if(categories_, [category](const auto& c) { return c.get() == category; });
    }
}

void TfrmTaskControl::DeleteCategory(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    TStreamData* input = TTransThread::GetInputData(thread);
    // The stream was written by the caller and has to be read from its start.
    input->Rewind();
    const int32_t number = input->ReadIntegerByName("CNO");
    if (!ConnectWorker(thread)) {
        return;
    }
    // The request gets parameters of its own, because the project number is not part of the input.
    TStreamData params;
    params.WriteIntegerByName(Project.PrjNo, "PRJ_NO");
    params.WriteIntegerByName(number, "CNO");
    const TPropertyRequestTexts texts { "Delete Category", "Delete Category Error - Not Login",
        "Error - Receive Delete Category Data", "Error - Sending Delete Category Data",
        "Cannot delete" };
    if (SendPropertyRequest(thread, CmdProject, SubPrjDelCategory, params, texts)) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// An item without data under CategoryRole yields a null pointer, as does a null item.
TTaskCategory* TfrmTaskControl::CategoryOf(const QTreeWidgetItem* item) {
    return item ? static_cast<TTaskCategory*>(item->data(0, CategoryRole).value<void*>()) : nullptr;
}

// This and the next two accessors go by position and depend on the order in which
// ResetCategoryTree adds the nodes.
QTreeWidgetItem* TfrmTaskControl::ShowAllNode() const {
    return tvCategory->topLevelItem(0);
}
QTreeWidgetItem* TfrmTaskControl::PublicNode() const {
    return tvCategory->topLevelItem(1);
}
QTreeWidgetItem* TfrmTaskControl::PrivateNode() const {
    return tvCategory->topLevelItem(2);
}

// The nodes hold plain pointers into categories_, so they are removed before the records are
// freed.
void TfrmTaskControl::ClearCategoryTree() {
    tvCategory->clear();
    categories_.clear();
}

// Leaves the tree with its three fixed nodes and no categories. LoadCategoryTree starts from this
// state, and a failed load ends in it.
void TfrmTaskControl::ResetCategoryTree() {
    ctrlClickedNode_ = nullptr;
    ClearCategoryTree();
    for (const char* name : { "Show All", "Public", "Private" }) {
        auto* item = new QTreeWidgetItem(QStringList { QString::fromLatin1(name) });
        item->setIcon(0, CategoryIcon(0, 1));
        tvCategory->addTopLevelItem(item);
    }
    // The former nodes have been deleted, so the filter must get the new pointers each time.
    FilterProc->ShowAllNode = ShowAllNode();
    FilterProc->PublicNode = PublicNode();
    FilterProc->PrivateNode = PrivateNode();
}

void TfrmTaskControl::selectShowAll() {
    // With signals blocked the selection handler does not run, so shownCategories_ is set by hand
    // below and no filter is applied here.
    const QSignalBlocker quiet(tvCategory);
    tvCategory->clearSelection();
    tvCategory->setCurrentItem(ShowAllNode(), 0, QItemSelectionModel::ClearAndSelect);
    shownCategories_ = { ShowAllNode() };
}

// True means the change is refused and the caller must stop. If A and B are shown, the user picks
// C and a view keeps its edits, then A and B are selected again and the upper of the two becomes
// current.
bool TfrmTaskControl::keepShownCategories() {
    if (RowFollowersLetGo(DetailWindow)) {
        return false;
    }
    // The person kept what the tree's views hold: the category list shows again what the
    // tree is filtered by. An item no longer listed is only compared, never read.
    const QSignalBlocker quiet(tvCategory);
    tvCategory->clearSelection();
    QTreeWidgetItem* current = nullptr;
    for (QTreeWidgetItemIterator it(tvCategory); *it; ++it) {
        if (shownCategories_.contains(*it)) {
            (*it)->setSelected(true);
            current = current ? current : *it;
        }
    }
    // When none of the shown categories is listed any more, "Show All" takes their place.
    current = current ? current : ShowAllNode();
    current->setSelected(true);
    // NoUpdate moves the current item without touching the selection just restored; another flag
    // could reduce it to one node.
    tvCategory->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    return true;
}

// A category is loaded if needed and joins the filter with the others selected. A fixed node is
// left selected alone, and of these just "Show All" applies the filter; "Public" and "Private"
// leave the tree as it is.
void TfrmTaskControl::tvCategoryChange(QTreeWidgetItem* node) {
    // The selection change has dealt with this click, so the next Ctrl press on the node counts as
    // a first one.
    if (node == ctrlClickedNode_) {
        ctrlClickedNode_ = nullptr;
    }
    if (!CategoryEventsOn || !node || categoryGuard_) {
        return;
    }
    // The views are asked just for nodes that change the filter, and before anything else is
    // altered, so a refusal can put the old selection back.
    if ((FilterProc->IsCategoryNode(node) || node == ShowAllNode()) && keepShownCategories()) {
        return;
    }
    if (TTaskCategory* category = FilterProc->IsCategoryNode(node) ? CategoryOf(node) : nullptr) {
        // Records the whole selection, as several categories can be shown together;
        // keepShownCategories goes back to this list.
        shownCategories_ = tvCategory->selectedItems();
        // Not forced: a category already loaded returns at once without a request.
        LoadCategoryContainers(nullptr, "Loading Category Containers...", false, category);
        node->setText(0, plat::FromAnsi(category->GetDisplayText()));
        if (DetailWindow) {
            TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
        }
        FilterProc->Apply();
        return;
    }
    // Each deselection below signals a selection change; the guard makes the nested calls return
    // at once.
    categoryGuard_ = true;
    for (QTreeWidgetItem* other : tvCategory->selectedItems()) {
        if (other != node) {
            other->setSelected(false);
        }
    }
    categoryGuard_ = false;
    if (node == ShowAllNode()) {
        shownCategories_ = { node };
        if (DetailWindow) {
            TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
        }
        FilterProc->Apply();
    }
}

void TfrmTaskControl::tvCategoryMouseDown(QTreeWidgetItem* node, bool ctrlHeld) {
    if (!DetailWindow || !CategoryEventsOn || !ctrlHeld) {
        return;
    }
    // Reached when the earlier Ctrl press on this node was not followed by a selection change for
    // it, since tvCategoryChange forgets the node. The press comes here before the tree handles
    // it, so the selection read is the one before this click.
    if (node && node == ctrlClickedNode_ && !keepShownCategories()) {
        shownCategories_ = tvCategory->selectedItems();
        TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
        FilterProc->Apply();
    }
    // A Ctrl press on blank space stores null, which ends the pairing with the earlier node.
    ctrlClickedNode_ = node;
}

// The helper adds each button to its parent's layout, so the parent must have one before the
// helper is called.
void TfrmTaskControl::buildButtons() {
    const auto button = [](QWidget* parent, const char* text, const char* hint, bool toggle) {
        auto* b = new QToolButton(parent);
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        b->setCheckable(toggle);
        parent->layout()->addWidget(b);
        return b;
    };
    btnNewTask = button(pnlToolbar, "New", "New Task  (Ctrl+N)", false);
    btnDelTask = button(pnlToolbar, "Delete", "Delete Task  (Del)", false);
    btnModifyTask = button(pnlToolbar, "Modify", "Modify Task  (Ctrl+F2)", false);
    btnReload = button(pnlToolbar, "Reload", "Reload Task Lists   (Ctrl+R)", false);
    auto* filters = new QWidget(pnlQuickSearchTop);
    // Constructing the layout with the widget as parent installs it there, which the helper needs
    // for the three filter buttons.
    new QHBoxLayout(filters);
    filters->layout()->setContentsMargins(0, 0, 0, 0);
    pnlQuickSearchTop->layout()->addWidget(filters);
    btnAdvFilter = button(filters, "Advanced...", "Advanced...", false);
    btnApplyFilter = button(filters, "Apply", "Apply", true);
    btnClearFilter = button(filters, "Clear", "Clear", false);
    // The toggle shows the filter's state; a click asks the filter, which sets it again.
    connect(btnApplyFilter, &QToolButton::clicked, this, [this] { FilterProc->ApplyToggle(); });
    connect(btnClearFilter, &QToolButton::clicked, this, [this] { FilterProc->ClearSearch(); });
    connect(btnAdvFilter, &QToolButton::clicked, this, [this] { FilterProc->ShowAdvancedFilter(); });
    // Selection changes made while the window is busy are ignored. The handler gets the current
    // item, which may be one that was just unpicked.
    connect(tvCategory, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!IsBusy()) {
            tvCategoryChange(tvCategory->currentItem());
        }
    });
    // Mouse events of a scrolling view arrive at its viewport, so the filter is installed there
    // and not on the tree.
    tvCategory->viewport()->installEventFilter(this);
}

QTreeWidgetItem* TfrmTaskControl::AddCategoryNode(
    QTreeWidgetItem* group, std::unique_ptr<TTaskCategory> category) {
    auto* item = new QTreeWidgetItem(QStringList { plat::FromAnsi(category->GetDisplayText()) });
    // The plain pointer stays valid when the owner moves into categories_ below, because the
    // record itself does not move.
    item->setData(0, CategoryRole, QVariant::fromValue<void*>(category.get()));
    item->setIcon(0, CategoryIcon(2, 3));
    group->addChild(item);
    categories_.push_back(std::move(category));
    return item;
}

uint8_t TfrmTaskControl::LoadCategoryTree(TfrmProgress* progress) {
    ResetCategoryTree();
    const uint8_t result = RunTransferOnServer(
        progress, Project.SvrInfo, "Loading Category Tree...",
        [this](TSockThread* thread) { LoadCategoryList(thread); },
        [this](TSockThread*) {
            if (DetailWindow) {
                DetailWindow->DisablePanels();
            }
        },
        [this](TSockThread*) {
            // The worker clears this list first, so after a failed request the loop adds nothing.
            for (auto& category : loadedCategories_) {
                QTreeWidgetItem* group = category->IsPublic() ? PublicNode() : PrivateNode();
                AddCategoryNode(group, std::move(category));
            }
            // The entries are null after the moves and must not be left for a later load.
            loadedCategories_.clear();
            if (DetailWindow) {
                DetailWindow->EnablePanels();
            }
        },
        nullptr);
    PublicNode()->setExpanded(true);
    PrivateNode()->setExpanded(true);
    return result;
}

void TfrmTaskControl::LoadCategoryList(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    loadedCategories_.clear();
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjCateList);
    request.GetParams().WriteIntegerByName(Project.PrjNo, "PrjNO");
    TCmdPacket& reply = *thread->GetReplyPacket();
    const char* failure = "Fail \"Get Category List in Project\"";
    // The trees are empty while the categories load: no root to name.
    if (WorkerExchange(thread, { "SUB_PRJ_CATE_LIST", " ()", "SUB_PRJ_CATE_LIST", failure })) {
        // The worker fills this list alone; the nodes are made in LoadCategoryTree's finish step.
        loadedCategories_ = ReadCategoryList(reply.GetParams());
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// A null category, or one loaded already and not forced, counts as done without a request.
// Otherwise the members are dropped, fetched by LoadCategoryTasks and filled in again in the
// finish step.
uint8_t TfrmTaskControl::LoadCategoryContainers(
    TfrmProgress* progress, const std::string& caption, bool force, TTaskCategory* category) {
    if (!category || (category->Loaded && !force)) {
        return TTransThread::resDone;
    }
    category->ClearMembers();
    // Passes the category to the worker, which takes its number and name from here; it is set back
    // to null after the run.
    loadingCategory_ = category;
    const uint8_t result = RunTransferOnServer(
        progress, Project.SvrInfo, caption,
        [this](TSockThread* thread) { LoadCategoryTasks(thread); },
        [this](TSockThread*) {
            if (DetailWindow) {
                DetailWindow->DisablePanels();
            }
        },
        [this, category](TSockThread*) {
            // This flag tells a category without members from a failed request: both leave
            // loadedMembers_ empty, but just the first may mark the category as loaded.
            if (membersLoaded_) {
                category->ClearMembers();
                for (int32_t no : loadedMembers_) {
                    category->Add(no);
                }
                category->Loaded = true;
            }
            // The record has no link to its node, so both groups are searched for the node that
            // carries this pointer.
            for (int i = 0; i < 2; ++i) {
                QTreeWidgetItem* group = i == 0 ? PublicNode() : PrivateNode();
                for (int c = 0; c < group->childCount(); ++c) {
                    if (CategoryOf(group->child(c)) == category) {
                        group->child(c)->setText(0, plat::FromAnsi(category->GetDisplayText()));
                    }
                }
            }
            if (DetailWindow) {
                DetailWindow->EnablePanels();
            }
        },
        nullptr);
    loadingCategory_ = nullptr;
    return result;
}

void TfrmTaskControl::LoadCategoryTasks(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    loadedMembers_.clear();
    membersLoaded_ = false;
    // Without a category to load, the run ends as failed before a connection is made.
    if (!loadingCategory_ || !ConnectWorker(thread)) {
        return;
    }
    // Read on the GUI thread's behalf before the run: the category does not change meanwhile.
    const int32_t number = loadingCategory_->Number;
    const std::string detail = " (" + loadingCategory_->Name + ")";
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjCateTasks);
    request.GetParams().WriteIntegerByName(Project.PrjNo, "PrjNO");
    request.GetParams().WriteIntegerByName(number, "CateNO");
    TCmdPacket& reply = *thread->GetReplyPacket();
    const char* failure = "Fail \"Get Containers in Category\"";
    if (WorkerExchange(
            thread, { "SUB_PRJ_CATE_TASKS", detail, "SUB_PRJ_CATE_TASKS" + detail, failure })) {
        loadedMembers_ = ReadCategoryMembers(reply.GetParams());
        membersLoaded_ = true;
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// A key that tvCtrlTasksKeyDown took is swallowed here; the mouse events handled below still go on
// to the inherited filter. tvCategory is null until buildCategoryPanel has run, hence the checks.
bool TfrmTaskControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tvCtrlTasks && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (tvCtrlTasksKeyDown(key->key(), key->modifiers())) {
            return true;
        }
    }
    if (tvCategory && watched == tvCategory->viewport()
        && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Blank space gives a null item, which tvCategoryMouseDown accepts.
            tvCategoryMouseDown(tvCategory->itemAt(mouse->position().toPoint()),
                mouse->modifiers().testFlag(Qt::ControlModifier));
        }
    } else if (tvCategory && watched == tvCategory->viewport()
        && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // A node inside the selection keeps it; another is picked alone.
            QTreeWidgetItem* node = tvCategory->itemAt(mouse->position().toPoint());
            if (node && !node->isSelected()) {
                tvCategory->setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
            } else if (node) {
                // The menu's actions work on the current item, so it moves to the clicked node
                // while the multiple selection stays.
                tvCategory->setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
            }
            // The menu also opens over blank space and then works on the item that is current
            // already.
            popCateTree->popup(mouse->globalPosition().toPoint());
        }
    }
    return TfrmCtrl::eventFilter(watched, event);
}

void TfrmTaskControl::connectDrops() {
    plat::ViewDrag* category = plat::ViewDrag::Of(tvCategory);
    // Dropped containers join a category and stay in the tree: a copy, with its cursor.
    category->DropAction = Qt::CopyAction;
    category->OnDragOver
        = [this](QObject*, QObject* source, QPoint, plat::TDragState, bool& accept) {
              // Just this window's own displayed tree may drop here, because AddSelectedToCategory
              // takes the containers from its selection and not from the drag source.
              accept = source == static_cast<QObject*>(tvCtrlTasks);
          };
    category->OnDragDrop = [this](QObject*, QObject* source, QPoint pos) {
        // A drop on blank space has no target node and does nothing.
        if (QTreeWidgetItem* target = tvCategory->itemAt(pos)) {
            RunDrop(source, [&] { tvCategoryDragDrop(target); });
        }
    };
    // After the handlers, so that they see the source view rather than the drag object.
    categoryScroll_ = std::make_unique<TDragScrollTreeViewProc>(tvCategory);
}

void TfrmTaskControl::tvCtrlTasksDragOver(QObject* source, QPoint pos, bool& accept) {
    TfrmCtrl::tvCtrlTasksDragOver(source, pos, accept);
    // Containers come from any tree view.
    accept = accept || qobject_cast<QTreeView*>(source);
}

// Sources are told apart in this order: a log list goes to the inherited handler even if it is a
// tree view, another tree view drops its containers through DragProc, and everything else is
// inherited.
void TfrmTaskControl::tvCtrlTasksDragDrop(QObject* source, QPoint pos) {
    // A log list may be a tree view too: its logs go the inherited way.
    auto* tree
        = TTaskLogDragProc::DetailOfLogList(source) ? nullptr : qobject_cast<QTreeView*>(source);
    if (tree) {
        CtrlProc->DragProc->DropFromTree(tree, pos);
    } else {
        TfrmCtrl::tvCtrlTasksDragDrop(source, pos);
    }
}

void TfrmTaskControl::tvMiniTreeDragOver(QObject* source, bool& accept) {
    accept = source == static_cast<QObject*>(tvCtrlTasks);
}

// The source is not needed, since tvMiniTreeDragOver accepts the displayed tree alone.
void TfrmTaskControl::tvMiniTreeDragDrop(QObject*) {
    CtrlProc->AddMiniTreeRoots();
}
