// The Repository tab's input: the mouse rules and keys of its trees and lists, in-place
// editing on request, sub-directory selection, opened branches kept in step, the drag of
// a server directory and the way to a prefix row's container.
#include "client/repository/srcRepoTreeView.h"
#include "client/repository/srcRepository.h"

#include "client/repository/srcRepoDraw.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/session/srcErrMsgBox.h"
#include "foundation/AppAddress.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ViewDrag.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

namespace {

// Presses and keys of the tab's trees and lists reach the controller before the views.
class TRepoInputFilter : public QObject {
public:
    // The page is the QObject parent, so the filter goes when the page goes. The controller is
    // held by reference and has to outlive the last event the page receives.
    TRepoInputFilter(TRepoProcess& process, TRepoTabPage& page)
        : QObject(&page)
        , process_(process)
        , page_(page) { }

protected:
    // Returning true consumes the event and the view never sees it; false lets the view handle it
    // as usual. Presses arrive at the viewports and keys at the views themselves, which is why
    // connectInput installs the filter on both.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            for (QTreeView* tree : { page_.tvFilteredSvrDir, page_.tvFilteredLocDir }) {
                if (watched == tree->viewport()) {
                    return process_.TreeMouseDown(tree, mouse);
                }
            }
            process_.ResetEditRequest(); // a file list
            return false;
        }
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == page_.tvFilteredSvrDir || watched == page_.tvFilteredLocDir) {
            // The editing test comes first because a key that the name editor ignores travels up
            // to the view: without the test, Delete could reach the directory command while a name
            // is being typed.
            return !editing(watched) && process_.TreeKeyDown(watched == page_.tvFilteredLocDir, key);
        }
        if (watched == page_.lvSvrRepo || watched == page_.lvLocRepo) {
            return !editing(watched) && process_.FileListKeyDown(watched == page_.lvLocRepo, key);
        }
        return false;
    }

private:
    // A name of the view is being edited: its editor, a child of the view, has the focus.
    static bool editing(QObject* view) {
        // The view having the focus itself does not count as editing, so it is excluded before the
        // ancestor test. The cast holds because the callers have already matched the object
        // against one of the page's views.
        const QWidget* focus = QApplication::focusWidget();
        return focus && focus != view && static_cast<QWidget*>(view)->isAncestorOf(focus);
    }

    TRepoProcess& process_;
    TRepoTabPage& page_;
};

// Fires the command when its menu state allows it.
bool runIfEnabled(QAction* action) {
    // The result doubles as the event filter's answer: true means the key is used up, false leaves
    // it to the view. The key handlers refresh the menu state first, so the flag tested here
    // belongs to the present selection.
    if (!action->isEnabled()) {
        return false;
    }
    action->trigger();
    return true;
}

} // namespace

// Called from connectPage, when view_ and Queue have to exist already. One filter object serves
// all four views. The connections take the page as their context and end with it, while their
// lambdas work on the controller.
void TRepoProcess::connectInput() {
    TRepoTabPage* v = view_;
    auto* filter = new TRepoInputFilter(*this, *v);
    for (QTreeView* view : { v->tvFilteredSvrDir, v->tvFilteredLocDir, v->lvSvrRepo, v->lvLocRepo }) {
        view->viewport()->installEventFilter(filter);
        view->installEventFilter(filter);
    }
    for (bool local : { false, true }) {
        QTreeView* tree = local ? v->tvFilteredLocDir : v->tvFilteredSvrDir;
        // The cast is unchecked, so the trees, and the lists further down, must already carry a
        // TRepoGatedDelegate when this runs.
        auto* delegate = static_cast<TRepoGatedDelegate*>(tree->itemDelegate());
        delegate->MayEdit = [this](const QModelIndex& index) { return MayEditNode(index); };
        QObject::connect(tree, &QTreeView::expanded, v,
            [this, local](const QModelIndex& index) { SyncExpanded(local, index, true); });
        QObject::connect(tree, &QTreeView::collapsed, v,
            [this, local](const QModelIndex& index) { SyncExpanded(local, index, false); });
        QTreeView* list = local ? v->lvLocRepo : v->lvSvrRepo;
        static_cast<TRepoGatedDelegate*>(list->itemDelegate())->MayEdit
            = [this, local](const QModelIndex& index) { return MayEditFile(local, index); };
    }
    // A server directory dragged to the favourites becomes a link there.
    plat::ViewDrag* drag = plat::ViewDrag::Of(v->tvFilteredSvrDir);
    drag->AutoDrag = true;
    // The handler leaves the drag object alone; it just settles which rows are selected when the
    // drag starts.
    drag->OnStartDrag = [this](QObject*, plat::DragObject*&) { TreeStartDrag(view_->tvFilteredSvrDir); };

    // Both flags are fixed when the action is connected: local picks the tree, all tells the
    // unrestricted command from the one limited to the filter.
    const auto selectSub = [this, v](QAction* action, bool local, bool all) {
        QObject::connect(action, &QAction::triggered, v, [this, local, all] { SelectSubDirectories(local, all); });
    };
    selectSub(v->piSelectSubSvrTreeAll, false, true);
    selectSub(v->piSelectSubSvrTreeFiltered, false, false);
    selectSub(v->piSelectSubLocTreeAll, true, true);
    selectSub(v->piSelectSubLocTreeFiltered, true, false);
    QObject::connect(v->piUnSelectSubSvrTree, &QAction::triggered, v, [this] { UnselectSubDirectories(false); });
    QObject::connect(v->piUnSelectSubLocTree, &QAction::triggered, v, [this] { UnselectSubDirectories(true); });

    QObject::connect(v->btnReloadDirs, &QToolButton::clicked, v, [this] { ReloadSelectedRoot(); });
    connectTransferButtons();

    QObject::connect(v->piSvrGotoTask, &QAction::triggered, v, [this] { GoToContainer(false); });
    // A double click does not go through the menu action's enabled state, so GoToContainer has to
    // cope by itself with a row that has no container. The same holds for OpenLocalFile on the
    // local list.
    QObject::connect(v->lvSvrRepo, &QTreeView::doubleClicked, v, [this] { GoToContainer(false); });
    QObject::connect(v->piLocGotoTask, &QAction::triggered, v, [this] { OpenLocalFile(); });
    QObject::connect(v->piOpenRepoFile, &QAction::triggered, v, [this] { OpenLocalFile(); });
    QObject::connect(v->lvLocRepo, &QTreeView::doubleClicked, v, [this] { OpenLocalFile(); });
}

// Passes the press to the mouse rules and notes what a following drag will need. It returns true
// in one case, a right press on a node while several are selected; otherwise the view goes on with
// its own handling.
bool TRepoProcess::TreeMouseDown(QTreeView* tree, QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = tree->indexAt(pos);
    QItemSelectionModel* selection = tree->selectionModel();
    const bool left = event->button() == Qt::LeftButton;
    // indexAt also finds a row when the press is in the indentation beside the item, but
    // visualRect leaves the indentation out. The last argument therefore tells a press on the item
    // from one next to it.
    MouseRules.MouseDown(tree, left,
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier),
        index.isValid() && tree->visualRect(index).contains(pos));
    // Each press, whatever the button, drops the rows kept by the one before, so a drag cannot
    // bring back an outdated selection.
    setAside_.clear();
    setAsideTree_ = nullptr;
    // Qt reduces a selection at the press where the rules reduce it at the release: what
    // the release would set aside is set aside now, for a drag that may start.
    if (left && index.isValid() && selection->isSelected(index)
        && MouseRules.MouseUp(tree, static_cast<int>(selection->selectedRows().size()))) {
        // With A, B and C selected and a plain press on B, all three are kept here if the rules
        // would reduce the selection at the release. The view then shrinks it to B, and
        // TreeStartDrag can select A and C again.
        for (const QModelIndex& i : selection->selectedRows()) {
            setAside_.emplace_back(i);
        }
        setAsideTree_ = tree;
    }
    if (event->button() == Qt::RightButton && index.isValid()
        && selection->selectedRows().size() > 1) {
        // The node under the mouse becomes current; the multi-selection stays.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        // Consuming the press keeps the view from applying its own selection command, which could
        // replace the selection. The change of current node above still reaches the handler that
        // pairs the other tree.
        return true;
    }
    return false;
}

// Puts back the selection that the press reduced, so that a drag covers all of its rows. Nothing
// happens when the rules refuse the drag or the rows were kept for another tree.
void TRepoProcess::TreeStartDrag(QTreeView* tree) {
    if (!MouseRules.StartDrag(tree) || setAsideTree_ != tree) {
        return;
    }
    QItemSelection former;
    // The kept indexes are persistent: they follow their rows through model changes and turn
    // invalid when a row is removed. If one of three rows has gone by now, the other two are still
    // selected.
    for (const QPersistentModelIndex& i : setAside_) {
        if (i.isValid()) {
            former.select(i, i);
        }
    }
    RepoUI->BeginBusy();
    // Select adds to what is selected now, and Rows widens each index to its whole row. The
    // current node does not move.
    tree->selectionModel()->select(former, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    RepoUI->EndBusy();
}

// The action states are recomputed from the current directory first, since those left by the last
// popup may belong to another node. A key therefore does exactly what the menu would allow at this
// moment.
bool TRepoProcess::TreeKeyDown(bool local, int key) {
    TRepoDirInfo* dir = selectedDir(local);
    TRepoTabPage& p = *view_;
    if (local) {
        updateLocalTreeMenu(dir);
        return (key == Qt::Key_F2 && runIfEnabled(p.piRenameLocDir))
            || (key == Qt::Key_Delete && runIfEnabled(p.piDeleteLocDir));
    }
    updateServerTreeMenu(dir);
    return (key == Qt::Key_F2 && runIfEnabled(p.piRenameSvrDir))
        || (key == Qt::Key_Delete && runIfEnabled(p.piDelSvrDir))
        || (key == Qt::Key_F4 && runIfEnabled(p.piChangeDirOwner));
}

// The first selected row decides, through updateFileMenu. On a local container row, for example,
// Delete fires because its action is enabled for files and prefixes alike, while F2 does nothing
// because renaming needs a file.
bool TRepoProcess::FileListKeyDown(bool local, int key) {
    updateFileMenu(local);
    TRepoTabPage& p = *view_;
    if (local) {
        return (key == Qt::Key_F2 && runIfEnabled(p.piRenameLocFile))
            || (key == Qt::Key_Delete && runIfEnabled(p.piDeleteLocFile));
    }
    return (key == Qt::Key_F2 && runIfEnabled(p.piRenameSvrFile))
        || (key == Qt::Key_Delete && runIfEnabled(p.piDeleteRepoFile))
        || (key == Qt::Key_F4 && runIfEnabled(p.piChangeFileOwner));
}

// Starts in-place editing of a directory that is visible in its tree. A root, which has no parent
// node, is refused, and so is a directory without an item.
void TRepoProcess::EditNodeName(TRepoDirInfo* dir, bool local) {
    QStandardItem* item = ItemOfDir(dir);
    TRepoDirNode* node = FullNodeOf(dir);
    if (!view_ || !item || !node || !node->Parent()) {
        return;
    }
    // Has to be raised before edit(): MayEditNode, the delegate's gate, refuses as long as it is
    // false.
    MouseRules.EditRequest = true;
    QTreeView* tree = local ? view_->tvFilteredLocDir : view_->tvFilteredSvrDir;
    const QModelIndex index = item->index();
    tree->setCurrentIndex(index);
    tree->edit(index);
}

// Accepts file rows that have an entry on this side and ignores the rest, a null row included.
void TRepoProcess::EditFileName(bool local, int row) {
    const TRepoFileListModel& model = local ? view_->LocFiles : view_->SvrFiles;
    const TRepoFileRow* r = model.RowAt(row);
    if (!r || r->IsPrefix() || !r->Entry()) {
        return;
    }
    MouseRules.EditRequest = true;
    (local ? view_->lvLocRepo : view_->lvSvrRepo)->edit(model.index(row, 1));
}

// Repeats the node checks of EditNodeName, because a view can also begin editing through its own
// triggers. Without a raised request those attempts are refused.
bool TRepoProcess::MayEditNode(const QModelIndex& index) const {
    const TRepoDirNode* node = FullNodeOf(DirOfIndex(index));
    return MouseRules.EditRequest && node && node->Parent();
}

bool TRepoProcess::MayEditFile(bool local, const QModelIndex& index) const {
    const TRepoFileRow* row = (local ? view_->LocFiles : view_->SvrFiles).RowAt(index.row());
    // Column 1 is also the column EditFileName opens; the two have to change together.
    return MouseRules.EditRequest && index.column() == 1 && row && !row->IsPrefix() && row->Entry();
}

// The member hides the free function of the same name, hence the leading :: in the call. While
// busy is set, the directory handlers return at once, so a changing current row does not load file
// lists.
void TRepoProcess::SelectSubDirectories(bool local, bool all) {
    // Override cursors form a stack, so each one set needs its restore, also on any early return
    // added later.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RepoUI->BeginBusy();
    ::SelectSubDirectories(*(local ? view_->tvFilteredLocDir : view_->tvFilteredSvrDir), all);
    RepoUI->EndBusy();
    QApplication::restoreOverrideCursor();
}

void TRepoProcess::UnselectSubDirectories(bool local) {
    RepoUI->BeginBusy();
    ::UnselectSubDirectories(*(local ? view_->tvFilteredLocDir : view_->tvFilteredSvrDir));
    RepoUI->EndBusy();
}

// Records the state in this side's full node even when there is no twin to follow. The twin's node
// gets its own record when its tree emits the signal and this method runs again with local
// reversed.
void TRepoProcess::SyncExpanded(bool local, const QModelIndex& index, bool expanded) {
    TRepoDirInfo* dir = DirOfIndex(index);
    if (!view_ || !dir) {
        return;
    }
    if (TRepoDirNode* full = FullNodeOf(dir)) {
        full->Expanded = expanded;
    }
    QStandardItem* twin = ItemOfDir(dir->GetTwinDir());
    QTreeView* other = local ? view_->tvFilteredSvrDir : view_->tvFilteredLocDir;
    // The twin's own signal comes back here and stops: it is already in that state.
    if (twin && other->isExpanded(twin->index()) != expanded) {
        other->setExpanded(twin->index(), expanded);
    }
}

// Takes the first index of selectedRows(), which need not be the topmost row. There is no test of
// view_ here, so the callers have to make sure that the page exists.
const TRepoFileRow* TRepoProcess::firstSelectedRow(bool local) const {
    const QModelIndexList rows
        = (local ? view_->lvLocRepo : view_->lvSvrRepo)->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : (local ? view_->LocFiles : view_->SvrFiles).RowAt(rows.front().row());
}

void TRepoProcess::GoToContainer(bool local) {
    const TRepoFileRow* row = view_ ? firstSelectedRow(local) : nullptr;
    // lock() keeps the prefix alive until the address is built, and gives null when the prefix has
    // gone in the meantime.
    const auto prefix = row ? row->Prefix.lock() : nullptr;
    if (!prefix || !link_.GoToAddress) {
        return;
    }
    const int32_t mainPrjNo = link_.MainPrjNo ? link_.MainPrjNo() : RepoUI->GetMainPrjNo();
    link_.GoToAddress(BuildTaskAddress(mainPrjNo, prefix->ProjectNo, prefix->ContainerNo));
}

// Opens the first selected local file with the program the desktop assigns to it. A prefix row
// leads to its container instead.
void TRepoProcess::OpenLocalFile() {
    TRepoDirNode* node = view_ ? FullNodeOf(selectedDir(true)) : nullptr;
    const TRepoFileRow* row = node ? firstSelectedRow(true) : nullptr;
    TRepoFileBase* entry = row ? row->Entry() : nullptr;
    if (!entry) {
        return;
    }
    if (row->IsPrefix()) {
        GoToContainer(true);
        return;
    }
    const auto folder = TRepoUIProc::GetLocalFolder(node);
    if (!folder) {
        return;
    }
    // The name is appended without a separator, so the folder has to end with one.
    const QString path = plat::AnsiCodec::ToUnicode(*folder + entry->Name);
    // The list shows the folder as it was last read; a file removed since then ends in a message
    // rather than in a failed open.
    if (!QFileInfo::exists(path)) {
        ShowMessageBox(QStringLiteral("File does not exist (%1)").arg(path), CaptionError, MB_ICONSTOP);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Acts on a change alone: the first call with Ctrl held sets StartAtOnce and swaps the images, and
// repeated calls with the same state do nothing. During a transfer both stay as they are.
void TRepoProcess::SetSmartTransferImages(bool ctrlHeld) {
    if (view_ && Queue && !IsTransferRunning() && Queue->StartAtOnce != ctrlHeld) {
        Queue->StartAtOnce = ctrlHeld;
        view_->SetTransferImages(ctrlHeld);
    }
}

void TRepoProcess::connectTransferButtons() {
    TRepoTabPage* v = view_;
    // The queue can clear StartAtOnce by itself, and the images have to follow. It may do so when
    // the page has gone, hence the test.
    Queue->OnStartAtOnceCleared = [this] {
        if (view_) {
            view_->SetTransferImages(false);
        }
    };
    const auto on = [v](QToolButton* button, std::function<void()> run) {
        button->setEnabled(true);
        QObject::connect(button, &QToolButton::clicked, v, std::move(run));
    };
    on(v->btnUpFiles, [this] { Queue->EnqueueUploadFiles(Server, false); });
    on(v->btnSmartUpFiles, [this] { Queue->EnqueueUploadFiles(Server, true); });
    on(v->btnDownFiles, [this] { Queue->EnqueueDownloadFiles(Server, false); });
    on(v->btnSmartDownFiles, [this] { Queue->EnqueueDownloadFiles(Server, true); });
    // Synchronising needs both sides; with one of them it sends that side's files.
    on(v->btnSyncFiles, [this] {
        // With no directory current on either side the click also takes this branch, and the queue
        // has to deal with the missing selection.
        if (!selectedDir(true)) {
            Queue->EnqueueDownloadFiles(Server, false);
        } else if (selectedDir(false)) {
            Queue->EnqueueSyncFiles(Server);
        } else {
            Queue->EnqueueUploadFiles(Server, false);
        }
    });
}
