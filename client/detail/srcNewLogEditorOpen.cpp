// The Logs tab's way into the log editor: new logs, replies and changes, and what the tab
// does once the editor's submission went through.

#include "client/detail/srcLogBody.h"
#include "client/detail/srcNewLogEditor.h"
#include "client/detail/srcPrjTaskLog.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"

#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Sub-command number sent under CmdProject by CheckLogChange. It is part of the exchange with the
// server, so both sides have to agree on it.
constexpr uint16_t SubPrjChkLogChange = 43;

// The format must hold exactly three integer conversions, filled in the order project, task, log:
// "#%d,%d,%d" with 7, 12 and 40 gives "#7,12,40". Text beyond 159 characters is cut off by
// snprintf.
std::string CheckNumbers(const char* format, int32_t prj, int32_t task, int32_t log) {
    char line[160];
    std::snprintf(line, sizeof line, format, prj, task, log);
    return line;
}

void SelectFirst() {
    ShowMessageBox(QStringLiteral("Please Select Container Logs"), QStringLiteral("Error"), MB_ICONSTOP);
}

} // namespace

// Starts from the container selected in the control form. When its number is not the tab's own,
// the mismatch is logged and the tab's container is looked up by number instead. The result can be
// null, so callers test it before use.
TTaskBase* TTaskLogProcess::EditedTask(const char* brokenLine) const {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    TTaskBase* task = ctrl ? ctrl->GetSelectedTask() : nullptr;
    if (task == nullptr || task->No == id_.TaskNo) {
        return task;
    }
    WriteLog(brokenLine, 3);
    // ctrl cannot be null here: without a control form task stays null and the function has
    // already returned.
    return ctrl->FindTask(id_.PrjNo, id_.TaskNo);
}

// Opens an empty editor, or one preset from the first selected log when reply is true. A new log
// keeps icon, level, sequence and reference at 0. The window is shown without waiting for it, so
// the outcome comes back later through LogSubmitted.
void TTaskLogProcess::NewLog(bool reply) {
    TTaskBase* task = EditedTask("Modify Task Log : Broken Relation between two windows");
    if (task == nullptr) {
        return;
    }
    const std::string rights = task->GetRights();
    uint8_t icon = 0;
    int32_t level = 0;
    int32_t seq = 0;
    int32_t ref = 0;
    std::string title;
    if (reply) {
        const std::vector<TTaskLogHead*> selected = SelectedLogs();
        if (selected.empty()) {
            SelectFirst();
            return;
        }
        const TTaskLogHead& parent = *selected.front();
        title = "[Re] " + parent.Title;
        // The reference is copied from the parent, not set to the parent's own number, so a reply
        // to a reply stays in the same thread. A parent at level 1 with sequence 3 gives level 2
        // and sequence 4.
        ref = parent.RefLogNo;
        icon = parent.LogIcon();
        level = parent.ReplyLevel() + 1;
        seq = parent.ReplySeq + 1;
    }
    TSvrInfo server;
    window_.GetCtrlForm()->GetPrjSvrInfo(server);
    auto* editor = new TfrmNewLogEditor;
    editor->PrepareNew(this, *task, server, icon, HasRight(rights, trIA), HasRight(rights, trMC),
        HasRight(rights, trAU), level, seq, ref, title);
    editor->show();
}

// Asks the server about the log first, then finds container and log again, makes sure a newer body
// has arrived, checks the permission and only then opens the editor. Each failed step ends the
// method without an editor.
void TTaskLogProcess::ModifyLog() {
    TTaskBase* task = EditedTask("Modify Task Log : Broken Relationship between two windows");
    if (task == nullptr) {
        return;
    }
    const std::vector<TTaskLogHead*> selected = SelectedLogs();
    if (selected.empty()) {
        SelectFirst();
        return;
    }
    // Numbers and time are copied out because the pointers to the container and the header may no
    // longer be valid after the transfer below.
    const int32_t taskNo = task->No;
    const int32_t logNo = selected.front()->LogNo;
    const TDateTime updated = selected.front()->Updated;
    // Snapshot for the worker: CheckLogChange reads this copy and leaves the list's headers alone
    // until it is back on the GUI thread. It has to be filled before the run starts.
    check_ = ChangeCheck { id_.PrjNo, id_.MainPrjNo, id_.TaskNo, *selected.front() };
    TSvrInfo server;
    window_.GetCtrlForm()->GetPrjSvrInfo(server);
    const uint8_t result = RunTransferOnServer(
        nullptr, server, "Preparing...", [this](TSockThread* thread) { CheckLogChange(thread); },
        [this](TSockThread*) { window_.DisablePanels(); }, [this](TSockThread*) { window_.EnablePanels(); },
        nullptr);
    if (result != TTransThread::resDone) {
        return;
    }
    // The list and the tree may have changed while events ran: find the container and the
    // log again by number.
    task = SelectedTask();
    if (task == nullptr || task->No != taskNo) {
        return;
    }
    TTaskLogHead* head = nullptr;
    for (TTaskLogHead* row : Rows()) {
        if (row->LogNo == logNo) {
            head = row;
        }
    }
    if (head == nullptr) {
        return;
    }
    // A different time means the list took a newer header during the run. ShowPreview is called
    // for it, and the body file is then tested against the new time.
    if (head->Updated != updated) {
        ShowPreview(task, head);
        // A change written over an older body would undo the newer one on the server.
        const std::string folder = LogFolder(head->LogNo);
        if (folder.empty() || !BodyFileCurrent(folder + LogBodyFileName, head->Updated)) {
            ShowMessageBox(QStringLiteral("The more recent log could not be loaded, so it is not opened for "
                                          "modifying.\nPlease try again."),
                QStringLiteral("Error"), MB_ICONSTOP);
            return;
        }
    }
    // The enabled state of the button serves as the permission test. It is read only now, after
    // the run and a possible preview.
    if (!btnModifyLog->isEnabled()) {
        ShowMessageBox(QStringLiteral("Sorry, You don't have a Permission"), QStringLiteral("Error"), MB_ICONSTOP);
        return;
    }
    const std::string rights = task->GetRights();
    auto* editor = new TfrmNewLogEditor;
    // replyCount_ was refreshed by the check that just ran, so the manifest choice rests on the
    // server's count. On false the user has already had a message, and the editor was never shown,
    // so it is simply deleted.
    if (!editor->PrepareModify(this, *task, server, replyCount_, HasRight(rights, trIM), HasRight(rights, trMC),
            HasRight(rights, trAU), *head)) {
        delete editor;
        return;
    }
    editor->show();
}

// Runs on the transfer's worker thread. The result is set to failed first, so every early way out
// counts as a failure; it becomes done only after a reply has been handled.
void TTaskLogProcess::CheckLogChange(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    const ChangeCheck check = check_;
    const int32_t logNo = check.Head.LogNo;
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& packet = *thread->GetRequestPacket();
    packet.Init(CmdProject, SubPrjChkLogChange);
    TStreamData& params = packet.GetParams();
    params.WriteIntegerByName(check.PrjNo, "PRJNO");
    params.WriteIntegerByName(check.MainPrjNo, "PARENT");
    params.WriteIntegerByName(check.TaskNo, "TASKNO");
    params.WriteIntegerByName(logNo, "LOGNO");
    params.WriteBoolByName(check.Head.Manifest, "MANIFEST");
    TRequestTexts texts { {}, {}, {}, "Error" };
    texts.SendLine = "Error - Send : SUB_PRJ_CHK_LOG_CHANGE CMD";
    texts.StatusFailure
        = OwnStatusLines(CheckNumbers("Login Error : SUB_PRJ_CHK_LOG_CHANGE #%d,%d,%d", check.PrjNo,
                             check.TaskNo, logNo),
            CheckNumbers("Error - Receive : SUB_PRJ_CHK_LOG_CHANGE #%d,%d,%d", check.PrjNo,
                check.TaskNo, logNo),
            "Error");
    if (WorkerExchange(thread, texts) && !thread->Terminated()) {
        TStreamData& fields = thread->GetReplyPacket()->GetParams();
        const int32_t replies = fields.ReadIntegerByName("SUBLOGCNT");
        TTaskLogHead server;
        server.ReadFromStream(fields);
        bool take = false;
        // Any difference in time raises the question, not just a later one. Every answer but Yes
        // leaves the list's header as it is.
        if (server.Updated != check.Head.Updated) {
            take = SyncMessageBox("Server has more recent log!\r\nWould you like to get more recent log?", "Question",
                       MB_YESNO | MB_ICONQUESTION, thread)
                == IDYES;
        }
        // Headers are the list's: they change on the GUI thread only.
        thread->SyncMethod([this, replies, take, server, logNo] {
            // The reply count is stored even when the newer header is declined, because ModifyLog
            // passes it to the editor in both cases.
            replyCount_ = replies;
            if (!take) {
                return;
            }
            const std::vector<TTaskLogHead*> rows = Rows();
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i]->LogNo != logNo) {
                    continue;
                }
                rows[i]->Assign(server);
                // The cached body belongs to the header just replaced, so it must not count as
                // cached any more.
                rows[i]->BodyCached = false;
                rows[i]->AuthorIndex = -2;
                // The index in Rows() is used as the index of the top-level item, so both must
                // keep the same order.
                StyleRow(lvLogs->topLevelItem(static_cast<int>(i)), *rows[i]);
            }
        });
        // Done is also reported when the user declines the newer log; ModifyLog then goes on with
        // the header it had.
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// The control form is told first, even when the Logs tab is not showing. The list is reloaded only
// if that update succeeds and the tab is visible.
void TTaskLogProcess::LogSubmitted(TLogEditMode mode, int32_t prjNo, int32_t taskNo, const TTaskLogHead& head) {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    if (ctrl == nullptr || !ctrl->UpdateTaskLogInfo(prjNo, taskNo, head) || !window_.LogsShown()) {
        return;
    }
    TTaskBase* task = SelectedTask();
    // A new log may not match the search that is on: the list shows every log again.
    const bool searchEnded = mode == TLogEditMode::New && search_.Enabled;
    if (searchEnded) {
        search_.Enabled = false;
        btnSearchLog->setChecked(false);
    }
    // The list shows the page that holds the log just written, which may not be the page
    // it showed; a search result is reloaded as it stands.
    const int32_t page = search_.Enabled || task == nullptr ? -1 : TaskLogPage(task, head.LogNo);
    if (page > 0) {
        LoadPage(task, page, nullptr);
    } else if (searchEnded) {
        LoadPage(task, 1, nullptr);
    } else {
        btnRefreshLogClick();
    }
    // Selects the written log unless the reload has already made it current.
    if (currentLogNo_ != head.LogNo) {
        SelectLogNo(head.LogNo);
    }
}
