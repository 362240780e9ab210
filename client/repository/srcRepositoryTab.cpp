// The Repository tab's view side of the controller: the page, selection pairing, reloads.
#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoTreeView.h"
#include "client/repository/srcRepository.h"

#include "client/repository/srcRepoFileFill.h"
#include "client/repository/srcRepoHistory.h"
#include "client/repository/srcRepoProperty.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoUserProcess.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcTransProgress.h"
#include "foundation/AppAddress.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QFileInfo>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <functional>
#include <optional>

// Builds the Repository tab's page and carries out what follows from a choice in it. A new current
// directory goes to ServerDirSelected or LocalDirSelected, which selects the twin in the other
// tree and calls showPair; this loads the server's list if needed, pairs it with the local folder
// and shows both. Reloads empty the views, change the trees in a job and then rebuild the views.
// The busy state of RepoUI is the shared guard: while it is set, both selection handlers return at
// once. Shutdown ends the workers before it clears the views.
void TRepoProcess::CreatePage(TRepoWindowLink link) {
    link_ = std::move(link);
    view_ = new TRepoTabPage(*RepoUI);
    // The callback keeps its own copy of the page pointer and tests it at each line. Shutdown
    // removes the callback once the workers have ended.
    RepoUI->SetOnLogLine([page = view_](const QString& text, TRepoLogColour colour) {
        if (page) {
            page->PostLog(text, colour);
        }
    });
    RepoUI->OnSideCleared = [this](bool local) {
        if (view_) {
            (local ? view_->LocFiles : view_->SvrFiles).Clear();
            (local ? view_->LocTree : view_->SvrTree).Clear();
        }
    };
    // Answers true when a different home was stored. Cancelling, a path that cannot be converted
    // to ANSI and the folder already in use all answer false and leave the root unchanged,
    // although the last two still update the last browsed folder.
    AskLocalRootPath = [this](TRepoRootInfo& root) {
        const QString folder = QFileDialog::getExistingDirectory(view_,
            QStringLiteral("Please specify local repository home directory."),
            RepoLastBrowsedFolder());
        if (folder.isEmpty()) {
            return false;
        }
        SetRepoLastBrowsedFolder(folder);
        const auto bytes = plat::AnsiCodec::FromUnicode(folder);
        if (!bytes) {
            return false;
        }
        // The home is stored with its trailing backslash, so the backslash has to be added before
        // the comparison; otherwise choosing the same folder again would look like a change.
        const std::string home = AddTrailingBackslash(*bytes);
        if (home == root.LocalHome) {
            return false;
        }
        root.LocalHome = home;
        RepoUI->SaveRootState(root);
        return true;
    };
    ConfirmFixedRoot = [this](const TRepoRootInfo& root) {
        const QString text = QStringLiteral("The repository \"%1\" keeps its files in\n%2\n\n"
                                            "Use this folder as its local home directory?")
                                 .arg(plat::AnsiCodec::ToUnicode(root.Name),
                                     plat::AnsiCodec::ToUnicode(root.Root));
        return QMessageBox::question(view_, QStringLiteral("Confirm"), text)
            == QMessageBox::Yes;
    };
    connectPage();
    connectQueue();
    connectAdministration();
    connectServerFiles();
    connectFilterCommands();
    connectDirectoryCommands();
}

QWidget* TRepoProcess::Page() {
    return view_;
}

// Connects the trees, menus and lists. Menu states are computed just before a popup opens, so
// selection changes do not have to keep them up to date.
void TRepoProcess::connectPage() {
    TRepoTabPage* v = view_;
    // A double click on a root activates it and opens it; Qt's own toggle would close it again.
    v->tvFilteredSvrDir->setExpandsOnDoubleClick(false);
    QObject::connect(v->btnReloadRepo, &QToolButton::clicked, v, [this] { LoadRepository(); });
    QObject::connect(v->tsRepository, &QTabBar::currentChanged, v, [this](int page) {
        if (RepositoryTabChange(page)) {
            view_->nbcRepoBody->setCurrentIndex(page);
        }
    });
    // The connection belongs to the present selection model. Giving a tree another model would
    // replace that object, and the handler would no longer be called.
    QObject::connect(v->tvFilteredSvrDir->selectionModel(), &QItemSelectionModel::currentChanged,
        v, [this](const QModelIndex& current) { ServerDirSelected(DirOfIndex(current)); });
    QObject::connect(v->tvFilteredLocDir->selectionModel(), &QItemSelectionModel::currentChanged,
        v, [this](const QModelIndex& current) { LocalDirSelected(DirOfIndex(current)); });
    QObject::connect(v->tvFilteredSvrDir, &QTreeView::doubleClicked, v, [this](const QModelIndex& i) {
        TRepoDirNode* node = FullNodeOf(DirOfIndex(i));
        // An inactive root is activated, and a directory below a root is opened or closed by hand,
        // because the built-in toggle is off. On an active root the double click does nothing.
        if (node && !node->Parent() && node->Record()->RootInfo && !node->Record()->RootInfo->Active) {
            ToggleRootActive(node);
        } else if (node && node->Parent()) {
            view_->tvFilteredSvrDir->setExpanded(i, !view_->tvFilteredSvrDir->isExpanded(i));
        }
    });
    QObject::connect(v->piSvrRepoActive, &QAction::triggered, v,
        [this] { ToggleRootActive(GetRootNode(FullNodeOf(selectedDir(false)))); });
    QObject::connect(v->piReloadDirs, &QAction::triggered, v, [this] { ReloadSelectedRoot(); });
    QObject::connect(v->piReloadAllRepo2, &QAction::triggered, v, [this] { ReloadSelectedRoot(); });
    QObject::connect(v->tvFilteredSvrDir, &QWidget::customContextMenuRequested, v,
        [this](const QPoint& at) {
            const QModelIndex index = view_->tvFilteredSvrDir->indexAt(at);
            if (index.isValid()) {
                // NoUpdate moves the current node without touching the selection, so a menu opened
                // over several selected nodes still applies to them.
                view_->tvFilteredSvrDir->selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::NoUpdate);
            }
            updateServerTreeMenu(DirOfIndex(index));
            view_->popSvrDir->popup(view_->tvFilteredSvrDir->viewport()->mapToGlobal(at));
        });
    QObject::connect(v->tvFilteredLocDir, &QWidget::customContextMenuRequested, v,
        [this](const QPoint& at) {
            // Beside the nodes the local menu falls back to the current directory, while the
            // server menu shows the state for no directory at all.
            TRepoDirInfo* dir = DirOfIndex(view_->tvFilteredLocDir->indexAt(at));
            updateLocalTreeMenu(dir ? dir : selectedDir(true));
            view_->popLocDir->popup(view_->tvFilteredLocDir->viewport()->mapToGlobal(at));
        });
    QObject::connect(v->piOpenLocDir, &QAction::triggered, v, [this] {
        if (auto folder = TRepoUIProc::GetLocalFolder(FullNodeOf(selectedDir(true)))) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(plat::AnsiCodec::ToUnicode(*folder)));
        }
    });
    QObject::connect(
        v->piChangeRepoRootPath, &QAction::triggered, v, [this] { ChangeLocalRootPath(); });
    for (bool local : { false, true }) {
        QTreeView* list = local ? v->lvLocRepo : v->lvSvrRepo;
        QObject::connect(list, &QWidget::customContextMenuRequested, v, [this, local, list](const QPoint& at) {
            updateFileMenu(local);
            (local ? view_->popLocFile : view_->popSvrFile)->popup(list->viewport()->mapToGlobal(at));
        });
        QObject::connect(local ? v->piCopyLocRepoFileName : v->piCopySvrRepoFileName,
            &QAction::triggered, v,
            [this, local] { QApplication::clipboard()->setText(view_->CopyFileNames(local)); });
        QObject::connect(local ? v->piCopyLocRepoFileDetail : v->piCopySvrRepoFileDetail,
            &QAction::triggered, v,
            [this, local] { QApplication::clipboard()->setText(view_->CopyFileDetails(local)); });
        QObject::connect(local ? v->piSelectAllLocalFiles : v->piSelectAllServerFiles,
            &QAction::triggered, list, &QTreeView::selectAll);
    }
    connectInput();
}

// Gathers plain facts about the directory, leaves the decision to ServerTreeMenuState and copies
// its answer to the actions. A null directory is allowed and counts as no node and no root.
// TreeKeyDown relies on the same update before it fires a shortcut.
void TRepoProcess::updateServerTreeMenu(TRepoDirInfo* dir) {
    TRepoDirNode* node = FullNodeOf(dir);
    const TRepoRootInfo* root = dir ? dir->RootInfo : nullptr;
    const TServerTreeMenuState s = ServerTreeMenuState(node != nullptr, root && root->Active,
        node && !node->Parent(), RepoUI->Login().Identity.IsAdmin, root && root->Locked,
        RepoUI->Filter.Applied, view_->SvrTree.Model().rowCount() > 0);
    TRepoTabPage& p = *view_;
    p.piSvrRepoActive->setEnabled(s.Active);
    p.piSvrRepoActive->setChecked(s.ActiveChecked);
    p.piReloadDirs->setEnabled(s.SelectSub);
    p.piSelectSubSvrTreeAll->setEnabled(s.SelectSub);
    p.piUnSelectSubSvrTree->setEnabled(s.SelectSub);
    p.piSelectSubSvrTreeFiltered->setEnabled(s.SelectFiltered);
    // Directory, transfer and administration commands come with their operations.
    p.piCreateSvrDir->setEnabled(s.Create);
    p.piRenameSvrDir->setEnabled(s.RenameDelete);
    p.piDelSvrDir->setEnabled(s.RenameDelete);
    p.piSvrDirExpiration->setEnabled(s.RenameDelete);
    // Two conditions apply: the node must be one that may be renamed or deleted, and the login
    // must be allowed to change owners.
    p.piChangeDirOwner->setEnabled(s.RenameDelete && RepoUI->Login().MayChangeOwners());
    for (QAction* a : { p.piDownRepo, p.piSmartDownloadDir, p.piSyncRepo }) {
        a->setEnabled(s.Download);
    }
    p.piSvrCleanUp->setEnabled(s.CleanUp);
    p.piCreateRepository->setEnabled(s.CreateRoot);
    p.piModifyRepository->setEnabled(s.ModifyRoot);
    p.piDeleteRepository->setEnabled(s.ModifyRoot);
    p.piLockRepository->setEnabled(s.Lock);
    p.piUnlockRepository->setEnabled(s.Unlock);
}

// The local counterpart of updateServerTreeMenu, also used before a shortcut runs. The last fact
// passed is whether the server tree has any rows.
void TRepoProcess::updateLocalTreeMenu(TRepoDirInfo* dir) {
    TRepoDirNode* node = FullNodeOf(dir);
    const TLocalTreeMenuState s = LocalTreeMenuState(node != nullptr, node && !node->Parent(),
        dir && dir->RootInfo && dir->RootInfo->Fixed, RepoUI->Filter.Applied,
        view_->SvrTree.Model().rowCount() > 0);
    TRepoTabPage& p = *view_;
    p.piReloadAllRepo2->setEnabled(s.Common);
    p.piSelectSubLocTreeAll->setEnabled(s.Common);
    p.piUnSelectSubLocTree->setEnabled(s.Common);
    p.piSelectSubLocTreeFiltered->setEnabled(s.SelectFiltered);
    p.piOpenLocDir->setEnabled(s.NeedsServer);
    p.piChangeRepoRootPath->setEnabled(s.ChangeRootPath);
    p.piCreateLocDir->setEnabled(s.Common);
    p.piRenameLocDir->setEnabled(s.RenameDelete);
    p.piDeleteLocDir->setEnabled(s.RenameDelete);
    for (QAction* a : { p.piUpRepo, p.piSmartUploadDir, p.piSyncRepo2 }) {
        a->setEnabled(s.NeedsServer);
    }
    p.piLocCleanUp->setEnabled(s.NeedsServer);
}

// The first selected row speaks for the whole selection. If it is a prefix, the way to its
// container is enabled and the transfer commands are off, even if files are selected with it.
void TRepoProcess::updateFileMenu(bool local) {
    TRepoTabPage& p = *view_;
    const TRepoFileRow* first = firstSelectedRow(local);
    // A file row without an entry on this side is neither file nor prefix here, which turns off
    // the commands set below.
    const bool isFile = first && !first->IsPrefix() && first->Entry();
    const bool isPrefix = first && first->IsPrefix();
    if (local) {
        p.piOpenRepoFile->setEnabled(isFile);
        p.piLocGotoTask->setEnabled(isPrefix);
        p.piDiffRepoLocFile->setEnabled(isFile);
        p.piRenameLocFile->setEnabled(isFile);
        p.piDeleteLocFile->setEnabled(isFile || isPrefix);
        for (QAction* a : { p.piUpRepoFile, p.piSmartUploadFile, p.piSyncRepoFile2 }) {
            a->setEnabled(isFile); // the queue's file commands
        }
        return;
    }
    p.piSvrGotoTask->setEnabled(isPrefix);
    updateServerFileCommands(isFile, isPrefix);
    for (QAction* a : { p.piDownRepoFile, p.piSmartDownloadFile, p.piSyncRepoFile }) {
        a->setEnabled(isFile);
    }
}

void TRepoProcess::fillPresetBox() {
    QComboBox* box = view_->cbRepoFilterPreset;
    box->clear();
    const TRepoFilterPresets& presets = RepoUI->Filter.Presets;
    for (int i = 0; i < presets.GetCount(); ++i) {
        box->addItem(plat::AnsiCodec::ToUnicode(presets.GetCaption(i)));
    }
    // A combo box makes its first item current when it is filled from empty; -1 leaves no preset
    // chosen.
    box->setCurrentIndex(-1);
}

// Runs the work on a server worker with the tab's views and the window's panels switched off, and
// returns the job's result code. The two link callbacks are optional.
uint8_t TRepoProcess::runJob(const std::string& caption, std::function<void(TSockThread*)> work) {
    if (view_) {
        view_->SetViewsEnabled(false);
    }
    if (link_.DisablePanels) {
        link_.DisablePanels();
    }
    const uint8_t result
        = RunTransferOnServer(nullptr, Server, caption, std::move(work), {}, {}, nullptr);
    if (link_.EnablePanels) {
        link_.EnablePanels();
    }
    // Tested again rather than remembered, because the page may go while the job is running.
    if (view_) {
        view_->SetViewsEnabled(true);
    }
    return result;
}

// Called before a reload touches the nodes, so that no item below the root is left for a directory
// the reload drops. The root's own items stay in both trees.
void TRepoProcess::dropRootViews(TRepoDirNode* serverRoot) {
    if (QStandardItem* item = ItemOfDir(serverRoot->Record())) {
        view_->SvrTree.DropChildren(item);
    }
    if (QStandardItem* twin = ItemOfDir(serverRoot->Record()->GetTwinDir())) {
        view_->LocTree.DropChildren(twin);
    }
}

// The second half of a reload: refills both trees below the root and opens it. A side without an
// item, such as a root that has no local twin, is skipped.
void TRepoProcess::rebuildRootViews(TRepoDirNode* serverRoot) {
    for (bool local : { false, true }) {
        TRepoDirInfo* dir = local ? serverRoot->Record()->GetTwinDir() : serverRoot->Record();
        QStandardItem* item = ItemOfDir(dir);
        if (!item) {
            continue;
        }
        TRepoVisibleTree& tree = local ? view_->LocTree : view_->SvrTree;
        tree.RebuildVisibleRoot(item);
        tree.RefreshIcons();
        (local ? view_->tvFilteredLocDir : view_->tvFilteredSvrDir)
            ->setExpanded(tree.Model().indexFromItem(item), true);
    }
}

// The current node decides, not the selection. The two can differ, since a right click moves the
// current node and leaves the selection alone. Without a page the answer is null.
TRepoDirInfo* TRepoProcess::selectedDir(bool local) const {
    if (!view_) {
        return nullptr;
    }
    QTreeView* tree = local ? view_->tvFilteredLocDir : view_->tvFilteredSvrDir;
    return DirOfIndex(tree->selectionModel()->currentIndex());
}

// Makes the directory the one selected and current node of its tree. A null directory, or one the
// filter hides, leaves the tree with no current node. Unless busy is set, a changed current node
// runs the selection handler, and the reloads use this to fill the file lists.
void TRepoProcess::selectVisible(bool local, TRepoDirInfo* dir) {
    QTreeView* tree = local ? view_->tvFilteredLocDir : view_->tvFilteredSvrDir;
    QStandardItemModel& model = (local ? view_->LocTree : view_->SvrTree).Model();
    QStandardItem* item = ItemOfDir(dir);
    tree->selectionModel()->clearSelection();
    if (item) {
        const QModelIndex index = model.indexFromItem(item);
        tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        tree->scrollTo(index);
    } else {
        tree->selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
    }
}

void TRepoProcess::ServerDirSelected(TRepoDirInfo* dir) {
    // The busy test ends the mutual calls: selecting the twin below changes the other tree's
    // current node, whose handler comes back here in its mirrored form and returns.
    if (!dir || !view_ || RepoUI->IsBusy()) {
        return;
    }
    RepoUI->BeginBusy();
    TRepoDirInfo* twin = dir->GetTwinDir();
    selectVisible(true, twin);
    showPair(dir, twin, false);
    RepoUI->EndBusy();
    // The job behind showPair disables the views for its duration, and a disabled widget loses the
    // keyboard focus, so the focus is given back to the tree the user was in.
    view_->tvFilteredSvrDir->setFocus();
}

// Mirrors ServerDirSelected. The server directory still comes first in the call to showPair, and
// it is null when the local directory has no twin.
void TRepoProcess::LocalDirSelected(TRepoDirInfo* dir) {
    if (!dir || !view_ || RepoUI->IsBusy()) {
        return;
    }
    RepoUI->BeginBusy();
    TRepoDirInfo* twin = dir->GetTwinDir();
    selectVisible(false, twin);
    showPair(twin, dir, true);
    RepoUI->EndBusy();
    view_->tvFilteredLocDir->setFocus();
}

// Shows the files of a server directory and its local twin, either of which may be null. The work
// is split into preparing the rows, which may run on the worker, and showing them, which happens
// here.
void TRepoProcess::showPair(TRepoDirInfo* server, TRepoDirInfo* local, bool) {
    // The folder of an inactive root is not read from disk; the entries known so far are paired
    // and shown.
    const bool readLocal = local && local->RootInfo && local->RootInfo->Active;
    const std::string localPath = readLocal ? TRepoUIProc::GetNamesPath(FullNodeOf(local)) : "";
    // A big folder takes as long to read as the server takes to list its twin: both at once.
    auto listing = readLocal ? TRepoTransQueue::StartLocalListing(*local, localPath)
                             : std::future<TLocalFolderFiles>();
    // Reading, pairing and sorting a folder of a hundred thousand files is most of what a
    // selection waits for: when the server is asked for its list, its worker does it all and
    // the GUI thread only shows the rows. Meanwhile the lists show none of the entries it
    // changes, and the filter and the sort orders stay as they are (the tab waits in the job).
    view_->DropFileRows();
    // The sort orders are taken from the page before the job starts, so that the worker need not
    // touch a widget.
    const TFileListOrder serverOrder = view_->Order(false);
    const TFileListOrder localOrder = view_->Order(true);
    std::optional<TFileListsFill> fill;
    // Captures the local variables by reference, which holds because the load below does not
    // return before its job has ended. It must run once: the listing is moved out on the first
    // call.
    const auto prepare = [&] {
        if (local) {
            if (readLocal) {
                Queue->ReadLocalFiles(*local, localPath, std::move(listing));
            }
            if (server) {
                TRepoUIProc::PairFileLists(server, local);
            }
        } else if (server) {
            // Without a local side the matches from an earlier pairing would remain, so they are
            // removed.
            server->ClearFileTwins();
            server->ClearPrefixTwins();
        }
        fill = MakeFileListsFill(server, local, RepoUI->Filter, serverOrder, localOrder);
    };
    if (server) {
        LoadServerFilesIfNeeded(FullNodeOf(server), false, prepare);
        if (link_.ShowAddress) {
            link_.ShowAddress(GetDirectoryAddress(FullNodeOf(server)), server->Name);
        }
    }
    // An empty fill means that no listing was requested: there is no server directory, its root is
    // inactive, reading is not permitted or its list is still fresh. The rows are then prepared on
    // this thread.
    if (!fill) {
        prepare();
    }
    view_->ShowFileLists(std::move(*fill));
    view_->SvrTree.RefreshIcons();
    // Not a change of page: it lets the visible page catch up with the new directory.
    RepositoryTabChange(view_->tsRepository->currentIndex());
    if (HistoryProcess) {
        HistoryProcess->LoadHistory(view_->tsRepoStatus->currentIndex());
    }
}

// Asks the server for a directory's files if that makes sense now. The directory is returned
// whether or not the load succeeded, and null is returned for a null node. afterListing runs only
// if a job was started, and then on the worker, even after a failed load.
TRepoDirInfo* TRepoProcess::LoadServerFilesIfNeeded(
    TRepoDirNode* node, bool force, const std::function<void()>& afterListing) {
    TRepoDirInfo* dir = node ? node->Record() : nullptr;
    if (!dir) {
        return nullptr;
    }
    if (!dir->RootInfo || !dir->RootInfo->Active) {
        // An inactive root is not queried, but its directory is marked so that the files are
        // fetched once the root is active.
        dir->SetStale(true);
    } else if (!HasAnyRepoPermission(dir->Permissions)) {
        // Without any permission there is nothing to ask for; clearing the mark avoids a useless
        // attempt at each selection.
        dir->SetStale(false);
    } else if (force || dir->NeedsReload()) {
        const std::string namesPath = TRepoUIProc::GetNamesPath(node);
        runJob("Load Files...", [this, dir, namesPath, &afterListing](TSockThread* t) {
            // Failure is set beforehand, so a refused connection or a failed listing needs no code
            // of its own.
            TTransThread::SetResult(t, TTransThread::resFailed);
            if (ConnectWorker(t) && Queue->LoadServerFiles(t, *dir, namesPath)) {
                TTransThread::SetResult(t, TTransThread::resDone);
            }
            // The connection is closed before the pairing and sorting, which do not need the
            // server.
            t->Disconnect();
            if (afterListing) {
                afterListing();
            }
        });
    }
    return dir;
}

// Page 1 is the one UserProcess shows. A repeated call with the same index asks it to show again,
// which callers use after the directory has changed.
bool TRepoProcess::RepositoryTabChange(int page) {
    if (view_ && page == 1 && UserProcess) {
        UserProcess->ShowPage();
    }
    return true;
}

// Fetches the server's list again without reading the local folder. The local entries already
// known are paired with the new ones, and the twin takes over the prefixes.
void TRepoProcess::RefreshServerFiles() {
    TRepoDirInfo* server = selectedDir(false);
    if (!view_ || !server) {
        return;
    }
    RepoUI->BeginBusy();
    LoadServerFilesIfNeeded(FullNodeOf(server), true);
    TRepoDirInfo* local = server->GetTwinDir();
    if (local) {
        TRepoUIProc::PairFileLists(server, local);
        local->CopyPrefixesFromTwin();
    }
    view_->FillFileLists(server, local);
    RepoUI->EndBusy();
}

// Reads the folder again without asking the server. Pairing has to follow, because the entries
// were renewed and the server's list refers to the old state.
void TRepoProcess::RefreshLocalFiles() {
    TRepoDirInfo* local = selectedDir(true);
    if (!view_ || !local) {
        return;
    }
    RepoUI->BeginBusy();
    Queue->ReadLocalFiles(*local, TRepoUIProc::GetNamesPath(FullNodeOf(local)));
    TRepoDirInfo* server = local->GetTwinDir();
    if (server) {
        TRepoUIProc::PairFileLists(server, local);
    }
    view_->FillFileLists(server, local);
    RepoUI->EndBusy();
}

// Reloads the whole root above the current directory and returns to that directory. The work runs
// on the server root in either case; a local directory leads there through its root's twin.
void TRepoProcess::ReloadSelectedRoot() {
    if (!view_) {
        return;
    }
    TRepoDirInfo* server = selectedDir(false);
    TRepoDirInfo* local = selectedDir(true);
    TRepoDirNode* work = nullptr;
    int32_t dirNo = -1;
    std::string localPath;
    bool fromLocal = false;
    if (server) {
        work = GetRootNode(FullNodeOf(server));
        // The number, or on the local side the path of names, is kept because the nodes themselves
        // may not survive the reload.
        dirNo = server->No;
    } else if (local) {
        TRepoDirNode* localRoot = GetRootNode(FullNodeOf(local));
        work = localRoot ? TwinNodeOf(localRoot->Record()) : nullptr;
        localPath = TRepoUIProc::GetNamesPath(FullNodeOf(local));
        fromLocal = true;
    }
    TRepoRootInfo* root = work ? work->Record()->RootInfo : nullptr;
    // A locked root is treated like a missing choice for anyone but an administrator, and the same
    // message appears.
    if (root && root->Locked && !RepoUI->Login().Identity.IsAdmin) {
        work = nullptr;
    }
    if (!work || !root) {
        ShowMessageBox(QStringLiteral("Please Select Other Directory"), CaptionError, MB_ICONSTOP);
        return;
    }
    // Comes before anything is cleared, so a refused home folder leaves the tab as it was.
    if (!EnsureLocalHome(*root, nullptr)) {
        return;
    }
    const int32_t rootNo = root->No;
    // The order matters: file lists and child items go first, then the nodes change, then the
    // views are rebuilt from them.
    view_->ClearFileLists();
    dropRootViews(work);
    RepoUI->BeginBusy();
    WorkNode = work;
    runJob(LoadServerCaption, [this](TSockThread* t) { LoadRootWork(t); });
    rebuildRootViews(work);
    WorkNode = nullptr;
    // Busy has to end before the new selection below, because the selection handlers are what
    // loads the lists.
    RepoUI->EndBusy();
    // The root's own row outlives the reload: unless the current row changes, nothing shows
    // its lists again.
    (fromLocal ? view_->tvFilteredLocDir : view_->tvFilteredSvrDir)
        ->selectionModel()
        ->setCurrentIndex({}, QItemSelectionModel::Clear);
    if (fromLocal) {
        TRepoDirNode* localRoot = TwinNodeOf(work->Record());
        TRepoDirNode* found = localRoot ? TRepoUIProc::FindNodeByPath(localRoot, localPath) : nullptr;
        selectVisible(true, found ? found->Record() : nullptr);
        view_->tvFilteredLocDir->setFocus();
    } else {
        // If the directory no longer exists, the root is selected instead. On the local side a
        // path that is not found leaves no selection.
        TRepoDirNode* found = RepoUI->FindServerDirNode(work, rootNo, dirNo);
        selectVisible(false, found ? found->Record() : work->Record());
        view_->tvFilteredSvrDir->setFocus();
    }
    RepositoryTabChange(view_->tsRepository->currentIndex());
}

// Reads the local side of an active root again and leaves the server's tree loaded. Without a page
// selectedDir gives null, so the calls before the test do no harm.
void TRepoProcess::ReloadLocalTree() {
    TRepoDirInfo* local = selectedDir(true);
    TRepoDirNode* localRoot = GetRootNode(FullNodeOf(local));
    TRepoDirNode* serverRoot = localRoot ? TwinNodeOf(localRoot->Record()) : nullptr;
    if (!view_ || !serverRoot || !serverRoot->Record()->RootInfo
        || !serverRoot->Record()->RootInfo->Active) {
        return;
    }
    const std::string path = TRepoUIProc::GetNamesPath(FullNodeOf(local));
    view_->ClearFileLists();
    view_->LocTree.DropChildren(ItemOfDir(localRoot->Record()));
    RepoUI->BeginBusy();
    runJob("Load Local (This may take several minutes)...", [this, serverRoot, localRoot](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        // The server nodes are separated from their local twins before the local tree is read
        // anew. Pairing again depends on a successful load; after a failure they stay apart.
        for (TRepoDirNode* c = serverRoot->FirstChild(); c; c = c->NextSibling()) {
            RepoUI->UnpairSubtree(c, false, true);
        }
        if (LoadLocalTree(t, localRoot)) {
            RepoUI->PairSubtree(serverRoot, false);
            localRoot->Expanded = true;
            TTransThread::SetResult(t, TTransThread::resDone);
        }
    });
    rebuildRootViews(serverRoot);
    RepoUI->EndBusy();
    // The root's row outlives the reload, and a new path is taken on the root: unless the
    // current row changes, nothing fills the emptied lists again.
    view_->tvFilteredLocDir->selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
    TRepoDirNode* found = TRepoUIProc::FindNodeByPath(localRoot, path);
    // A path that no longer exists, as after a change of the root folder, leads to the local root.
    selectVisible(true, (found ? found : localRoot)->Record());
}

// Collects the names from the node up to its root and joins them in reverse: for b below a below
// Repo the list is b, a, Repo and the path is Repo\a\b. A null node gives an empty path.
std::string TRepoProcess::GetDirectoryAddress(TRepoDirNode* node) const {
    std::vector<std::string> names;
    for (TRepoDirNode* n = node; n; n = n->Parent()) {
        // Each name is encoded on its own, so the backslashes added between the names stay plain
        // separators.
        names.push_back(PercentEncode(n->Text()));
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += (path.empty() ? "" : "\\") + *it;
    }
    const int32_t mainPrjNo = link_.MainPrjNo ? link_.MainPrjNo() : RepoUI->GetMainPrjNo();
    // Where the window supplies no project number, the main project's number stands in for it.
    return BuildRepoAddress(mainPrjNo, link_.PrjNo ? link_.PrjNo() : mainPrjNo, path);
}

// The first visit loads the repository. On later visits the visible trees are rebuilt if a filter
// is applied. Nothing happens during a transfer, whose worker uses the same trees.
void TRepoProcess::RepositoryTabShown() {
    if (shutDown_ || IsTransferRunning()) {
        return;
    }
    if (!Loaded) {
        LoadRepository();
    } else if (RepoUI->Filter.Applied && view_) {
        view_->SvrTree.RebuildVisibleTree();
        view_->LocTree.RebuildVisibleTree();
    }
}

void TRepoProcess::Shutdown() {
    if (shutDown_) {
        return;
    }
    // Set before the rest, so that a second call, or the tab being shown meanwhile, returns at
    // once.
    shutDown_ = true;
    context_.reset();
    disconnectServerFiles();
    // Workers write to the log and the rows: they end before either goes. Each part may be
    // missing: never built, or gone before this step.
    if (Queue) {
        Queue->AbortWorkers();
        Queue->WaitWorkersEnded();
    }
    if (RepoUI) {
        // Removed after the workers have ended, since they still write log lines until then.
        RepoUI->SetOnLogLine({});
        RepoUI->OnSideCleared = {};
    }
    UserProcess.reset();
    HistoryProcess.reset();
    if (view_) {
        // The page stops listening to the lists' selections before the rows go, so that clearing
        // them does not run its handlers.
        QObject::disconnect(view_->lvSvrRepo->selectionModel(), nullptr, view_, nullptr);
        QObject::disconnect(view_->lvLocRepo->selectionModel(), nullptr, view_, nullptr);
        view_->SvrTree.Clear();
        view_->LocTree.Clear();
        view_->ClearFileLists();
    }
    if (RepoUI) {
        // This has no matching EndBusy: a late selection signal then finds the tab busy and starts
        // no load.
        RepoUI->BeginBusy();
    }
}

void TRepoProcess::LoadGeometry(const TRepoTabGeometry& geometry) {
    if (view_) {
        // A stored height of zero or less counts as not set: 0 gives 247, while 180 is used as it
        // is. Column widths follow the same test, but an unset one keeps the list's present width.
        view_->SetServerTreeHeight(geometry.ServerTreeHeight > 0 ? geometry.ServerTreeHeight : 247);
        for (int c = 0; c < RepoFileColumnCount; ++c) {
            if (const int width = geometry.FileColumnWidths[c]; width > 0) {
                view_->lvSvrRepo->setColumnWidth(c, width); // mirrored into the local list
            }
        }
    }
}

TRepoTabGeometry TRepoProcess::SaveGeometry() const {
    TRepoTabGeometry geometry;
    // front() on an empty list is not allowed, hence the second test. The first size is the height
    // of the server tree, the value LoadGeometry sets.
    if (view_ && !view_->splRepoTrees->sizes().isEmpty()) {
        geometry.ServerTreeHeight = view_->splRepoTrees->sizes().front();
    }
    // Without a page the loop does not run, and the geometry is returned with its initial values.
    for (int c = 0; view_ && c < RepoFileColumnCount; ++c) {
        geometry.FileColumnWidths[c] = view_->lvSvrRepo->columnWidth(c);
    }
    return geometry;
}
