#include "client/repository/srcRepoUserProcess.h"

#include "client/detail/srcPermissionList.h"
#include "client/detail/srcTaskUserRules.h"
#include "client/detail/srcUserItemOps.h"
#include "client/detail/srcUserListView.h"
#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoTree.h"
#include "client/repository/srcRepoUI.h"
#include "client/repository/srcRepoUserPanel.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcPermissionFrame.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr char SaveFailure[] = "Fail Saving Repository Users";

// Codes CD..CR, IP and GR; the inherited rows ticked, as belonging to an ancestor; Paste on
// the own rows only; a click on a column's border hits no cell.
const TUserListRules RepoUserRules { NoRepoPermissions, RepoUserColumnCount, 2, false, true, true,
    RepoCodeOfColumn, HasRepoPermission, SetRepoPermission, CanEditRepoCell };

} // namespace

bool CanEditRepoCell(bool own, std::string_view dirPermissions, int code) {
    if (!own || !HasRepoPermission(dirPermissions, rpGR)) {
        return false;
    }
    return HasRepoPermission(dirPermissions, code == rpCR ? rpMF : code);
}

void WriteRepoUsers(TStreamData& params, const TPrjUsersList& entries) {
    params.WriteIntegerByName(0, "CNT");
    plat::MemoryStream& stream = params.Stream();
    const int64_t countAt = stream.Position() - 4;
    int32_t written = 0;
    TStreamData scratch;
    for (int i = 0; i < entries.Count(); ++i) {
        scratch.Clear();
        entries.GetUser(i)->WriteToStream(scratch);
        params.WriteStream(scratch.Stream());
        ++written;
    }
    const int64_t end = stream.Position();
    const unsigned char le[4] = { static_cast<unsigned char>(written),
        static_cast<unsigned char>(written >> 8), static_cast<unsigned char>(written >> 16),
        static_cast<unsigned char>(written >> 24) };
    stream.Seek(countAt);
    stream.Write(le, sizeof le);
    stream.Seek(end);
}

// The own rows of a submit, copied on the GUI thread before the job.
struct TRepoUserProcess::TSaveJob {
    int32_t MainPrjNo = 0;
    int32_t RootNo = 0;
    int32_t DirNo = 0;
    TPrjUsersList Entries;
};

TRepoUserProcess::TRepoUserProcess(
    TRepoUIProc& ui, TRepoPermissionPanel& panel, TRepoUserServices services)
    : TUserListProcess(
        { &panel, panel.lvRepoUsers, panel.popRepoUser,
            { panel.btnRepoUserReload, panel.piRepoUserReload },
            { panel.btnRepoUserAdd, panel.piRepoUserAdd },
            { panel.btnRepoUserDelete, panel.piRepoUserDel },
            { panel.btnRepoUserSubmit, panel.piRepoUserSubmit }, panel.piRepoOverruleGroup,
            panel.piCopyRepoPermit, panel.piPasteRepoPermit },
        RepoUserRules, services.Items, services.Picker, services.CopiedRepoRights)
    , ui_(ui)
    , panel_(panel)
    , services_(std::move(services)) {
    Connect(panel.lvRepoUsers, &QWidget::customContextMenuRequested, [this](const QPoint& at) {
        panel_.popRepoUser->popup(panel_.lvRepoUsers->viewport()->mapToGlobal(at));
    });
}

TRepoUserProcess::~TRepoUserProcess() = default;

TRepoDirInfo* TRepoUserProcess::selectedDir() const {
    TRepoDirNode* node = services_.SelectedServerNode ? services_.SelectedServerNode() : nullptr;
    return node ? node->Record() : nullptr;
}

std::optional<TUserListOwner> TRepoUserProcess::SelectedOwner() const {
    const TRepoDirInfo* dir = selectedDir();
    return dir ? std::optional(TUserListOwner { dir->No, dir->Permissions }) : std::nullopt;
}

const TLoginIdentity& TRepoUserProcess::Identity() const {
    return ui_.Login().Identity;
}

std::string TRepoUserProcess::RefreshOwnPermissions() {
    const TRepoDirInfo* dir = selectedDir();
    const std::string permissions = dir ? dir->Permissions : std::string(NoRepoPermissions);
    QTreeWidget* list = panel_.lvMyRepoPermit;
    list->setUpdatesEnabled(false);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        const int code = row->data(0, Qt::UserRole).toInt();
        if (code < 0) {
            continue;
        }
        const bool granted = HasRepoPermission(permissions, code);
        row->setText(2, granted ? QStringLiteral("True") : QStringLiteral("False"));
        row->setCheckState(0, granted ? Qt::Checked : Qt::Unchecked);
    }
    list->setUpdatesEnabled(true);
    return permissions;
}

void TRepoUserProcess::ShowPage() {
    if (!HasRepoPermission(RefreshOwnPermissions(), rpGR)) {
        panel_.pnlRepoPermitList->hide();
        Clear();
        return;
    }
    panel_.pnlRepoPermitList->show();
    LoadUsers();
}

void TRepoUserProcess::Clear() {
    Rows().Clear();
    shownRootNo_ = -1;
    shownDirNo_ = -1;
}

void TRepoUserProcess::LoadUsers() {
    Clear();
    TRepoDirInfo* dir = selectedDir();
    TRepoDirNode* node = FullNodeOf(dir);
    if (!node || !dir->RootInfo) {
        return;
    }
    std::vector<TRepoDirNode*> ancestors;
    for (TRepoDirNode* p = node->Parent(); p; p = p->Parent()) {
        ancestors.push_back(p);
    }
    std::reverse(ancestors.begin(), ancestors.end());
    std::vector<const TPrjUser*> inherited;
    for (TRepoDirNode* ancestor : ancestors) {
        const TPrjUsersList& entries = ancestor->Record()->GetUsers();
        for (int i = 0; i < entries.Count(); ++i) {
            if (HasRepoPermission(entries.GetUser(i)->Rights, rpIP)) {
                inherited.push_back(entries.GetUser(i));
            }
        }
    }
    Rows().Fill(inherited, dir->GetUsers());
    shownRootNo_ = dir->RootInfo->No;
    shownDirNo_ = dir->No;
}

uint8_t TRepoUserProcess::SubmitUsers() {
    const TRepoDirInfo* dir = selectedDir();
    if (!dir || !dir->RootInfo || saving_ || !services_.RunJob) {
        return TTransThread::resFailed;
    }
    // Rows of another directory must never become this one's entries.
    if (dir->RootInfo->No != shownRootNo_ || dir->No != shownDirNo_) {
        LoadUsers();
        return TTransThread::resFailed;
    }
    auto job = std::make_unique<TSaveJob>();
    job->MainPrjNo = ui_.GetMainPrjNo();
    job->RootNo = shownRootNo_;
    job->DirNo = shownDirNo_;
    Rows().CopyOwnEntries(job->Entries);
    saving_ = std::move(job);
    const uint8_t result = services_.RunJob("Save Users", [this](TSockThread* t) { SaveUsersJob(t); });
    if (result == TTransThread::resDone) {
        TRepoDirNode* root = ui_.FindRootNode(saving_->RootNo);
        TRepoDirNode* node = root ? ui_.FindServerDirNode(root, saving_->RootNo, saving_->DirNo) : nullptr;
        if (node) {
            node->Record()->GetUsers().Assign(saving_->Entries);
        }
    }
    saving_.reset();
    return result;
}

void TRepoUserProcess::SaveUsersJob(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(7, 10);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(saving_->MainPrjNo, "PrjNO");
    params.WriteIntegerByName(saving_->RootNo, "ROOTNO");
    params.WriteIntegerByName(saving_->DirNo, "DirNO");
    WriteRepoUsers(params, saving_->Entries);
    const std::string dirNo = std::to_string(saving_->DirNo);
    if (WorkerExchange(thread,
            { "SUB_REPO_SAVE_REPO_USERS", {}, "SUB_REPO_SAVE_REPO_USERS : Dir No#" + dirNo,
                SaveFailure })) {
        WriteLog("Submit Repository Users : Dir No#" + dirNo, 0);
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
