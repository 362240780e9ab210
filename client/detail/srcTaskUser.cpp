/*
 * Shows the selected container's user rights in an editable list and saves the container's own
 * rows to its project's server. The rows combine entries inherited from ancestor containers with
 * the container's own. SubmitUsers copies the own rows into saving_, the worker sends that copy,
 * and on success SaveFinished stores it in the task before the list is refreshed. shownTaskNo_
 * ties the rows to the container they were filled for, and a submit for another container is
 * refused.
 */
#include "client/detail/srcTaskUser.h"

#include "client/detail/srcPermissionList.h"

#include "client/detail/srcTaskUserPanel.h"
#include "client/detail/srcTaskUserRules.h"
#include "client/detail/srcUserItemOps.h"
#include "client/detail/srcUserListView.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "platform/core/AnsiCodec.h"

#include <QAction>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr uint16_t SubPrjSaveTaskUsers = 11;
constexpr const char* SaveFailure = "Fail Saving Container Users";

// Rights TC..AD, IP and GR; the own rows ticked; Paste on every selected row; a click on a
// column's border counts for the column.
const TUserListRules TaskUserRules { NoRights, UserListColumnCount, 0, true, false, false,
    RightOfColumn, HasRight, SetRight, CanEditRight };

} // namespace

// The own rows of a submit, copied on the GUI thread before the run.
struct TTaskUserProcess::TSaveJob {
    // Numbers instead of a task pointer: SaveFinished looks the task up again after the run and
    // copes with not finding it.
    int32_t PrjNo = 0;
    int32_t TaskNo = 0;
    TPrjUsersList Entries;
};

// Expects a connected thread; connecting and disconnecting are left to the caller. An empty list
// is sent too, with CNT 0. The return value agrees with the result set on the thread.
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
        // scratch is reused, so without Clear the second entry's stream would begin with the first
        // entry's bytes.
        scratch.Clear();
        entries.GetUser(i)->WriteToStream(scratch);
        params.WriteStream(scratch.Stream());
    }
    const std::string detail
        = " - PrjNo:" + std::to_string(prjNo) + ", TaskNo:" + std::to_string(taskNo);
    if (!WorkerExchange(thread,
            { "SUB_PRJ_SAVE_TASK_USERS", detail, "SUB_PRJ_SAVE_TASK_USERS" + detail,
                SaveFailure })) {
        return false;
    }
    TTransThread::SetResult(thread, TTransThread::resDone);
    return true;
}

TTaskUserProcess::TTaskUserProcess(
    TDetailWindowRoles& window, TTaskUsersPanel& panel, TTaskUserServices services)
    : TUserListProcess(
        { &panel, panel.lvUsers, panel.popUsers, { panel.btnReloadUsers, panel.piReloadUsers },
            { panel.btnAddUsers, panel.piAddUsers }, { panel.btnDelUsers, panel.piDelUsers },
            { panel.btnSaveUsers, panel.piSubmitUsers }, panel.piSetOverRuleGroup,
            panel.piCopyPermission, panel.piPastePermission },
        TaskUserRules, services.Items, services.Picker, services.CopiedTaskRights)
    , window_(window)
    , panel_(panel)
    , login_(std::move(services.Login)) {
    panel.lvUsers->OnInfoTip = [this](QTreeWidgetItem* row) { return GetInfoTip(row); };
    const std::pair<QAction*, std::string_view> templates[] = {
        { panel.piDefaultRolePermission, DefaultRoleRights },
        { panel.piOwnerRolePermission, OwnerRoleRights },
        { panel.piCheckAllPermission, AllRights },
        { panel.piUncheckAllPermission, NoRights },
    };
    for (const auto& [action, rights] : templates) {
        // The capture copies the view, since the templates array is gone by the time an action
        // fires.
        Connect(
            action, &QAction::triggered, [this, rights = rights] { SetFocusedPermission(rights); });
    }
    Connect(panel.piSelectAllUsers, &QAction::triggered, [this] { panel_.lvUsers->selectAll(); });
}

// Defaulted here because TSaveJob is complete only in this file, and a unique_ptr needs the full
// type to destroy it.
TTaskUserProcess::~TTaskUserProcess() = default;

TTaskViewNode* TTaskUserProcess::SelectedNode() const {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    return ctrl ? ctrl->tvCtrlTasks->CurrentNode() : nullptr;
}

TTaskInfo* TTaskUserProcess::SelectedTask() const {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    // A selected TTaskBase that is no TTaskInfo becomes null here and is treated like no
    // selection.
    return ctrl ? dynamic_cast<TTaskInfo*>(ctrl->GetSelectedTask()) : nullptr;
}

std::optional<TUserListOwner> TTaskUserProcess::SelectedOwner() const {
    const TTaskInfo* task = SelectedTask();
    return task ? std::optional(TUserListOwner { task->No, task->GetRights() }) : std::nullopt;
}

void TTaskUserProcess::RefreshPermissionList() {
    const TTaskInfo* task = SelectedTask();
    // A missing task is tested with NoRights, so both cases go through the one trGR check. Hiding
    // the panel also clears the rows and sets shownTaskNo_ to -1.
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

// Without a record the old rows stay, and so does shownTaskNo_, which still names their container.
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
    // The walk goes upwards from the parent: for a container C under B under A it collects B, A.
    // Reversed, A's entries come before B's.
    std::reverse(ancestors.begin(), ancestors.end());
    std::vector<const TPrjUser*> inherited;
    for (const TTaskInfo* ancestor : ancestors) {
        for (int i = 0; ancestor && i < ancestor->Permissions.Count(); ++i) {
            const TPrjUser* entry = ancestor->Permissions.GetUser(i);
            // An entry counts by its own trIP right, whatever the levels in between hold. A user
            // with such entries on two ancestors is passed to Fill twice.
            if (HasRight(entry->Rights, trIP)) {
                inherited.push_back(entry);
            }
        }
    }
    Rows().Fill(inherited, task->Permissions);
    shownTaskNo_ = task->No;
}

void TTaskUserProcess::ClearRows() {
    Rows().Clear();
    shownTaskNo_ = -1;
}

uint8_t TTaskUserProcess::SubmitUsers() {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    const TTaskInfo* task = SelectedTask();
    // saving_ is set for the whole run, so a second submit during it fails at once and cannot
    // replace the job in use.
    if (!ctrl || !task || saving_) {
        return TTransThread::resFailed;
    }
    // Rows of another container must never become this one's entries.
    if (shownTaskNo_ != task->No) {
        // The rows now match the selection, but nothing was sent; the submit has to be repeated.
        RefreshPermissionList();
        return TTransThread::resFailed;
    }
    auto job = std::make_unique<TSaveJob>();
    job->PrjNo = task->GetPrjNo();
    job->TaskNo = task->No;
    Rows().CopyOwnEntries(job->Entries);
    saving_ = std::move(job);
    TSvrInfo server;
    ctrl->GetPrjSvrInfo(server);
    const uint8_t result = RunTransferOnServer(
        nullptr, server, "Save Users", [this](TSockThread* thread) { SaveWorker(thread); },
        [this](TSockThread*) { window_.DisablePanels(); },
        [this](TSockThread* thread) { SaveFinished(thread); }, nullptr);
    // Only after the run, because SaveWorker and SaveFinished both read the job.
    saving_.reset();
    // The refresh reads the task's entries, which SaveFinished has updated by now. After a failure
    // the rows are not refilled here, so the edits can be submitted again.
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
    // The return value is not needed, as the result already stands on the thread; the connection
    // is closed either way.
    SaveTaskUsers(saving_->PrjNo, saving_->TaskNo, saving_->Entries, scratch, thread);
    thread->Disconnect();
}

void TTaskUserProcess::SaveFinished(TSockThread* thread) {
    // The local entries change only once the server has accepted them. The panels are enabled
    // again whatever the result.
    if (TTransThread::GetResult(thread) == TTransThread::resDone) {
        TfrmCtrl* ctrl = window_.GetCtrlForm();
        if (TTaskInfo* task = ctrl ? ctrl->FindTask(saving_->PrjNo, saving_->TaskNo) : nullptr) {
            task->Permissions.Assign(saving_->Entries);
        }
    }
    window_.EnablePanels();
}

void TTaskUserProcess::SetFocusedPermission(std::string_view rights) {
    QTreeWidgetItem* row = panel_.lvUsers->currentItem();
    // Only the current row changes, even when several are selected; a row without an entry is left
    // alone.
    if (Items() && EntryOfItem(row)) {
        Items()->SetUserItemPermission(row, std::string(rights));
    }
}

QString TTaskUserProcess::GetInfoTip(QTreeWidgetItem* row) {
    const TPrjUser* entry = EntryOfItem(row);
    return entry ? plat::AnsiCodec::ToUnicode(UserItemInfoTip(*entry, SelectedTask())) : QString();
}
