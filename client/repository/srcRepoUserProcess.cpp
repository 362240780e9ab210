#include "client/repository/srcRepoUserProcess.h"

#include "client/detail/srcPermissionList.h"
#include "client/detail/srcTaskUser.h"
#include "client/detail/srcTaskUserRules.h"
#include "client/detail/srcUserItemOps.h"
#include "client/detail/srcUserListView.h"
#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoTree.h"
#include "client/repository/srcRepoUI.h"
#include "client/repository/srcRepoUserPanel.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcMyModalForm.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcSelectUser.h"
#include "client/tasks/srcUserIcons.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/CellDraw.h"
#include "platform/ui/OwnerDraw.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr char SaveFailure[] = "Fail Saving Repository Users";

const plat::ImageList& UserIcons() {
    static const plat::ImageList icons = MakeUserIconList();
    return icons;
}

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
    : ui_(ui)
    , panel_(panel)
    , panelAlive_(&panel)
    , services_(std::move(services))
    // A row's tick means inherited: the entry belongs to an ancestor.
    , rows_(*panel.lvRepoUsers, services_.Items, false) {
    connectPanel();
}

TRepoUserProcess::~TRepoUserProcess() {
    if (!panelAlive_) {
        return;
    }
    for (const QMetaObject::Connection& c : connections_) {
        QObject::disconnect(c);
    }
    panel_.lvRepoUsers->OnDrawItem = nullptr;
    panel_.lvRepoUsers->OnClick = nullptr;
    Clear();
}

void TRepoUserProcess::connectPanel() {
    TUserListView* list = panel_.lvRepoUsers;
    list->OnDrawItem = [this](QPainter& painter, const QRect& rect, QTreeWidgetItem* row) {
        DrawUserItem(painter, rect, row);
    };
    list->OnClick = [this](QPoint pos) { UsersListClick(pos); };
    const auto on = [this](auto* sender, auto signal, auto slot) {
        connections_.push_back(QObject::connect(sender, signal, &panel_, slot));
    };
    const auto reload = [this] { LoadUsers(); };
    const auto add = [this] { AddUsers(); };
    const auto remove = [this] { DeleteUsers(); };
    const auto submit = [this] { SubmitUsers(); };
    on(panel_.btnRepoUserReload, &QToolButton::clicked, reload);
    on(panel_.piRepoUserReload, &QAction::triggered, reload);
    on(panel_.btnRepoUserAdd, &QToolButton::clicked, add);
    on(panel_.piRepoUserAdd, &QAction::triggered, add);
    on(panel_.btnRepoUserDelete, &QToolButton::clicked, remove);
    on(panel_.piRepoUserDel, &QAction::triggered, remove);
    on(panel_.btnRepoUserSubmit, &QToolButton::clicked, submit);
    on(panel_.piRepoUserSubmit, &QAction::triggered, submit);
    // A checkable item reports the state it switched to: the opposite of its check.
    on(panel_.piRepoOverruleGroup, &QAction::triggered, [this](bool checked) { SetOverrule(checked); });
    on(panel_.piCopyRepoPermit, &QAction::triggered,
        [this] { CopyPermission(panel_.lvRepoUsers->currentItem()); });
    on(panel_.piPasteRepoPermit, &QAction::triggered,
        [this] { PastePermission(panel_.lvRepoUsers); });
    on(list, &QWidget::customContextMenuRequested, [this](const QPoint& at) {
        UserMenuPopup();
        panel_.popRepoUser->popup(panel_.lvRepoUsers->viewport()->mapToGlobal(at));
    });
}

TRepoDirInfo* TRepoUserProcess::selectedDir() const {
    TRepoDirNode* node = services_.SelectedServerNode ? services_.SelectedServerNode() : nullptr;
    return node ? node->Record() : nullptr;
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
    rows_.Clear();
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
    rows_.Fill(inherited, dir->GetUsers());
    shownRootNo_ = dir->RootInfo->No;
    shownDirNo_ = dir->No;
}

void TRepoUserProcess::AddUsers() {
    const TRepoDirInfo* dir = selectedDir();
    if (dir && services_.Picker) {
        rows_.AddPicked(*services_.Picker, dir->No, std::string(NoRepoPermissions));
    }
}

void TRepoUserProcess::UserMenuPopup() {
    rows_.UpdatePopup(
        *panel_.piRepoOverruleGroup, *panel_.piPasteRepoPermit, services_.CopiedRepoRights);
}

void TRepoUserProcess::UsersListClick(QPoint pos) {
    QTreeWidget* list = panel_.lvRepoUsers;
    QTreeWidgetItem* row = list->itemAt(pos);
    TPrjUser* entry = EntryOfItem(row);
    // columnAt counts the horizontal scroll position in; a column's borders belong to none.
    const int column = list->columnAt(pos.x());
    const int left = list->header()->sectionViewportPosition(column);
    const bool onBorder = pos.x() == left || pos.x() == left + list->header()->sectionSize(column) - 1;
    const int code = onBorder ? -1 : RepoCodeOfColumn(column);
    if (!entry || code < 0 || !services_.Items || !services_.Items->CanChangeUserPermission(*entry)) {
        return;
    }
    const TRepoDirInfo* dir = selectedDir();
    if (!dir || !CanEditRepoCell(rows_.IsOwn(row), dir->Permissions, code)) {
        return;
    }
    entry->Rights = SetRepoPermission(entry->Rights, code, !HasRepoPermission(entry->Rights, code));
    list->viewport()->update(list->visualItemRect(row));
}

void TRepoUserProcess::DrawUserItem(QPainter& painter, const QRect& rect, QTreeWidgetItem* row) {
    const TPrjUser* entry = EntryOfItem(row);
    const TRepoDirInfo* dir = selectedDir();
    if (!entry || !dir) {
        return;
    }
    const bool own = rows_.IsOwn(row);
    // The type column is centred.
    DrawUserRow(painter, rect, row, !own, ui_.Login().Identity, UserIcons(), RepoUserColumnCount,
        2, [&](int column) {
            const int code = RepoCodeOfColumn(column);
            return TUserCellState { CanEditRepoCell(own, dir->Permissions, code),
                HasRepoPermission(entry->Rights, code) };
        });
}

void TRepoUserProcess::CopyPermission(QTreeWidgetItem* row) {
    CopyUserItemRights(row, services_.CopiedRepoRights);
}

void TRepoUserProcess::PastePermission(QTreeWidget* list) {
    // Inherited rows belong to an ancestor.
    if (services_.Items) {
        PasteUserItemRights(list, services_.CopiedRepoRights, *services_.Items,
            [this](QTreeWidgetItem* row) { return rows_.IsOwn(row); });
    }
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
    rows_.CopyOwnEntries(job->Entries);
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
    if (RequestExchange(thread,
            { "SUB_REPO_SAVE_REPO_USERS", {}, "SUB_REPO_SAVE_REPO_USERS : Dir No#" + dirNo,
                SaveFailure })) {
        WriteLog("Submit Repository Users : Dir No#" + dirNo, 0);
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
