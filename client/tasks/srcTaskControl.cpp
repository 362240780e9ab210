/*
 * Opens a project in its task-tree window and loads or reloads its containers. OpenProject runs
 * three transfers in a row: the server lookup, the category list and the container list, and the
 * first one that does not end done stops the open. The load worker builds a complete new tree in
 * loadedTree_, and the finish step moves it into treeProc_, so the views do not show a half-read
 * tree. The loads also carry a deletion date to the server and remove the cache folders listed in
 * the reply. Changes to the displayed trees are bracketed by BeginBusy and EndBusy, which keeps
 * the expand handlers quiet.
 */
#include "client/tasks/srcTaskControl.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/CmdPacket.h"
#include "foundation/StateFile.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/DragScroll.h"

namespace {

constexpr uint16_t SubPrjGetInfo = 2;

const char* const NotEnabledText
    = "The Project is not enabled\nPlease contact the system administrator";

} // namespace

// With folder "P/" and the numbers 0, 7 and 12 this gives "P/7/" and "P/12/". An empty project
// folder gives no paths at all, but the date is still returned.
TDeletedContainers ReadDeletedContainers(TStreamData& deleted, const std::string& projectFolder) {
    TDeletedContainers result;
    deleted.Rewind();
    result.DelDate = deleted.ReadDateTimeByName("DEL_DATE");
    const int32_t count = deleted.ReadIntegerByName("CNT");
    for (int32_t i = 0; i < count && !deleted.AtEnd(); ++i) {
        const int64_t start = deleted.Position();
        const int32_t no = deleted.ReadInteger();
        // A read that leaves the position where it was got nothing, so a count larger than the
        // data ends here instead of looping on.
        if (deleted.Position() == start) {
            break;
        }
        // 0 names the project's own cache, never a container's.
        if (no > 0 && !projectFolder.empty()) {
            result.Folders.push_back(projectFolder + std::to_string(no) + "/");
        }
    }
    return result;
}

// The order matters: buildCategoryPanel ends in ResetCategoryTree, which writes to FilterProc, and
// buildButtons and connectDrops use the category tree that the panel creates.
TfrmTaskControl::TfrmTaskControl(QWidget* parent)
    : TfrmCtrl(parent)
    , treeProc_(std::make_unique<TTaskTreeProc>()) {
    AttachTreeBuilder(treeProc_.get());
    FilterProc = std::make_unique<TTaskFilterProc>(
        this, MainConnection() ? MainConnection()->UserID : std::string());
    CtrlProc = std::make_unique<TTaskCtrlProc>(this);
    buildCategoryPanel();
    buildButtons();
    buildMenus();
    connectQuickSearch();
    connectDrops();
    connect(tvCtrlTasks, &QTreeView::expanded, this,
        [this](const QModelIndex& index) { mirrorExpanded(index, true); });
    connect(tvCtrlTasks, &QTreeView::collapsed, this,
        [this](const QModelIndex& index) { mirrorExpanded(index, false); });
}

TfrmTaskControl::~TfrmTaskControl() {
    if (ExpandedState) {
        // The expansion state is read from the tree's nodes, so this must come before the tree is
        // cleared.
        ExpandedState->Capture(treeProc_->FullTree());
        ExpandedState.reset();
    }
    // The views let go of the models before the builder goes.
    ClearDisplayedTree();
    treeProc_->Clear();
}

// Open -------------------------------------------------------------------------------

bool TfrmTaskControl::OpenProject(int32_t prjNo, int32_t taskNo, uint8_t mode) {
    OpenMode = mode;
    openCancelled_ = false;
    TSockClient* main = MainConnection();
    if (!main) {
        return false;
    }
    // A run that did not end done ends the open; the user's cancel is no failure to report.
    const auto done = [this](uint8_t result) {
        // Each run sets the flag afresh. As the open stops at the first run that is not done, the
        // flag describes the run that ended it.
        openCancelled_ = result == TTransThread::resCancelled;
        return result == TTransThread::resDone;
    };
    TfrmProgress progress;
    // Just the number is known at this point; LookupProjectServer reads it and later replaces the
    // whole record.
    Project.PrjNo = prjNo;
    if (!done(RunTransferOnMain(
            &progress, *main, "Preparing...",
            [this](TSockThread* thread) { LookupProjectServer(thread); }, {}, {}, nullptr))) {
        return false;
    }
    // Created after the lookup, because the main project's number comes from there, and before the
    // container load, which uses it for the expansion state and for the remembered selection.
    ExpandedState = std::make_unique<TExpandedTaskNos>(login_.UserNo, prjNo, Project.MainPrjNo,
        ClientConfig ? ClientConfig->GetOpenedTasksFile(prjNo, Project.MainPrjNo) : "");
    if (ClientConfig) {
        main->ForceDirs(ClientConfig->GetProjectFolder(Project.PrjNo, Project.MainPrjNo));
    }
    if (!done(LoadCategoryTree(&progress)) || !done(LoadContainerList(&progress, taskNo))) {
        return false;
    }
    // A load that ended done but brought no containers is reported as a missing permission and
    // fails the open.
    if (treeProc_->FullTree().IsEmpty()) {
        ShowMessageBox(QStringLiteral("Sorry, You don't have a Permission"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return false;
    }
    BeginBusy();
    treeProc_->BuildMiniTree();
    EndBusy();
    TTaskFullNode* selected = nullptr;
    // The callback returns false at the first selected node, which ends the walk with that node
    // kept. If no node is selected, the pointer ends as null.
    treeProc_->FullTree().ForEach([&](TTaskFullNode* n) {
        selected = n->Selected ? n : nullptr;
        return selected == nullptr;
    });
    if (mode == 2 && selected) {
        ShowTaskNode(selected, true);
    } else {
        ShowDefaultView();
    }
    TTaskInfo* root = GetRootTask();
    const std::string rootName = root ? root->Name : std::string();
    setWindowTitle(QString::fromStdString(rootName));
    SelectionChanged(&progress);
    WriteLog("Start Project Detail (" + rootName + " #" + std::to_string(prjNo) + ") Form", 0);
    return true;
}

void TfrmTaskControl::LookupProjectServer(TSockThread* thread) {
    // The result starts as failed, so every early return below counts as a failure; resDone is set
    // as the last step.
    TTransThread::SetResult(thread, TTransThread::resFailed);
    const int32_t prjNo = Project.PrjNo;
    TProjectServers servers;
    if (ConnectWorker(thread)) {
        servers = RequestServersOfProject(thread, prjNo);
        thread->Disconnect();
    }
    const bool enabled = servers.Enabled;
    TPrjSvc project;
    project.PrjNo = prjNo;
    project.MainPrjNo = servers.MainPrjNo;
    project.SvrInfo = servers.Project;
    const TSvrInfo repository = servers.Repository;
    // A terminated run leaves without showing a message box.
    if (thread->Terminated()) {
        return;
    }
    // The first matching reason wins: a disabled project is reported as such even when its hosts
    // are empty too. An enabled project with a project host but no repository host gets the
    // repository text.
    const char* refusal = !enabled ? NotEnabledText
        : project.SvrInfo.Host.empty()
        ? "Can not find Project Service Server\nPlease contact the system administrator"
        : repository.Host.empty()
        ? "Can not find Repository Service Server\nPlease contact the system administrator"
        : nullptr;
    if (refusal) {
        SyncMessageBox(refusal, CaptionError, MB_ICONSTOP, thread);
        return;
    }
    // The locals are captured by reference, so this relies on SyncMethod returning after the body
    // has run.
    thread->SyncMethod([this, &project, &repository] {
        Project.Assign(project);
        ProjectServer = project.SvrInfo;
        RepositoryServer = repository;
    });
    TTransThread::SetResult(thread, TTransThread::resDone);
}

// Load -------------------------------------------------------------------------------

uint8_t TfrmTaskControl::LoadContainerList(TfrmProgress* progress, int32_t taskNo) {
    // Drag and clipboard state tied to this window is dropped before the load empties the trees.
    LogDragProc->Reset();
    if (TaskClipBoard) {
        TaskClipBoard->ForgetSource(this);
    }
    const uint8_t result = RunTransferOnServer(
        progress, Project.SvrInfo, "Loading Container List...",
        [this](TSockThread* thread) { LoadProjectInfo(thread); },
        [this](TSockThread*) {
            if (DetailWindow) {
                DetailWindow->DisablePanels();
            }
        },
        [this](TSockThread*) {
            // The new tree is in place before the panels are enabled again.
            TakeLoadedTree();
            if (DetailWindow) {
                DetailWindow->EnablePanels();
            }
        },
        nullptr);
    // With no container asked for, the remembered one (the root when none) is preselected.
    const int32_t wanted = taskNo > -1 ? taskNo : ExpandedState ? ExpandedState->SelNo : 0;
    // When the wanted number is not in the tree, the selection flags stay as the load left them.
    if (TTaskFullNode* node = FindFullNode(wanted)) {
        // The comma expression clears the flag and returns true, so the walk visits all nodes.
        treeProc_->FullTree().ForEach([](TTaskFullNode* n) { return n->Selected = false, true; });
        node->Selected = true;
    }
    return result;
}

void TfrmTaskControl::LoadProjectInfo(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    // Capture has to precede ClearTrees, as it reads the nodes that are about to go. Restore puts
    // the same state on the new tree below.
    thread->SyncMethod([this] {
        if (ExpandedState) {
            ExpandedState->Capture(treeProc_->FullTree());
        }
        ClearTrees();
    });
    RefreshClassFile(thread);
    if (!ConnectWorker(thread)) {
        return;
    }
    TSockClient& client = *thread->GetSockClient();
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjGetInfo);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(Project.PrjNo, "PRJNO");
    params.WriteIntegerByName(Project.MainPrjNo, "PARENT");
    params.WriteDateTimeByName(ReadDeletedDate(), "DEL_DATE");
    // The trees were emptied above: failures name no root.
    const std::string detail = " ()";
    TCmdPacket& reply = *thread->GetReplyPacket();
    TRequestTexts texts { "SUB_PRJ_GET_INFO", detail, "SUB_PRJ_GET_INFO" + detail,
        "Get Project Detail Fail" };
    // Status -35 gets its own log line and user text instead of the general failure.
    texts.StatusFailure = StatusFailures(
        { { -35, { "Disabled Project : SUB_PRJ_GET_INFO" + detail, NotEnabledText } } });
    if (WorkerExchange(thread, texts)) {
        TStreamData& info = reply.GetParams();
        // Held aside until TakeLoadedTree copies it to LastLoadTime together with the new tree.
        loadedTime_ = info.ReadDateTimeByName("NOW");
        plat::MemoryStream deletedBytes;
        info.ReadStreamByName(deletedBytes, "DELETED");
        TStreamData deleted(deletedBytes);
        PurgeDeletedContainers(deleted, client);
        plat::MemoryStream tasksBytes;
        info.ReadStreamByName(tasksBytes, "TASKS");
        TStreamData tasks(tasksBytes);
        auto tree = std::make_unique<TTaskFullTree>();
        // No view is attached to this tree yet, so the worker can fill it and restore its
        // expansion here.
        TTaskTreeProc::LoadProject(*tree, &Project, tasks, login_);
        if (ExpandedState) {
            ExpandedState->Restore(*tree);
        }
        loadedTree_ = std::move(tree);
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TfrmTaskControl::mirrorExpanded(const QModelIndex& index, bool expanded) {
    const TTaskViewNode* node = TTaskTreeModel::NodeOf(index);
    // Expanding done by the program while the window is busy must not overwrite the state kept in
    // the full tree.
    if (IsBusy() || !node || !node->Record()) {
        return;
    }
    if (TTaskFullNode* full = FullNodeOf(*node->Record())) {
        full->Expanded = expanded;
    }
}

void TfrmTaskControl::ClearTrees() {
    BeginBusy();
    ClearDisplayedTree();
    treeProc_->Clear();
    EndBusy();
}

void TfrmTaskControl::TakeLoadedTree() {
    // After a failed load there is no tree to take, and LastLoadTime keeps the time of the earlier
    // good load.
    if (!loadedTree_) {
        return;
    }
    BeginBusy();
    treeProc_->TakeFullTree(std::move(loadedTree_));
    LastLoadTime = loadedTime_;
    EndBusy();
}

// Returns an empty path when there is no client configuration or no project folder; the read then
// gives 0 and the write gives false.
std::string TfrmTaskControl::DeletedDateFile() const {
    const std::string folder
        = ClientConfig ? ClientConfig->GetProjectFolder(Project.PrjNo, Project.MainPrjNo) : "";
    return folder.empty() ? folder : folder + "DeletedDate.dat";
}

double TfrmTaskControl::ReadDeletedDate() const {
    const std::string path = DeletedDateFile();
    if (path.empty()) {
        return 0;
    }
    TStreamData file;
    LoadStateFile(file, path);
    return file.ReadDateTimeByName("DEL_DATE");
}

bool TfrmTaskControl::WriteDeletedDate(double date, TSockClient& client) const {
    const std::string path = DeletedDateFile();
    if (path.empty() || !ClientConfig) {
        return false;
    }
    client.ForceDirs(ClientConfig->GetProjectFolder(Project.PrjNo, Project.MainPrjNo));
    TStreamData file;
    file.WriteDateTimeByName(date, "DEL_DATE");
    return file.SaveToFile(path);
}

void TfrmTaskControl::PurgeDeletedContainers(TStreamData& deleted, TSockClient& client) {
    const std::string folder
        = ClientConfig ? ClientConfig->GetProjectFolder(Project.PrjNo, Project.MainPrjNo) : "";
    const TDeletedContainers list = ReadDeletedContainers(deleted, folder);
    // A missing folder is simply not there to delete; a link is never followed.
    for (const std::string& path : list.Folders) {
        // Cuts the closing slash, so "P/7/" is deleted as "P/7". Each path ends in a slash, so the
        // length is at least one.
        client.DeleteDirTree(path.substr(0, path.size() - 1));
    }
    // The date is saved after the deletions. If the run breaks off among them, the file still
    // holds the older date and the next load sends that one again.
    WriteDeletedDate(list.DelDate, client);
}

uint8_t TfrmTaskControl::ReloadTasks(TfrmProgress* progress, int32_t taskNo) {
    if (!DetailWindow) {
        return TTransThread::resFailed;
    }
    // Unsaved edits are stored while the rows they belong to still exist.
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
    // The picked numbers are read before the mini-tree is cleared, so that BuildMiniTree can pick
    // them again.
    const std::vector<int32_t> kept = PickedMiniTreeNumbers();
    BeginBusy();
    treeProc_->MiniTree().Clear();
    EndBusy();
    std::unique_ptr<TfrmProgress> own;
    if (!progress) {
        own = std::make_unique<TfrmProgress>();
        progress = own.get();
    }
    const uint8_t result = LoadContainerList(progress, taskNo);
    // After a failed or cancelled load the mini-tree stays empty and the filter is not applied.
    if (result == TTransThread::resDone) {
        BeginBusy();
        treeProc_->BuildMiniTree(kept);
        EndBusy();
        FilterProc->Apply();
    }
    // The progress window made here goes before a message box can open or the window can be
    // closed.
    own.reset();
    if (result == TTransThread::resDone && treeProc_->FullTree().IsEmpty()) {
        ShowMessageBox(QStringLiteral("Sorry, You don't have a Permission"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        if (auto* modal = qobject_cast<TMyModalParentForm*>(DetailWindow->Window())) {
            modal->CloseIfFree();
        }
    }
    return result;
}
