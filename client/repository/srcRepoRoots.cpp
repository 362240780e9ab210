// The administration of the Repository tab: roots, their locks, the change check and going
// to an address.
#include "client/repository/srcRepoTreeView.h"
#include "client/repository/srcRepository.h"

#include "client/repository/srcRepoHistory.h"
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoProperty.h"
#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoUserProcess.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcTransProgress.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/Trash.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItem>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Runs the root dialog over the window; true when it closed with OK.
bool RunRootDialog(QWidget* page, const std::function<void(TfrmRepoProperty&)>& prepare,
    std::string* name) {
    auto* owner = page ? dynamic_cast<TMyModalParentForm*>(page->window()) : nullptr;
    if (!owner) {
        return false;
    }
    QPointer<TfrmRepoProperty> dialog = new TfrmRepoProperty(owner);
    prepare(*dialog);
    const bool ok = dialog->ShowPseudoModal() == mrOk;
    if (dialog) {
        if (name) {
            *name = plat::AnsiCodec::FromUnicode(dialog->edtName->text()).value_or("");
        }
        delete dialog.data();
    }
    return ok;
}

} // namespace

bool IsTrashableRootHome(const std::string& folder, const std::string& homeFolder) {
    const std::string path = withoutTrailingSlash(folder);
    const std::string home = withoutTrailingSlash(homeFolder);
    if (path.size() < 2 || path.front() != '/' || path.find('\\') != std::string::npos) {
        return false;
    }
    if (!home.empty() && (path == home || home.compare(0, path.size() + 1, path + "/") == 0)) {
        return false;
    }
    // The real place of the folder itself: a link anywhere on the way would send another
    // folder to the trash.
    char real[PATH_MAX];
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
        && ::realpath(path.c_str(), real) != nullptr && path == real;
}

bool TRepoProcess::CheckRootSelected() {
    if (!RepoUI->Login().Identity.IsAdmin) {
        ErrorBox(NoPermission);
        return false;
    }
    TRepoDirNode* node = FullNodeOf(selectedDir(false));
    if (!node || node->Parent() || !node->Record()->RootInfo) {
        ErrorBox(SelectOther);
        return false;
    }
    return true;
}

void TRepoProcess::addRootViews(TRepoRootInfo* root) {
    TRepoDirNode* server = root ? RepoUI->FindRootNode(root->No) : nullptr;
    if (!view_ || !server) {
        return;
    }
    view_->SvrTree.AddVisibleNode(nullptr, -1, *server->Record());
    if (TRepoDirInfo* local = server->Record()->GetTwinDir()) {
        view_->LocTree.AddVisibleNode(nullptr, -1, *local);
    }
    view_->SvrTree.RefreshIcons();
    view_->LocTree.RefreshIcons();
}

void TRepoProcess::removeRootViews(TRepoDirInfo* serverRoot) {
    if (!view_) {
        return;
    }
    for (bool local : { false, true }) {
        TRepoDirInfo* dir = local ? serverRoot->GetTwinDir() : serverRoot;
        QStandardItem* item = ItemOfDir(dir);
        if (!item) {
            continue;
        }
        TRepoVisibleTree& tree = local ? view_->LocTree : view_->SvrTree;
        tree.DropChildren(item);
        dir->ViewNode = nullptr;
        tree.Model().removeRow(item->row());
    }
}

void TRepoProcess::sortRootViews() {
    // Only the roots: the directories below keep the order of their full trees. Taking the
    // rows out loses the view's selection and open branches, which come back after.
    RepoUI->BeginBusy();
    for (bool local : { false, true }) {
        TRepoVisibleTree& tree = local ? view_->LocTree : view_->SvrTree;
        QTreeView* shown = local ? view_->tvFilteredLocDir : view_->tvFilteredSvrDir;
        TRepoDirInfo* current = selectedDir(local);
        QStandardItemModel& model = tree.Model();
        std::vector<QStandardItem*> expanded;
        std::vector<QStandardItem*> walk;
        for (int r = 0; r < model.rowCount(); ++r) {
            walk.push_back(model.item(r));
        }
        while (!walk.empty()) {
            QStandardItem* item = walk.back();
            walk.pop_back();
            if (shown->isExpanded(model.indexFromItem(item))) {
                expanded.push_back(item);
            }
            for (int r = 0; r < item->rowCount(); ++r) {
                walk.push_back(item->child(r));
            }
        }
        std::vector<QList<QStandardItem*>> rows;
        while (model.rowCount() > 0) {
            rows.push_back(model.takeRow(0));
        }
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            const TRepoDirNode* x = FullNodeOf(DirOfItem(a.front()));
            const TRepoDirNode* y = FullNodeOf(DirOfItem(b.front()));
            return x && y && TRepoUIProc::CompareDirs(x, y) < 0;
        });
        for (const auto& row : rows) {
            model.appendRow(row);
        }
        for (QStandardItem* item : expanded) {
            shown->setExpanded(model.indexFromItem(item), true);
        }
        selectVisible(local, current);
    }
    RepoUI->EndBusy();
}

void TRepoProcess::CreateRoot() {
    if (!RepoUI->Login().Identity.IsAdmin) {
        ErrorBox(NoPermission);
        return;
    }
    const int before = RepoUI->RootCount();
    std::string name;
    const TSvrInfo server = link_.Server ? link_.Server() : Server;
    const bool ok = RunRootDialog(view_, [&](TfrmRepoProperty& d) {
        d.PrepareNew(server, RepoUI->GetMainPrjNo(), RepoUI.get());
    }, &name);
    if (!ok || !view_) {
        return;
    }
    if (RepoUI->RootCount() > before) {
        addRootViews(RepoUI->GetRoot(RepoUI->RootCount() - 1));
    }
    sortRootViews();
    RepoUI->AddLogLine("Create New Repository Root (" + name + ")", TRepoLogColour::Green);
}

void TRepoProcess::ModifyRoot() {
    if (!CheckRootSelected()) {
        return;
    }
    TRepoDirNode* node = FullNodeOf(selectedDir(false));
    const std::string home = node->Record()->RootInfo->LocalHome;
    std::string name;
    const TSvrInfo server = link_.Server ? link_.Server() : Server;
    const bool ok = RunRootDialog(view_, [&](TfrmRepoProperty& d) {
        d.PrepareModify(server, RepoUI->GetMainPrjNo(), RepoUI.get(), node);
    }, &name);
    if (!ok || !view_) {
        return;
    }
    sortRootViews();
    if (node->Record()->RootInfo->LocalHome != home) {
        ReloadLocalTree();
    }
    RepoUI->AddLogLine("Modify Repository Root (" + name + ")", TRepoLogColour::Green);
}

void TRepoProcess::DeleteRoot() {
    if (!CheckRootSelected()) {
        return;
    }
    TRepoDirNode* node = FullNodeOf(selectedDir(false));
    const TRepoRootInfo& root = *node->Record()->RootInfo;
    const int answer = AskDeleteLocalHome
        ? AskDeleteLocalHome(root)
        : ShowMessageBox(plat::AnsiCodec::ToUnicode(
                             "Would you like to delete local directories too?\r\n[" + root.LocalHome + "]"),
            QStringLiteral("Delete"), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer != IDYES && answer != IDNO) {
        return;
    }
    const int32_t rootNo = root.No;
    const std::string rootName = root.Name;
    const std::string home = root.LocalHome;
    RepoUI->BeginBusy();
    view_->ClearFileLists();
    const uint8_t result = runJob("Delete",
        [this, rootNo, rootName](TSockThread* t) { DeleteRootJob(t, rootNo, rootName); });
    if (result == TTransThread::resDone && answer == IDYES && !home.empty()) {
        std::string error;
        const auto trash = TrashLocalHome ? TrashLocalHome : [](const std::string& folder, std::string& why) {
            const char* userHome = std::getenv("HOME");
            if (!IsTrashableRootHome(folder, userHome ? userHome : "")) {
                why = "This folder is not removed.";
                return false;
            }
            return plat::MoveToTrash(withoutTrailingSlash(folder), &why);
        };
        // Only to the trash: the user can take a folder back that he did not mean to lose.
        if (!trash(home, error)) {
            ErrorBox("Cannot move the local directory to the trash\n[" + home + "]\n" + error);
        }
    }
    RepoUI->EndBusy();
    if (view_) {
        ServerDirSelected(selectedDir(false));
    }
}

void TRepoProcess::DeleteRootJob(TSockThread* thread, int32_t rootNo, const std::string& rootName) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    NewRepoRequest(thread, 18, RepoUI->GetMainPrjNo()).WriteIntegerByName(rootNo, "ROOTNO");
    const std::string operation = "Delete Repository root :" + rootName;
    if (WorkerExchange(
            thread, { "SUB_REPO_DEL_REPO_ROOT", {}, operation, "Cannnot Delete Root Directory" })) {
        thread->SyncMethod([this, rootNo] {
            TRepoUIProc& ui = *RepoUI;
            DeleteFolderTree(ui.GetRootFolder(rootNo));
            if (TRepoDirNode* node = ui.FindRootNode(rootNo)) {
                TRepoRootInfo* root = node->Record()->RootInfo;
                removeRootViews(node->Record());
                ui.RemoveRoot(root);
            }
        });
        const std::string line = "Delete Repository Root (" + rootName + ")";
        WriteLog(line, LogInfo);
        RepoUI->AddLogLine(line, TRepoLogColour::Green, thread);
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TRepoProcess::ChangeLocalRootPath() {
    TRepoDirNode* node = FullNodeOf(selectedDir(true));
    if (!node || node->Parent() || !node->Record()->RootInfo) {
        ErrorBox(SelectOther);
        return;
    }
    TRepoRootInfo& root = *node->Record()->RootInfo;
    if (root.Fixed) {
        ErrorBox("Can not change local root path, it is fixed by admin");
        return;
    }
    if (AskLocalRootPath && AskLocalRootPath(root)) {
        ReloadLocalTree();
    }
}

void TRepoProcess::SetRootLocked(bool locked) {
    if (!CheckRootSelected()) {
        return;
    }
    const TRepoRootInfo root = *FullNodeOf(selectedDir(false))->Record()->RootInfo;
    if (root.Locked == locked) {
        return;
    }
    const int32_t mainPrjNo = RepoUI->GetMainPrjNo();
    const uint8_t result = runJob(LoadServerCaption, [mainPrjNo, root, locked](TSockThread* t) {
        SetRootLockedJob(t, mainPrjNo, root, locked);
    });
    if (result != TTransThread::resDone) {
        return;
    }
    if (link_.BroadcastRootLock) {
        link_.BroadcastRootLock(mainPrjNo, root.No, locked);
    } else {
        ApplyLockChange(mainPrjNo, root.No, locked);
    }
}

void TRepoProcess::ApplyLockChange(int32_t mainPrjNo, int32_t rootNo, bool locked) {
    TRepoDirNode* node = RepoUI->FindRootNode(rootNo);
    TRepoRootInfo* root
        = node && (!view_ || ItemOfDir(node->Record())) ? node->Record()->RootInfo : nullptr;
    const TLockChange kind = LockChangeKind(mainPrjNo == RepoUI->GetMainPrjNo(), root, locked,
        RepoUI->Login().Identity.IsAdmin);
    if (kind == TLockChange::Ignore) {
        return;
    }
    root->Locked = locked;
    int queueRows = 0;
    if (kind == TLockChange::CloseRoot) {
        // Its waiting rows leave the queue and a moving one ends "Locked" before the root
        // goes; they write their own red lines.
        queueRows = Queue->ApplyRootLock(rootNo);
        closeLockedRoot(rootNo);
    } else if (view_) {
        view_->SvrTree.RefreshIcons();
        view_->LocTree.RefreshIcons();
    }
    LogLockChange(*root, locked, queueRows == 0);
}

void TRepoProcess::closeLockedRoot(int32_t rootNo) {
    if (shutDown_) {
        return;
    }
    // A job may be walking the tree: the root closes once it is done.
    if (RepoUI->IsBusy()) {
        QTimer::singleShot(100, view_, [self = self_, rootNo] {
            if (*self) {
                (*self)->closeLockedRoot(rootNo);
            }
        });
        return;
    }
    TRepoDirNode* node = RepoUI->FindRootNode(rootNo);
    TRepoRootInfo* root = node ? node->Record()->RootInfo : nullptr;
    if (!root || !root->Locked || !root->Active) {
        return;
    }
    if (view_) {
        view_->SetViewsEnabled(false);
    }
    RepoUI->BeginBusy();
    if (view_) {
        if (GetRootNode(FullNodeOf(selectedDir(false))) == node) {
            view_->ClearFileLists();
        }
        dropRootViews(node);
    }
    deactivateRoot(node);
    if (view_) {
        rebuildRootViews(node);
    }
    RepoUI->EndBusy();
    if (view_) {
        view_->SetViewsEnabled(true);
    }
    WorkNode = nullptr;
}

void TRepoProcess::LogLockChange(const TRepoRootInfo& root, bool locked, bool showInPane) {
    const std::string line = LockChangeLine(root.Name, locked);
    WriteLog(line, LogInfo);
    if (showInPane) {
        RepoUI->AddLogLine(line, TRepoLogColour::Green);
    }
}

void TRepoProcess::DirChangeCheckTick() {
    TDirCheckTickState state;
    if (ClientConfig) {
        state.Enabled = ClientConfig->ChkRepoDir;
        state.Interval = std::max(120, static_cast<int>(ClientConfig->ChkRepoDirTime));
    }
    state.WindowVisible = link_.WindowVisible ? link_.WindowVisible() : true;
    state.Busy = RepoUI->IsBusy();
    state.QueueRunning = IsTransferRunning();
    state.CheckRunning = ChangeCheckRunning;
    const TDirCheckTick step = DirChangeCheckStep(TickCount, state);
    TickCount = step.TickCount;
    if (step.Launch) {
        launchChangeCheck();
    }
}

void TRepoProcess::launchChangeCheck() {
    auto request = std::make_shared<TDirCheckRequest>(CollectCheckDirectories(RepoUI->FullTree(false)));
    if (request->Empty() || shutDown_) {
        return;
    }
    ChangeCheckRunning = true;
    QProgressBar* bar = link_.ShowProgressBar ? link_.ShowProgressBar() : nullptr;
    auto changes = std::make_shared<std::vector<TDirChange>>();
    const int32_t mainPrjNo = RepoUI->GetMainPrjNo();
    StartBackgroundTransferOnServer(link_.Server ? link_.Server() : Server, bar,
        [request, changes, mainPrjNo](TSockThread* t) {
            CheckDirectoryChangesJob(t, mainPrjNo, *request, *changes);
        },
        [self = self_, changes](TSockThread*) {
            if (*self) {
                (*self)->DirChangeCheckDone(*changes);
            }
        });
}

void TRepoProcess::DirChangeCheckDone(const std::vector<TDirChange>& changes) {
    ChangeCheckRunning = false;
    if (link_.HideProgressBar) {
        link_.HideProgressBar();
    }
    if (shutDown_) {
        return;
    }
    FlagChangedDirectories(*RepoUI, changes);
    if (view_) {
        view_->SvrTree.RefreshIcons();
    }
}

void TRepoProcess::clearFilter() {
    RepoUI->Filter.Applied = false;
    if (view_) {
        view_->SvrTree.RebuildVisibleTree();
        view_->LocTree.RebuildVisibleTree();
    }
}

bool TRepoProcess::GotoAddress(const std::vector<std::string>& names) {
    if (!Loaded && !shutDown_) {
        LoadRepository();
    }
    if (names.size() < 2) {
        return false;
    }
    size_t at = 1;
    TRepoDirNode* found = nullptr;
    for (TRepoDirNode* node = RepoUI->FullTree(false).FirstRoot(); node;) {
        if (!SameRepoName(node->Text(), names[at])) {
            node = node->NextSibling();
            continue;
        }
        TRepoRootInfo* root = GetRootNode(node)->Record()->RootInfo;
        if (root && !root->Active && ToggleRootActive(node) != TTransThread::resDone) {
            break;
        }
        if (at + 1 == names.size()) {
            found = node;
            break;
        }
        node = node->FirstChild();
        ++at;
    }
    if (!found || !view_) {
        return false;
    }
    if (RepoUI->Filter.Applied && !found->Record()->ViewNode) {
        clearFilter();
    }
    QStandardItem* item = ItemOfDir(found->Record());
    if (!item) {
        return false;
    }
    const QModelIndex index = view_->SvrTree.Model().indexFromItem(item);
    view_->tvFilteredSvrDir->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect);
    view_->tvFilteredSvrDir->scrollTo(index);
    return true;
}

void TRepoProcess::connectAdministration() {
    TRepoTabPage* v = view_;
    const auto selected = [this] { return FullNodeOf(selectedDir(false)); };
    const auto run = [this](const std::string& caption, std::function<void(TSockThread*)> work) {
        return runJob(caption, std::move(work));
    };
    UserProcess = std::make_unique<TRepoUserProcess>(*RepoUI, *v->PermissionPanel,
        TRepoUserServices { link_.Items, link_.Picker, link_.CopiedRepoRights, selected, run });
    HistoryProcess = std::make_unique<TRepoHistoryProc>(*v->HistoryPanel,
        TRepoHistoryProc::TServices { selected, [this] { return RepoUI->GetMainPrjNo(); }, run });
    QObject::connect(v->piCreateRepository, &QAction::triggered, v, [this] { CreateRoot(); });
    QObject::connect(v->piModifyRepository, &QAction::triggered, v, [this] { ModifyRoot(); });
    QObject::connect(v->piDeleteRepository, &QAction::triggered, v, [this] { DeleteRoot(); });
    QObject::connect(v->piLockRepository, &QAction::triggered, v, [this] { SetRootLocked(true); });
    QObject::connect(v->piUnlockRepository, &QAction::triggered, v, [this] { SetRootLocked(false); });
    QObject::connect(v->tsRepoStatus, &QTabBar::currentChanged, v, [this](int page) {
        if (HistoryProcess) {
            HistoryProcess->LoadHistory(page);
        }
    });
}
