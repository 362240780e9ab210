#include "client/detail/srcTaskUser.h"

#include "client/detail/srcPermissionList.h"

#include "client/detail/srcTaskUserPanel.h"
#include "client/detail/srcTaskUserRules.h"
#include "client/detail/srcUserItemOps.h"
#include "client/detail/srcUserListView.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcMyModalForm.h"
#include "client/session/srcRequestExchange.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcDetailWindowParts.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcSelectUser.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTaskTreeView.h"
#include "client/tasks/srcUserIcons.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/CellDraw.h"
#include "platform/ui/OwnerDraw.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace {

constexpr uint16_t CmdProject = 8;
constexpr uint16_t SubPrjSaveTaskUsers = 11;
constexpr const char* SaveFailure = "Fail Saving Container Users";

} // namespace

// The own rows of a submit, copied on the GUI thread before the run.
struct TTaskUserProcess::TSaveJob {
    int32_t PrjNo = 0;
    int32_t TaskNo = 0;
    TPrjUsersList Entries;
};

bool SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries,
    TStreamData& scratch, TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjSaveTaskUsers);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(prjNo, "PrjNO");
    params.WriteIntegerByName(taskNo, "TaskNO");
    params.WriteIntegerByName(entries.Count(), "CNT");
    for (int i = 0; i < entries.Count(); ++i) {
        scratch.Clear();
        entries.GetUser(i)->WriteToStream(scratch);
        params.WriteStream(scratch.Stream());
    }
    const std::string detail
        = " - PrjNo:" + std::to_string(prjNo) + ", TaskNo:" + std::to_string(taskNo);
    if (!RequestExchange(thread,
            { "SUB_PRJ_SAVE_TASK_USERS", detail, "SUB_PRJ_SAVE_TASK_USERS" + detail,
                SaveFailure })) {
        return false;
    }
    TTransThread::SetResult(thread, TTransThread::resDone);
    return true;
}

bool IsOwnUserItem(const QTreeWidgetItem* row) {
    return row && row->checkState(ucName) == Qt::Checked;
}

TTaskUserProcess::TTaskUserProcess(
    TDetailWindowParts& window, TTaskUsersPanel& panel, TTaskUserServices services)
    : window_(window)
    , panel_(panel)
    , services_(std::move(services))
    , icons_(MakeUserIconList())
    , rows_(*panel.lvUsers, services_.Items, true) {
    connectPanel();
}

TTaskUserProcess::~TTaskUserProcess() {
    for (const QMetaObject::Connection& c : connections_) {
        QObject::disconnect(c);
    }
    panel_.lvUsers->OnDrawItem = nullptr;
    panel_.lvUsers->OnInfoTip = nullptr;
    panel_.lvUsers->OnClick = nullptr;
    ClearRows();
}

void TTaskUserProcess::connectPanel() {
    TUserListView* list = panel_.lvUsers;
    list->OnDrawItem = [this](QPainter& painter, const QRect& rect, QTreeWidgetItem* row) {
        DrawUserItem(painter, rect, row);
    };
    list->OnInfoTip = [this](QTreeWidgetItem* row) { return GetInfoTip(row); };
    list->OnClick = [this](QPoint pos) { ToggleRightAtCursor(pos); };

    const auto on = [this](auto* sender, auto signal, auto slot) {
        connections_.push_back(QObject::connect(sender, signal, &panel_, slot));
    };
    const auto submit = [this] { SubmitUsers(); };
    const auto add = [this] { AddUsers(); };
    const auto remove = [this] { DeleteSelectedUsers(); };
    const auto reload = [this] { ShowContainerUsers(SelectedNode()); };
    on(panel_.btnSaveUsers, &QPushButton::clicked, submit);
    on(panel_.piSubmitUsers, &QAction::triggered, submit);
    on(panel_.btnAddUsers, &QPushButton::clicked, add);
    on(panel_.piAddUsers, &QAction::triggered, add);
    on(panel_.btnDelUsers, &QPushButton::clicked, remove);
    on(panel_.piDelUsers, &QAction::triggered, remove);
    on(panel_.btnReloadUsers, &QPushButton::clicked, reload);
    on(panel_.piReloadUsers, &QAction::triggered, reload);
    // A checkable item reports the state it switched to: the opposite of its check.
    on(panel_.piSetOverRuleGroup, &QAction::triggered,
        [this](bool checked) { SetOverrule(checked); });
    const std::pair<QAction*, std::string_view> templates[] = {
        { panel_.piDefaultRolePermission, DefaultRoleRights },
        { panel_.piOwnerRolePermission, OwnerRoleRights },
        { panel_.piCheckAllPermission, AllRights },
        { panel_.piUncheckAllPermission, NoRights },
    };
    for (const auto& [action, rights] : templates) {
        on(action, &QAction::triggered, [this, rights = rights] { SetFocusedPermission(rights); });
    }
    on(panel_.piCopyPermission, &QAction::triggered,
        [this] { CopyPermission(panel_.lvUsers->currentItem()); });
    on(panel_.piPastePermission, &QAction::triggered, [this] { PastePermission(panel_.lvUsers); });
    on(panel_.piSelectAllUsers, &QAction::triggered, [this] { panel_.lvUsers->selectAll(); });
    on(panel_.popUsers, &QMenu::aboutToShow, [this] { UpdateUsersPopup(); });
}

TTaskViewNode* TTaskUserProcess::SelectedNode() const {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    return ctrl ? ctrl->tvCtrlTasks->CurrentNode() : nullptr;
}

TTaskInfo* TTaskUserProcess::SelectedTask() const {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    return ctrl ? dynamic_cast<TTaskInfo*>(ctrl->GetSelectedTask()) : nullptr;
}

void TTaskUserProcess::RefreshPermissionList() {
    const TTaskInfo* task = SelectedTask();
    const std::string rights = task ? task->GetRights() : std::string(NoRights);
    if (!HasRight(rights, trGR)) {
        panel_.hide();
        ClearRows();
        return;
    }
    panel_.show();
    ShowContainerUsers(SelectedNode());
    if (const QWidget* tab = panel_.parentWidget()) {
        panel_.FitToTab(tab->height());
    }
}

void TTaskUserProcess::ShowContainerUsers(TTaskViewNode* node) {
    TTaskInfo* task = node ? node->Record() : nullptr;
    if (!task) {
        return;
    }
    // The full tree knows every ancestor, also those a filtered view leaves out.
    std::vector<const TTaskInfo*> ancestors;
    if (const TTaskFullNode* full = FullNodeOf(*task)) {
        for (const TTaskFullNode* p = full->Parent(); p; p = p->Parent()) {
            ancestors.push_back(p->Record());
        }
    } else {
        for (const TTaskViewNode* p = node->Parent(); p; p = p->Parent()) {
            ancestors.push_back(p->Record());
        }
    }
    std::reverse(ancestors.begin(), ancestors.end());
    std::vector<const TPrjUser*> inherited;
    for (const TTaskInfo* ancestor : ancestors) {
        for (int i = 0; ancestor && i < ancestor->Permissions.Count(); ++i) {
            const TPrjUser* entry = ancestor->Permissions.GetUser(i);
            if (HasRight(entry->Rights, trIP)) {
                inherited.push_back(entry);
            }
        }
    }
    rows_.Fill(inherited, task->Permissions);
    shownTaskNo_ = task->No;
}

void TTaskUserProcess::ClearRows() {
    rows_.Clear();
    shownTaskNo_ = -1;
}

uint8_t TTaskUserProcess::SubmitUsers() {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    const TTaskInfo* task = SelectedTask();
    if (!ctrl || !task || saving_) {
        return TTransThread::resFailed;
    }
    // Rows of another container must never become this one's entries.
    if (shownTaskNo_ != task->No) {
        RefreshPermissionList();
        return TTransThread::resFailed;
    }
    auto job = std::make_unique<TSaveJob>();
    job->PrjNo = task->GetPrjNo();
    job->TaskNo = task->No;
    rows_.CopyOwnEntries(job->Entries);
    saving_ = std::move(job);
    TSvrInfo server;
    ctrl->GetPrjSvrInfo(server);
    const uint8_t result = RunTransferOnServer(
        nullptr, server, "Save Users", [this](TSockThread* thread) { SaveWorker(thread); },
        [this](TSockThread*) { window_.DisablePanels(); },
        [this](TSockThread* thread) { SaveFinished(thread); }, nullptr);
    saving_.reset();
    if (result == TTransThread::resDone) {
        RefreshPermissionList();
    }
    return result;
}

void TTaskUserProcess::SaveWorker(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TStreamData scratch;
    SaveTaskUsers(saving_->PrjNo, saving_->TaskNo, saving_->Entries, scratch, thread);
    thread->Disconnect();
}

void TTaskUserProcess::SaveFinished(TSockThread* thread) {
    if (TTransThread::GetResult(thread) == TTransThread::resDone) {
        TfrmCtrl* ctrl = window_.GetCtrlForm();
        if (TTaskInfo* task = ctrl ? ctrl->FindTask(saving_->PrjNo, saving_->TaskNo) : nullptr) {
            task->Permissions.Assign(saving_->Entries);
        }
    }
    window_.EnablePanels();
}

void TTaskUserProcess::AddUsers() {
    const TTaskInfo* task = SelectedTask();
    if (task && services_.Picker) {
        rows_.AddPicked(*services_.Picker, task->No, std::string(NoRights));
    }
}

void TTaskUserProcess::UpdateUsersPopup() {
    rows_.UpdatePopup(
        *panel_.piSetOverRuleGroup, *panel_.piPastePermission, services_.CopiedTaskRights);
}

void TTaskUserProcess::SetFocusedPermission(std::string_view rights) {
    QTreeWidgetItem* row = panel_.lvUsers->currentItem();
    if (services_.Items && EntryOfItem(row)) {
        services_.Items->SetUserItemPermission(row, std::string(rights));
    }
}

void TTaskUserProcess::CopyPermission(QTreeWidgetItem* row) {
    CopyUserItemRights(row, services_.CopiedTaskRights);
}

void TTaskUserProcess::PastePermission(QTreeWidget* list) {
    if (services_.Items) {
        PasteUserItemRights(list, services_.CopiedTaskRights, *services_.Items);
    }
}

void TTaskUserProcess::ToggleRightAtCursor(QPoint pos) {
    QTreeWidget* list = panel_.lvUsers;
    QTreeWidgetItem* row = list->itemAt(pos);
    TPrjUser* entry = EntryOfItem(row);
    // columnAt counts the horizontal scroll position in.
    const int right = RightOfColumn(list->columnAt(pos.x()));
    if (!entry || right < 0 || !services_.Items
        || !services_.Items->CanChangeUserPermission(*entry)) {
        return;
    }
    const TTaskInfo* task = SelectedTask();
    if (!task || !CanEditRight(IsOwnUserItem(row), task->GetRights(), right)) {
        return;
    }
    entry->Rights = SetRight(entry->Rights, right, !HasRight(entry->Rights, right));
    list->viewport()->update(list->visualItemRect(row));
}

void TTaskUserProcess::DrawUserItem(QPainter& painter, const QRect& rect, QTreeWidgetItem* row) {
    const TPrjUser* entry = EntryOfItem(row);
    if (!entry) {
        return;
    }
    const bool own = IsOwnUserItem(row);
    const TTaskInfo* task = SelectedTask();
    const std::string rights = task ? task->GetRights() : std::string(NoRights);
    DrawUserRow(painter, rect, row, !own, services_.Login, icons_, UserListColumnCount, 0,
        [&](int column) {
            const int right = RightOfColumn(column);
            return TUserCellState { CanEditRight(own, rights, right), HasRight(entry->Rights, right) };
        });
}

QString TTaskUserProcess::GetInfoTip(QTreeWidgetItem* row) {
    const TPrjUser* entry = EntryOfItem(row);
    return entry ? plat::AnsiCodec::ToUnicode(UserItemInfoTip(*entry, SelectedTask())) : QString();
}
