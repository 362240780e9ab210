#include "client/repository/srcRepository.h"

#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoSubRecords.h"
#include "client/repository/srcRepoHistory.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoUserProcess.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include <QTabBar>
#include <QTreeView>

#include <cstdlib>
#include <exception>

namespace {

constexpr char TreeFail[] = "Get Repository Tree Fail";

void SetStatusWithoutProgress(TSockThread* thread, const std::string& text) {
    if (auto* trans = dynamic_cast<TTransThread*>(thread)) {
        trans->SetStatusText(text);
        trans->SetProgressMax(0);
    }
}

// The texts of the requests of this job: the same operation for -34 and the rest.
TRequestTexts TreeTexts(const char* command, const std::string& operation) {
    return { command, {}, operation, TreeFail };
}

} // namespace

TRepoProcess::TRepoProcess(
    TRepoLogin login, const std::string& repoInfoFolder, TSvrInfo server, int32_t mainPrjNo)
    : RepoUI(std::make_unique<TRepoUIProc>(std::move(login), repoInfoFolder))
    , Queue(std::make_unique<TRepoTransQueue>(*RepoUI))
    , Server(std::move(server)) {
    RepoUI->SetProjectFolder(mainPrjNo);
}

TRepoProcess::~TRepoProcess() {
    *self_ = nullptr;
    Shutdown();
    if (view_ && !view_->parent()) {
        delete view_.data();
    }
    Loaded = false;
    if (RepoUI) {
        RepoUI->BeginBusy();
    }
    HistoryProcess.reset();
    UserProcess.reset();
    Queue.reset();
    RepoUI.reset();
}

uint8_t TRepoProcess::LoadRepository() {
    if (link_.Server) {
        Server = link_.Server();
    }
    RepoUI->SetProjectFolder(link_.MainPrjNo ? link_.MainPrjNo() : RepoUI->GetMainPrjNo());
    RepoUI->BeginBusy();
    if (view_) {
        view_->ClearFileLists();
    }
    const uint8_t result = runJob(LoadServerCaption, [this](TSockThread* t) { LoadRepositoryWork(t); });
    if (view_) {
        view_->SvrTree.RebuildRoots();
        view_->LocTree.RebuildRoots();
    }
    Loaded = true;
    RepoUI->EndBusy();
    if (view_) {
        fillPresetBox();
        RepositoryTabChange(view_->tsRepository->currentIndex());
    }
    return result;
}

void TRepoProcess::LoadRepositoryWork(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    TRepoUIProc& ui = *RepoUI;
    thread->SyncMethod([&ui] {
        ui.ClearSide(false, nullptr);
        ui.ClearSide(true, nullptr);
        ui.ClearRoots();
    });
    if (!ConnectWorker(thread)) {
        return;
    }
    const int32_t prjNo = ui.GetMainPrjNo();
    const std::string number = std::to_string(prjNo);
    NewRepoRequest(thread, 15, prjNo);
    if (WorkerExchange(thread,
            { .Command = "SUB_REPO_GET_REPOROOT_LIST",
                .Operation = "Receive Repository Root Informations - Prj#" + number,
                .FailText = TreeFail,
                .LoginOperation = "Receive Default Home Repository Path - Prj#" + number })) {
        ReadRootList(thread->GetReplyPacket()->GetParams());
        ui.Filter.Presets.Private.LoadFromFile(ui.GetPresetFilePath());
        ui.AddLogLine("Load Repository Roots", TRepoLogColour::Black, thread);
        WriteLog("Receive Repository Root Information - Prj#" + number, 0);
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TRepoProcess::ReadRootList(TStreamData& params) {
    TRepoUIProc& ui = *RepoUI;
    params.Rewind();
    ReadRepoSubRecords<TRepoRootInfo>(params, params.ReadIntegerByName("CNT"),
        [&ui](std::unique_ptr<TRepoRootInfo> root) { ui.AddRoot(std::move(root)); });
    plat::MemoryStream presets;
    params.ReadStreamByName(presets, "PRESET");
    TStreamData presetRecord(presets);
    ui.Filter.Presets.Public.LoadFromStream(presetRecord);
}

uint8_t TRepoProcess::ToggleRootActive(TRepoDirNode* rootNode) {
    TRepoUIProc& ui = *RepoUI;
    if (!rootNode || rootNode->Parent() || ui.IsBusy() || !rootNode->Record()->RootInfo) {
        return TTransThread::resFailed;
    }
    TRepoRootInfo& root = *rootNode->Record()->RootInfo;
    if (root.Locked && !ui.Login().Identity.IsAdmin) {
        return TTransThread::resFailed;
    }
    if (!EnsureLocalHome(root, nullptr)) {
        return TTransThread::resFailed;
    }
    if (view_) {
        if (view_->tsRepository->currentIndex() == 1) {
            view_->tsRepository->setCurrentIndex(0);
        }
        view_->ClearFileLists();
        dropRootViews(rootNode);
    }
    ui.BeginBusy();
    uint8_t result = TTransThread::resDone;
    if (root.Active) {
        deactivateRoot(rootNode);
    } else {
        WorkNode = rootNode;
        result = runJob(LoadServerCaption, [this](TSockThread* t) { LoadRootWork(t); });
        WorkNode = nullptr;
    }
    if (view_) {
        rebuildRootViews(rootNode);
    }
    ui.EndBusy();
    if (view_) {
        ServerDirSelected(selectedDir(false));
        view_->tvFilteredSvrDir->setFocus();
    }
    return result;
}

void TRepoProcess::deactivateRoot(TRepoDirNode* rootNode) {
    rootNode->DeleteChildren();
    if (TRepoDirNode* twin = TwinNodeOf(rootNode->Record())) {
        twin->DeleteChildren();
    }
    rootNode->Record()->SetStale(true);
    rootNode->Record()->RootInfo->Active = false;
}

bool IsUsableFixedRoot(const std::string& path, const std::string& homeFolder) {
    std::string p = path;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) {
        p.pop_back();
    }
    std::string home = homeFolder;
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    return p.size() > 1 && p.front() == '/' && p.find('\\') == std::string::npos && p != home;
}

bool TRepoProcess::EnsureLocalHome(TRepoRootInfo& root, TSockThread* thread) {
    if (root.LocalHome.empty() && !RepoUI->LoadRootState(root)) {
        // The server chose a fixed root's path: it is every download's target, so it is
        // taken only when it is a plain folder of this system and the user agreed once.
        const char* home = std::getenv("HOME");
        const bool fixedTaken = root.Fixed && IsUsableFixedRoot(root.Root, home ? home : "")
            && ConfirmFixedRoot && ConfirmFixedRoot(root);
        if (fixedTaken) {
            root.LocalHome = AddTrailingBackslash(root.Root);
            RepoUI->SaveRootState(root);
        } else if (AskLocalRootPath) {
            AskLocalRootPath(root);
        }
    }
    // Only a full path: anything else would be taken from wherever the program runs.
    if (!root.LocalHome.empty() && root.LocalHome.front() != '/') {
        root.LocalHome.clear();
    }
    if (root.LocalHome.empty()) {
        SyncMessageBox("Sorry. Not Initialized yet.", CaptionError, MB_ICONSTOP, thread);
        return false;
    }
    return true;
}

bool TRepoProcess::HasAnyRootRight(const TPrjUserAdvList& entries) const {
    const TLoginIdentity& login = RepoUI->Login().Identity;
    if (login.IsAdmin) {
        return true;
    }
    for (int i = 0; i < entries.Count(); ++i) {
        const TPrjUser& e = *entries.GetUser(i);
        bool counts = false;
        switch (e.EntryType) {
        case etUser:
            counts = e.MemberNo == login.UserNo;
            break;
        case etOverrule:
        case etGroup:
            counts = login.InGroup(e.MemberNo);
            break;
        case etOwnerModifier:
        case etUserModifier:
        case etGroupModifier:
            counts = true;
            break;
        default:
            break;
        }
        if (counts && HasAnyRepoPermission(e.Rights)) {
            return true;
        }
    }
    return false;
}

void TRepoProcess::LoadRootWork(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    TRepoDirNode* server = WorkNode;
    TRepoDirNode* local = server ? TwinNodeOf(server->Record()) : nullptr;
    if (!local || !ConnectWorker(thread)) {
        return;
    }
    if (LoadServerTree(thread, server) && LoadLocalTree(thread, local)) {
        SetStatusWithoutProgress(thread, "Sync Repository...");
        RepoUI->PairSubtree(server, false);
        server->Expanded = true;
        local->Expanded = true;
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

bool TRepoProcess::LoadServerTree(TSockThread* thread, TRepoDirNode* root) {
    TRepoUIProc& ui = *RepoUI;
    TRepoDirInfo& dir = *root->Record();
    TRepoRootInfo& info = *dir.RootInfo;
    const int32_t prjNo = ui.GetMainPrjNo();
    const std::string number = std::to_string(prjNo);
    root->DeleteChildren();

    NewRepoRequest(thread, 11, prjNo).WriteIntegerByName(info.No, "ROOTNO");
    TPrjUserAdvList entries;
    const bool listed = WorkerExchange(thread,
        TreeTexts("SUB_REPO_GET_REPO_USERS", "Receive Repository Permissions - Prj#" + number));
    if (listed) {
        entries.ReadFromStream(thread->GetReplyPacket()->GetParams());
        WriteLog("Receive Repository Permissions - Prj#" + number, 0);
    }
    if (!listed || !HasAnyRootRight(entries)) {
        SyncMessageBox(NoPermission, CaptionError, MB_ICONSTOP, thread);
        dir.Permissions = NoRepoPermissions;
        dir.GetUsers().Clear();
        return false;
    }

    TStreamData& params = NewRepoRequest(thread, 1, prjNo);
    params.WriteIntegerByName(info.No, "ROOTNO");
    params.WriteBoolByName(ui.Login().Identity.IsAdmin, "A");
    if (!WorkerExchange(
            thread, TreeTexts("SUB_REPO_GET_REPO_TREE", "Receive Repository Tree Prj#" + number))) {
        return false;
    }
    SetStatusWithoutProgress(thread, LoadServerCaption);
    ui.ReadDirectoryTree(thread->GetReplyPacket()->GetParams(), root, thread);
    SetStatusWithoutProgress(thread, "Set Repository permissions...");
    ui.AssignUsers(root, entries);
    ui.PruneServerTree();
    info.Active = true;
    ui.AddLogLine(
        "Load Repository Directories : [" + info.Name + "]", TRepoLogColour::Black, thread);
    return true;
}

bool TRepoProcess::LoadLocalTree(TSockThread* thread, TRepoDirNode* localRoot) {
    SetStatusWithoutProgress(thread, "Load Local (This may take several minutes)...");
    localRoot->DeleteChildren();
    try {
        RepoUI->ScanLocalTree("", 0, localRoot);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
